#!/usr/bin/env python3
"""How fast the 3D page is, against a plain three.js page that draws the same
triangles, both opened in headless Chromium's software renderer in the same
run, loads taking turns.

Scenes: a grid of a million quads, four of them bent, and each OBJ file given
with --model (the lily of sweethome3d-furniture, say, whose faces are nearly
all found); with --fixed-model, the page of the model fixed (orrim --fix
FIXED --view), against a plain page of the fixed file's triangles. For each page it prints the medians over several loads of:
- ready: from the start of navigation until the first picture is drawn;
- turning frame: a frame while the camera turns, drawn and read back so
  that the drawing is done (the median of the frames of one turn);
- for orrim's page, the longest time the page did not answer after it was
  ready, through a turn and the rest after it (what the page draws when the
  camera rests included): the longest gap between two turns of its event
  loop, and the longest between two frames it could have shown.

usage: view_bench.py ORRIM [--model OBJ ...] [--fixed-model OBJ ...] [--quads-per-side N] [--loads N] [--frames N]"""
import argparse
import array
import base64
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'view'))
from view_browser import Browser, write_grid  # noqa: E402

from machine import processor

THREE = '/usr/share/javascript/three/build/three.min.js'

# Every triangle in one non-indexed mesh, Lambert-shaded, normals computed
# in the page, the camera framing the whole: the plainest three.js page.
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
geometry.computeBoundingSphere();
scene.add(new THREE.Mesh(geometry, new THREE.MeshLambertMaterial({color: 0xc8cfd7, side: THREE.DoubleSide})));
scene.add(new THREE.AmbientLight(0xffffff, 0.55));
const light = new THREE.DirectionalLight(0xffffff, 0.55);
light.position.set(0.3, 0.6, 1);
scene.add(light);
const renderer = new THREE.WebGLRenderer({antialias: true, preserveDrawingBuffer: true});
renderer.setSize(window.innerWidth, window.innerHeight);
document.body.append(renderer.domElement);
const sphere = geometry.boundingSphere, target = sphere.center;
const camera = new THREE.PerspectiveCamera(40, window.innerWidth / window.innerHeight, sphere.radius / 100,
                                           sphere.radius * 10);
