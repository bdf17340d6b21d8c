// --- The chosen face: seen along the normal of its best-fitting plane, from
// the side it faces, so that it is never seen edge-on; framed to fill a
// good part of the view whatever its size against the scene's; drawn on
// top in its own colour with the rest dimmed; every corner numbered with
// its signed distance from the plane of corners 1 to 3, which is drawn
// translucent. While it is chosen, everything between the camera and it
// is cut away by a plane across the line of sight.
//
// Its marks are drawn in coordinates of their own, relative to the face's
// mean in double precision, so that a face a trillionth of the scene across
// is drawn and framed as sharply as any.
//
// On the page of a fixed model a mended face is drawn as the fixed model has
// it (its pieces, cuts and moved corners: fixed_faces.js), or, asked for, as
// it was before, bent, as the page of the scene draws it.

// Drawn again where the camera is (keepCamera), it is not framed anew.
function chooseFace(view, scene, constants, f, keepCamera = false) {
  letGo(view);
  const before = f.fix === undefined || showsBefore(view.state, f);
  const model = faceModelCorners(scene, f, before);
  if (model.length === 0)
    return;
  const mean = model.reduce((sum, p) => sum.add(p), new THREE.Vector3()).divideScalar(model.length);
  // In drawing units, relative to the mean.
  const local = model.map(p => p.clone().sub(mean).divideScalar(scene.scale));
  const origin = new THREE.Vector3().fromArray(scene.centre).negate().add(mean).divideScalar(scene.scale);
  let radius = local.reduce((most, p) => Math.max(most, p.length()), 0);
  // All its corners at one point: a share of the scene around it.
  if (!(radius > 0))
    radius = view.sphere.radius * 0.03;
  const plane = firstThreePlane(local);
  const marks = before ? chosenMarks(local, f, plane, constants) : mendedMarks(local, f, constants);
  marks.position.copy(origin);
  view.overlay.add(marks);
  // Without a best-fitting plane (fewer than three corners) it is framed from where the camera is.
  const normal = f.normal !== null ? f.normal.clone() : new THREE.Vector3();
  const target = pointOnFace(local, normal).add(origin);
  view.chosen = {found: f, local, origin, radius, marks, plane, before,
                 labels: before ? cornerLabels(local, f) : mendedCornerLabels(local, f)};
  if (!keepCamera)
    framePoint(view, target, radius, normal.lengthSq() > 0 ? normal : null, chosenShareOfView);
  view.render();
}

// The plane through the first three corners (the plug-in's), or null.
function firstThreePlane(local) {
  if (local.length < 3)
    return null;
  const normal = new THREE.Vector3().subVectors(local[1], local[0])
                                    .cross(new THREE.Vector3().subVectors(local[2], local[0]));
  if (!(normal.lengthSq() > 0) || !isFinite(normal.lengthSq()))
    return null;
  return new THREE.Plane().setFromNormalAndCoplanarPoint(normal.normalize(), local[0]);
}

// The triangles the face is drawn as: a fan from its first corner.
function fanTriangles(local) {
  const triangles = [];
  for (let k = 1; k + 1 < local.length; ++k)
    triangles.push([local[0], local[k], local[k + 1]]);
  return triangles;
}

// A point of the face itself where the line through its mean along the
// normal meets it, so that the middle of the view falls on the face; or
// the middle of its largest triangle; or the mean.
function pointOnFace(local, normal) {
  const mean = new THREE.Vector3();
  if (normal.lengthSq() === 0)
    return mean;
  const ray = new THREE.Ray(mean.clone().addScaledVector(normal, 1e3), normal.clone().negate().normalize());
  let best = null, bestArea = 0;
  for (const [a, b, c] of fanTriangles(local)) {
    const hit = ray.intersectTriangle(a, b, c, false, new THREE.Vector3());
    if (hit !== null)
      return hit;
    const area = new THREE.Triangle(a, b, c).getArea();
    if (area > bestArea) {
      bestArea = area;
      best = new THREE.Vector3().add(a).add(b).add(c).divideScalar(3);
    }
  }
  return best !== null ? best : mean;
}

// A round dot, for the corners off the plane; corners 1 to 3 are squares.
let discTexture = null;
function disc() {
  if (discTexture === null) {
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 32;
    const context = canvas.getContext('2d');
    context.beginPath();
    context.arc(16, 16, 15, 0, 2 * Math.PI);
    context.fillStyle = '#ffffff';
    context.fill();
    discTexture = new THREE.CanvasTexture(canvas);
  }
  return discTexture;
}

