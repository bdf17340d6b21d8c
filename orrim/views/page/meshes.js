// --- The meshes. Plain faces share the vertex positions in one indexed mesh
// of one colour; faces that stand out (found, or in a selected object) have
// a mesh of their own with a colour per face, drawn in front of the plain
// ones where they lie in one plane. Lines and points share the positions
// too. Each primitive remembers its surface, for pointing and filtering.

// Found faces by deviation on a log scale from the tolerance to the
// largest, light to dark red, as bytes.
function foundColour(found, constants, entry) {
  const colours = constants.colours;
  // On the page of a fixed model, what the fix mended stands out as mended.
  if (found.fixed !== undefined && entry.fix !== undefined && ['turned', 'split', 'flattened'].includes(entry.fix.done))
    return colours.mended;
  if (entry.deviation === null)
    return colours.no_plane;
  const tolerance = constants.deviation_scale_start;
  const span = Math.log(found.largest / tolerance);
  const t = span > 0 ? Math.min(1, Math.max(0, Math.log(entry.deviation / tolerance) / span)) : 1;
  return colours.deviation_low.map((low, i) => Math.round(low + (colours.deviation_high[i] - low) * t));
}

function standsOut(scene, found, flagBits, s) {
  return found.at.has(s) || (scene.flags[s] & flagBits.selected) !== 0;
}

function countPrimitives(scene, found, flagBits) {
  const counts = {faces: 0, edges: 0, plainTriangles: 0, standingTriangles: 0, lineSegments: [0, 0], points: [0, 0]};
  for (let s = 0; s < scene.surfaceCount; ++s) {
    const n = scene.cornerCounts[s], kind = scene.flags[s] & flagBits.kind_mask;
    const selected = (scene.flags[s] & flagBits.selected) ? 1 : 0;
    if (kind === flagBits.face) {
      ++counts.faces;
      if (standsOut(scene, found, flagBits, s))
        counts.standingTriangles += Math.max(0, n - 2);
      else
        counts.plainTriangles += Math.max(0, n - 2);
      counts.edges += n >= 3 ? n : Math.max(0, n - 1);
    } else if (kind === flagBits.line) {
      counts.lineSegments[selected] += Math.max(0, n - 1);
    } else {
      counts.points[selected] += n;
    }
  }
  return counts;
}

// The standing-out triangles: their own positions, a colour each, the
// scene's vertex of each corner (for the stand-in) and, for the pass that
// finds what is in sight, the found face's number plus one in three bytes.
function fillBuffers(scene, found, constants, counts) {
  const flagBits = constants.flags, positions = scene.positions, corners = scene.corners;
  const plain = {index: new Uint32Array(counts.plainTriangles * 3), surface: new Uint32Array(counts.plainTriangles)};
  const standing = {
    positions: new Float32Array(counts.standingTriangles * 9),
    colours: new Uint8Array(counts.standingTriangles * 9),
    foundIds: new Uint8Array(counts.standingTriangles * 9),
    corners: new Uint32Array(counts.standingTriangles * 3),
    surface: new Uint32Array(counts.standingTriangles),
  };
  const lines = [0, 1].map(selected => ({index: new Uint32Array(counts.lineSegments[selected] * 2),
                                         surface: new Uint32Array(counts.lineSegments[selected])}));
  const points = [0, 1].map(selected => ({index: new Uint32Array(counts.points[selected]),
                                          surface: new Uint32Array(counts.points[selected])}));
  const lineAt = [0, 0], pointAt = [0, 0];
  let plainAt = 0, standingAt = 0;
  for (let s = 0; s < scene.surfaceCount; ++s) {
    const first = scene.firstCorner[s], n = scene.cornerCounts[s], kind = scene.flags[s] & flagBits.kind_mask;
    const selected = (scene.flags[s] & flagBits.selected) ? 1 : 0;
    if (kind === flagBits.face) {
      if (n < 3)
        continue;
      if (!standsOut(scene, found, flagBits, s)) {
        for (let k = 1; k + 1 < n; ++k, ++plainAt) {
          plain.index[plainAt * 3] = corners[first];
          plain.index[plainAt * 3 + 1] = corners[first + k];
          plain.index[plainAt * 3 + 2] = corners[first + k + 1];
          plain.surface[plainAt] = s;
        }
        continue;
      }
      const f = found.at.get(s);
      const colour = f !== undefined ? foundColour(found, constants, f.entry) : constants.colours.in_selected_object;
      const id = f !== undefined ? f.index + 1 : 0;
      for (let k = 1; k + 1 < n; ++k, ++standingAt) {
        const triangle = [corners[first], corners[first + k], corners[first + k + 1]];
        for (let c = 0; c < 3; ++c) {
          standing.corners[standingAt * 3 + c] = triangle[c];
          for (let i = 0; i < 3; ++i) {
            standing.positions[standingAt * 9 + c * 3 + i] = positions[triangle[c] * 3 + i];
            standing.colours[standingAt * 9 + c * 3 + i] = colour[i];
            standing.foundIds[standingAt * 9 + c * 3 + i] = (id >> (8 * i)) & 255;
          }
        }
        standing.surface[standingAt] = s;
      }
    } else if (kind === flagBits.line) {
      for (let k = 0; k + 1 < n; ++k) {
        lines[selected].surface[lineAt[selected] / 2] = s;
        lines[selected].index[lineAt[selected]++] = corners[first + k];
        lines[selected].index[lineAt[selected]++] = corners[first + k + 1];
      }
    } else {
      for (let k = 0; k < n; ++k) {
        points[selected].surface[pointAt[selected]] = s;
        points[selected].index[pointAt[selected]++] = corners[first + k];
      }
    }
  }
  return {plain, standing, lines, points};
}

