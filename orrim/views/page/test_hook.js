// --- The test hook, for scripts that drive the page (its tests and
// benchmark): the camera, the chosen face, pixels and markers on screen.

function readCanvas(view) {
  view.moving = false;
  drawNow(view);
  const canvas = view.renderer.domElement;
  const copy = document.createElement('canvas');
  copy.width = canvas.width;
  copy.height = canvas.height;
  const context = copy.getContext('2d');
  context.drawImage(canvas, 0, 0);
  return context.getImageData(0, 0, copy.width, copy.height);
}

function isHighlighted(r, g, b) {
  return r > 1.5 * g + 10 && r > 1.35 * b + 10;
}

function countPixels(view, colour) {
  const pixels = readCanvas(view).data;
  let drawn = 0, highlighted = 0, chosen = 0, grey = 0;
  for (let i = 0; i < pixels.length; i += 4) {
    const r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
    if (r < 250 || g < 250 || b < 250)
      ++drawn;
    if (Math.max(r, g, b) - Math.min(r, g, b) < 25 && r < 240)
      ++grey;
    if (isHighlighted(r, g, b))
      ++highlighted;
    if (isChosenColour(r, g, b, colour))
      ++chosen;
  }
  return {drawn, highlighted, chosen, grey};
}

// The chosen face's colour, lit or shaded: its hue, well saturated.
function isChosenColour(r, g, b, colour) {
  return b > 1.5 * r + 20 && b > 1.2 * g + 10 && colour[2] > colour[0];
}

function timeTurningFrame(view, angle) {
  turnCamera(view, angle);
  const start = performance.now();
  drawNow(view);
  const gl = view.renderer.getContext();
  gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
  return performance.now() - start;
}

function turnCamera(view, angle) {
  const camera = view.camera, target = view.controls.target;
  camera.position.sub(target).applyAxisAngle(new THREE.Vector3(0, 1, 0), angle).add(target);
  view.controls.update();
}

// Where the chosen face lies on screen: its box in the view's pixels, and
// how squarely it is seen (1: along its best-fitting plane's normal).
function chosenOnScreen(view) {
  const chosen = view.chosen;
  if (chosen === null)
    return null;
  chosen.marks.updateMatrixWorld();
  const low = new THREE.Vector2(Infinity, Infinity), high = new THREE.Vector2(-Infinity, -Infinity);
  const width = view.element.clientWidth, height = view.element.clientHeight;
  for (const corner of chosen.local) {
    const at = corner.clone().applyMatrix4(chosen.marks.matrixWorld).project(view.camera);
    const pixel = new THREE.Vector2((at.x + 1) / 2 * width, (1 - at.y) / 2 * height);
    low.min(pixel);
    high.max(pixel);
  }
  const forward = view.camera.getWorldDirection(new THREE.Vector3());
  const normal = chosen.found.normal;
  return {left: low.x, top: low.y, right: high.x, bottom: high.y, viewWidth: width, viewHeight: height,
          facing: normal === null ? null : -forward.dot(normal)};
}

function installTestHook(view, list, state, found, constants) {
  window.orrimView = {
    camera: view.camera, controls: view.controls, state,
    frameAll: () => frameAll(view),
    choose: index => list.choose(found.list[index]),
    // The entry in the list's row (0-based, headings counted), as a click on it would.
    chooseRow: row => list.choose(list.rows[row].found),
    drawnPixels: () => view.renderer === null ? null : countPixels(view, constants.colours.chosen),
    pixelAt(x, y) {
      const image = readCanvas(view), i = (y * image.width + x) * 4;
      return Array.from(image.data.subarray(i, i + 3));
    },
    highlightedAt(x, y) {
      const image = readCanvas(view), i = (y * image.width + x) * 4;
      return isHighlighted(image.data[i], image.data[i + 1], image.data[i + 2]);
    },
    // The markers now, found at once, in the canvas's pixels.
    shownMarkers() {
      view.moving = false;
      drawNow(view);
      updateMarkers(view, found, constants, state, true);
      return view.meshes.markers.shown.map(spot => {
        const at = new THREE.Vector3().fromArray(view.meshes.markers.spheres.centres, spot.f.index * 3)
                                      .project(view.camera);
        const size = view.renderer.getDrawingBufferSize(new THREE.Vector2());
        return {x: Math.round((at.x + 1) / 2 * size.x), y: Math.round((1 - at.y) / 2 * size.y),
                ring: !spot.tiny, faces: spot.faces.map(f => f.name)};
      });
    },
    chosenOnScreen: () => chosenOnScreen(view),
    // The chosen face's corners in the canvas's pixels.
    chosenCorners() {
      if (view.chosen === null)
        return [];
      drawNow(view);
      const size = view.renderer.getDrawingBufferSize(new THREE.Vector2());
      return view.chosen.local.map(corner => {
        const at = corner.clone().applyMatrix4(view.chosen.marks.matrixWorld).project(view.camera);
        return [Math.round((at.x + 1) / 2 * size.x - 0.5), Math.round((1 - at.y) / 2 * size.y - 0.5)];
      });
    },
    timeTurningFrame: angle => timeTurningFrame(view, angle),
    turn: angle => turnCamera(view, angle),
    standInTriangles: () => view.meshes.standIn === null ? 0 : view.meshes.standIn.triangles,
    restedPictureReady: () => !isLarge(view) || restedPictureReady(view),
    // The page of a fixed model: the chosen face as it was before, or as the fixed model has it.
    showBefore(before) {
      if (state.before !== before)
        list.toggleBefore();
    },
    chosenShown() {
      if (view.chosen === null)
        return null;
      const cuts = view.chosen.marks.getObjectByName('cuts');
      return {before: view.chosen.before, corners: view.chosen.local.length,
              cuts: cuts === undefined ? 0 : cuts.geometry.getAttribute('position').count / 2};
    },
    // The cuts drawn on the fixed model, each by its two ends in the canvas's pixels.
    cutsOnScreen() {
      const cuts = view.meshes.cuts;
      if (cuts === null)
        return [];
      drawNow(view);
      const size = view.renderer.getDrawingBufferSize(new THREE.Vector2()), index = cuts.geometry.index.array;
      const ends = [];
      for (let i = 0; i < index.length; i += 2) {
        ends.push([index[i], index[i + 1]].map(v => {
          const at = new THREE.Vector3().fromArray(cuts.geometry.getAttribute('position').array, v * 3).project(view.camera);
          return [(at.x + 1) / 2 * size.x, (1 - at.y) / 2 * size.y];
        }));
      }
      return ends;
    },
  };
}
