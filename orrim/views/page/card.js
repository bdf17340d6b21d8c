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
  const copy = document.getElementById('copy-place');
  copy.classList.toggle('hidden', entry.line === null || texts.scene === null);
  copy.dataset.copy = texts.scene === null ? '' : texts.scene + ':' + entry.line;
  document.getElementById('copied').classList.add('hidden');
  fillStack(f);
  fillCorners(scene, f);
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

function fillCorners(scene, f) {
  const table = document.getElementById('card-corners');
  table.textContent = '';
  const head = table.insertRow();
  for (const title of ['corner', 'x', 'y', 'z', 'off plane'])
    head.append(Object.assign(document.createElement('th'), {textContent: title}));
  modelCorners(scene, f.surface).forEach((corner, i) => {
    const row = table.insertRow();
    if (i < 3 && f.distances !== null)
      row.className = 'plane';
    const off = f.distances === null ? '' : i < 3 ? '0' : formatSigned(f.distances[i]);
    for (const text of [String(i + 1), formatCoordinate(corner.x), formatCoordinate(corner.y),
                        formatCoordinate(corner.z), off])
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
