// --- The chosen face's corners, each numbered where it is drawn, with its
// signed distance from the plane of corners 1 to 3; those three marked as
// the corners that make the plane, the farthest in bold.

function cornerLabels(local, f) {
  const holder = document.getElementById('corner-labels');
  holder.textContent = '';
  return local.map((corner, i) => {
    const label = document.createElement('div');
    label.className = 'corner-label';
    if (i < 3 && f.distances !== null) {
      label.classList.add('plane');
      label.textContent = (i + 1) + ': 0';
      label.title = 'corners 1–3 make the plane the others are measured from';
    } else {
      label.textContent = f.distances === null ? String(i + 1)
                                               : (i + 1) + ': ' + formatSigned(f.distances[i]);
    }
    if (i === f.farthest && i >= 3)
      label.classList.add('farthest');
    holder.append(label);
    return label;
  });
}

// Each label beside its corner, on the side away from the face's middle,
// so that the labels of corners close together part.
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
  onScreen.forEach((at, i) => {
    const label = chosen.labels[i];
    const right = at.x >= middle.x, below = at.y >= middle.y;
    label.style.left = (at.x + (right ? 7 : -7)) + 'px';
    label.style.top = (at.y + (below ? 5 : -5)) + 'px';
    label.style.transform = 'translate(' + (right ? '0' : '-100%') + ', ' + (below ? '0' : '-100%') + ')';
    label.style.display = at.shown ? 'block' : 'none';
  });
}
