// --- Markers: nothing found is out of sight. Each found face that is too
// small to see at the current zoom (under smallestSeenPixels across) gets a
// disc, and each that is hidden behind other geometry a ring, drawn over
// everything at its centre; one for each spot of the screen markerPixels
// across (the largest deviation's colour), and none where found faces
// already cover most of the spot. What is hidden is found by drawing the
// found faces, each in a colour of its own number, behind what would hide
// them, at half the view's resolution, and reading back which show.

const markerVertexShader = `
  attribute vec3 colour;
  attribute float ring;
  uniform float size;
  varying vec3 markerColour;
  varying float markerRing;
  void main() {
    gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
    gl_PointSize = size;
    markerColour = colour;
    markerRing = ring;
  }`;
const markerFragmentShader = `
  varying vec3 markerColour;
  varying float markerRing;
  void main() {
    vec2 p = gl_PointCoord * 2.0 - 1.0;
    float r = dot(p, p);
    if (r > 1.0 || (markerRing > 0.5 && r < 0.3))
      discard;
    gl_FragColor = vec4(markerRing > 0.5 ? (r > 0.8 || r < 0.4 ? vec3(1.0) : markerColour)
                                         : (r > 0.55 ? vec3(1.0) : markerColour), 1.0);
  }`;

// Each found face's centre and radius where it is drawn; a radius below 0
// for one that is not drawn (a coordinate that is not finite).
function foundSpheres(scene, found) {
  const count = found.list.length;
  const centres = new Float32Array(count * 3), radii = new Float32Array(count);
  const sphere = new THREE.Sphere();
  found.list.forEach((f, i) => {
    // On the page of a fixed model, the face's corners as they were, which
    // the faces written in its place share.
    const corners = f.fix === undefined ? surfaceCorners(scene, f.surface)
                                        : Array.from(f.fix.before, v => new THREE.Vector3().fromArray(scene.positions,
                                                                                                      v * 3));
    if (corners.length === 0) {
      radii[i] = -1;
      return;
    }
    sphere.setFromPoints(corners);
    sphere.center.toArray(centres, i * 3);
    radii[i] = sphere.radius;
  });
  return {centres, radii};
}

function buildMarkers(overlay, scene, found) {
  const geometry = new THREE.BufferGeometry();
  const material = new THREE.ShaderMaterial({
    vertexShader: markerVertexShader, fragmentShader: markerFragmentShader, depthTest: false, depthWrite: false,
    transparent: true, uniforms: {size: {value: markerPixels}}});
  const points = new THREE.Points(geometry, material);
  points.frustumCulled = false;
  points.renderOrder = 2;
  overlay.add(points);
  return {points, spheres: foundSpheres(scene, found), shown: [], idPixels: null};
}

// --- The pass that finds which found faces show: what would hide them in
// black, each found face in the colour of its number plus one.
const idVertexShader = `
  attribute vec3 foundId;
  varying vec3 vFoundId;
  #include <clipping_planes_pars_vertex>
  void main() {
    vFoundId = foundId;
    #include <begin_vertex>
    #include <project_vertex>
    #include <clipping_planes_vertex>
  }`;
const idFragmentShader = `
  varying vec3 vFoundId;
  #include <clipping_planes_pars_fragment>
  void main() {
    #include <clipping_planes_fragment>
    gl_FragColor = vec4(vFoundId, 1.0);
  }`;

function buildIdPass(meshes) {
  const layer = new THREE.Scene();
  const hiding = new THREE.MeshBasicMaterial({color: 0x000000, side: THREE.DoubleSide, polygonOffset: true,
                                              polygonOffsetFactor: 2, polygonOffsetUnits: 2});
  const numbered = new THREE.ShaderMaterial({vertexShader: idVertexShader, fragmentShader: idFragmentShader,
                                             side: THREE.DoubleSide, clipping: true});
  const found = new THREE.Mesh(meshes.standing.geometry, numbered);
  found.frustumCulled = false;
  layer.add(found);
  const standIn = meshes.standIn;
  // A large scene's plain faces hide by their stand-in.
  const hider = standIn !== null && standIn.plain !== null ? standIn.plain : meshes.plain;
  const plain = new THREE.Mesh(hider.geometry, hiding);
  plain.frustumCulled = false;
  layer.add(plain);
  return {layer, found, plain, materials: [hiding, numbered], target: null};
}

