// --- Drawing. Each frame draws the scene (the world: every face, edge,
// line and point, clipped while a face is chosen), then on top, in a depth
// of its own, the overlay: the chosen face and its marks, and the markers.
// A large scene draws its stand-in while the camera moves; once it rests,
// its whole picture is drawn in steps into a picture of its own, one step
// a frame (the last frame stays on screen meanwhile), and then shown.

function createRenderer(canvas) {
  const attributes = {antialias: true, preserveDrawingBuffer: true};
  for (const kind of ['webgl2', 'webgl']) {
    try {
      const context = canvas.getContext(kind, attributes);
      if (context !== null)
        return new THREE.WebGLRenderer({canvas, context});
    } catch (error) {
      // The next kind, or none.
    }
  }
  return null;
}

function createView(world, overlay, scene, meshes) {
  const element = document.getElementById('stage');
  const canvas = document.createElement('canvas');
  const renderer = createRenderer(canvas);
  if (renderer === null)
    document.getElementById('no-webgl').style.display = 'flex';
  else
    renderer.localClippingEnabled = true;
  const camera = new THREE.PerspectiveCamera(40, 1, 0.1, 1000);
  // Lit from above the camera's right shoulder, in the world and the overlay alike.
  for (const layer of [world, overlay]) {
    layer.add(new THREE.AmbientLight(0xffffff, 0.55));
    const light = new THREE.DirectionalLight(0xffffff, 0.55);
    layer.add(light, light.target);
    layer.userData.light = light;
  }
  const controls = new THREE.OrbitControls(camera, renderer ? renderer.domElement : element);
  controls.screenSpacePanning = true;

  // The scene's extent, from every vertex drawn.
  const box = new THREE.Box3();
  box.setFromArray(scene.positions);
  const sphere = scene.positions.length > 0 ? box.getBoundingSphere(new THREE.Sphere())
                                            : new THREE.Sphere(new THREE.Vector3(), 1);
  const view = {element, renderer, camera, controls, world, overlay, sphere, meshes, moving: false, chosen: null,
                clip: new THREE.Plane(), resting: 0, rest: null, afterDraw: []};

  let frameQueued = false;
  view.render = function () {
    if (renderer === null || frameQueued)
      return;
    frameQueued = true;
    requestAnimationFrame(() => {
      frameQueued = false;
      drawNow(view);
    });
  };
  view.resize = function () {
    if (renderer === null)
      return;
    const width = element.clientWidth, height = element.clientHeight;
    renderer.setPixelRatio(window.devicePixelRatio || 1);
    renderer.setSize(width, height);
    camera.aspect = width / Math.max(1, height);
    camera.updateProjectionMatrix();
    view.render();
  };
  // While the camera moves, a large scene is drawn by its stand-in; it
  // rests once it has not moved for a while.
  view.moved = function () {
    adjustDepthRange(view);
    view.moving = true;
    clearTimeout(view.resting);
    view.resting = setTimeout(() => {
      view.moving = false;
      view.render();
      for (const listener of view.onRest || [])
        listener();
    }, restingAfterMs);
    view.render();
  };
  return view;
}

function isLarge(view) {
  return view.meshes.standIn !== null;
}

// Which of the world's meshes are drawn: the whole ones, or the stand-in.
function showStandIn(view, shown) {
  const meshes = view.meshes, standIn = meshes.standIn;
  standIn.group.visible = shown;
  meshes.plain.visible = view.state.faces !== 'wireframe' && (!shown || standIn.wholePlain);
  meshes.standing.visible = !shown || standIn.wholeStanding;
  if (standIn.plain !== null)
    standIn.plain.visible = view.state.faces !== 'wireframe';
  if (meshes.edges !== null)
    meshes.edges.visible = meshes.edgesVisible() && !shown;
  if (meshes.cuts !== null)
    meshes.cuts.visible = !shown;
}

function placeLights(view) {
  const camera = view.camera;
  camera.updateMatrixWorld();
  for (const layer of [view.world, view.overlay]) {
    const light = layer.userData.light;
    light.position.set(0.3, 0.6, 1).applyMatrix4(camera.matrixWorld);
    light.target.position.set(0, 0, -1).applyMatrix4(camera.matrixWorld);
    light.target.updateMatrixWorld();
  }
}

