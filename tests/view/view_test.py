#!/usr/bin/env python3
"""The 3D view that orrim writes, opened from its file in headless Chromium:
it draws the scene with the found faces highlighted, its panel says what the
report says, its list takes a person to each found face and shows it
face-on with its bend, nothing found is out of sight, and names from the
file stay text, shown as the terminal shows them.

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


def is_chosen_colour(pixel):
    """The chosen face's blue, lit or seen through the plane of corners 1-3."""
    r, g, b = pixel
    return b > r + 30 and b > g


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
        self.next_frames()

    def next_frames(self):
        """Two frames, so that what was asked for is drawn."""
        self.browser.execute_async_script(
            'const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done));')

    def script(self, text, *arguments):
        return self.browser.execute_script(text, *arguments)

    def element(self, id):
        return self.browser.find_element(By.ID, id)

    def assertNoScriptError(self):
        errors = [entry for entry in self.browser.get_log('browser') if entry['level'] == 'SEVERE']
        self.assertEqual(errors, [])

    def tooltip_at(self, x=None, y=None):
        """What pointing at a point of the view (its middle unless given)
        names, once shown."""
        canvas = self.browser.find_element(By.TAG_NAME, 'canvas')
        tooltip = self.element('tooltip')
        ActionChains(self.browser).move_to_element_with_offset(canvas, -200, -200).perform()
        time.sleep(0.1)
        if x is None:
            ActionChains(self.browser).move_to_element(canvas).perform()
        else:
            size = canvas.size
            ActionChains(self.browser).move_to_element_with_offset(
                canvas, x - size['width'] // 2, y - size['height'] // 2).perform()
        deadline = time.time() + 10
        while not tooltip.is_displayed():
            self.assertLess(time.time(), deadline, 'no name shown')
            time.sleep(0.05)
        return tooltip.text

    def name_at_centre(self):
        return self.tooltip_at().split('\n')[0]

    def chosen_in_list(self):
        return self.browser.find_element(By.CSS_SELECTOR, '#found button[aria-current] .name').get_attribute(
            'textContent')

    def heading(self):
        return self.element('found-heading').text

    def pixels(self):
        return self.script('return orrimView.drawnPixels();')

    def camera(self):
        return self.script('return orrimView.camera.position.toArray();')

    def listed(self):
        """The found list as the page shows it: name, deviation (a number
        where there is one), where."""
        rows = []
        for button in self.browser.find_elements(By.CSS_SELECTOR, '#found button'):
            name, deviation, where = [button.find_element(By.CLASS_NAME, part).get_attribute('textContent')
                                      for part in ('name', 'deviation', 'where')]
            rows.append([name, deviation if deviation == 'no plane' else float(deviation), where])
        return rows

    def choose_row(self, position):
        self.browser.find_elements(By.CSS_SELECTOR, '#found button')[position].click()
        self.next_frames()

    def card(self):
        return {part: self.element('card-' + part).text for part in ('title', 'where', 'reason')}

    def corner_labels(self):
        return [label.text for label in self.browser.find_elements(By.CSS_SELECTOR, '#corner-labels .corner-label')]

    def markers(self):
        return self.script('return orrimView.shownMarkers();')

    # --- What the page shows of a scene.

    def test_built_in_scene(self):
        page, report = write_view(self.folder, 'builtin')
        self.open(page)
        self.assertNoScriptError()
        pixels = self.pixels()
        self.assertGreater(pixels['drawn'], 10000)
        self.assertGreater(pixels['highlighted'], 1000)
        self.assertEqual(pixels['chosen'], 0)

        self.assertEqual(self.element('message').text, report['message'])
        self.assertEqual(self.element('mode').text, 'surface select mode')
        # Largest deviation first; faces with no plane after, under a heading that says why and fits its row.
        self.assertEqual(self.listed(), [['roof:2', 0.00832, 'built-in scene'],
                                         ['vents:2', 1e-05, 'built-in scene'],
                                         ['trim:1', 'no plane', 'built-in scene']])
        group = self.browser.find_element(By.CSS_SELECTOR, '#found .group')
        self.assertIn('corners 1–3 lie on one line', group.text)
        self.assertTrue(self.script('return arguments[0].scrollHeight <= arguments[0].clientHeight;', group))
        # Edges start shown on a scene of a few large faces.
        self.assertTrue(self.element('edges').is_selected())

        # Each entry frames its surface; the button frames the whole again.
        whole = self.camera()
        seen = [whole]
        for position in range(3):
            self.choose_row(position)
            self.assertNotIn(self.camera(), seen)
            self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, '#found button')[position]
                             .get_attribute('aria-current'), 'true')
            seen.append(self.camera())
        self.element('frame-all').click()
        self.next_frames()
        for got, expected in zip(self.camera(), whole):
            self.assertAlmostEqual(got, expected, places=6)
        self.assertFalse(self.element('card').is_displayed())
        self.assertNoScriptError()

    def test_pointing_at_a_face_names_it(self):
        page, _ = write_view(self.folder, 'pointing')
        self.open(page)
        # The middle of the view falls on the bent roof panel, which was found.
        self.assertEqual(self.tooltip_at(), 'roof:2\ndeviation 0.00832')
        canvas = self.browser.find_element(By.TAG_NAME, 'canvas')
        ActionChains(self.browser).move_to_element_with_offset(canvas, -380, -300).perform()
        time.sleep(0.3)
        self.assertFalse(self.element('tooltip').is_displayed())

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
        self.assertEqual(self.element('message').text, 'No non-planar surfaces found')
        self.assertEqual(report['message'], 'No non-planar surfaces found')
        self.assertEqual(self.listed(), [])
        self.assertEqual(self.heading(), 'Nothing found')
        for part in ('ramp', 'ramp-labels', 'filters', 'marker-keys'):
            self.assertFalse(self.element(part).is_displayed(), part)
        self.assertEqual(self.markers(), [])

    # --- The chosen face: never edge-on, standing out, its bend made visible.

    def test_strongly_bent_faces_are_framed_face_on_and_named_at_the_centre(self):
        page, _ = write_view(self.folder, 'bent', os.path.join(DATA, 'view_bent_faces.obj'))
        self.open(page)
        names = [row[0] for row in self.listed()]
        self.assertEqual(sorted(names), ['bow_tie:1', 'crown:1', 'folded:1', 'on_edge:1', 'speck:1', 'strip:1'])
        for position, name in enumerate(names):
            with self.subTest(name):
                self.choose_row(position)
                on_screen = self.script('return orrimView.chosenOnScreen();')
                # Seen along the normal of its best-fitting plane, from the side it faces.
                self.assertGreater(on_screen['facing'], 0.999)
                share = max((on_screen['right'] - on_screen['left']) / on_screen['viewWidth'],
                            (on_screen['bottom'] - on_screen['top']) / on_screen['viewHeight'])
                self.assertGreater(share, 0.3)
                self.assertLess(share, 0.8)
                self.assertEqual(self.name_at_centre(), name)
                width, height = on_screen['viewWidth'], on_screen['viewHeight']
                self.assertTrue(is_chosen_colour(self.script('return orrimView.pixelAt(%d, %d);' %
                                                             (width // 2, height // 2))))
        self.assertNoScriptError()

    def test_the_chosen_face_stands_out_and_its_corners_are_above_every_marker(self):
        page, _ = write_view(self.folder, 'stands_out', os.path.join(DATA, 'view_bent_faces.obj'))
        self.open(page)
        red = self.pixels()['highlighted']
        self.assertGreater(red, 1000)
        self.choose_row([row[0] for row in self.listed()].index('bow_tie:1'))
        pixels = self.pixels()
        # Its own colour, the rest dimmed out of the deviation's reds.
        self.assertGreater(pixels['chosen'], 20000)
        self.assertLess(pixels['highlighted'], red / 10)
        # The speck on its second corner has a marker there; the corner is drawn over it.
        markers = self.markers()
        self.assertEqual([marker['faces'] for marker in markers], [['speck:1']])
        corner = self.script('return orrimView.chosenCorners();')[1]
        self.assertLessEqual(abs(markers[0]['x'] - corner[0]) + abs(markers[0]['y'] - corner[1]), 3)
        r, g, b = self.script('return orrimView.pixelAt(%d, %d);' % tuple(corner))
        self.assertTrue(r > g > b and b < 80, (r, g, b))  # the amber of corners 1 to 3, not a marker's red and white

    def test_the_bend_made_visible(self):
        scene = os.path.join(self.folder, 'slight.obj')
        with open(scene, 'w') as obj:
            obj.write('o slight\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0.004\nf 1 2 3 4\n')
        page, _ = write_view(self.folder, 'slight', scene)
        self.open(page)
        self.choose_row(0)
        self.assertEqual(self.card(), {'title': 'slight · face 1', 'where': 'line 6 · deviation 0.004', 'reason': ''})
        self.assertEqual(self.corner_labels(), ['1: 0', '2: 0', '3: 0', '4: +0.004'])
        rows = [[cell.text for cell in row.find_elements(By.TAG_NAME, 'td')]
                for row in self.browser.find_elements(By.CSS_SELECTOR, '#card-corners tr')[1:]]
        self.assertEqual(rows, [['1', '0', '0', '0', '0'], ['2', '1', '0', '0', '0'], ['3', '1', '1', '0', '0'],
                                ['4', '0', '1', '0.004', '+0.004']])
        # The side view: corners 1 to 3 on the plane's line, the fourth plainly off it, by a stated factor.
        marks = self.script('''
            const line = document.querySelector('#side-view line.plane');
            return [Number(line.getAttribute('y1')), Array.from(document.querySelectorAll('#side-view .corner'),
                mark => [mark.dataset.corner, mark.getBBox().y + mark.getBBox().height / 2])];''')
        plane_y, corners = marks
        self.assertEqual([corner for corner, _ in corners], ['1', '2', '3', '4'])
        for _, y in corners[:3]:
            self.assertAlmostEqual(y, plane_y, places=3)
        self.assertGreater(abs(corners[3][1] - plane_y), 10)
        self.assertIn('× 50', self.element('side-view-caption').text)
        self.assertEqual(self.element('card').get_attribute('data-factor'), '50')
        # The plane of corners 1 to 3, translucent: the face shows through it, with a border of the plane around.
        self.assertEqual(self.element('copy-place').get_attribute('data-copy'), scene + ':6')
        self.element('copy-place').click()
        self.assertNoScriptError()

    def test_a_tiny_face_beside_a_huge_one_is_framed(self):
        page, _ = write_view(self.folder, 'tiny', os.path.join(DATA, 'view_tiny_face.obj'))
        self.open(page)
        self.choose_row(0)
        on_screen = self.script('return orrimView.chosenOnScreen();')
        self.assertGreater(on_screen['facing'], 0.999)
        self.assertGreater((on_screen['right'] - on_screen['left']) / on_screen['viewWidth'], 0.35)
        self.assertEqual(self.name_at_centre(), 'part:1')
        self.assertGreater(self.pixels()['chosen'], 20000)
        self.assertEqual(self.corner_labels()[3], '4: +0.0002')
        self.assertNoScriptError()

    def test_a_face_found_by_rounding_says_so(self):
        page, _ = write_view(self.folder, 'rounding', os.path.join(DATA, 'far_from_origin.obj'))
        self.open(page)
        self.choose_row(0)
        self.assertIn('found it by its rounding to single precision', self.card()['reason'])
        self.assertEqual(self.card()['where'], 'line 8 · deviation 0')
        self.assertEqual(self.tooltip_at(), 'default:1\ndeviation 0, line 8\nfound by the plug-in\u2019s rounding')

    # --- Nothing found out of sight.

    def test_stacked_copies_are_one_entry_that_steps_through_them(self):
        page, _ = write_view(self.folder, 'stacked', os.path.join(DATA, 'view_stacked_faces.obj'))
        self.open(page)
        self.assertEqual(self.listed(), [['copies:7', 0.2, 'line 19 · 7 faces here'], ['apart:1', 0.1, 'line 21']])
        self.assertEqual(self.heading(), 'Found surfaces: 8')
        self.choose_row(0)
        self.assertEqual(self.element('stack-place').text, 'face 1 of 7 here')
        self.assertIn('7 faces here', self.tooltip_at())
        # The entry chosen again steps to the next face there; the card's buttons step both ways.
        self.choose_row(0)
        self.assertEqual(self.element('stack-place').text, 'face 2 of 7 here')
        self.assertEqual(self.card()['title'], 'copies · face 6')
        self.assertEqual(self.chosen_in_list(), 'copies:7')
        self.element('stack-previous').click()
        self.element('stack-previous').click()
        self.assertEqual(self.element('stack-place').text, 'face 7 of 7 here')
        self.assertEqual(self.card()['title'], 'copies · face 1')
        self.assertIn('#found=8', self.browser.current_url)
        # The next entry is the face apart.
        ActionChains(self.browser).send_keys('n').perform()
        self.assertEqual(self.card()['title'], 'apart · face 1')
        self.assertNoScriptError()

    def test_a_hidden_face_has_a_marker(self):
        page, _ = write_view(self.folder, 'box', os.path.join(DATA, 'view_box_inside.obj'))
        self.open(page)
        markers = self.markers()
        self.assertEqual([(marker['faces'], marker['ring']) for marker in markers], [(['inside:1'], True)])
        text = self.tooltip_at(markers[0]['x'], markers[0]['y'])
        self.assertTrue(text.startswith('inside:1\n') and text.endswith('hidden'), text)
        # A click on it chooses its face, which is then drawn on top.
        ActionChains(self.browser).click().perform()
        self.assertEqual(self.card()['title'], 'inside · face 1')
        self.assertGreater(self.pixels()['chosen'], 20000)
        # Let go, and seen through the box it needs no marker.
        ActionChains(self.browser).send_keys('\ue00c').perform()  # Esc
        self.assertFalse(self.element('card').is_displayed())
        self.element('faces').find_element(By.CSS_SELECTOR, 'option[value="see-through"]').click()
        self.assertEqual(self.markers(), [])
        self.assertIn('faces=see-through', self.browser.current_url)
        self.assertNoScriptError()

    def test_small_found_faces_are_marked(self):
        page, _ = write_grid_view(self, 500)
        self.open(page)
        markers = self.markers()
        self.assertEqual(len(markers), 4)
        for marker in markers:
            self.assertFalse(marker['ring'])
            self.assertTrue(self.script('return orrimView.highlightedAt(%d, %d);' % (marker['x'], marker['y'])))
        # Close to one, it is large enough to see and its marker goes.
        self.script('orrimView.choose(0);')
        self.assertEqual(self.markers(), [])
        self.assertNoScriptError()

    # --- Isolate, see through, edges.

    def test_only_its_object_and_the_faces_styles(self):
        page, _ = write_view(self.folder, 'isolate', os.path.join(DATA, 'view_box_inside.obj'))
        self.open(page)
        self.choose_row([row[0] for row in self.listed()].index('outside:1'))
        # Back a little, so that the box is in sight.
        self.script('const camera = orrimView.camera, target = orrimView.controls.target;'
                    'camera.position.sub(target).multiplyScalar(3).add(target); orrimView.controls.update();')

        def around():
            pixels = self.pixels()
            return pixels['drawn'] - pixels['chosen']
        with_box = around()
        self.element('isolate').click()
        self.next_frames()
        self.assertLess(around(), with_box / 2)
        self.assertIn('isolate=1', self.browser.current_url)
        address = self.browser.current_url.split('#')[1]
        self.open(page, '#' + address)
        self.assertTrue(self.element('isolate').is_selected())
        self.assertEqual(self.card()['title'], 'outside · face 1')
        # Wireframe: the box's faces are drawn as their edges alone, edges shown or not.
        self.element('isolate').click()
        self.element('frame-all').click()
        if self.element('edges').is_selected():
            self.element('edges').click()
        solid = self.pixels()['grey']
        self.element('faces').find_element(By.CSS_SELECTOR, 'option[value="wireframe"]').click()
        wireframe = self.pixels()['grey']
        self.assertLess(wireframe, solid / 4)
        self.assertGreater(wireframe, 500)
        self.assertNoScriptError()

    # --- The list: filters, the address, however long, the small mends.

    def test_choosing_a_face_shows_it_whatever_lies_in_front(self):
        page, _ = write_view(self.folder, 'hidden', os.path.join(DATA, 'view_hidden_faces.obj'))
        self.open(page)
        self.assertEqual(self.listed(), [['high:1', 0.2, 'line 34'], ['under:1', 0.09975, 'line 38'],
                                         ['middle:1', 0.05, 'line 32'], ['low:1', 0.02, 'line 30'],
                                         ['sliver:1', 'no plane', 'line 40']])
        for position, name in enumerate(['high:1', 'under:1', 'middle:1', 'low:1', 'sliver:1']):
            self.choose_row(position)
            if name != 'sliver:1':  # no area to point at
                self.assertEqual(self.name_at_centre(), name)
                # Each corner numbered with its distance from the plane of corners 1 to 3.
                self.assertEqual(self.corner_labels(), ['1: 0', '2: 0', '3: 0', '4: %+g' % self.listed()[position][1]])
            else:
                self.assertEqual(self.corner_labels(), ['1', '2', '3', '4'])
                self.assertIn('No plane', self.card()['reason'])
            self.assertEqual(self.chosen_in_list(), name)
        # The keys step through the list, and the name under a resting pointer follows.
        self.assertEqual(self.tooltip_at().split('\n')[0], 'sliver:1')
        ActionChains(self.browser).send_keys('p').perform()
        self.assertEqual(self.chosen_in_list(), 'low:1')
        deadline = time.time() + 10
        while self.element('tooltip').text.split('\n')[0] != 'low:1':
            self.assertLess(time.time(), deadline, 'the name did not follow the key')
            time.sleep(0.05)
        ActionChains(self.browser).send_keys('n').perform()
        self.assertEqual(self.chosen_in_list(), 'sliver:1')
        self.assertIn('#found=1', self.browser.current_url)
        self.assertNoScriptError()

    def test_filters_narrow_the_list_and_the_view_and_stay_in_the_address(self):
        page, _ = write_view(self.folder, 'filters', os.path.join(DATA, 'view_hidden_faces.obj'))
        self.open(page)
        red_with_plate = self.pixels()['highlighted']
        # Only the found faces: the plate that hid some of them fades.
        self.element('only-found').click()
        red_without_plate = self.pixels()['highlighted']
        self.assertGreater(red_without_plate, red_with_plate)
        # The threshold takes the two least bent from the list and the view.
        self.element('threshold').send_keys('0.06')
        self.assertEqual([entry[0] for entry in self.listed()], ['high:1', 'under:1', 'sliver:1'])
        self.assertEqual(self.heading(), 'Found surfaces: 3 shown of 5')
        self.assertLess(self.pixels()['highlighted'], red_without_plate)
        self.element('search').send_keys('H')
        self.assertEqual([entry[0] for entry in self.listed()], ['high:1'])
        self.assertEqual(self.heading(), 'Found surfaces: 1 shown of 5')
        self.choose_row(0)
        address = self.browser.current_url.split('#')[1]
        self.assertEqual(sorted(address.split('&')), ['found=3', 'min=0.06', 'object=H', 'only=1'])

        # A link with the address opens on the same face and filters.
        self.open(page, '#' + address + '&order=line')
        self.assertEqual([entry[0] for entry in self.listed()], ['high:1'])
        self.assertEqual(self.element('threshold').get_attribute('value'), '0.06')
        self.assertTrue(self.element('only-found').is_selected())
        self.assertEqual(self.element('order').get_attribute('value'), 'line')
        self.assertEqual(self.name_at_centre(), 'high:1')
        self.element('search').clear()
        self.element('threshold').clear()
        self.script('document.getElementById("threshold").dispatchEvent(new Event("input"));'
                    'document.getElementById("search").dispatchEvent(new Event("input"));')
        self.assertEqual([entry[0] for entry in self.listed()], ['low:1', 'middle:1', 'high:1', 'under:1', 'sliver:1'])

        # A chosen face the threshold takes from the list is let go, and a link cannot choose it.
        self.choose_row(0)
        self.element('threshold').send_keys('0.06')
        self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, '#found button[aria-current]'), [])
        self.assertFalse(self.element('card').is_displayed())
        self.assertNotIn('found=', self.browser.current_url)
        self.open(page, '#found=5&min=0.06')  # low:1
        self.assertFalse(self.element('card').is_displayed())
        self.assertEqual(self.browser.current_url.split('#')[1], 'min=0.06')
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
        # Faces this small in the first view would be darkened by their edges, which start hidden.
        self.assertFalse(self.element('edges').is_selected())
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
                    self.assertLessEqual(len(self.element(label).text), 8)
                if drawn_red:
                    self.choose_row(0)
                    self.assertEqual(self.name_at_centre(), 'bent:1')
                    self.assertGreater(self.pixels()['chosen'], 20000)

    def test_object_mode_highlights_the_objects(self):
        page, report = write_view(self.folder, 'objects', '--mode', 'object', os.path.join(DATA, 'bent_panels.obj'))
        self.open(page)
        self.assertNoScriptError()
        self.assertEqual(self.element('mode').text, 'object select mode')
        self.assertEqual(self.listed(), [['bent_panel:1', 0.25, 'line 12']])
        self.assertGreater(self.pixels()['highlighted'], 1000)

    def test_names_from_the_file_stay_text_shown_as_the_terminal_shows_them(self):
        page, report = write_view(self.folder, 'names', os.path.join(DATA, 'hostile_names.obj'))
        self.open(page)
        with self.assertRaises(NoAlertPresentException):
            self.browser.switch_to.alert.text
        self.assertNoScriptError()
        # Bytes a terminal would obey are shown escaped. The two faces have the same corners: one entry.
        self.assertEqual(self.listed(), [['\\x1b[2J\\x1b]0;owned\\x07 \\xff\\xfe\\xc0\\x80 café \uffff:1', 1.0,
                                          'line 11 · 2 faces here']])
        # The page's own five scripts and nothing the names made.
        counts = self.script(
            'return [document.scripts.length, document.querySelectorAll("#panel script, #panel b, #card script").length];')
        self.assertEqual(counts, [5, 0])
        self.assertEqual(self.browser.title, 'orrim: ' + os.path.join(DATA, 'hostile_names.obj'))
        self.choose_row(0)
        self.choose_row(0)
        self.assertEqual(self.card()['title'], '<script>alert("x")</script> & \'q\' · face 1')

        page, _ = write_view(self.folder, 'long_names', os.path.join(DATA, 'view_names.obj'))
        self.open(page)
        names = [row[0] for row in self.listed()]
        # A character that turns the text around is shown as the terminal shows it, not obeyed.
        self.assertIn('evil\\xe2\\x80\\xaeplh.exe:1', names)
        self.choose_row(names.index('evil\\xe2\\x80\\xaeplh.exe:1'))
        self.assertEqual(self.name_at_centre(), 'evil\\xe2\\x80\\xaeplh.exe:1')
        # However long the name, the row shows the face's number.
        for button in self.browser.find_elements(By.CSS_SELECTOR, '#found button'):
            shown = self.script('const face = arguments[0].querySelector(".face").getBoundingClientRect(),'
                                '      row = arguments[0].getBoundingClientRect();'
                                'return face.width > 0 && face.right <= row.right && face.left >= row.left;', button)
            self.assertTrue(shown, button.text)

    # --- The page of a fixed model.

    def fixed_rows(self):
        """The list's rows, headings and entries, as text."""
        return self.script('''
            return Array.from(document.querySelectorAll('#found-rows .row'))
                        .sort((a, b) => Number(a.dataset.row) - Number(b.dataset.row))
                        .map(row => row.classList.contains('group') ? row.textContent
                                    : row.querySelector('.name').textContent + ' | ' +
                                      row.querySelector('.where').textContent);''')

    def colours_around(self, x, y):
        """The canvas's colours within a pixel of a point."""
        return [self.script('return orrimView.pixelAt(arguments[0], arguments[1]);', x + dx, y + dy)
                for dx in (-1, 0, 1) for dy in (-1, 0, 1)]

    def cut_midpoint(self, a, b):
        corners = self.script('return orrimView.chosenCorners();')
        return ((corners[a - 1][0] + corners[b - 1][0]) // 2, (corners[a - 1][1] + corners[b - 1][1]) // 2)

    def corner_rows(self):
        return [[cell.text for cell in row.find_elements(By.TAG_NAME, 'td')]
                for row in self.browser.find_elements(By.CSS_SELECTOR, '#card-corners tr')[1:]]

    def test_the_page_of_a_fixed_model_shows_what_the_fix_did(self):
        fixed = os.path.join(self.folder, 'fixed.obj')
        page, report = write_view(self.folder, 'fixed', os.path.join(DATA, 'view_fixed_faces.obj'), '--fix', fixed)
        self.assertEqual([surface['fix']['done'] for surface in report['surfaces']], ['not_fixed', 'split', 'turned'])
        self.open(page)
        self.assertNoScriptError()
        with self.assertRaises(NoAlertPresentException):
            self.browser.switch_to.alert.text
        hostile = '<b>cut</b>\\x1b[31m\\xe2\\x80\\xaeevil'
        # The list: each found face under what the fix did to it, the reason of the one left.
        self.assertEqual(self.fixed_rows(), [
            'Not fixed (1): left as they were, each says why; still found.',
            'left:1 | line 26 · not fixed: its corners lie on one line: there is no plane in any order',
            'Split (1): cut into pieces the plug-in passes; cuts drawn.',
            hostile + ':1 | line 24 · split into 2 pieces',
            'Turned (1): the same face, read from another corner.',
            'turned:1 | line 22 · turned'])
        self.assertEqual(self.element('fix-summary').text,
                         'Drawn: the fixed model ' + fixed + ' (1 turned, 1 split, 1 not fixed).')
        # Names stay text: nothing the names made.
        self.assertEqual(self.script('return document.querySelectorAll("#panel b, #card b").length;'), 0)
        # The fixed model is drawn, the split face as its two pieces with the cut between them.
        self.assertEqual(len(self.script('return orrimView.cutsOnScreen();')), 1)

        # The split face as the fixed model has it: its pieces, the cut drawn over them.
        self.choose_row(1)
        self.assertEqual(self.card()['title'], hostile + ' · face 1')
        self.assertEqual(self.element('card-fix').text.split('\n')[:3],
                         ['Fix: split into 2 pieces', 'Pieces (by its corners): 1 2 4 · 2 3 4',
                          'Cut along 2–4 (drawn yellow).'])
        self.assertEqual(self.script('return orrimView.chosenShown();'), {'before': False, 'corners': 4, 'cuts': 1})
        # Framed face-on, as on the page of the scene, with its place in the scene file to copy.
        self.assertGreater(self.script('return orrimView.chosenOnScreen().facing;'), 0.99)
        self.assertEqual(self.element('copy-place').get_attribute('data-copy'),
                         os.path.join(DATA, 'view_fixed_faces.obj') + ':24')
        x, y = self.cut_midpoint(2, 4)
        yellow = lambda pixel: pixel[0] > 180 and pixel[1] > 150 and pixel[2] < 120
        around = self.colours_around(x, y)
        self.assertTrue(any(yellow(pixel) for pixel in around), around)
        self.assertTrue(self.element('before-toggle').is_displayed())
        self.assertFalse(self.element('side-view').is_displayed())

        # As it was before: the bent polygon instead of its pieces, measured from the plane of its corners 1 to 3,
        # seen from where the camera is.
        camera = self.camera()
        self.browser.find_element(By.TAG_NAME, 'body').send_keys('b')
        self.next_frames()
        self.assertEqual(self.camera(), camera)
        self.assertEqual(self.script('return orrimView.chosenShown();'), {'before': True, 'corners': 4, 'cuts': 0})
        self.assertEqual(self.corner_labels(), ['1: 0', '2: 0', '3: 0', '4: −0.2425'])
        around = self.colours_around(x, y)
        self.assertFalse(any(yellow(pixel) for pixel in around), around)
        self.assertTrue(is_chosen_colour(around[4]), around)
        self.assertTrue(self.element('side-view').is_displayed())
        self.assertIn('before=1', self.script('return location.hash;'))
        self.assertTrue(self.element('before').is_selected())

        # The face left as it was: its reason, nothing to toggle.
        self.choose_row(0)
        self.assertIn('Fix: not fixed: its corners lie on one line: there is no plane in any order',
                      self.element('card-fix').text)
        self.assertFalse(self.element('before-toggle').is_displayed())
        # The turned face: the corner it is now read from.
        self.browser.find_element(By.TAG_NAME, 'body').send_keys('b')
        self.choose_row(2)
        self.assertIn('Now read from its corner 2: the plane of corners 2, 3, 4 passes.', self.element('card-fix').text)
        self.assertEqual(self.corner_labels()[1], '2: now first')
        self.assertNoScriptError()

        # The keys step through the entries, and the search narrows them.
        self.browser.find_element(By.TAG_NAME, 'body').send_keys('p')
        self.assertEqual(self.chosen_in_list(), hostile + ':1')
        search = self.element('search')
        search.send_keys('TURN')
        self.assertEqual(self.fixed_rows(), ['Turned (1): the same face, read from another corner.',
                                             'turned:1 | line 22 · turned'])
        search.clear()

        # A link opens on the same face, as it was before.
        self.open(page, '#found=2&before=1')
        self.assertEqual(self.script('return orrimView.chosenShown();'), {'before': True, 'corners': 4, 'cuts': 0})
        self.assertEqual(self.chosen_in_list(), hostile + ':1')

    def test_the_page_of_a_fixed_model_shows_moved_corners(self):
        """The page's side of flattening: a face whose corner moved, as the
        report gives it, shows the corner where it went and by how much, and
        where it was before."""
        fixed = os.path.join(self.folder, 'moved.obj')
        page, _ = write_view(self.folder, 'moved', os.path.join(DATA, 'view_fixed_faces.obj'), '--fix', fixed)
        with open(page, encoding='utf-8') as text:
            html = text.read()

        def rewrite(html, script_id, change):
            begin = html.index('>', html.index('<script type="application/json" id="%s">' % script_id)) + 1
            end = html.index('</script>', begin)
            data = json.loads(html[begin:end])
            change(data)
            return html[:begin] + json.dumps(data).replace('<', '\\u003c') + html[end:]

        html = rewrite(html, 'report', lambda report: report['surfaces'][1].update(
            {'fix': {'done': 'flattened', 'pieces': 1, 'largest_move': 0.25,
                     'moved': [{'corner': 3, 'vertex': 8, 'line': 11, 'from': [4, 1, 0.25], 'to': [4, 1, 0],
                                'move': 0.25}]}}))
        html = rewrite(html, 'geometry', lambda data: data['fix']['faces'][1].clear())
        with open(page, 'w', encoding='utf-8') as text:
            text.write(html)
        self.open(page, '#found=2')
        self.assertNoScriptError()
        self.assertIn('Flattened (1): corners moved, every corner kept.', self.fixed_rows())
        self.assertEqual(self.element('card-fix').text.split('\n')[:2],
                         ['Fix: flattened, corners moved by up to 0.25', '1 corner moved, by up to 0.25: 3 by 0.25.'])
        self.assertIn('3: moved 0.25', self.corner_labels())
        self.assertEqual(self.corner_rows()[2], ['3', '4', '1', '0', '0.25'])
        self.script('orrimView.showBefore(true);')
        self.assertEqual(self.corner_rows()[2], ['3', '4', '1', '0.25', '0'])
        self.assertNoScriptError()


def write_grid_view(test, quads_per_side):
    return write_view(test.folder, 'grid', write_grid(test.folder, quads_per_side))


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
            browser.execute_script('orrimView.chooseRow(arguments[0]);', int(row) - 1)
            time.sleep(1)
            browser.save_screenshot(path)
        finally:
            chromium.quit()


if __name__ == '__main__':
    if len(sys.argv) in (5, 6, 7) and sys.argv[3] == '--screenshot':
        screenshot(sys.argv[4], *sys.argv[5:])
    else:
        unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