// The steps of the pass: clear, what hides, the found faces in ranges,
// then read back.
function idPassSteps(view, pass, state, done) {
  const renderer = view.renderer, size = renderer.getDrawingBufferSize(new THREE.Vector2());
  const width = Math.max(1, Math.ceil(size.x / 2)), height = Math.max(1, Math.ceil(size.y / 2));
  if (pass.target === null || pass.target.width !== width || pass.target.height !== height) {
    if (pass.target !== null)
      pass.target.dispose();
    pass.target = new THREE.WebGLRenderTarget(width, height, {minFilter: THREE.NearestFilter,
                                                              magFilter: THREE.NearestFilter});
  }
  const hides = !plainSeenThrough(state) && view.meshes.plain.visible;
  function draw(mesh, start, count) {
    for (const material of pass.materials)
      material.clippingPlanes = view.chosen === null ? null : [view.clip];
    drawAlone(pass.layer, mesh, () => {
      mesh.geometry.setDrawRange(start, count);
      renderer.setRenderTarget(pass.target);
      renderer.autoClear = false;
      renderer.render(pass.layer, view.camera);
      renderer.autoClear = true;
      renderer.setRenderTarget(null);
      mesh.geometry.setDrawRange(0, Infinity);
    });
  }
  const steps = [() => {
    renderer.setRenderTarget(pass.target);
    renderer.setClearColor(0x000000);
    renderer.clear();
    renderer.setClearColor(0xffffff);
    renderer.setRenderTarget(null);
    updateCutAway(view);
    if (hides && pass.plain.geometry.index !== null)
      draw(pass.plain, 0, Infinity);
  }];
  const index = pass.found.geometry.index, count = index === null ? 0 : index.count;
  for (let start = 0; start < count; start += trianglesPerStep * 3)
    steps.push(() => draw(pass.found, start, trianglesPerStep * 3));
  steps.push(() => {
    const pixels = new Uint8Array(width * height * 4);
    renderer.readRenderTargetPixels(pass.target, 0, 0, width, height, pixels);
    done({pixels, width, height});
  });
  return steps;
}

// Runs the pass in steps, one a frame, so that reading back what it drew
// does not wait on the drawing (unless asked for at once), unless it is
// running for this very view already.
function findShownFaces(view, pass, state, done, atOnce) {
  const keyNow = () => pictureKey(view) + ',' + state.onlyFound + ',' + state.faces;
  const key = keyNow();
  if (atOnce) {
    for (const step of idPassSteps(view, pass, state, done))
      step();
    return;
  }
  if (pass.running === key)
    return;
  pass.key = pass.running = key;
  function stillWanted() {
    if (pass.key === key && !view.moving && key === keyNow())
      return true;
    if (pass.running === key)
      pass.running = null;
    return false;
  }
  runSteps(view, idPassSteps(view, pass, state, done), stillWanted, () => {
    pass.running = null;
  });
}

// --- From what shows to the markers.

function markerCandidates(view, markers, found, state, idPixels) {
  const camera = view.camera, size = view.renderer.getDrawingBufferSize(new THREE.Vector2());
  const ratio = view.renderer.getPixelRatio();
  const pixelsPerUnit = size.y / (2 * Math.tan(camera.fov * Math.PI / 360));
  const seen = new Uint32Array(found.list.length + 1);
  if (idPixels !== null) {
    const pixels = idPixels.pixels;
    for (let i = 0; i < pixels.length; i += 4)
      ++seen[pixels[i] | pixels[i + 1] << 8 | pixels[i + 2] << 16];
  }
  camera.updateMatrixWorld();
  const chosenStack = view.chosen === null ? [] : view.chosen.found.stack;
  const spheres = markers.spheres, centre = new THREE.Vector3(), atCamera = new THREE.Vector3();
  const candidates = [];
  found.list.forEach((f, i) => {
    if (spheres.radii[i] < 0 || !passesThreshold(state, f.entry) || chosenStack.includes(f) ||
        !view.meshes.keepSurface(f.surface))
      return;
    centre.fromArray(spheres.centres, i * 3);
    if (isCutAway(view, centre))
      return;
    atCamera.copy(centre).applyMatrix4(camera.matrixWorldInverse);
    const depth = -atCamera.z;
    if (!(depth > 0))
      return;
    const tiny = 2 * spheres.radii[i] * pixelsPerUnit / depth < smallestSeenPixels * ratio;
    const hidden = idPixels !== null && seen[i + 1] === 0;
    if (!tiny && !hidden)
      return;
    centre.project(camera);
    if (Math.abs(centre.x) > 1 || Math.abs(centre.y) > 1)
      return;
    const x = (centre.x + 1) / 2 * size.x, y = (1 - centre.y) / 2 * size.y;
    // None on the chosen face, which has the person's eye and the pointer.
    if (idPixels !== null && chosenStack.includes(found.list[idAt(idPixels, x, y, size) - 1]))
      return;
    candidates.push({f, tiny, x, y});
  });
  return candidates;
}

