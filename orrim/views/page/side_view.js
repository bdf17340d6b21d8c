// --- The side view: the chosen face seen along the plane of its corners 1
// to 3, across the direction it spreads most in, each corner at its signed
// distance from that plane, the distances exaggerated by a stated factor
// so that a small bend is plain to see.

const svgSpace = 'http://www.w3.org/2000/svg';

function svgElement(name, attributes) {
  const element = document.createElementNS(svgSpace, name);
  for (const [key, value] of Object.entries(attributes))
    element.setAttribute(key, value);
  return element;
}

// The corners' places along the plane, in model units: their distance
// along the direction in which the corners, laid on the plane, lie
// farthest apart.
function alongThePlane(local, plane, scale) {
  const laid = local.map(p => plane.projectPoint(p, new THREE.Vector3()));
  let from = 0, to = 0, farthest = -1;
  for (let i = 0; i < laid.length; ++i) {
    for (let j = i + 1; j < laid.length; ++j) {
      const apart = laid[i].distanceToSquared(laid[j]);
      if (apart > farthest) {
        farthest = apart;
        from = i;
        to = j;
      }
    }
  }
  const across = new THREE.Vector3().subVectors(laid[to], laid[from]).normalize();
  return laid.map(p => p.clone().sub(laid[0]).dot(across) * scale);
}

// The factor the distances are multiplied by: a round number that makes
// the largest about sideViewBend of the face's width, and never less than 1.
function bendFactor(width, largest) {
  return largest > 0 && width > 0 ? roundFactor(sideViewBend * width / largest) : 1;
}

function drawSideView(svg, caption, chosen, scale, constants) {
  svg.textContent = '';
  const f = chosen.found;
  if (!chosen.before) {
    caption.textContent = 'As the fixed model has it: ' + describeFix(f.fix) + '. \u201cAs it was before\u201d ' +
                          'shows its bend.';
    svg.classList.add('hidden');
    return null;
  }
  if (f.distances === null || chosen.plane === null) {
    caption.textContent = 'No side view: corners 1–3 lie on one line, so there is no plane to measure from.';
    svg.classList.add('hidden');
    return null;
  }
  svg.classList.remove('hidden');
  const width = Number(svg.getAttribute('width')), height = Number(svg.getAttribute('height')), margin = 16;
  const along = alongThePlane(chosen.local, chosen.plane, scale);
  const off = Array.from(f.distances, (d, i) => i < 3 ? 0 : d);
  const low = Math.min(...along), high = Math.max(...along);
  const largest = Math.max(...off.map(Math.abs));
  const factor = bendFactor(high - low, largest);
  // One scale across and up, after the exaggeration; the plane's line
  // where the corners above and below it leave room.
  const above = Math.max(0, ...off) * factor, below = Math.max(0, ...off.map(d => -d)) * factor;
  const across = high > low ? (width - 2 * margin) / (high - low) : 1;
  const up = above + below > 0 ? (height - 2 * margin) / (above + below) : Infinity;
  const pixels = Math.min(across, up);
  const line = above + below > 0 ? margin + above * pixels + (height - 2 * margin - (above + below) * pixels) / 2
                                 : height / 2;
  const x = i => margin + (along[i] - low) * pixels + (high > low ? 0 : (width - 2 * margin) / 2);
  const y = i => line - off[i] * factor * pixels;
  const planeColour = cssColour(constants.colours.plane), chosenColour = cssColour(constants.colours.chosen);
  svg.append(svgElement('line', {x1: 0, x2: width, y1: line, y2: line, stroke: planeColour,
                                 'stroke-width': 2, class: 'plane'}));
  const outline = off.map((_, i) => x(i).toFixed(1) + ',' + y(i).toFixed(1)).join(' ');
  svg.append(svgElement('polygon', {points: outline, fill: 'none', stroke: chosenColour, 'stroke-width': 1.5}));
  off.forEach((d, i) => {
    if (i >= 3 && d !== 0)
      svg.append(svgElement('line', {x1: x(i), x2: x(i), y1: line, y2: y(i), stroke: '#8a949e',
                                     'stroke-dasharray': '3 2'}));
    const mark = i < 3 ? svgElement('rect', {x: x(i) - 4, y: y(i) - 4, width: 8, height: 8, fill: planeColour})
                       : svgElement('circle', {cx: x(i), cy: y(i), r: 4, fill: chosenColour});
    mark.classList.add('corner');
    mark.dataset.corner = i + 1;
    svg.append(mark);
  });
  // The corners' numbers, each where it covers none placed before it.
  const placed = [];
  for (const i of labelOrder(f, off.length)) {
    const left = x(i) + 5, baseline = y(i) + (off[i] > 0 ? -5 : 13), wide = 7 * String(i + 1).length;
    if (placed.some(box => left < box.left + box.wide && box.left < left + wide &&
                           Math.abs(baseline - box.baseline) < 11))
      continue;
    placed.push({left, baseline, wide});
    const number = svgElement('text', {x: left, y: baseline, 'font-size': 11});
    number.textContent = String(i + 1);
    svg.append(number);
  }
  caption.textContent = largest === 0
    ? 'Side view along the plane of corners 1–3: every corner lies on it.'
    : 'Side view along the plane of corners 1–3 (the line), distances from it ×\u00a0' + factor.toLocaleString('en') +
      (factor === 1 ? ' (as they are)' : '') + '.';
  return {factor, pixelsPerUnit: pixels};
}
