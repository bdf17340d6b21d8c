// --- The stand-in: a scene too large to draw whole in each frame of a turn
// is drawn, while the camera moves, by its faces simplified: their vertices
// clustered in a grid of cells, each cell's vertices merged at their mean,
// triangles that fall into fewer than three cells dropped and repeats kept
// once, coarser until at most standInTriangles are left. Plain faces and
// standing-out ones are simplified apart, each keeping its colour; a part
// small enough is drawn whole. The page's own script does it, so that
// every build of orrim writes the same page.

// Each vertex's cell and each filled cell's mean, or null when more cells
// are filled than a triangle's three cells can make one exact number of.
function clusterVertices(positions, box, cells) {
  const size = box.getSize(new THREE.Vector3());
  const cellSize = Math.max(size.x, size.y, size.z) / cells || 1;
  const side = cells + 1, vertexCount = positions.length / 3, low = box.min;
  const cellOfGrid = new Int32Array(side * side * side).fill(-1);
  const vertexCell = new Int32Array(vertexCount);
  let filled = 0;
  for (let v = 0; v < vertexCount; ++v) {
    const x = Math.min(cells, Math.floor((positions[v * 3] - low.x) / cellSize));
    const y = Math.min(cells, Math.floor((positions[v * 3 + 1] - low.y) / cellSize));
    const z = Math.min(cells, Math.floor((positions[v * 3 + 2] - low.z) / cellSize));
    const grid = (x * side + y) * side + z;
    if (cellOfGrid[grid] < 0)
      cellOfGrid[grid] = filled++;
    vertexCell[v] = cellOfGrid[grid];
  }
  if (filled > 200000)
    return null;
  const sums = new Float64Array(filled * 3), members = new Uint32Array(filled);
  for (let v = 0; v < vertexCount; ++v) {
    const c = vertexCell[v];
    ++members[c];
    for (let i = 0; i < 3; ++i)
      sums[c * 3 + i] += positions[v * 3 + i];
  }
  const merged = new Float32Array(filled * 3);
  for (let c = 0; c < filled; ++c) {
    for (let i = 0; i < 3; ++i)
      merged[c * 3 + i] = sums[c * 3 + i] / members[c];
  }
  return {vertexCell, merged, filled};
}

// The triangles (by their corners' vertices, with their surfaces) that
// span three cells, once each: their cells and the surface of the first.
function clusterTriangles(clustered, corners, surfaces) {
  const vertexCell = clustered.vertexCell, filled = clustered.filled;
  const seen = new Set(), cellsOf = [], surfaceOf = [];
  for (let t = 0; t < surfaces.length; ++t) {
    const a = vertexCell[corners[t * 3]], b = vertexCell[corners[t * 3 + 1]], c = vertexCell[corners[t * 3 + 2]];
    if (a === b || b === c || a === c)
      continue;
    const low = Math.min(a, b, c), high = Math.max(a, b, c), middle = a + b + c - low - high;
    const key = (low * filled + middle) * filled + high;
    if (seen.has(key))
      continue;
    seen.add(key);
    cellsOf.push(a, b, c);
    surfaceOf.push(surfaces[t]);
  }
  return {cells: Uint32Array.from(cellsOf), surface: Uint32Array.from(surfaceOf)};
}

// The parts to simplify, each a set of triangles by their vertices with a
// surface each, simplified in one grid, coarser until few enough are left.
// It starts where a flat sheet across the grid would just fit (two
// triangles a cell), and most scenes fit there or one step coarser.
function simplify(positions, parts) {
  const box = new THREE.Box3().setFromArray(positions);
  let cells = Math.floor(Math.sqrt(standInTriangles / 2)), best = null;
  for (let attempt = 0; attempt < 5 && cells >= 4; ++attempt) {
    const clustered = clusterVertices(positions, box, cells);
    if (clustered !== null) {
      const triangles = parts.map(part => clusterTriangles(clustered, part.corners, part.surface));
      const count = triangles.reduce((sum, part) => sum + part.surface.length, 0);
      best = {merged: clustered.merged, triangles};
      if (count <= standInTriangles)
        break;
      cells = Math.floor(cells * Math.sqrt(standInTriangles / count) * 0.9);
    } else {
      cells = Math.floor(cells / 2);
    }
  }
  return best;
}

