// --- The scene as orrim wrote it: typed arrays in base64 (the model's own
// positions, each surface's corners as indices into them, runs of corner
// counts, flags and objects), and for each found face the signed distance
// of each corner from the plane of its first three and the normal of its
// best-fitting plane.

// The bytes of a base64 text, decoded by the browser itself: a scene of
// millions of faces holds tens of megabytes of it. Its own decoder where it
// has one (a few times faster), else by way of a data address.
async function decodeBytes(base64) {
  if (typeof Uint8Array.fromBase64 === 'function')
    return Uint8Array.fromBase64(base64).buffer;
  try {
    return await (await fetch('data:application/octet-stream;base64,' + base64)).arrayBuffer();
  } catch (error) {
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i)
      bytes[i] = text.charCodeAt(i);
    return bytes.buffer;
  }
}

// Runs of (value, repeats), expanded.
function expandRuns(pairs, ArrayType) {
  let count = 0;
  for (let r = 1; r < pairs.length; r += 2)
    count += pairs[r];
  const values = new ArrayType(count);
  for (let r = 0, at = 0; r < pairs.length; at += pairs[r + 1], r += 2)
    values.fill(pairs[r], at, at + pairs[r + 1]);
  return values;
}

// Values written as their differences from the one before, zigzag-coded
// in seven bits a byte, the high bit set on all but a value's last byte.
function decodeDeltaVarints(bytes, count) {
  const values = new Uint32Array(count);
  let before = 0, at = 0;
  for (let i = 0; i < count; ++i) {
    let zigzag = 0, scale = 1, byte;
    do {
      byte = bytes[at++];
      zigzag += (byte & 127) * scale;
      scale *= 128;
    } while (byte & 128);
    before += zigzag % 2 === 0 ? zigzag / 2 : -(zigzag + 1) / 2;
    values[i] = before;
  }
  return values;
}

// The positions drawn: the model's, relative to the scene's centre and
// size, (model - centre) / scale in double precision, then single: a scene
// at 1e38 draws as one near the origin does.
function drawnPositions(model, centre, scale) {
  const drawn = new Float32Array(model.length);
  for (let i = 0; i < model.length; i += 3) {
    drawn[i] = (model[i] - centre[0]) / scale;
    drawn[i + 1] = (model[i + 1] - centre[1]) / scale;
    drawn[i + 2] = (model[i + 2] - centre[2]) / scale;
  }
  return drawn;
}

async function decodeScene(data) {
  const [positions, corners, cornerCountRuns, flagRuns, objectRuns, distances, normals] = await Promise.all(
    [data.positions, data.corners, data.corner_count_runs, data.flag_runs, data.object_runs, data.corner_distances,
     data.fitted_normals].map(decodeBytes));
  const scene = {
    objects: data.objects,
    modelPositions: new Float32Array(positions),
    centre: data.centre,
    scale: data.scale,
    cornerCounts: expandRuns(new Uint32Array(cornerCountRuns), Uint32Array),
    flags: expandRuns(new Uint32Array(flagRuns), Uint8Array),
    foundDistances: new Float64Array(distances),
    foundNormals: new Float32Array(normals),
  };
  scene.positions = drawnPositions(scene.modelPositions, scene.centre, scene.scale);
  // The page of a fixed model: the found faces' corners as the scene file had them.
  // The page of a fixed model: the found faces' corners as the scene file
  // had them, as vertices of the positions.
  if (data.fix !== undefined) {
    const [before, beforeCounts] = await Promise.all([data.fix.before_corners, data.fix.before_counts]
                                                     .map(decodeBytes));
    scene.beforeCounts = new Uint32Array(beforeCounts);
    scene.beforeCorners = decodeDeltaVarints(new Uint8Array(before),
                                             scene.beforeCounts.reduce((sum, count) => sum + count, 0));
  }
  const count = scene.flags.length;
  scene.surfaceCount = count;
  scene.firstCorner = new Uint32Array(count + 1);
  for (let s = 0; s < count; ++s)
    scene.firstCorner[s + 1] = scene.firstCorner[s] + scene.cornerCounts[s];
  scene.corners = decodeDeltaVarints(new Uint8Array(corners), scene.firstCorner[count]);
  scene.surfaceObject = new Uint32Array(count);
  scene.faceNumber = new Uint32Array(count);
  const runs = new Uint32Array(objectRuns);
  const counted = new Uint32Array(data.objects.length);
  let s = 0;
  for (let r = 0; r < runs.length; r += 2) {
    for (let n = 0; n < runs[r + 1]; ++n, ++s) {
      scene.surfaceObject[s] = runs[r];
      scene.faceNumber[s] = ++counted[runs[r]];
    }
  }
  return scene;
}

// The object's name as the terminal shows it (orrim wrote it so), and the
// face's number in it.
function surfaceName(scene, s) {
  return scene.objects[scene.surfaceObject[s]] + ':' + scene.faceNumber[s];
}

// A surface's corners where they are drawn.
function surfaceCorners(scene, s) {
  const points = [];
  for (let c = scene.firstCorner[s]; c < scene.firstCorner[s + 1]; ++c)
    points.push(new THREE.Vector3().fromArray(scene.positions, scene.corners[c] * 3));
  return points;
}

// A surface's corners as the model has them, in double precision.
function modelCorners(scene, s) {
  const points = [];
  for (let c = scene.firstCorner[s]; c < scene.firstCorner[s + 1]; ++c)
    points.push(new THREE.Vector3().fromArray(scene.modelPositions, scene.corners[c] * 3));
  return points;
}

// The found surfaces as the report lists them, each with its surface index,
// its place in the report, the corner farthest off its plane, each corner's
// signed distance from that plane (none where there is no plane), the
// normal of its best-fitting plane (none without one), and the stack of
// found faces with the same corners it is one of.
function decodeFound(report, data, scene, tolerance) {
  const list = [];
  let at = 0;
  (report.surfaces || []).forEach((entry, i) => {
    const surface = data.found_surfaces[i];
    // On the page of a fixed model, the face's corners before the fix.
    const count = scene.beforeCounts !== undefined ? scene.beforeCounts[i] : scene.cornerCounts[surface];
    const distances = scene.foundDistances.subarray(at, at + count);
    at += count;
    const normal = new THREE.Vector3().fromArray(scene.foundNormals, i * 3);
    list.push({entry, index: i, surface, farthest: data.farthest_corners[i],
               distances: count > 0 && !isNaN(distances[0]) ? distances : null,
               normal: isFinite(normal.x) && normal.lengthSq() > 0 ? normal : null,
               object: scene.objects[scene.surfaceObject[surface]],
               name: scene.objects[scene.surfaceObject[surface]] + ':' + entry.face});
  });
  const found = {
    list,
    tolerance,
    at: new Map(list.map(f => [f.surface, f])),
    largest: list.reduce((most, f) => f.entry.deviation === null ? most : Math.max(most, f.entry.deviation),
                         tolerance),
  };
  stackFound(scene, found);
  return found;
}

// Found faces with the same corners (in any order) lie at one place: each
// is given the stack of them, in the report's order.
function stackFound(scene, found) {
  const stacks = new Map();
  for (const f of found.list) {
    const first = scene.firstCorner[f.surface], last = scene.firstCorner[f.surface + 1];
    const key = first === last ? 'none:' + f.index
                               : Array.from(scene.corners.subarray(first, last)).sort((a, b) => a - b).join(',');
    let stack = stacks.get(key);
    if (stack === undefined)
      stacks.set(key, stack = []);
    stack.push(f);
    f.stack = stack;
  }
}
