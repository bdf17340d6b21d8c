// --- Pointing: a face under the pointer is named (for a found face with its
// deviation and line, and how many lie there), and so is a marker's face;
// a click on a marker chooses its face. The name follows the view when it
// changes under a resting pointer (the keys step through the list).

// The face under a point of the view: the chosen face, drawn on top, then
// what the cut leaves; where plain faces are seen through, found ones only.
function faceAt(view, state, raycaster, x, y) {
  raycaster.setFromCamera(new THREE.Vector2(x, y), view.camera);
  if (view.chosen !== null) {
    const face = view.chosen.marks.getObjectByName('face');
    if (face && raycaster.intersectObject(face).length > 0)
      return view.chosen.found.surface;
  }
  const meshes = [view.meshes.standing];
  if (!plainSeenThrough(state) && view.meshes.plain.visible)
    meshes.push(view.meshes.plain);
  const hits = raycaster.intersectObjects(meshes);
  const hit = hits.find(h => !isCutAway(view, h.point));
  return hit === undefined ? null : hit.object.userData.surface[hit.faceIndex];
}

// The marker under a point of the view, in the view's pixels.
function markerAt(view, x, y) {
  const markers = view.meshes.markers, rect = view.renderer.domElement.getBoundingClientRect();
  const at = new THREE.Vector3();
  let nearest = null, nearestDistance = markerPixels / 2 + 1;
  for (const spot of markers.shown) {
    at.fromArray(markers.spheres.centres, spot.f.index * 3).project(view.camera);
    const distance = Math.hypot((at.x + 1) / 2 * rect.width - x, (1 - at.y) / 2 * rect.height - y);
    if (distance <= nearestDistance) {
      nearest = spot;
      nearestDistance = distance;
    }
  }
  return nearest;
}

function describeFound(f, tolerance) {
  const deviation = f.entry.deviation;
  return f.name + '\ndeviation ' + formatNumber(deviation) +
         (f.entry.line === null ? '' : ', line ' + f.entry.line) +
         (deviation !== null && deviation < tolerance ? '\nfound by the plug-in\u2019s rounding' : '') +
         (f.stack.length > 1 ? '\n' + f.stack.length + ' faces here' : '') +
         (f.fix !== undefined ? '\n' + describeFix(f.fix) : '');
}

function describeMarker(spot, tolerance) {
  const why = spot.tiny ? 'too small to see' : 'hidden';
  const others = spot.faces.length > 1 ? '\n' + spot.faces.length + ' found faces here, ' + why : '\n' + why;
  return describeFound(spot.f, tolerance) + others;
}

function enablePointing(view, scene, found, state, choose) {
  const tooltip = document.getElementById('tooltip');
  const raycaster = new THREE.Raycaster();
  const triangles = view.meshes.counts.plainTriangles + view.meshes.counts.standingTriangles;
  let pointer = null, pointing = 0;
  function namePointedFace() {
    if (pointer === null || view.renderer === null)
      return;
    const rect = view.renderer.domElement.getBoundingClientRect();
    const x = pointer.x - rect.left, y = pointer.y - rect.top;
    const spot = markerAt(view, x, y);
    let text = null;
    if (spot !== null) {
      text = describeMarker(spot, found.tolerance);
    } else {
      const s = faceAt(view, state, raycaster, x / rect.width * 2 - 1, -y / rect.height * 2 + 1);
      if (s !== null) {
        const f = found.at.get(s);
        text = f === undefined ? surfaceName(scene, s) : describeFound(f, found.tolerance);
      }
    }
    if (text === null) {
      tooltip.style.display = 'none';
      return;
    }
    tooltip.textContent = text;
    tooltip.style.left = (x + 14) + 'px';
    tooltip.style.top = (y + 14) + 'px';
    tooltip.style.display = 'block';
  }
  function nameSoon() {
    clearTimeout(pointing);
    pointing = setTimeout(namePointedFace, triangles > mostTrianglesPickedAtOnce ? 150 : 10);
  }
  view.element.addEventListener('pointermove', event => {
    pointer = {x: event.clientX, y: event.clientY};
    if (event.buttons !== 0) {
      clearTimeout(pointing);
      tooltip.style.display = 'none';
      return;
    }
    nameSoon();
  });
  view.element.addEventListener('pointerleave', () => {
    pointer = null;
    clearTimeout(pointing);
    tooltip.style.display = 'none';
  });
  // A click, not the end of a drag, on a marker.
  let pressedAt = null;
  view.element.addEventListener('pointerdown', event => {
    pressedAt = {x: event.clientX, y: event.clientY};
  });
  view.element.addEventListener('click', event => {
    if (view.renderer === null || pressedAt === null ||
        Math.hypot(event.clientX - pressedAt.x, event.clientY - pressedAt.y) > 4)
      return;
    const rect = view.renderer.domElement.getBoundingClientRect();
    const spot = markerAt(view, event.clientX - rect.left, event.clientY - rect.top);
    if (spot !== null)
      choose(spot.f);
  });
  // Once the view has changed and been drawn, the face under the pointer anew.
  return function viewChanged() {
    if (pointer === null)
      return;
    tooltip.style.display = 'none';
    nameSoon();
  };
}

function connectKeys(list) {
  document.addEventListener('keydown', event => {
    if (event.target.closest && event.target.closest('input, select, textarea') || event.ctrlKey || event.metaKey ||
        event.altKey)
      return;
    const step = {n: 1, j: 1, ArrowDown: 1, p: -1, k: -1, ArrowUp: -1}[event.key];
    if (step !== undefined) {
      event.preventDefault();
      list.step(step);
    } else if (event.key === 'Escape') {
      list.letGo();
    } else if (event.key === 'b' && list.toggleBefore) {
      list.toggleBefore();
    }
  });
}
