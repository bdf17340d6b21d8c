#!/usr/bin/env python3
"""The 3D view that orrim writes, opened from its file in headless Chromium:
it draws the scene with the found faces highlighted, its panel says what the
report says, its list frames a surface, pointing at a face names it, and
names from the file stay text.

usage: view_test.py ORRIM DATA_DIR [--screenshot FILE.png]
With --screenshot it only writes the picture of the built-in scene's view."""
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

ORRIM, DATA = sys.argv[1], sys.argv[2]


def free_port():
    with socket.socket() as probe:
        probe.bind(('127.0.0.1', 0))
        return probe.getsockname()[1]


def wait_for_port(port, process):
    deadline = time.time() + 30
    while True:
        try:
            socket.create_connection(('127.0.0.1', port), timeout=1).close()
            return
        except OSError:
            if time.time() > deadline or process.poll() is not None:
                raise
            time.sleep(0.1)


class Browser:
    """Headless Chromium and a ChromeDriver attached to it, each started here
    on a free port of 127.0.0.1 and reached by that address, never by the
    name localhost, which a minimal system may not resolve."""

    def __init__(self, profile):
        self.processes = []
        try:
            debugging = free_port()
            self.start(['/usr/bin/chromium', '--headless=new', '--no-sandbox', '--use-angle=swiftshader',
                        '--enable-unsafe-swiftshader', '--disable-background-networking', '--disable-component-update',
                        '--disable-sync', '--disable-quic', '--no-first-run', '--window-size=1200,750',
                        '--user-data-dir=' + profile, '--remote-debugging-address=127.0.0.1',
                        '--remote-debugging-port=%d' % debugging, 'about:blank'], debugging)
            driver = free_port()
            self.start(['/usr/bin/chromedriver', '--port=%d' % driver], driver)
            options = webdriver.ChromeOptions()
            options.debugger_address = '127.0.0.1:%d' % debugging
            options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
            self.driver = webdriver.Remote(command_executor='http://127.0.0.1:%d' % driver, options=options)
        except BaseException:
            self.stop_processes()
            raise

    def start(self, command, port):
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        self.processes.append(process)
        wait_for_port(port, process)

    def stop_processes(self):
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            process.wait()

    def quit(self):
        try:
            self.driver.quit()
        finally:
            self.stop_processes()


def write_view(folder, name, *arguments):
    """Runs orrim on the arguments with --view and --report; returns the
    page's path and the report."""
    page, report = os.path.join(folder, name + '.html'), os.path.join(folder, name + '.json')
    result = subprocess.run([ORRIM, '--view', page, '--report', report, *arguments], capture_output=True)
    if result.returncode != 0:
        raise AssertionError('orrim failed: %r' % result.stderr)
    with open(report, encoding='utf-8') as lines:
        return page, json.loads(lines.readline())


