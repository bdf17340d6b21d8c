// --- The camera: it orbits a target, framing the whole scene or one face.

const homeDirection = new THREE.Vector3(1, 0.75, 0.6);

// Looks at a point from the given direction, or the one the camera looks
// from now, from far enough that a sphere of the radius around it spans
// the given share of the view's height (or width, if narrower).
function framePoint(view, target, radius, direction, share) {
  const camera = view.camera, controls = view.controls;
  direction = direction ? direction.clone() : camera.position.clone().sub(controls.target);
  if (direction.lengthSq() === 0 || !isFinite(direction.lengthSq()))
    direction.copy(homeDirection);
  direction.normalize();
  const halfAngle = Math.min(camera.fov / 2, camera.aspect < 1 ? Math.atan(Math.tan(camera.fov * Math.PI / 360) *
                                                                           camera.aspect) * 180 / Math.PI
                                                                : camera.fov / 2) * Math.PI / 180;
  const distance = radius / Math.sin(halfAngle) / share;
  controls.target.copy(target);
  camera.position.copy(target).addScaledVector(direction, distance);
  // A face seen straight from above or below: the controls keep the
  // camera's up, which would then be along the line of sight.
  camera.up.set(0, 1, 0);
  adjustDepthRange(view);
  controls.update();
  view.render();
}

function frameAll(view) {
  const radius = view.sphere.radius > 0 ? view.sphere.radius : 1;
  framePoint(view, view.sphere.center, radius, homeDirection, 1 / 1.15);
}
