// The page's script, by concern, one file each, joined in order into the one
// function of the page at build time (orrim/CMakeLists.txt lists them).
//
// What the page is tuned by. Sizes in triangles are set for a software
// renderer on two cores, where a frame costs about 2 microseconds a
// triangle; a graphics card draws them all in a blink.

// Scenes of more triangles than this draw a stand-in of at most
// standInTriangles while the camera moves, and their whole picture, once
// it rests, in steps of about trianglesPerStep, one step a frame, so that
// the page answers throughout.
const mostTrianglesDrawnWhole = 50000;
const standInTriangles = 8000;
const trianglesPerStep = 20000;
// The camera is taken to rest once it has not moved for this long.
const restingAfterMs = 250;
// Above this many triangles the ray that names a face is cast once the
// pointer rests, not on every move.
const mostTrianglesPickedAtOnce = 200000;
// A found face smaller than this on screen, or hidden behind other
// geometry, is marked by a disc or a ring this size, one for each spot of
// the screen this size.
const smallestSeenPixels = 6, markerPixels = 12;
// Where found faces already cover this share of a marker's spot it needs
// none: a person sees found faces there.
const markerSpotSeen = 0.15;
// The edges start shown only where a face covers this many pixels on
// average in the first view: below it they darken the model.
const edgesLeastPixelsPerFace = 400;
// The list's rows, of one height so that only those in sight are made.
const rowHeight = 44;
// Closer to its target than this share of the scene's size, single
// precision cannot place the scene's vertices well enough (a face a
// trillionth of the scene, framed), and only the chosen face is drawn.
const closestWorldShare = 1e-5;
// The chosen face is framed so that it spans about this share of the view.
const chosenShareOfView = 0.55;
// The side view exaggerates the distances from the plane until the largest
// is about this share of the face's width.
const sideViewBend = 0.25;