// Every face's edges, with the surface of each, of the faces kept.
function edgeIndices(scene, flagBits, edgeCount, keep) {
  const indices = new Uint32Array(edgeCount * 2);
  let e = 0;
  for (let s = 0; s < scene.surfaceCount; ++s) {
    const first = scene.firstCorner[s], n = scene.cornerCounts[s];
    if ((scene.flags[s] & flagBits.kind_mask) !== flagBits.face || n < 2 || !keep(s))
      continue;
    for (let k = 0; k < (n >= 3 ? n : n - 1); ++k) {
      indices[e++] = scene.corners[first + k];
      indices[e++] = scene.corners[first + (k + 1) % n];
    }
  }
  return indices.subarray(0, e);
}

// Faces lit flat, from the slope of each pixel's depth: no normals to
// compute or store, and the same shade as a per-face normal gives. The
// slopes are made of length 1 before they are crossed, so that a face a
// trillionth of the scene across, framed close, does not lose its normal
// to single precision's smallest numbers.
function faceMaterial(options) {
  const material = new THREE.MeshPhongMaterial(Object.assign({
    flatShading: true, specular: 0x000000, shininess: 0, side: THREE.DoubleSide}, options));
  material.onBeforeCompile = shader => {
    shader.fragmentShader = shader.fragmentShader.replace('#include <normal_fragment_begin>',
      THREE.ShaderChunk.normal_fragment_begin.replace('normalize( cross( fdx, fdy ) )',
                                                      'normalize( cross( normalize( fdx ), normalize( fdy ) ) )'));
  };
  return material;
}

// The primitives of a full index whose surface is kept, and their surfaces.
function keptPrimitives(index, surfaceOf, perPrimitive, keep) {
  const kept = [], surfaces = [];
  for (let p = 0; p < surfaceOf.length; ++p) {
    if (!keep(surfaceOf[p]))
      continue;
    for (let k = 0; k < perPrimitive; ++k)
      kept.push(index[p * perPrimitive + k]);
    surfaces.push(surfaceOf[p]);
  }
  return {index: Uint32Array.from(kept), surface: Uint32Array.from(surfaces)};
}