// Whether the world can be drawn from where the camera is (see
// closestWorldShare).
function worldDrawable(view) {
  return view.camera.position.distanceTo(view.controls.target) >= view.sphere.radius * closestWorldShare;
}

function drawNow(view) {
  const renderer = view.renderer;
  if (renderer === null)
    return;
  updateCutAway(view);
  placeLights(view);
  renderer.setRenderTarget(null);
  renderer.autoClear = true;
  const drawable = worldDrawable(view);
  document.getElementById('too-close').classList.toggle('hidden', drawable);
  view.meshes.markers.points.visible = drawable;
  if (!drawable) {
    renderer.clear();
  } else if (!isLarge(view)) {
    renderer.render(view.world, view.camera);
  } else if (!view.moving && restedPictureReady(view)) {
    showRestedPicture(view);
  } else {
    showStandIn(view, true);
    drawAtHalfSize(view);
    showStandIn(view, false);
    if (!view.moving)
      drawRestedPicture(view);
  }
  renderer.autoClear = false;
  renderer.clearDepth();
  renderer.render(view.overlay, view.camera);
  renderer.autoClear = true;
  for (const after of view.afterDraw)
    after();
}

// --- The rested picture of a large scene: what it is of (the camera, the
// size, the meshes' filters and styles), the steps that draw it, and where.

function pictureKey(view) {
  const size = view.renderer.getDrawingBufferSize(new THREE.Vector2());
  view.camera.updateMatrixWorld();
  return [size.x, size.y, view.meshes.version, ...view.camera.matrixWorld.elements,
          ...view.camera.projectionMatrix.elements, view.clip.normal.x, view.clip.normal.y, view.clip.normal.z,
          view.clip.constant, view.chosen === null ? -1 : view.chosen.found.index].join(',');
}

function restedPictureReady(view) {
  return view.rest !== null && view.rest.done && view.rest.key === pictureKey(view);
}

// The world's meshes in draw ranges of about trianglesPerStep triangles
// (or twice as many segments), in the order the renderer would draw them.
function pictureSteps(view) {
  const meshes = view.meshes, steps = [];
  function split(mesh, perPrimitive, primitivesPerStep) {
    if (!mesh.visible || mesh.geometry.index === null)
      return;
    const count = mesh.geometry.index.count;
    const size = primitivesPerStep * perPrimitive;
    for (let start = 0; start < count; start += size)
      steps.push({mesh, start, count: Math.min(size, count - start)});
  }
  split(meshes.plain, 3, trianglesPerStep);
  split(meshes.standing, 3, trianglesPerStep);
  if (meshes.edges !== null)
    split(meshes.edges, 2, trianglesPerStep * 2);
  for (const mesh of meshes.lines)
    split(mesh, mesh.isPoints ? 1 : 2, trianglesPerStep * 2);
  return steps;
}

function restTarget(view) {
  const size = view.renderer.getDrawingBufferSize(new THREE.Vector2());
  let target = view.restTarget;
  if (target && target.width === size.x && target.height === size.y)
    return target;
  if (target)
    target.dispose();
  const Target = view.renderer.capabilities.isWebGL2 ? THREE.WebGLMultisampleRenderTarget : THREE.WebGLRenderTarget;
  target = new Target(size.x, size.y, {minFilter: THREE.NearestFilter, magFilter: THREE.NearestFilter,
                                       depthBuffer: true, stencilBuffer: false});
  view.restTarget = target;
  return target;
}

// Starts drawing the rested picture in steps, unless it is being drawn
// already for this very view.
function drawRestedPicture(view) {
  const key = pictureKey(view);
  if (view.rest !== null && view.rest.key === key)
    return;
  const rest = {key, done: false};
  view.rest = rest;
  const steps = pictureSteps(view).map(step => () => drawPictureStep(view, step));
  steps.unshift(() => {
    view.renderer.setRenderTarget(restTarget(view));
    view.renderer.setClearColor(0xffffff);
    view.renderer.clear();
    view.renderer.setRenderTarget(null);
  });
  runSteps(view, steps, () => view.rest === rest && rest.key === pictureKey(view) && !view.moving, () => {
    rest.done = true;
    view.render();
  });
}

