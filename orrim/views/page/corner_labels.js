// --- The chosen face's corners, each numbered where it is drawn, with its
// signed distance from the plane of corners 1 to 3; those three marked as
// the corners that make the plane, the farthest in bold.

function cornerLabels(local, f) {
  const holder = document.getElementById('corner-labels');
  holder.textContent = '';
  return local.map((corner, i) => {
    const label = document.createElement('div');
    label.className = 'corner-label';
    label.style.display = 'none';  // until placed where its corner is drawn
    const number = String(i + 1);
    let text = number;
    if (i < 3 && f.distances !== null) {
      label.classList.add('plane');
      text = number + ': 0';
      label.title = 'corners 1–3 make the plane the others are measured from';
    } else if (f.distances !== null) {
      text = number + ': ' + formatSigned(f.distances[i]);
    }
    label.textContent = text;
    label.dataset.full = text;
    label.dataset.number = number;
    if (i === f.farthest && i >= 3)
      label.classList.add('farthest');
    holder.append(label);
    return label;
  });
}

// The order labels claim their place in: the farthest corner, corners 1
// to 3, then the others by their distance, largest first.
function labelOrder(f, count) {
  const order = Array.from({length: count}, (_, i) => i);
  const weight = i => i === f.farthest ? Infinity : i < 3 ? 1e300 : f.distances === null ? -i
                                                                 : Math.abs(f.distances[i]);
  return order.sort((a, b) => weight(b) - weight(a));
}

// Each label beside its corner, on the side away from the face's middle,
// so that the labels of corners close together part; one that would
// cover another is cut to its number, or left out (the card lists every
// corner).
function placeCornerLabels(view) {
  const chosen = view.chosen;
  if (chosen === null)
    return;
  const width = view.element.clientWidth, height = view.element.clientHeight;
  chosen.marks.updateMatrixWorld();
  const onScreen = chosen.local.map(corner => {
    const at = corner.clone().applyMatrix4(chosen.marks.matrixWorld).project(view.camera);
    return {x: (at.x + 1) / 2 * width, y: (1 - at.y) / 2 * height, shown: at.z < 1 && at.z > -1};
  });
  const middle = onScreen.reduce((sum, p) => ({x: sum.x + p.x / onScreen.length, y: sum.y + p.y / onScreen.length}),
                                 {x: 0, y: 0});
  const placed = [];
  const overlaps = box => placed.some(other => box.left < other.right && other.left < box.right &&
                                               box.top < other.bottom && other.top < box.bottom);
  for (const i of labelOrder(chosen.found, onScreen.length)) {
    const at = onScreen[i], label = chosen.labels[i];
    const right = at.x >= middle.x, below = at.y >= middle.y;
    label.style.display = at.shown ? 'block' : 'none';
    if (!at.shown)
      continue;
    label.style.left = (at.x + (right ? 7 : -7)) + 'px';
    label.style.top = (at.y + (below ? 5 : -5)) + 'px';
    label.style.transform = 'translate(' + (right ? '0' : '-100%') + ', ' + (below ? '0' : '-100%') + ')';
    let box = null;
    for (const text of [label.dataset.full, label.dataset.number]) {
      label.textContent = text;
      const w = label.offsetWidth, h = label.offsetHeight;
      const left = right ? at.x + 7 : at.x - 7 - w, top = below ? at.y + 5 : at.y - 5 - h;
      box = {left, top, right: left + w, bottom: top + h};
      if (!overlaps(box))
        break;
      box = null;
    }
    if (box === null)
      label.style.display = 'none';
    else
      placed.push(box);
  }
}
