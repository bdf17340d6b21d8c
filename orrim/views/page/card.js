// --- The card of the chosen face: its object, number, line and deviation,
// why the plug-in found it where the deviation does not say, each corner's
// coordinates as the file has them and its distance from the plane of
// corners 1 to 3, the side view, and a button that copies file:line.

// Why a face was found, where its deviation does not tell.
function foundBecause(f, tolerance) {
  const deviation = f.entry.deviation;
  if (f.distances === null && deviation === null)
    return 'No plane: its first three corners lie on one line, so there is no plane to measure the others against.';
  if (deviation === null)
    return 'A corner has a coordinate that is not finite.';
  if (deviation === 0)
    return 'In double precision every corner lies on the plane of corners 1–3: the plug-in found it by its ' +
           'rounding to single precision at fixed steps.';
  if (deviation < tolerance)
    return 'In double precision it is off by less than the plug-in\u2019s tolerance (' + formatNumber(tolerance) +
           '): the plug-in found it by its rounding to single precision at fixed steps.';
  return '';
}

function showCard() {
  document.getElementById('card').classList.remove('hidden');
}

function fillCard(scene, constants, texts, f, view) {
  const card = document.getElementById('card');
  const entry = f.entry;
  document.getElementById('card-title').textContent = f.object + ' · face ' + entry.face;
  document.getElementById('card-where').textContent =
    (entry.line === null ? 'the built-in scene' : 'line ' + entry.line) + ' · deviation ' +
    formatNumber(entry.deviation);
  document.getElementById('card-reason').textContent = foundBecause(f, constants.deviation_scale_start);
  fillFix(f, view);
  const copy = document.getElementById('copy-place');
  copy.classList.toggle('hidden', entry.line === null || texts.scene === null);
  copy.dataset.copy = texts.scene === null ? '' : texts.scene + ':' + entry.line;
  document.getElementById('copied').classList.add('hidden');
  fillStack(f);
  fillCorners(scene, f, view.chosen === null || view.chosen.before);
  const sideView = view.chosen === null ? null
    : drawSideView(document.getElementById('side-view'), document.getElementById('side-view-caption'),
                   view.chosen, scene.scale, constants);
  card.dataset.factor = sideView === null ? '' : sideView.factor;
}

function hideCard() {
  document.getElementById('card').classList.add('hidden');
}

function fillStack(f) {
  const stack = document.getElementById('stack');
  stack.classList.toggle('hidden', f.stack.length < 2);
  document.getElementById('stack-place').textContent =
    'face ' + (f.stack.indexOf(f) + 1) + ' of ' + f.stack.length + ' here';
}

// What the fix did to the face, on the page of a fixed model, and whether
// it is shown as it was before.
function fillFix(f, view) {
  const box = document.getElementById('card-fix');
  box.textContent = '';
  box.classList.toggle('hidden', f.fix === undefined);
  document.getElementById('before-toggle').classList.toggle('hidden', f.fix === undefined || !isMended(f));
  if (f.fix === undefined)
    return;
  const done = document.createElement('p');
  done.className = 'done';
  done.textContent = 'Fix: ' + describeFix(f.fix) + (isMended(f) ? '' : '; the fixed model has it as it was.');
  box.append(done);
  for (const line of fixDetails(f))
    box.append(Object.assign(document.createElement('p'), {textContent: line}));
  if (isMended(f))
    box.append(Object.assign(document.createElement('p'), {
      className: 'shown',
      textContent: view.chosen !== null && view.chosen.before ? 'Shown as it was before the fix, bent.'
                                                              : 'Shown as the fixed model has it.'}));
}

// Each corner's coordinates as the file has them and its distance from the
// plane of corners 1 to 3; a mended face as the fixed model has it: how far
// each corner moved.
function fillCorners(scene, f, before) {
  const table = document.getElementById('card-corners');
  table.textContent = '';
  const head = table.insertRow();
  const moved = new Map(f.fix === undefined ? [] : f.fix.moved.map(corner => [corner.corner - 1, corner.move]));
  const last = before ? ['off plane'] : moved.size > 0 ? ['moved'] : [];
  for (const title of ['corner', 'x', 'y', 'z', ...last])
    head.append(Object.assign(document.createElement('th'), {textContent: title}));
  faceModelCorners(scene, f, before).forEach((corner, i) => {
    const row = table.insertRow();
    if (before && i < 3 && f.distances !== null)
      row.className = 'plane';
    const off = !before ? (moved.has(i) ? formatNumber(moved.get(i)) : '0')
      : f.distances === null ? '' : i < 3 ? '0' : formatSigned(f.distances[i]);
    const cells = [String(i + 1), formatCoordinate(corner.x), formatCoordinate(corner.y), formatCoordinate(corner.z)];
    for (const text of last.length > 0 ? [...cells, off] : cells)
      row.insertCell().textContent = text;
  });
  table.title = f.distances === null ? '' : '\u25C6 corners 1–3 make the plane the others are measured from';
}

// Copies the text to the clipboard: the browser's own way where a file's
// page may use it, the older way where not.
function copyText(text) {
  const shown = () => document.getElementById('copied').classList.remove('hidden');
  function fallback() {
    const area = document.createElement('textarea');
    area.value = text;
    document.body.append(area);
    area.select();
    try {
      if (document.execCommand('copy'))
        shown();
    } finally {
      area.remove();
    }
  }
  if (navigator.clipboard && navigator.clipboard.writeText)
    navigator.clipboard.writeText(text).then(shown, fallback);
  else
    fallback();
}
