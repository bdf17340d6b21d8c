"""Headless Chromium driven through ChromeDriver, for the view's test and
its benchmark, and the scenes they make rather than keep as files."""
import os
import signal
import socket
import subprocess
import time

from selenium import webdriver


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


def write_grid(folder, quads_per_side, bent=((0.1, 0.1), (0.9, 0.2), (0.3, 0.8), (0.7, 0.6))):
    """A flat grid of quads in the plane z = 0, a unit a side, with one
    corner of the quads at the given fractions of the grid lifted by a
    tenth of a unit: those are found. Returns the OBJ file's path."""
    n = quads_per_side
    lifted = {(int(fx * n), int(fy * n)) for fx, fy in bent}
    path = os.path.join(folder, 'grid_%d.obj' % n)
    with open(path, 'w') as obj:
        obj.write('o grid\n')
        obj.write(''.join('v %d %d 0\n' % (x, y) for y in range(n + 1) for x in range(n + 1)))
        # The lifted corners come last, so that the other vertices stay shared.
        extra = (n + 1) * (n + 1)
        faces = []
        for y in range(n):
            row = y * (n + 1)
            for x in range(n):
                a = row + x + 1
                third = a + n + 2
                if (x, y) in lifted:
                    obj.write('v %d %d 0.1\n' % (x + 1, y + 1))
                    extra += 1
                    third = extra
                faces.append('f %d %d %d %d\n' % (a, a + 1, third, a + n + 1))
        obj.write(''.join(faces))
    return path
