// --- The page of a fixed model (orrim --fix FIXED.obj --view): the fixed
// model is drawn, and each found face of the scene is an entry of the list
// with what the fix did to it: turned, split (its cuts drawn on the model),
// flattened (its moved corners shown, and by how much) or left as it was,
// with the reason. "As it was before" shows the chosen face's polygon as the
// scene file had it, bent, instead of what stands in its place.

const fixDone = {
  turned: 'turned',
  split: 'split',
  flattened: 'flattened',
  not_fixed: 'not fixed',
  kept: 'kept by the policy',
};

// Whether the fix changed the face: turned, split or flattened.
function isMended(f) {
  return f.fix !== undefined && ['turned', 'split', 'flattened'].includes(f.fix.done);
}

// Whether the chosen face is drawn as it was before: asked for, or left as it was.
function showsBefore(state, f) {
  return f.fix !== undefined && (state.before || !isMended(f));
}

// What the fix did, in a few words: "split into 3 pieces", "not fixed: why".
function describeFix(fix) {
  switch (fix.done) {
  case 'split':
    return 'split into ' + fix.pieces + ' pieces';
  case 'flattened':
    return 'flattened, corners moved by up to ' + formatNumber(largestMove(fix));
  case 'not_fixed':
    return 'not fixed: ' + (fix.reason || '');
  default:
    return fixDone[fix.done] || fix.done;
  }
}

function largestMove(fix) {
  return fix.moved.reduce((most, corner) => Math.max(most, corner.move), 0);
}

// What the fix did to one found face. As the report says: done, pieces,
// reason, and with --max-move its moved corners ({corner, to, move, ...})
// and why it was not flattened. From the page's data: the faces of the
// fixed model in its place (surfaces, from its first on, as many as it
// wrote), its pieces and the cuts between them by its corner numbers, the
// corner a turned face is now read from, and its corners as they were
// (before: vertices of the scene). What a scene of a hundred thousand found
// faces needs of few is worked out when asked for.
class FaceFix {
  constructor(scene, entryFix, face, first, beforeAt, beforeCount) {
    this.scene = scene;
    this.done = entryFix.done;
    this.pieces = entryFix.pieces;
    this.reason = entryFix.reason || '';
    this.first = first;
    this.written = this.done === 'split' ? this.pieces : 1;
    this.pieceCorners = face.pieces || null;
    this.start = face.start === undefined ? null : face.start;
    this.moved = entryFix.moved || [];
    this.notFlattened = entryFix.not_flattened || '';
    this.beforeAt = beforeAt;
    this.beforeCount = beforeCount;
    this.cutList = null;
  }

  get surfaces() {
    return Array.from({length: this.written}, (_, k) => this.first + k);
  }

  get before() {
    return this.scene.beforeCorners.subarray(this.beforeAt, this.beforeAt + this.beforeCount);
  }

  get cuts() {
    if (this.cutList === null)
      this.cutList = this.pieceCorners === null ? [] : cutsBetween(this.pieceCorners, this.beforeCount);
    return this.cutList;
  }
}

// Each found face's fix, from the report and the page's data; every face
// of the fixed model in a found face's place names it.
function decodeFixes(data, scene, found) {
  const faces = data.fix.faces;
  let at = 0;
  for (const f of found.list) {
    const count = scene.beforeCounts[f.index];
    f.fix = new FaceFix(scene, f.entry.fix || {done: 'kept', pieces: 1}, faces[f.index], f.surface, at, count);
    at += count;
    for (let k = 0; k < f.fix.written; ++k)
      found.at.set(f.surface + k, f);
  }
  found.fixed = {file: data.fix.file};
}

// The cuts between a face's pieces: their sides that are not sides of the
// face, each once, as pairs of its corner numbers.
function cutsBetween(pieces, corners) {
  const cuts = [];
  for (const piece of pieces) {
    for (let k = 0; k < piece.length; ++k) {
      const next = piece[(k + 1) % piece.length];
      const a = Math.min(piece[k], next), b = Math.max(piece[k], next);
      if (a >= 1 && a !== b && b - a !== 1 && !(a === 1 && b === corners) &&
          !cuts.some(cut => cut[0] === a && cut[1] === b))
        cuts.push([a, b]);
    }
  }
  return cuts;
}