// The number drawn at a point of the view (in its pixels) by the pass
// that finds what shows, at half the resolution.
function idAt(idPixels, x, y, size) {
  const column = Math.min(idPixels.width - 1, Math.floor(x / 2));
  const row = Math.min(idPixels.height - 1, Math.floor((size.y - 1 - y) / 2));
  const i = (row * idPixels.width + column) * 4, pixels = idPixels.pixels;
  return pixels[i] | pixels[i + 1] << 8 | pixels[i + 2] << 16;
}

// The candidates, one a spot, where found faces do not already cover it.
function markerSpots(view, candidates, idPixels) {
  const size = view.renderer.getDrawingBufferSize(new THREE.Vector2());
  const spot = markerPixels * view.renderer.getPixelRatio();
  const across = Math.ceil(size.x / spot);
  const spots = new Map();
  for (const candidate of candidates) {
    const key = Math.floor(candidate.y / spot) * across + Math.floor(candidate.x / spot);
    const held = spots.get(key);
    if (held === undefined) {
      spots.set(key, Object.assign({faces: [candidate.f]}, candidate));
      continue;
    }
    held.faces.push(candidate.f);
    held.tiny = held.tiny || candidate.tiny;
    if (deviationOrder(candidate.f, held.f) < 0)
      Object.assign(held, {f: candidate.f, x: candidate.x, y: candidate.y});
  }
  if (idPixels !== null) {
    // The chosen face is drawn in its own colour: it covers nothing in red.
    const chosen = new Set(view.chosen === null ? [] : view.chosen.found.stack.map(f => f.index + 1));
    const covered = new Map(), pixels = idPixels.pixels;
    for (let y = 0; y < idPixels.height; ++y) {
      for (let x = 0; x < idPixels.width; ++x) {
        const i = (y * idPixels.width + x) * 4;
        const id = pixels[i] | pixels[i + 1] << 8 | pixels[i + 2] << 16;
        if (id === 0 || chosen.has(id))
          continue;
        const key = Math.floor((size.y - 1 - 2 * y) / spot) * across + Math.floor(2 * x / spot);
        if (spots.has(key))
          covered.set(key, (covered.get(key) || 0) + 4);
      }
    }
    for (const [key, count] of covered) {
      if (count >= markerSpotSeen * spot * spot)
        spots.delete(key);
    }
  }
  return Array.from(spots.values());
}

// Largest deviation first; no plane before any.
function deviationOrder(a, b) {
  const da = a.entry.deviation === null ? Infinity : a.entry.deviation;
  const db = b.entry.deviation === null ? Infinity : b.entry.deviation;
  return db - da || a.index - b.index;
}

function showMarkers(markers, found, constants, spots) {
  const count = spots.length;
  const positions = new Float32Array(count * 3), colours = new Float32Array(count * 3), rings = new Float32Array(count);
  spots.forEach((spot, i) => {
    positions.set(markers.spheres.centres.subarray(spot.f.index * 3, spot.f.index * 3 + 3), i * 3);
    const colour = foundColour(found, constants, spot.f.entry);
    for (let c = 0; c < 3; ++c)
      colours[i * 3 + c] = colour[c] / 255;
    rings[i] = spot.tiny ? 0 : 1;
  });
  const geometry = markers.points.geometry;
  geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3));
  geometry.setAttribute('colour', new THREE.BufferAttribute(colours, 3));
  geometry.setAttribute('ring', new THREE.BufferAttribute(rings, 1));
  geometry.setDrawRange(0, count);
  markers.shown = spots;
}

// Finds what shows and places the markers, in steps unless asked for at
// once.
function updateMarkers(view, found, constants, state, atOnce) {
  const markers = view.meshes.markers;
  if (view.renderer === null)
    return;
  markers.points.material.uniforms.size.value = markerPixels * view.renderer.getPixelRatio();
  if (view.idPass === undefined)
    view.idPass = buildIdPass(view.meshes);
  findShownFaces(view, view.idPass, state, idPixels => {
    const candidates = markerCandidates(view, markers, found, state, idPixels);
    showMarkers(markers, found, constants, markerSpots(view, candidates, idPixels));
    view.render();
  }, atOnce);
}

// Before the pass has run for a view: the faces too small to see alone.
function updateSmallMarkers(view, found, constants, state) {
  const markers = view.meshes.markers;
  if (view.renderer === null)
    return;
  markers.points.material.uniforms.size.value = markerPixels * view.renderer.getPixelRatio();
  showMarkers(markers, found, constants, markerSpots(view, markerCandidates(view, markers, found, state, null), null));
}