function buildMeshes(world, scene, found, constants) {
  const counts = countPrimitives(scene, found, constants.flags);
  const buffers = fillBuffers(scene, found, constants, counts);
  const sharedPositions = new THREE.BufferAttribute(scene.positions, 3);
  function indexed(indices, make) {
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute('position', sharedPositions);
    geometry.setIndex(new THREE.BufferAttribute(indices, 1));
    const object = make(geometry);
    world.add(object);
    return object;
  }
  // Polygon offsets push the plain faces back and pull the standing-out
  // ones forward, behind and in front of the edges and lines.
  const plainColour = colourOf(constants.colours.other_face);
  const plainMaterial = faceMaterial({color: plainColour.clone(), polygonOffset: true, polygonOffsetFactor: 2,
                                      polygonOffsetUnits: 2});
  const plain = indexed(buffers.plain.index, g => new THREE.Mesh(g, plainMaterial));
  plain.userData = {surface: buffers.plain.surface, all: buffers.plain};

  const standingGeometry = new THREE.BufferGeometry();
  standingGeometry.setAttribute('position', new THREE.BufferAttribute(buffers.standing.positions, 3));
  standingGeometry.setAttribute('color', new THREE.BufferAttribute(buffers.standing.colours, 3, true));
  standingGeometry.setAttribute('foundId', new THREE.BufferAttribute(buffers.standing.foundIds, 3, true));
  const standing = new THREE.Mesh(standingGeometry, faceMaterial({vertexColors: THREE.VertexColors}));
  standing.userData = {surface: buffers.standing.surface, colours: buffers.standing.colours.slice(),
                       allSurfaces: buffers.standing.surface, corners: buffers.standing.corners};
  world.add(standing);

  const lines = [];
  for (const selected of [0, 1]) {
    const colour = colourOf(selected ? constants.colours.selected_line : constants.colours.line);
    if (buffers.lines[selected].surface.length > 0) {
      const mesh = indexed(buffers.lines[selected].index,
                           g => new THREE.LineSegments(g, new THREE.LineBasicMaterial({color: colour})));
      mesh.userData = {all: buffers.lines[selected], perPrimitive: 2, colour};
      lines.push(mesh);
    }
    if (buffers.points[selected].surface.length > 0) {
      const mesh = indexed(buffers.points[selected].index,
                           g => new THREE.Points(g, new THREE.PointsMaterial({color: colour, size: 5,
                                                                              sizeAttenuation: false})));
      mesh.userData = {all: buffers.points[selected], perPrimitive: 1, colour};
      lines.push(mesh);
    }
  }
  // The cuts of the split faces of a fixed model, over the faces they part.
  let cuts = null;
  if (found.fixed !== undefined) {
    const made = buildCuts(scene, found, constants), colour = colourOf(constants.colours.cut);
    if (made.surface.length > 0) {
      cuts = indexed(made.index, g => new THREE.LineSegments(g, new THREE.LineBasicMaterial({color: colour})));
      cuts.userData = {all: made, perPrimitive: 2, colour};
      cuts.renderOrder = 1;
      lines.push(cuts);
    }
  }
  const edgeMaterial = new THREE.LineBasicMaterial({color: colourOf(constants.colours.line), transparent: true,
                                                    opacity: 0.55});
  const meshes = {plain, standing, lines, cuts, counts, edges: null, edgesShown: false, wireframe: false, standIn: null,
                  edgeMaterial, keepSurface: () => true, version: 0};
  // Edges of every face kept, made when first shown: where asked for, and
  // always in a wireframe.
  meshes.edgesVisible = () => meshes.edgesShown || meshes.wireframe;
  meshes.updateEdges = function () {
    if (meshes.edgesVisible() && meshes.edges === null) {
      meshes.edges = indexed(edgeIndices(scene, constants.flags, counts.edges, meshes.keepSurface),
                             g => new THREE.LineSegments(g, edgeMaterial));
    }
    if (meshes.edges !== null)
      meshes.edges.visible = meshes.edgesVisible();
    ++meshes.version;
  };
  meshes.showEdges = function (shown) {
    meshes.edgesShown = shown;
    meshes.updateEdges();
  };
  meshes.dropEdges = function () {
    if (meshes.edges === null)
      return;
    world.remove(meshes.edges);
    meshes.edges.geometry.dispose();
    meshes.edges = null;
  };
  meshes.plainColour = plainColour;
  return meshes;
}