// The chosen face's corners as the model has them, in double precision: as
// the scene file had them (before), or where they are in the fixed model
// (moved corners where flattening took them).
function faceModelCorners(scene, f, before) {
  if (f.fix === undefined)
    return modelCorners(scene, f.surface);
  const points = Array.from(f.fix.before, v => new THREE.Vector3().fromArray(scene.modelPositions, v * 3));
  if (!before) {
    for (const corner of f.fix.moved) {
      if (corner.corner >= 1 && corner.corner <= points.length)
        points[corner.corner - 1].fromArray(corner.to);
    }
  }
  return points;
}

// The cuts of every split face, drawn on the fixed model: each cut between
// two corners of the face, at the vertices its pieces have there.
function buildCuts(scene, found, constants) {
  const index = [], surface = [];
  // Each corner's vertex where a piece of the fixed model has it, for one face at a time.
  const unset = -1;
  let vertexOf = new Int32Array(64);
  for (const f of found.list) {
    const fix = f.fix;
    if (fix === undefined || fix.pieceCorners === null)
      continue;
    if (vertexOf.length <= fix.beforeCount)
      vertexOf = new Int32Array(fix.beforeCount + 1);
    vertexOf.fill(unset, 0, fix.beforeCount + 1);
    for (let k = 0; k < fix.pieceCorners.length; ++k) {
      const piece = fix.pieceCorners[k], s = fix.first + k, first = scene.firstCorner[s];
      if (scene.cornerCounts[s] !== piece.length)
        continue;
      for (let j = 0; j < piece.length; ++j) {
        if (piece[j] >= 1 && piece[j] <= fix.beforeCount)
          vertexOf[piece[j]] = scene.corners[first + j];
      }
    }
    for (const [a, b] of fix.cuts) {
      if (vertexOf[a] !== unset && vertexOf[b] !== unset) {
        index.push(vertexOf[a], vertexOf[b]);
        surface.push(f.surface);
      }
    }
  }
  return {index: Uint32Array.from(index), surface: Uint32Array.from(surface)};
}

// The marks of a mended face as the fixed model has it: its pieces in the
// chosen colour, its outline, the cuts between them over everything, and
// its corners, those flattening moved in the plane's colour.
function mendedMarks(local, f, constants) {
  const colour = colourOf(constants.colours.chosen), cutColour = colourOf(constants.colours.chosen_cut);
  const movedColour = colourOf(constants.colours.plane);
  const marks = new THREE.Group();
  const pieces = f.fix.pieceCorners !== null ? f.fix.pieceCorners.map(piece => piece.map(c => local[c - 1]))
                                              : [local];
  const triangles = [];
  for (const piece of pieces) {
    if (piece.every(p => p !== undefined))
      triangles.push(...[].concat(...fanTriangles(piece)));
  }
  if (triangles.length > 0) {
    const face = new THREE.Mesh(new THREE.BufferGeometry().setFromPoints(triangles),
                                faceMaterial({color: colour, polygonOffset: true, polygonOffsetFactor: -1,
                                              polygonOffsetUnits: -1}));
    face.name = 'face';
    marks.add(face);
  }
  const onTop = {depthTest: false, depthWrite: false, transparent: true};
  marks.add(new THREE.LineLoop(new THREE.BufferGeometry().setFromPoints(local),
                               new THREE.LineBasicMaterial(Object.assign({color: colour.clone().multiplyScalar(0.5)},
                                                                         onTop))));
  const cutEnds = [];
  for (const [a, b] of f.fix.cuts) {
    if (local[a - 1] !== undefined && local[b - 1] !== undefined)
      cutEnds.push(local[a - 1], local[b - 1]);
  }
  if (cutEnds.length > 0) {
    const cuts = new THREE.LineSegments(new THREE.BufferGeometry().setFromPoints(cutEnds),
                                       new THREE.LineBasicMaterial(Object.assign({color: cutColour}, onTop)));
    cuts.name = 'cuts';
    marks.add(cuts);
  }
  const moved = new Set(f.fix.moved.map(corner => corner.corner - 1));
  const still = local.filter((_, i) => !moved.has(i)), shifted = local.filter((_, i) => moved.has(i));
  const dots = Object.assign({sizeAttenuation: false, map: disc(), alphaTest: 0.5}, onTop);
  if (still.length > 0)
    marks.add(new THREE.Points(new THREE.BufferGeometry().setFromPoints(still), new THREE.PointsMaterial(
      Object.assign({color: colour.clone().multiplyScalar(0.6), size: 9}, dots))));
  if (shifted.length > 0)
    marks.add(new THREE.Points(new THREE.BufferGeometry().setFromPoints(shifted), new THREE.PointsMaterial(
      Object.assign({color: movedColour, size: 13}, dots))));
  marks.traverse(mark => { mark.renderOrder = 5; });
  return marks;
}