function buildStandIn(world, scene, found, constants, meshes) {
  const plain = meshes.plain, standing = meshes.standing;
  const plainAll = plain.userData.all, standingSurfaces = standing.userData.allSurfaces;
  const simplifyPlain = plainAll.surface.length > standInTriangles / 2;
  const simplifyStanding = standingSurfaces.length > standInTriangles / 2;
  const parts = [];
  if (simplifyPlain)
    parts.push({corners: plainAll.index, surface: plainAll.surface});
  if (simplifyStanding)
    parts.push({corners: standing.userData.corners, surface: standingSurfaces});
  const simplified = parts.length > 0 ? simplify(scene.positions, parts) : null;
  const group = new THREE.Group();
  group.visible = false;
  world.add(group);
  const standIn = {group, plain: null, standing: null, triangles: 0};
  const triangles = simplified === null ? [] : simplified.triangles.slice();
  if (simplifyPlain && simplified !== null)
    standIn.plain = plainStandIn(group, simplified.merged, triangles.shift(), plain.material);
  if (simplifyStanding && simplified !== null)
    standIn.standing = standingStandIn(group, simplified.merged, triangles.shift(), standing.material);
  // What is not simplified is drawn whole: the same meshes, shown with the group.
  standIn.wholePlain = !simplifyPlain;
  standIn.wholeStanding = !simplifyStanding;
  standIn.applyFilters = function (state, keepSurface) {
    if (standIn.plain !== null)
      filterPlainStandIn(standIn.plain, keepSurface);
    if (standIn.standing !== null)
      filterStandingStandIn(standIn.standing, found, constants, state, keepSurface);
    standIn.triangles = [standIn.plain, standIn.standing].reduce(
      (sum, part) => sum + (part === null ? 0 : part.geometry.index.count / 3), 0);
  };
  return standIn;
}

function plainStandIn(group, merged, triangles, material) {
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(merged, 3));
  geometry.setIndex(new THREE.BufferAttribute(triangles.cells, 1));
  const mesh = new THREE.Mesh(geometry, material);
  mesh.userData = triangles;
  group.add(mesh);
  return mesh;
}

function filterPlainStandIn(mesh, keepSurface) {
  const kept = keptPrimitives(mesh.userData.cells, mesh.userData.surface, 3, keepSurface);
  mesh.geometry.setIndex(new THREE.BufferAttribute(kept.index, 1));
}

// The standing-out stand-in has a colour per triangle: its own positions.
function standingStandIn(group, merged, triangles, material) {
  const count = triangles.surface.length;
  const positions = new Float32Array(count * 9);
  for (let t = 0; t < count * 3; ++t) {
    for (let i = 0; i < 3; ++i)
      positions[t * 3 + i] = merged[triangles.cells[t] * 3 + i];
  }
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3));
  geometry.setAttribute('color', new THREE.BufferAttribute(new Uint8Array(count * 9), 3, true));
  geometry.setIndex(new THREE.BufferAttribute(new Uint32Array(count * 3), 1));
  const mesh = new THREE.Mesh(geometry, material);
  mesh.userData = triangles;
  group.add(mesh);
  return mesh;
}

function filterStandingStandIn(mesh, found, constants, state, keepSurface) {
  const surfaces = mesh.userData.surface, colours = mesh.geometry.getAttribute('color');
  const index = [];
  for (let t = 0; t < surfaces.length; ++t) {
    const f = found.at.get(surfaces[t]);
    const hidden = f === undefined ? state.onlyFound : !passesThreshold(state, f.entry);
    const colour = f === undefined ? constants.colours.in_selected_object
                 : hidden ? constants.colours.other_face : foundColour(found, constants, f.entry);
    for (let k = 0; k < 9; ++k)
      colours.array[t * 9 + k] = colour[k % 3];
    if (!(hidden && state.onlyFound) && keepSurface(surfaces[t]))
      index.push(t * 3, t * 3 + 1, t * 3 + 2);
  }
  colours.needsUpdate = true;
  mesh.geometry.setIndex(index);
}