// Runs drawing steps one a frame, each once the graphics processor has
// finished the one before, so that none queues behind another and the
// page keeps answering; stops when it is no longer wanted.
function runSteps(view, steps, wanted, done) {
  let next = 0, fence = null;
  const gl = view.renderer.getContext(), fences = view.renderer.capabilities.isWebGL2;
  requestAnimationFrame(function step() {
    if (!wanted())
      return;
    if (fence !== null) {
      if (gl.clientWaitSync(fence, 0, 0) === gl.TIMEOUT_EXPIRED)
        return requestAnimationFrame(step);
      gl.deleteSync(fence);
      fence = null;
    }
    if (next === steps.length)
      return done();
    steps[next++]();
    if (fences) {
      fence = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0);
      gl.flush();
    } else {
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));  // waits for the step
    }
    requestAnimationFrame(step);
  });
}

// Draws one range of one mesh, alone, into the rested picture.
function drawPictureStep(view, step) {
  const renderer = view.renderer;
  updateCutAway(view);
  placeLights(view);
  drawAlone(view.world, step.mesh, () => {
    step.mesh.geometry.setDrawRange(step.start, step.count);
    renderer.setRenderTarget(restTarget(view));
    renderer.autoClear = false;
    renderer.render(view.world, view.camera);
    renderer.autoClear = true;
    renderer.setRenderTarget(null);
    step.mesh.geometry.setDrawRange(0, Infinity);
  });
}

// Does draw with only the one mesh of the layer shown.
function drawAlone(layer, mesh, draw) {
  const shown = new Map();
  layer.traverse(object => {
    if (object.isMesh || object.isLine || object.isPoints) {
      shown.set(object, object.visible);
      object.visible = object === mesh;
    }
  });
  const hiddenParents = [];
  for (let parent = mesh.parent; parent !== null; parent = parent.parent) {
    if (!parent.visible) {
      hiddenParents.push(parent);
      parent.visible = true;
    }
  }
  try {
    draw();
  } finally {
    for (const [object, visible] of shown)
      object.visible = visible;
    for (const parent of hiddenParents)
      parent.visible = false;
  }
}

// The world at half the view's size, stretched over it: while the camera
// moves, a large scene costs a quarter of the pixels, and its stand-in
// draws the faster.
function drawAtHalfSize(view) {
  const renderer = view.renderer, size = renderer.getDrawingBufferSize(new THREE.Vector2());
  const width = Math.max(1, Math.ceil(size.x / 2)), height = Math.max(1, Math.ceil(size.y / 2));
  let target = view.halfTarget;
  if (!target || target.width !== width || target.height !== height) {
    if (target)
      target.dispose();
    target = view.halfTarget = new THREE.WebGLRenderTarget(width, height, {minFilter: THREE.LinearFilter,
                                                                           magFilter: THREE.LinearFilter});
  }
  renderer.setRenderTarget(target);
  renderer.render(view.world, view.camera);
  renderer.setRenderTarget(null);
  copyToScreen(view, target);
}

// The rested picture, copied to the screen.
function showRestedPicture(view) {
  copyToScreen(view, view.restTarget);
}

function copyToScreen(view, target) {
  if (!view.copyScene) {
    const quad = new THREE.Mesh(new THREE.PlaneBufferGeometry(2, 2),
                                new THREE.MeshBasicMaterial({depthTest: false, depthWrite: false}));
    quad.frustumCulled = false;
    view.copyScene = new THREE.Scene();
    view.copyScene.add(quad);
    view.copyCamera = new THREE.OrthographicCamera(-1, 1, 1, -1, 0, 1);
    view.copyQuad = quad;
  }
  if (view.copyQuad.material.map !== target.texture) {
    view.copyQuad.material.map = target.texture;
    view.copyQuad.material.needsUpdate = true;
  }
  view.renderer.render(view.copyScene, view.copyCamera);
}

// Near and far planes that follow the distance to the target, so that
// zooming in close to one face or out to the whole scene keeps both sharp.
function adjustDepthRange(view) {
  const camera = view.camera;
  const distance = camera.position.distanceTo(view.controls.target);
  camera.near = Math.max(distance / 1000, 1e-30);
  camera.far = distance + 4 * view.sphere.radius + distance * 10;
  camera.updateProjectionMatrix();
}