// The corners of a mended face, numbered as the scene file had them: the
// corner a turned face is now read from, and how far each moved corner moved.
function mendedCornerLabels(local, f) {
  const holder = document.getElementById('corner-labels');
  holder.textContent = '';
  const moved = new Map(f.fix.moved.map(corner => [corner.corner - 1, corner.move]));
  return local.map((corner, i) => {
    const label = document.createElement('div');
    label.className = 'corner-label';
    label.style.display = 'none';
    const number = String(i + 1);
    let text = number;
    if (moved.has(i)) {
      text = number + ': moved ' + formatNumber(moved.get(i));
      label.classList.add('moved');
    } else if (f.fix.start === i + 1) {
      text = number + ': now first';
    }
    label.textContent = text;
    label.dataset.full = text;
    label.dataset.number = number;
    holder.append(label);
    return label;
  });
}

// The card's lines on the fix: what was done, and for a split face its
// pieces and cuts, for a turned one its first corner, for a flattened one
// its moved corners.
function fixDetails(f) {
  const fix = f.fix;
  const lines = [];
  if (fix.pieceCorners !== null) {
    lines.push('Pieces (by its corners): ' + fix.pieceCorners.map(piece => piece.join(' ')).join(' · '));
    lines.push('Cut along ' + fix.cuts.map(([a, b]) => a + '–' + b).join(', ') + ' (drawn yellow).');
  }
  if (fix.start !== null)
    lines.push('Now read from its corner ' + fix.start + ': the plane of corners ' +
               [0, 1, 2].map(k => (fix.start - 1 + k) % fix.beforeCount + 1).join(', ') + ' passes.');
  if (fix.notFlattened !== '' && fix.done !== 'flattened')
    lines.push('Not flattened: ' + fix.notFlattened);
  if (fix.moved.length > 0)
    lines.push(fix.moved.length + (fix.moved.length === 1 ? ' corner' : ' corners') + ' moved, by up to ' +
               formatNumber(largestMove(fix)) + ': ' +
               fix.moved.map(corner => corner.corner + ' by ' + formatNumber(corner.move)).join(', ') + '.');
  return lines;
}

// The list's groups on the page of a fixed model: one for each thing the
// fix did, headed by how many faces it did it to (stacked faces are one
// entry).
function fixGroups(shown, state) {
  const compare = compareEntries(state.order);
  const headings = {
    not_fixed: n => 'Not fixed (' + n + '): left as they were, each says why; still found.',
    split: n => 'Split (' + n + '): cut into pieces the plug-in passes; cuts drawn.',
    turned: n => 'Turned (' + n + '): the same face, read from another corner.',
    flattened: n => 'Flattened (' + n + '): corners moved, every corner kept.',
    kept: n => 'Kept by the policy (' + n + '): not counted, so not mended.',
  };
  return Object.keys(headings).map(done => {
    const faces = shown.filter(f => f.fix.done === done);
    return {heading: headings[done](faces.length), entries: listEntries(faces.sort(compare), state)};
  });
}

// The summary's line on the fix: the fixed model drawn, and the totals.
function fixSummaryText(found) {
  const totals = {};
  for (const f of found.list)
    totals[f.fix.done] = (totals[f.fix.done] || 0) + 1;
  const parts = Object.keys(fixDone).filter(done => totals[done] > 0).map(done => totals[done] + ' ' + fixDone[done]);
  return 'Drawn: the fixed model ' + found.fixed.file + (parts.length > 0 ? ' (' + parts.join(', ') + ')' : '') + '.';
}