// --- The filters applied to the view: found faces below the threshold
// drawn as ordinary faces, or hidden with the rest when only found faces
// show; only the chosen face's object; plain faces solid, see-through or
// as their edges alone; and all of it dimmed while a face is chosen, which
// then stands out in its own colour.
function applyFiltersToView(meshes, scene, found, constants, state, chosen) {
  const isolated = state.isolate && chosen !== null ? scene.surfaceObject[chosen.surface] : null;
  const keepSurface = isolated === null ? () => true : s => scene.surfaceObject[s] === isolated;
  const isolationChanged = isolated !== meshes.isolated;
  meshes.isolated = isolated;
  meshes.keepSurface = keepSurface;

  // A mended face shown as it was before is drawn instead of its pieces.
  const replaced = chosen !== null && state.before && isMended(chosen) ? chosen : null;
  filterStanding(meshes.standing, found, constants, state, keepSurface, replaced);
  if (isolationChanged) {
    const plain = meshes.plain, all = plain.userData.all;
    const kept = isolated === null ? all : keptPrimitives(all.index, all.surface, 3, keepSurface);
    plain.geometry.setIndex(new THREE.BufferAttribute(kept.index, 1));
    plain.userData.surface = kept.surface;
    for (const mesh of meshes.lines) {
      const data = mesh.userData;
      const keptLines = isolated === null ? data.all : keptPrimitives(data.all.index, data.all.surface,
                                                                       data.perPrimitive, keepSurface);
      mesh.geometry.setIndex(new THREE.BufferAttribute(keptLines.index, 1));
    }
    meshes.dropEdges();
  }
  styleFaces(meshes, state, chosen !== null);
  if (meshes.standIn !== null)
    meshes.standIn.applyFilters(state, keepSurface);
  ++meshes.version;
}

function filterStanding(standing, found, constants, state, keepSurface, replaced) {
  const all = standing.userData.allSurfaces, colours = standing.userData.colours;
  const colourAttribute = standing.geometry.getAttribute('color');
  const ordinary = constants.colours.other_face;
  const index = [], surfaces = [];
  for (let t = 0; t < all.length; ++t) {
    const f = found.at.get(all[t]);
    const hidden = f === undefined ? state.onlyFound : !passesThreshold(state, f.entry);
    for (let k = 0; k < 9; ++k)
      colourAttribute.array[t * 9 + k] = hidden && f !== undefined ? ordinary[k % 3] : colours[t * 9 + k];
    if ((hidden && state.onlyFound) || !keepSurface(all[t]) || (replaced !== null && f === replaced))
      continue;
    index.push(t * 3, t * 3 + 1, t * 3 + 2);
    surfaces.push(all[t]);
  }
  colourAttribute.needsUpdate = true;
  standing.geometry.setIndex(index);
  standing.userData.surface = Uint32Array.from(surfaces);
}

// Whether plain faces can be seen through: then pointing names found faces only.
function plainSeenThrough(state) {
  return state.onlyFound || state.faces !== 'solid';
}

function styleFaces(meshes, state, dimmed) {
  const plainMaterial = meshes.plain.material;
  const through = plainSeenThrough(state);
  plainMaterial.transparent = through;
  plainMaterial.opacity = state.onlyFound ? 0.15 : state.faces === 'see-through' ? 0.25 : 1;
  plainMaterial.depthWrite = !through;
  meshes.plain.visible = state.faces !== 'wireframe';
  meshes.wireframe = state.faces === 'wireframe';
  meshes.updateEdges();
  // Dimmed: each colour taken part of the way to white.
  const keep = dimmed ? 0.45 : 1;
  plainMaterial.color.copy(meshes.plainColour).multiplyScalar(keep);
  meshes.standing.material.color.setScalar(keep);
  for (const material of [plainMaterial, meshes.standing.material]) {
    material.emissive.setScalar(1 - keep);
    material.needsUpdate = true;
  }
  for (const mesh of meshes.lines)
    mesh.material.color.copy(mesh.userData.colour).lerp(new THREE.Color(1, 1, 1), 1 - keep);
  meshes.edgeMaterial.opacity = dimmed ? 0.25 : 0.55;
}
