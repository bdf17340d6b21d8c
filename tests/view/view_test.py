#!/usr/bin/env python3
"""The 3D view that orrim writes, opened from its file in headless Chromium:
it draws the scene with the found faces highlighted, its panel says what the
report says, its list frames a surface, pointing at a face names it, and
names from the file stay text.

usage: view_test.py ORRIM DATA_DIR [--screenshot FILE.png [MODEL.obj [ROW]]]
With --screenshot it only writes the picture of the view of the model (the
built-in scene without one) with the found face in the list's row ROW (1 if
not given) chosen."""
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

from view_browser import Browser, write_grid

ORRIM, DATA = sys.argv[1], sys.argv[2]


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

    def open(self, page, address=''):
        # From a blank page, so that a new address on the same file loads it anew.
        self.browser.get('about:blank')
        self.browser.get('file://' + page + address)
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

    def name_at_centre(self):
        """What pointing at the middle of the view names, first line."""
        canvas = self.browser.find_element(By.TAG_NAME, 'canvas')
        tooltip = self.browser.find_element(By.ID, 'tooltip')
        ActionChains(self.browser).move_to_element_with_offset(canvas, -200, -200).perform()
        time.sleep(0.1)
        ActionChains(self.browser).move_to_element(canvas).perform()
        deadline = time.time() + 10
        while not tooltip.is_displayed():
            self.assertLess(time.time(), deadline, 'no name shown')
            time.sleep(0.05)
        return tooltip.text.split('\n')[0]

    def chosen_in_list(self):
        return self.browser.find_element(By.CSS_SELECTOR, '#found button[aria-current]').text.split('\n')[0]

    def heading(self):
        return self.browser.find_element(By.ID, 'found-heading').text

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
        # Largest deviation first; faces with no plane after, under a heading that says why.
        self.assertEqual(self.listed(), [['roof:2', 0.00832, 'built-in scene'],
                                         ['vents:2', 1e-05, 'built-in scene'],
                                         ['trim:1', 'no plane', 'built-in scene']])
        group = self.browser.find_element(By.CSS_SELECTOR, '#found .group').text
        self.assertIn('first three corners lie on one line', group)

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
        self.assertEqual(self.heading(), 'Nothing found')
        for part in ('ramp', 'ramp-labels', 'filters'):
            self.assertFalse(self.browser.find_element(By.ID, part).is_displayed(), part)

    def test_choosing_a_face_shows_it_whatever_lies_in_front(self):
        page, _ = write_view(self.folder, 'hidden', os.path.join(DATA, 'view_hidden_faces.obj'))
        self.open(page)
        self.assertEqual(self.listed(), [['high:1', 0.2, 'line 34'], ['under:1', 0.09975, 'line 38'],
                                         ['middle:1', 0.05, 'line 32'], ['low:1', 0.02, 'line 30'],
                                         ['sliver:1', 'no plane', 'line 40']])
        for position, name in enumerate(['high:1', 'under:1', 'middle:1', 'low:1', 'sliver:1']):
            self.browser.find_elements(By.CSS_SELECTOR, '#found button')[position].click()
            if name != 'sliver:1':  # no area to point at
                self.assertEqual(self.name_at_centre(), name)
            self.assertEqual(self.chosen_in_list(), name)
            # The corner farthest off the plane of the first three carries the deviation.
            label = self.browser.find_element(By.ID, 'corner-label')
            if name == 'sliver:1':
                self.assertFalse(label.is_displayed())
            else:
                self.assertEqual(label.text, 'corner 4: %s off the plane of corners 1–3' % self.listed()[position][1])
        # The keys for previous and next step through the list.
        ActionChains(self.browser).send_keys('p').perform()
        self.assertEqual(self.chosen_in_list(), 'low:1')
        self.assertEqual(self.name_at_centre(), 'low:1')
        ActionChains(self.browser).send_keys('n').perform()
        self.assertEqual(self.chosen_in_list(), 'sliver:1')
        self.assertIn('#found=1', self.browser.current_url)
        self.assertNoScriptError()

    def test_filters_narrow_the_list_and_the_view_and_stay_in_the_address(self):
        page, _ = write_view(self.folder, 'filters', os.path.join(DATA, 'view_hidden_faces.obj'))
        self.open(page)
        red_with_plate = self.pixels()['highlighted']
        # Only the found faces: the plate that hid some of them fades.
        self.browser.find_element(By.ID, 'only-found').click()
        red_without_plate = self.pixels()['highlighted']
        self.assertGreater(red_without_plate, red_with_plate)
        # The threshold takes the two least bent from the list and the view.
        self.browser.find_element(By.ID, 'threshold').send_keys('0.06')
        self.assertEqual([entry[0] for entry in self.listed()], ['high:1', 'under:1', 'sliver:1'])
        self.assertEqual(self.heading(), 'Found surfaces: 3 shown of 5')
        self.assertLess(self.pixels()['highlighted'], red_without_plate)
        self.browser.find_element(By.ID, 'search').send_keys('H')
        self.assertEqual([entry[0] for entry in self.listed()], ['high:1'])
        self.assertEqual(self.heading(), 'Found surfaces: 1 shown of 5')
        self.browser.find_elements(By.CSS_SELECTOR, '#found button')[0].click()
        address = self.browser.current_url.split('#')[1]
        self.assertEqual(sorted(address.split('&')), ['found=3', 'min=0.06', 'object=H', 'only=1'])

        # A link with the address opens on the same face and filters.
        self.open(page, '#' + address + '&order=line')
        self.assertEqual([entry[0] for entry in self.listed()], ['high:1'])
        self.assertEqual(self.browser.find_element(By.ID, 'threshold').get_attribute('value'), '0.06')
        self.assertTrue(self.browser.find_element(By.ID, 'only-found').is_selected())
        self.assertEqual(self.browser.find_element(By.ID, 'order').get_attribute('value'), 'line')
        self.assertEqual(self.name_at_centre(), 'high:1')
        self.browser.find_element(By.ID, 'search').clear()
        self.browser.find_element(By.ID, 'threshold').clear()
        self.browser.execute_script('document.getElementById("threshold").dispatchEvent(new Event("input"));'
                                    'document.getElementById("search").dispatchEvent(new Event("input"));')
        self.assertEqual([entry[0] for entry in self.listed()], ['low:1', 'middle:1', 'high:1', 'under:1', 'sliver:1'])
        self.assertNoScriptError()

    def test_small_found_faces_are_marked(self):
        page, _ = write_view(self.folder, 'grid', write_grid(self.folder, 500))
        self.open(page)
        markers = self.browser.execute_script('return orrimView.shownMarkers();')
        self.assertEqual(len(markers), 4)
        for x, y in markers:
            self.assertTrue(self.browser.execute_script('return orrimView.highlightedAt(%d, %d);' % (x, y)))
        # Close to one, it is large enough to see and its marker goes.
        self.browser.execute_script('orrimView.choose(0);')
        self.assertEqual(self.browser.execute_script('return orrimView.shownMarkers();'), [])
        self.assertNoScriptError()

    def test_the_whole_list_is_there_however_long(self):
        count = 20000
        scene = os.path.join(self.folder, 'many.obj')
        with open(scene, 'w') as obj:
            # Separate panels, each lifted at one corner a little more than the one before.
            obj.write('o panels\n')
            for i in range(count):
                x, y = i % 200 * 2, i // 200 * 2
                obj.write('v %d %d 0\nv %d %d 0\nv %d %d 0\nv %d %d %r\n' %
                          (x, y, x + 1, y, x + 1, y + 1, x, y + 1, 0.01 + i * 1e-6))
            obj.write(''.join('f %d %d %d %d\n' % (4 * i + 1, 4 * i + 2, 4 * i + 3, 4 * i + 4) for i in range(count)))
        page, _ = write_view(self.folder, 'many', scene)
        self.open(page)
        self.assertEqual(self.heading(), 'Found surfaces: 20000')
        self.assertEqual(self.listed()[0][0], 'panels:20000')
        self.assertLess(len(self.listed()), 100)  # only the rows in sight are made
        self.browser.execute_async_script(
            'const box = document.getElementById("found"), done = arguments[0];'
            'box.scrollTop = box.scrollHeight;'
            'requestAnimationFrame(() => requestAnimationFrame(done));')
        self.assertEqual(self.listed()[-1][0], 'panels:1')
        self.assertNoScriptError()

    def test_far_and_tiny_coordinates_draw_like_near_ones(self):
        for name, scale, drawn_red in [('far18', 1e18, True), ('far38', 1e38, True), ('tiny', 1e-20, False)]:
            with self.subTest(name):
                scene = os.path.join(self.folder, name + '.obj')
                with open(scene, 'w') as obj:
                    # A bent panel over a flat one, both at the scale.
                    for x, y, z in [(1, 1, 1), (1.01, 1, 1), (1.01, 1.01, 1), (1, 1.01, 1.005),
                                    (1, 1, 0.999), (1.01, 1, 0.999), (1.01, 1.01, 0.999), (1, 1.01, 0.999)]:
                        obj.write('v %r %r %r\n' % (x * scale, y * scale, z * scale))
                    obj.write('o bent\nf 1 2 3 4\no flat\nf 5 6 7 8\n')
                page, _ = write_view(self.folder, name, scene)
                self.open(page)
                self.assertNoScriptError()
                pixels = self.pixels()
                self.assertGreater(pixels['drawn'], 10000)
                self.assertEqual(pixels['highlighted'] > 1000, drawn_red)
                for label in ('ramp-low', 'ramp-high'):
                    self.assertLessEqual(len(self.browser.find_element(By.ID, label).text), 8)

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


def screenshot(path, model=None, row='1'):
    """The view of the model (or of the built-in scene) with an entry of its
    list chosen, the first unless told."""
    with tempfile.TemporaryDirectory(prefix='orrim_view_') as folder:
        page, _ = write_view(folder, 'picture', *([model] if model else []))
        chromium = Browser(os.path.join(folder, 'profile'))
        browser = chromium.driver
        try:
            view = View()
            view.browser = browser
            view.open(page)
            browser.find_elements(By.CSS_SELECTOR, '#found button')[int(row) - 1].click()
            time.sleep(0.5)
            browser.save_screenshot(path)
        finally:
            chromium.quit()


if __name__ == '__main__':
    if len(sys.argv) in (5, 6, 7) and sys.argv[3] == '--screenshot':
        screenshot(sys.argv[4], *sys.argv[5:])
    else:
        unittest.main(argv=sys.argv[:1], verbosity=2)