class View(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix='orrim_view_test_')
        cls.chromium = Browser(os.path.join(cls.folder, 'profile'))
        cls.browser = cls.chromium.driver

    @classmethod
    def tearDownClass(cls):
        cls.chromium.quit()
        subprocess.run(['rm', '-rf', cls.folder])

    def open(self, page):
        self.browser.get('file://' + page)
        deadline = time.time() + 60
        while self.browser.execute_script('return document.body && document.body.dataset.ready') != 'true':
            self.assertLess(time.time(), deadline, 'the page did not get ready')
            time.sleep(0.1)
        # Two frames, so that the first drawing is done.
        self.browser.execute_async_script(
            'const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done));')

    def assertNoScriptError(self):
        errors = [entry for entry in self.browser.get_log('browser') if entry['level'] == 'SEVERE']
        self.assertEqual(errors, [])

    def pixels(self):
        return self.browser.execute_script('return orrimView.drawnPixels();')

    def camera(self):
        return self.browser.execute_script('return orrimView.camera.position.toArray();')

    def listed(self):
        """The found list as the page shows it: name, deviation (a number
        where there is one), where."""
        entries = [[span.text for span in button.find_elements(By.TAG_NAME, 'span')]
                   for button in self.browser.find_elements(By.CSS_SELECTOR, '#found button')]
        return [[name, deviation if deviation == 'no plane' else float(deviation), where]
                for name, deviation, where in entries]

    def test_built_in_scene(self):
        page, report = write_view(self.folder, 'builtin')
        self.open(page)
        self.assertNoScriptError()
        pixels = self.pixels()
        self.assertGreater(pixels['drawn'], 10000)
        self.assertGreater(pixels['highlighted'], 1000)

        self.assertEqual(self.browser.find_element(By.ID, 'message').text, report['message'])
        self.assertEqual(self.browser.find_element(By.ID, 'mode').text, 'surface select mode')
        self.assertEqual(self.listed(), [['trim:1', 'no plane', 'built-in scene'],
                                         ['roof:2', 0.00832, 'built-in scene'],
                                         ['vents:2', 1e-05, 'built-in scene']])

        # Each entry frames its surface; the button frames the whole again.
        whole = self.camera()
        seen = [whole]
        for button in self.browser.find_elements(By.CSS_SELECTOR, '#found button'):
            button.click()
            self.assertNotIn(self.camera(), seen)
            self.assertEqual(button.get_attribute('aria-current'), 'true')
            seen.append(self.camera())
        self.browser.find_element(By.ID, 'frame-all').click()
        for got, expected in zip(self.camera(), whole):
            self.assertAlmostEqual(got, expected, places=6)
        self.assertNoScriptError()

    def test_pointing_at_a_face_names_it(self):
        page, _ = write_view(self.folder, 'pointing')
        self.open(page)
        canvas = self.browser.find_element(By.TAG_NAME, 'canvas')
        tooltip = self.browser.find_element(By.ID, 'tooltip')
        self.assertFalse(tooltip.is_displayed())
        # The middle of the view falls on the bent roof panel, which was found.
        ActionChains(self.browser).move_to_element(canvas).perform()
        deadline = time.time() + 10
        while not tooltip.is_displayed():
            self.assertLess(time.time(), deadline, 'no name shown')
            time.sleep(0.05)
        self.assertEqual(tooltip.text, 'roof:2\ndeviation 0.00832')
        ActionChains(self.browser).move_to_element_with_offset(canvas, -380, -300).perform()
        time.sleep(0.3)
        self.assertFalse(tooltip.is_displayed())

    def test_nothing_found(self):
        scene = os.path.join(self.folder, 'flat.obj')
        with open(scene, 'w') as obj:
            obj.write('v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nf 1 2 3 4\nf 1 2 5\nl 1 3 5\n')
        page, report = write_view(self.folder, 'flat', scene)
        self.open(page)
        self.assertNoScriptError()
        pixels = self.pixels()
        self.assertGreater(pixels['drawn'], 10000)
        self.assertEqual(pixels['highlighted'], 0)
        self.assertEqual(self.browser.find_element(By.ID, 'message').text, 'No non-planar surfaces found')
        self.assertEqual(report['message'], 'No non-planar surfaces found')
        self.assertEqual(self.listed(), [])

    def test_object_mode_highlights_the_objects(self):
        page, report = write_view(self.folder, 'objects', '--mode', 'object', os.path.join(DATA, 'bent_panels.obj'))
        self.open(page)
        self.assertNoScriptError()
        self.assertEqual(self.browser.find_element(By.ID, 'mode').text, 'object select mode')
        self.assertEqual(self.listed(), [['bent_panel:1', 0.25, 'line 12']])
        self.assertGreater(self.pixels()['highlighted'], 1000)

    def test_names_from_the_file_stay_text(self):
        page, report = write_view(self.folder, 'names', os.path.join(DATA, 'hostile_names.obj'))
        self.open(page)
        with self.assertRaises(NoAlertPresentException):
            self.browser.switch_to.alert.text
        self.assertNoScriptError()
        # Equal deviations keep the report's order.
        self.assertEqual(self.listed(), [['\x1b[2J\x1b]0;owned\x07 \ufffd\ufffd\ufffd\ufffd café:1', 1.0, 'line 10'],
                                         ['<script>alert("x")</script> & \'q\':1', 1.0, 'line 8']])
        # The page's own five scripts and nothing the names made.
        counts = self.browser.execute_script(
            'return [document.scripts.length, document.querySelectorAll("#panel script, #panel b").length];')
        self.assertEqual(counts, [5, 0])
        self.assertEqual(self.browser.title, 'orrim: ' + os.path.join(DATA, 'hostile_names.obj'))


def screenshot(path):
    with tempfile.TemporaryDirectory(prefix='orrim_view_') as folder:
        page, _ = write_view(folder, 'builtin')
        chromium = Browser(os.path.join(folder, 'profile'))
        browser = chromium.driver
        try:
            view = View()
            view.browser = browser
            view.open(page)
            browser.find_elements(By.CSS_SELECTOR, '#found button')[1].click()
            browser.find_element(By.ID, 'frame-all').click()
            time.sleep(0.5)
            browser.save_screenshot(path)
        finally:
            chromium.quit()


if __name__ == '__main__':
    if len(sys.argv) == 5 and sys.argv[3] == '--screenshot':
        screenshot(sys.argv[4])
    else:
        unittest.main(argv=sys.argv[:1], verbosity=2)
