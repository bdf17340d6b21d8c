// --- The panel: the message line, the scene, the colour scale and the
// filters. Text from the file goes in as text, never as markup, and as the
// terminal shows it (orrim wrote it so).

function paintLegend(constants) {
  const colours = constants.colours;
  document.getElementById('ramp').style.background =
    'linear-gradient(to right, ' + cssColour(colours.deviation_low) + ', ' + cssColour(colours.deviation_high) + ')';
  for (const swatch of document.querySelectorAll('#keys .swatch[data-colour]'))
    swatch.style.background = cssColour(colours[swatch.dataset.colour]);
  for (const swatch of document.querySelectorAll('#keys .swatch[data-border]'))
    swatch.style.borderColor = cssColour(colours[swatch.dataset.border]);
}

function buildSummary(report, texts, scene, found, constants) {
  document.getElementById('message').textContent =
    texts.error !== null ? texts.error : texts.message !== null ? texts.message : '(no message)';
  document.getElementById('scene').textContent = texts.scene === null ? 'the built-in scene' : texts.scene;
  document.getElementById('mode').textContent = report.select_mode ? report.select_mode + ' select mode' : '';
  paintLegend(constants);
  const fixed = found.fixed !== undefined;
  document.getElementById('fix-summary').classList.toggle('hidden', !fixed);
  document.getElementById('fix-summary').textContent = fixed ? fixSummaryText(found) : '';
  for (const id of ['mended-key', 'cut-key'])
    document.getElementById(id).classList.toggle('hidden', !fixed);
  if (fixed)
    document.getElementById('help').textContent += ' · b: as it was before';
  const nothingFound = found.list.length === 0;
  // A scale from the tolerance to itself says nothing: without a found
  // face above the tolerance there is none.
  for (const id of ['ramp', 'ramp-labels'])
    document.getElementById(id).classList.toggle('hidden', !(found.largest > constants.deviation_scale_start));
  for (const id of ['no-plane-key', 'filters', 'chosen-key', 'marker-keys'])
    document.getElementById(id).classList.toggle('hidden', nothingFound);
  document.getElementById('ramp-low').textContent = formatNumber(constants.deviation_scale_start);
  document.getElementById('ramp-high').textContent = formatNumber(found.largest);
  let notFinite = 0;
  for (let s = 0; s < scene.surfaceCount; ++s)
    notFinite += (scene.flags[s] & constants.flags.not_finite) ? 1 : 0;
  document.getElementById('notes').textContent =
    notFinite > 0 ? notFinite + ' surfaces with a coordinate that is not finite are not drawn.' : '';
}

// The filters' controls set from the state, and changed(viewChanged) told
// of each change.
function connectFilters(state, changed) {
  const onlyFound = document.getElementById('only-found'), threshold = document.getElementById('threshold');
  const search = document.getElementById('search'), order = document.getElementById('order');
  const faces = document.getElementById('faces');
  onlyFound.checked = state.onlyFound;
  threshold.value = state.threshold === null ? '' : state.threshold;
  search.value = state.object;
  order.value = state.order;
  faces.value = state.faces;
  onlyFound.addEventListener('change', () => {
    state.onlyFound = onlyFound.checked;
    changed(true);
  });
  threshold.addEventListener('input', () => {
    const value = parseFloat(threshold.value);
    state.threshold = isFinite(value) ? value : null;
    changed(true);
  });
  search.addEventListener('input', () => {
    state.object = search.value;
    changed(false);
  });
  order.addEventListener('change', () => {
    state.order = order.value;
    changed(false);
  });
  faces.addEventListener('change', () => {
    state.faces = faces.value;
    changed(true);
  });
}

// Whether the edges start shown: where a face covers enough pixels in the
// first view that its edges do not darken it. A face's share of the view is
// taken as a quarter of its area (what a closed surface shows of itself,
// seen from anywhere) over the view's area at the scene's distance.
function edgesAtFirst(view, scene, counts, flagBits) {
  if (counts.faces === 0 || counts.faces > 300000)
    return false;
  let area = 0;
  const a = new THREE.Vector3(), b = new THREE.Vector3(), c = new THREE.Vector3();
  for (let s = 0; s < scene.surfaceCount; ++s) {
    const first = scene.firstCorner[s], n = scene.cornerCounts[s];
    if ((scene.flags[s] & flagBits.kind_mask) !== flagBits.face)
      continue;
    a.fromArray(scene.positions, scene.corners[first] * 3);
    for (let k = 1; k + 1 < n; ++k) {
      b.fromArray(scene.positions, scene.corners[first + k] * 3).sub(a);
      c.fromArray(scene.positions, scene.corners[first + k + 1] * 3).sub(a);
      area += b.cross(c).length() / 2;
    }
  }
  const camera = view.camera, height = Math.max(1, view.element.clientHeight);
  const distance = view.sphere.radius * 1.15 / Math.sin(camera.fov * Math.PI / 360);
  const pixelsPerUnit = height / (2 * distance * Math.tan(camera.fov * Math.PI / 360));
  return area / 4 / counts.faces * pixelsPerUnit * pixelsPerUnit >= edgesLeastPixelsPerFace;
}
