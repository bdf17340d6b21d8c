// --- The page: decode, build, connect, draw.

async function main() {
  const report = JSON.parse(document.getElementById('report').textContent);
  const data = JSON.parse(document.getElementById('geometry').textContent);
  const constants = data.constants;
  const scene = await decodeScene(data);
  const found = decodeFound(report, data, scene, constants.deviation_scale_start);
  if (data.fix !== undefined)
    decodeFixes(data, scene, found);
  const state = readAddress();
  // A face the address names that is not there, or that its filters take from the list, is not chosen.
  if (state.chosen !== null && !(state.chosen >= 0 && state.chosen < found.list.length &&
                                 isListed(state, found.list[state.chosen])))
    state.chosen = null;
  const world = new THREE.Scene(), overlay = new THREE.Scene();
  const meshes = buildMeshes(world, scene, found, constants);
  meshes.markers = buildMarkers(overlay, scene, found);
  const view = createView(world, overlay, scene, meshes);
  view.state = state;
  buildSummary(report, data.texts, scene, found, constants);
  if (view.renderer !== null) {
    view.renderer.setClearColor(0xffffff);
    view.element.prepend(view.renderer.domElement);
    view.controls.addEventListener('change', view.moved);
    new ResizeObserver(() => view.resize()).observe(view.element);
    view.resize();
    view.afterDraw.push(() => placeCornerLabels(view));
  }
  if (meshes.counts.plainTriangles + meshes.counts.standingTriangles > mostTrianglesDrawnWhole)
    meshes.standIn = buildStandIn(world, scene, found, constants, meshes);

  let nameAgain = () => {};
  const list = buildList(found, state, (row, stepping) => {
    const chosen = state.chosen === null ? null : found.list[state.chosen];
    // A row chosen again steps through the faces stacked there.
    if (!stepping && chosen !== null && row.here.includes(chosen) && row.here.length > 1)
      list.choose(row.here[(row.here.indexOf(chosen) + 1) % row.here.length]);
    else
      list.choose(row.found);
  });
  function refreshView() {
    applyFiltersToView(meshes, scene, found, constants, state, view.chosen === null ? null : view.chosen.found);
    updateSmallMarkers(view, found, constants, state);
    updateMarkers(view, found, constants, state, false);
    view.render();
  }
  list.choose = function (f) {
    state.chosen = f.index;
    list.markChosen();
    list.reveal();
    // The card takes its place beside the view first, so that the face is framed in what is left.
    showCard();
    view.resize();
    chooseFace(view, scene, constants, f);
    fillCard(scene, constants, data.texts, f, view);
    document.getElementById('isolate').checked = state.isolate;
    document.getElementById('before').checked = state.before;
    writeAddress(state);
    refreshView();
    nameAgain();
  };
  list.letGo = function () {
    state.chosen = null;
    list.markChosen();
    writeAddress(state);
    letGo(view);
    hideCard();
    view.resize();
    refreshView();
    nameAgain();
  };
  connectFilters(state, viewChanged => {
    // A chosen face that leaves the list is let go.
    if (state.chosen !== null && !isListed(state, found.list[state.chosen])) {
      list.refill();
      list.letGo();
    }
    if (viewChanged)
      refreshView();
    list.refill();
    writeAddress(state);
    view.render();
  });
  connectCard(state, found, list, data.texts, refreshView);
  // Before and after, the chosen face drawn again where the camera is.
  list.toggleBefore = function () {
    state.before = !state.before;
    writeAddress(state);
    if (state.chosen === null)
      return;
    const f = found.list[state.chosen];
    chooseFace(view, scene, constants, f, true);
    fillCard(scene, constants, data.texts, f, view);
    document.getElementById('before').checked = state.before;
    refreshView();
    nameAgain();
  };
  document.getElementById('before').addEventListener('change', list.toggleBefore);
  applyFiltersToView(meshes, scene, found, constants, state, null);
  list.refill();
  nameAgain = enablePointing(view, scene, found, state, f => list.choose(f));
  connectKeys(list);
  view.onRest = [() => updateMarkers(view, found, constants, state, false), () => nameAgain()];

  const edgesBox = document.getElementById('edges');
  edgesBox.checked = view.renderer !== null && edgesAtFirst(view, scene, meshes.counts, constants.flags);
  edgesBox.addEventListener('change', () => {
    meshes.showEdges(edgesBox.checked);
    view.render();
  });
  document.getElementById('frame-all').addEventListener('click', () => {
    list.letGo();
    frameAll(view);
  });
  meshes.showEdges(edgesBox.checked);
  frameAll(view);
  if (state.chosen !== null)
    list.choose(found.list[state.chosen]);
  writeAddress(state);
  installTestHook(view, list, state, found, constants);
  view.moving = false;
  clearTimeout(view.resting);
  updateSmallMarkers(view, found, constants, state);
  // Ready once the first picture is drawn.
  requestAnimationFrame(() => setTimeout(() => {
    document.body.dataset.ready = 'true';
    document.body.dataset.readyAt = performance.now();
    if (view.renderer !== null)
      updateMarkers(view, found, constants, state, false);
  }));
}

// The card's controls: copy file:line, only the chosen face's object, and
// the faces stacked with it.
function connectCard(state, found, list, texts, refreshView) {
  document.getElementById('copy-place').addEventListener('click', event => copyText(event.target.dataset.copy));
  const isolate = document.getElementById('isolate');
  isolate.checked = state.isolate;
  isolate.addEventListener('change', () => {
    state.isolate = isolate.checked;
    writeAddress(state);
    refreshView();
  });
  for (const [id, by] of [['stack-previous', -1], ['stack-next', 1]]) {
    document.getElementById(id).addEventListener('click', () => {
      const f = found.list[state.chosen], stack = f.stack;
      list.choose(stack[(stack.indexOf(f) + by + stack.length) % stack.length]);
    });
  }
}