function chosenMarks(local, f, plane, constants) {
  const colour = colourOf(constants.colours.chosen), planeColour = colourOf(constants.colours.plane);
  const marks = new THREE.Group();
  const positions = new THREE.BufferGeometry().setFromPoints(local);
  const triangles = fanTriangles(local);
  if (triangles.length > 0) {
    const geometry = new THREE.BufferGeometry().setFromPoints([].concat(...triangles));
    const face = new THREE.Mesh(geometry, faceMaterial({color: colour, polygonOffset: true, polygonOffsetFactor: -1,
                                                        polygonOffsetUnits: -1}));
    face.name = 'face';
    marks.add(face);
  }
  if (plane !== null)
    marks.add(planeSheet(local, plane, planeColour));
  const outline = new THREE.LineLoop(positions, new THREE.LineBasicMaterial({color: colour.clone().multiplyScalar(0.5),
                                                                             depthTest: false, transparent: true}));
  marks.add(outline);
  const onTop = {depthTest: false, depthWrite: false, transparent: true, sizeAttenuation: false};
  const off = local.slice(3);
  if (off.length > 0) {
    const dots = new THREE.BufferGeometry().setFromPoints(off);
    marks.add(new THREE.Points(dots, new THREE.PointsMaterial(Object.assign(
      {color: colour.clone().multiplyScalar(0.6), size: 11, map: disc(), alphaTest: 0.5}, onTop))));
  }
  const first = new THREE.BufferGeometry().setFromPoints(local.slice(0, 3));
  marks.add(new THREE.Points(first, new THREE.PointsMaterial(Object.assign({color: planeColour.clone()
                                                                            .multiplyScalar(0.75), size: 9}, onTop))));
  // After the markers, so that no other face's marker sits on its corners.
  marks.traverse(mark => { mark.renderOrder = 5; });
  return marks;
}

// The plane of corners 1 to 3, translucent, a little larger than the face
// seen along it.
function planeSheet(local, plane, colour) {
  const u = new THREE.Vector3().subVectors(local[1], local[0]).normalize();
  const w = new THREE.Vector3().crossVectors(plane.normal, u);
  const low = new THREE.Vector2(Infinity, Infinity), high = new THREE.Vector2(-Infinity, -Infinity);
  for (const p of local) {
    const on = plane.projectPoint(p, new THREE.Vector3()).sub(local[0]);
    const at = new THREE.Vector2(on.dot(u), on.dot(w));
    low.min(at);
    high.max(at);
  }
  const margin = Math.max(high.x - low.x, high.y - low.y) * 0.12;
  low.subScalar(margin);
  high.addScalar(margin);
  const corner = (a, b) => local[0].clone().addScaledVector(u, a).addScaledVector(w, b);
  const sheet = [corner(low.x, low.y), corner(high.x, low.y), corner(high.x, high.y), corner(low.x, high.y)];
  const geometry = new THREE.BufferGeometry().setFromPoints([sheet[0], sheet[1], sheet[2], sheet[0], sheet[2], sheet[3]]);
  // Pushed back, so that where the face lies on it or nearly, the face shows.
  const mesh = new THREE.Mesh(geometry, new THREE.MeshBasicMaterial({color: colour, transparent: true, opacity: 0.3,
                                                                     depthWrite: false, side: THREE.DoubleSide,
                                                                     polygonOffset: true, polygonOffsetFactor: 2,
                                                                     polygonOffsetUnits: 400}));
  mesh.name = 'plane';
  return mesh;
}

function letGo(view) {
  if (view.chosen === null)
    return;
  view.overlay.remove(view.chosen.marks);
  view.chosen.marks.traverse(mark => {
    if (mark.geometry)
      mark.geometry.dispose();
  });
  view.chosen = null;
  document.getElementById('corner-labels').textContent = '';
}

// The cut: a plane across the line of sight just before the chosen face's
// nearest corner; everything of the world nearer the camera is not drawn.
function updateCutAway(view) {
  const materials = worldMaterials(view);
  if (view.chosen === null) {
    for (const material of materials)
      material.clippingPlanes = null;
    return;
  }
  const forward = view.camera.getWorldDirection(new THREE.Vector3());
  let nearest = Infinity;
  for (const corner of view.chosen.local)
    nearest = Math.min(nearest, forward.dot(corner));
  // In the world's coordinates: the face's origin plus its nearest corner, less a margin.
  const at = view.chosen.origin.clone().addScaledVector(forward, nearest - 0.05 * view.chosen.radius);
  view.clip.setFromNormalAndCoplanarPoint(forward, at);
  for (const material of materials)
    material.clippingPlanes = [view.clip];
}

function worldMaterials(view) {
  const materials = new Set();
  view.world.traverse(object => {
    if (object.material)
      materials.add(object.material);
  });
  return materials;
}

// Whether a point of the world is cut away.
function isCutAway(view, point) {
  return view.chosen !== null && view.clip.distanceToPoint(point) < 0;
}
