// --- What the list and the view show, kept in the page's address so that a
// link opens on the same face and filters.

const faceStyles = ['solid', 'see-through', 'wireframe'];

function readAddress() {
  const fields = new URLSearchParams(location.hash.slice(1));
  const threshold = parseFloat(fields.get('min'));
  return {
    chosen: fields.has('found') ? parseInt(fields.get('found'), 10) - 1 : null,
    threshold: isFinite(threshold) ? threshold : null,
    onlyFound: fields.get('only') === '1',
    object: fields.get('object') || '',
    order: ['deviation', 'line', 'object'].includes(fields.get('order')) ? fields.get('order') : 'deviation',
    isolate: fields.get('isolate') === '1',
    faces: faceStyles.includes(fields.get('faces')) ? fields.get('faces') : 'solid',
    before: fields.get('before') === '1',
  };
}

function writeAddress(state) {
  const fields = new URLSearchParams();
  if (state.chosen !== null)
    fields.set('found', state.chosen + 1);
  if (state.threshold !== null)
    fields.set('min', state.threshold);
  if (state.onlyFound)
    fields.set('only', '1');
  if (state.object !== '')
    fields.set('object', state.object);
  if (state.order !== 'deviation')
    fields.set('order', state.order);
  if (state.isolate && state.chosen !== null)
    fields.set('isolate', '1');
  if (state.faces !== 'solid')
    fields.set('faces', state.faces);
  if (state.before)
    fields.set('before', '1');
  const hash = fields.toString();
  try {
    history.replaceState(null, '', hash === '' ? location.pathname + location.search : '#' + hash);
  } catch (error) {
    // A browser that keeps file pages' history to itself: the view works without it.
  }
}

// Below the threshold a found face is hidden from the list and shown as
// an ordinary face; one with no plane has no deviation to compare.
function passesThreshold(state, entry) {
  return state.threshold === null || entry.deviation === null || entry.deviation >= state.threshold;
}

// Whether a found face has a place in the list: above the threshold, and
// of an object whose name holds the text searched for.
function isListed(state, f) {
  const object = state.object.toLowerCase();
  return passesThreshold(state, f.entry) && (object === '' || f.object.toLowerCase().includes(object));
}