camera.position.set(1, 0.75, 0.6).normalize().multiplyScalar(sphere.radius * 3).add(target);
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
requestAnimationFrame(() => setTimeout(() => { document.body.dataset.readyAt = performance.now(); }));
</script></body></html>
'''

# Put into each page before its own scripts: two heartbeats, one on the
# event loop and one on frames, each recording the gaps it saw from a time
# the bench sets on.
HEARTBEAT = '''
window.benchGaps = {from: Infinity, task: 0, frame: 0};
(function () {
  let lastTask = performance.now(), lastFrame = performance.now();
  function task() {
    const now = performance.now();
    if (lastTask >= benchGaps.from) benchGaps.task = Math.max(benchGaps.task, now - lastTask);
    lastTask = now;
    setTimeout(task, 0);
  }
  function frame(now) {
    if (lastFrame >= benchGaps.from) benchGaps.frame = Math.max(benchGaps.frame, now - lastFrame);
    lastFrame = now;
    requestAnimationFrame(frame);
  }
  task();
  requestAnimationFrame(frame);
})();
'''


def obj_triangles(path):
    """The faces of an OBJ file, each fanned into triangles, as one flat array
    of single-precision coordinates (three per corner, three corners a
    triangle)."""
    vertices = []
    triangles = array.array('f')
    with open(path, encoding='utf-8', errors='replace') as obj:
        for line in obj:
            fields = line.split()
            if not fields:
                continue
            if fields[0] == 'v':
                vertices.append(tuple(float(x) for x in fields[1:4]))
            elif fields[0] == 'f':
                corners = []
                for field in fields[1:]:
                    index = int(field.split('/')[0])
                    corners.append(vertices[index - 1 if index > 0 else len(vertices) + index])
                for k in range(1, len(corners) - 1):
                    for corner in (corners[0], corners[k], corners[k + 1]):
                        triangles.extend(corner)
    return triangles


def plain_page(folder, name, triangles):
    path = os.path.join(folder, name + '_plain.html')
    with open(THREE) as three, open(path, 'w') as page:
        page.write(PLAIN_PAGE % {'three': three.read(), 'positions': base64.b64encode(triangles.tobytes()).decode()})
    return path


def open_page(browser, page):
    browser.get('about:blank')
    browser.get('file://' + page)
    browser.execute_async_script('''
        const done = arguments[0];
        (function wait() {
          if (document.body && document.body.dataset.readyAt) done(); else setTimeout(wait, 20);
        })();''')
    return float(browser.execute_script('return document.body.dataset.readyAt;')) / 1000


def turning_frame(browser, turn_function, frames):
    """The median frame of one turn, the first (which also sends the
    buffers) left out."""
    times = browser.execute_script(
        'const times = [];'
        'for (let i = 0; i <= arguments[0]; ++i) times.push(%s(0.05));'
        'return times.slice(1);' % turn_function, frames)
    return statistics.median(times) / 1000


def longest_stalls(browser, frames, settle):
    """The longest gaps of the event loop and of frames after the page was
    ready, through a turn of the camera by its controls and the rest after
    it."""
    browser.execute_script('benchGaps.from = performance.now();')
    browser.execute_async_script('''
        const done = arguments[1];
        let left = arguments[0];
        (function turn() {
          orrimView.turn(0.05);
          if (--left > 0) requestAnimationFrame(turn); else done();
        })();''', frames)
    time.sleep(settle)
    gaps = browser.execute_script('return benchGaps;')
    return gaps['task'] / 1000, gaps['frame'] / 1000


def measure_scene(chromium, ours, plain, loads, frames, settle):
    figures = {'plain': [], 'orrim': []}
    for _ in range(loads):
        browser = chromium.driver
        ready = open_page(browser, plain)
        figures['plain'].append((ready, turning_frame(browser, 'benchTurn', frames)))
        ready = open_page(browser, ours)
        task, frame = longest_stalls(browser, frames, settle)
        figures['orrim'].append((ready, turning_frame(browser, 'orrimView.timeTurningFrame', frames), task, frame))
    return {name: [statistics.median(run[i] for run in runs) for i in range(len(runs[0]))]
            for name, runs in figures.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('orrim')
    parser.add_argument('--model', action='append', default=[], help='an OBJ file to measure beside the grid')
    parser.add_argument('--fixed-model', action='append', default=[],
                        help='an OBJ file whose fixed model\'s page to measure')
    parser.add_argument('--quads-per-side', type=int, default=1000)
    parser.add_argument('--loads', type=int, default=3)
    parser.add_argument('--frames', type=int, default=5)
    parser.add_argument('--settle', type=float, default=5, help='seconds to watch the page after a turn')
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix='orrim_view_bench_') as folder:
        scenes = [('grid %d x %d quads' % ((arguments.quads_per_side,) * 2),
                   write_grid(folder, arguments.quads_per_side), False)] + \
            [(os.path.basename(m), m, False) for m in arguments.model] + \
            [(os.path.basename(m) + ' fixed', m, True) for m in arguments.fixed_model]
        chromium = Browser(os.path.join(folder, 'profile'))
        # ChromeDriver's own command for the DevTools protocol, which a remote
        # driver does not know by name.
        chromium.driver.command_executor._commands['executeCdpCommand'] = (
            'POST', '/session/$sessionId/goog/cdp/execute')
        chromium.driver.execute('executeCdpCommand', {'cmd': 'Page.addScriptToEvaluateOnNewDocument',
                                                      'params': {'source': HEARTBEAT}})
        results = []
        try:
            for number, (name, obj, fixed) in enumerate(scenes):
                ours = os.path.join(folder, '%d.html' % number)
                fix = ['--fix', os.path.join(folder, '%d_fixed.obj' % number)] if fixed else []
                subprocess.run([arguments.orrim, '--view', ours, obj, *fix], check=True, stdout=subprocess.DEVNULL)
                triangles = obj_triangles(fix[1] if fixed else obj)
                plain = plain_page(folder, str(number), triangles)
                medians = measure_scene(chromium, ours, plain, arguments.loads, arguments.frames, arguments.settle)
                results.append((name, len(triangles) // 9, medians))
        finally:
            chromium.quit()
    print('%s; Chromium software renderer; medians of %d loads' % (processor(), arguments.loads))
    print('%-28s %-7s %9s %13s %9s %13s %13s' % ('scene', 'page', 'ready s', 'turn frame s', 'of plain',
                                                 'longest task', 'longest frame'))
    for name, triangles, medians in results:
        plain, ours = medians['plain'], medians['orrim']
        label = '%s (%d triangles)' % (name, triangles)
        print('%-28s %-7s %9.2f %13.4f %9s' % (label[:28], 'plain', plain[0], plain[1], ''))
        print('%-28s %-7s %9.2f %13.4f %9.3f %13.2f %13.2f' % ('', 'orrim', ours[0], ours[1], ours[1] / plain[1],
                                                               ours[2], ours[3]))


if __name__ == '__main__':
    main()
