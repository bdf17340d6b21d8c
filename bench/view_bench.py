#!/usr/bin/env python3
"""How fast the 3D page is on a grid of a million quads, four of them bent,
against a plain three.js page that draws the same triangles, both opened in
headless Chromium's software renderer in the same run.

Prints, for each page, the median over several loads of the time until the
page is ready (from the start of navigation) and the median time of a frame
while the camera turns (drawn and read back, so that the drawing is done).

usage: view_bench.py ORRIM [--quads-per-side N] [--loads N]"""
import argparse
import array
import base64
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'view'))
from view_browser import Browser, write_grid  # noqa: E402

THREE = '/usr/share/javascript/three/build/three.min.js'

# The same drawing as orrim's page before it had a stand-in: every
# triangle in one non-indexed mesh, Lambert-shaded, normals computed in the
# page.
PLAIN_PAGE = '''<!DOCTYPE html><html><head><meta charset="utf-8"><style>html,body{margin:0;height:100%%}</style></head>
<body><script>%(three)s</script><script>
const text = atob('%(positions)s');
const bytes = new Uint8Array(text.length);
for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
const positions = new Float32Array(bytes.buffer);
const scene = new THREE.Scene();
const geometry = new THREE.BufferGeometry();
geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3));
geometry.computeVertexNormals();
scene.add(new THREE.Mesh(geometry, new THREE.MeshLambertMaterial({color: 0xc8cfd7, side: THREE.DoubleSide})));
scene.add(new THREE.AmbientLight(0xffffff, 0.55));
const light = new THREE.DirectionalLight(0xffffff, 0.55);
light.position.set(0.3, 0.6, 1);
scene.add(light);
const renderer = new THREE.WebGLRenderer({antialias: true, preserveDrawingBuffer: true});
renderer.setSize(window.innerWidth, window.innerHeight);
document.body.append(renderer.domElement);
const camera = new THREE.PerspectiveCamera(40, window.innerWidth / window.innerHeight, %(size)s / 100, %(size)s * 10);
const target = new THREE.Vector3(%(centre)s);
camera.position.set(target.x + 1.2 * %(size)s, target.y + 0.9 * %(size)s, target.z + 0.7 * %(size)s);
camera.lookAt(target);
renderer.render(scene, camera);
window.benchTurn = function (angle) {
  camera.position.sub(target).applyAxisAngle(new THREE.Vector3(0, 1, 0), angle).add(target);
  camera.lookAt(target);
  const start = performance.now();
  renderer.render(scene, camera);
  renderer.getContext().readPixels(0, 0, 1, 1, 0x1908, 0x1401, new Uint8Array(4));
  return performance.now() - start;
};
document.body.dataset.readyAt = performance.now();
</script></body></html>
'''


def plain_page(folder, quads_per_side):
    """The grid's triangles, two a quad, as the plain page draws them."""
    n = quads_per_side
    positions = array.array('f')
    for row in range(n):
        for column in range(n):
            corners = [(column, row), (column + 1, row), (column + 1, row + 1), (column, row + 1)]
            for a, b, c in ((0, 1, 2), (0, 2, 3)):
                for k in (a, b, c):
                    positions.extend((corners[k][0], corners[k][1], 0.0))
    path = os.path.join(folder, 'plain.html')
    with open(THREE) as three, open(path, 'w') as page:
        page.write(PLAIN_PAGE % {'three': three.read(), 'positions': base64.b64encode(positions.tobytes()).decode(),
                                 'centre': '%d, %d, 0' % (n // 2, n // 2), 'size': n})
    return path


def measure(browser, page, turn_function, frames):
    browser.get('file://' + page)
    browser.execute_async_script('''
        const done = arguments[0];
        (function wait() {
          if (document.body && document.body.dataset.readyAt) done(); else setTimeout(wait, 20);
        })();''')
    ready = float(browser.execute_script('return document.body.dataset.readyAt;'))
    # The frames of one drag, one after another in one script; the first,
    # which also sends the buffers, left out.
    times = browser.execute_script(
        'const times = [];'
        'for (let i = 0; i <= arguments[0]; ++i) times.push(%s(0.05));'
        'return times.slice(1);' % turn_function, frames)
    return ready / 1000, statistics.median(times) / 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('orrim')
    parser.add_argument('--quads-per-side', type=int, default=1000)
    parser.add_argument('--loads', type=int, default=3)
    parser.add_argument('--frames', type=int, default=5)
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix='orrim_view_bench_') as folder:
        grid = write_grid(folder, arguments.quads_per_side)
        ours = os.path.join(folder, 'grid.html')
        subprocess.run([arguments.orrim, '--view', ours, grid], check=True, stdout=subprocess.DEVNULL)
        plain = plain_page(folder, arguments.quads_per_side)
        chromium = Browser(os.path.join(folder, 'profile'))
        try:
            figures = {'plain three.js page': [], 'orrim page': []}
            for _ in range(arguments.loads):
                figures['plain three.js page'].append(
                    measure(chromium.driver, plain, 'benchTurn', arguments.frames))
                figures['orrim page'].append(
                    measure(chromium.driver, ours, 'orrimView.timeTurningFrame', arguments.frames))
        finally:
            chromium.quit()
    side = arguments.quads_per_side
    print('%d x %d quads (%d triangles), Chromium software renderer, medians of %d loads' %
          (side, side, 2 * side * side, arguments.loads))
    print('%-22s %12s %18s' % ('', 'ready (s)', 'turning frame (s)'))
    medians = {}
    for name, runs in figures.items():
        medians[name] = [statistics.median(run[i] for run in runs) for i in (0, 1)]
        print('%-22s %12.2f %18.4f' % (name, *medians[name]))
    plain_frame, our_frame = medians['plain three.js page'][1], medians['orrim page'][1]
    print('turning frame, orrim / plain: %.3f' % (our_frame / plain_frame))


if __name__ == '__main__':
    main()
