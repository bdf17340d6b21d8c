// --- The list of found faces: one entry for each place where found faces
// lie (faces stacked with the same corners are one entry, "N faces here",
// that steps through them), in groups under headings, however many: only
// the rows in sight are made as it scrolls.

function compareEntries(order) {
  const byLine = (a, b) => (a.entry.line ?? 0) - (b.entry.line ?? 0);
  return {
    deviation: (a, b) => (b.entry.deviation ?? 0) - (a.entry.deviation ?? 0),
    line: byLine,
    object: (a, b) => a.object < b.object ? -1 : a.object > b.object ? 1 : a.entry.face - b.entry.face,
  }[order];
}

// The listed faces as entries, one a stack, each its first face in the
// list's order and the stack's faces that are listed.
function listEntries(faces, state) {
  const entries = [], taken = new Set();
  for (const f of faces) {
    if (taken.has(f.stack))
      continue;
    taken.add(f.stack);
    entries.push({found: f, here: f.stack.filter(member => isListed(state, member))});
  }
  return entries;
}

// The groups of the list, each with its heading (none for the first):
// faces with a plane, then those with none.
function listGroups(shown, state) {
  const compare = compareEntries(state.order);
  const withPlane = listEntries(shown.filter(f => f.entry.deviation !== null || f.distances !== null).sort(compare),
                                state);
  const noPlane = listEntries(shown.filter(f => f.entry.deviation === null && f.distances === null).sort(compare),
                              state);
  return [{heading: null, entries: withPlane},
          {heading: 'No plane (' + noPlane.length + '): corners 1–3 lie on one line, so there is no plane to ' +
                    'measure the others against.', entries: noPlane}];
}

function listRows(found, state) {
  const shown = found.list.filter(f => isListed(state, f));
  const rows = [];
  for (const group of found.fixed !== undefined ? fixGroups(shown, state) : listGroups(shown, state)) {
    if (group.entries.length === 0)
      continue;
    if (group.heading !== null)
      rows.push({group: group.heading});
    rows.push(...group.entries);
  }
  return {rows, shown: shown.length};
}

function listEntry(row, choose) {
  const f = row.found;
  const button = document.createElement('button');
  button.type = 'button';
  const name = document.createElement('span');
  name.className = 'name';
  const object = document.createElement('span');
  object.className = 'object';
  object.textContent = f.object;
  const face = document.createElement('span');
  face.className = 'face';
  face.textContent = ':' + f.entry.face;
  name.append(object, face);
  name.title = f.name;
  const deviation = document.createElement('span');
  deviation.className = 'deviation';
  deviation.textContent = formatNumber(f.entry.deviation);
  const where = document.createElement('span');
  where.className = 'where';
  where.textContent = f.entry.line === null ? 'built-in scene' : 'line ' + f.entry.line;
  if (f.fix !== undefined) {
    where.textContent += ' · ' + describeFix(f.fix);
    where.title = where.textContent;
  }
  if (row.here.length > 1) {
    const here = document.createElement('span');
    here.className = 'here';
    here.textContent = ' · ' + row.here.length + ' faces here';
    where.append(here);
  }
  button.append(name, deviation, where);
  button.addEventListener('click', () => choose(row));
  button.dataset.index = f.index;
  return button;
}

function buildList(found, state, choose) {
  const box = document.getElementById('found'), holder = document.getElementById('found-rows');
  const list = {rows: [], drawn: new Map()};
  const rowOf = f => list.rows.findIndex(row => row.here !== undefined && row.here.includes(f));
  list.draw = function () {
    const first = Math.max(0, Math.floor(box.scrollTop / rowHeight) - 4);
    const last = Math.min(list.rows.length, Math.ceil((box.scrollTop + box.clientHeight) / rowHeight) + 4);
    const wanted = new Set();
    for (let r = first; r < last; ++r)
      wanted.add(r);
    for (const [r, element] of list.drawn) {
      if (!wanted.has(r)) {
        element.remove();
        list.drawn.delete(r);
      }
    }
    for (const r of wanted) {
      if (list.drawn.has(r))
        continue;
      const row = document.createElement('div');
      row.className = 'row';
      row.style.top = r * rowHeight + 'px';
      const content = list.rows[r];
      if (content.group !== undefined) {
        row.classList.add('group');
        row.textContent = content.group;
        row.title = content.group;
      } else {
        row.append(listEntry(content, choose));
      }
      row.dataset.row = r;
      holder.append(row);
      list.drawn.set(r, row);
    }
    list.markChosen();
  };
  list.markChosen = function () {
    const chosen = state.chosen === null ? -1 : rowOf(found.list[state.chosen]);
    for (const [r, element] of list.drawn) {
      const button = element.querySelector('button');
      if (button === null)
        continue;
      if (r === chosen)
        button.setAttribute('aria-current', 'true');
      else
        button.removeAttribute('aria-current');
    }
  };
  list.refill = function () {
    const made = listRows(found, state);
    list.rows = made.rows;
    holder.style.height = list.rows.length * rowHeight + 'px';
    for (const element of list.drawn.values())
      element.remove();
    list.drawn.clear();
    document.getElementById('found-heading').textContent =
      found.list.length === 0 ? 'Nothing found'
        : made.shown === found.list.length ? 'Found surfaces: ' + found.list.length
                                           : 'Found surfaces: ' + made.shown + ' shown of ' + found.list.length;
    list.draw();
  };
  // Whether the face has a row.
  list.has = f => rowOf(f) >= 0;
  // The row of the chosen face brought into sight.
  list.reveal = function () {
    const r = state.chosen === null ? -1 : rowOf(found.list[state.chosen]);
    if (r < 0)
      return;
    if (r * rowHeight < box.scrollTop)
      box.scrollTop = r * rowHeight;
    else if ((r + 1) * rowHeight > box.scrollTop + box.clientHeight)
      box.scrollTop = (r + 1) * rowHeight - box.clientHeight;
    list.draw();
  };
  // The next or previous entry: the first face of its stack.
  list.step = function (by) {
    const entries = list.rows.filter(row => row.found !== undefined);
    if (entries.length === 0)
      return;
    const chosen = state.chosen === null ? null : found.list[state.chosen];
    const at = entries.findIndex(row => row.here.includes(chosen));
    const next = at < 0 ? (by > 0 ? 0 : entries.length - 1) : Math.min(entries.length - 1, Math.max(0, at + by));
    if (next !== at)
      choose(entries[next], true);
  };
  box.addEventListener('scroll', list.draw);
  window.addEventListener('resize', list.draw);
  return list;
}
