"""The window never shows a white frame: at the first start and at every show after the web view
was let go, every frame from the window's mapping until the dashboard is painted is in the page's
dark background. Under Xvfb with a private session bus and the stand-in StatusNotifierWatcher,
on the test host with a short view release delay. With SCREENSHOT_DIR set, the first frame of
each show is kept there as a PNG to look at.

Usage: window_paint_test.py HOST, where HOST is quillmere-webdriver-host.
"""

import os
import struct
import sys
import unittest
import zlib

import desktop_harness as h

HOST = None
SHORT_DELAY = {"QUILLMERE_TEST_VIEW_RELEASE_MS": "200"}


def light_share(colours):
    """The share of light colours (a white or light grey background) among `colours`."""
    light = [c for c in colours if min(c) > 190]
    return len(light) / max(len(colours), 1)


def write_png(path, width, height, rows):
    """Writes rows of (r, g, b) tuples as an 8-bit RGB PNG."""
    raw = b"".join(b"\x00" + bytes(v for pixel in row for v in pixel) for row in rows)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2,
                                                                     0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class Frames:
    """Every frame of a window, sampled as fast as X answers, until the dashboard shows."""

    def __init__(self, x):
        self.x = x
        self.seen = []  # the pixels of each frame, every 16th each way
        self.first = None  # the first frame whole: (width, height, BGRX bytes)

    def grab(self):
        geometry = self.x.window.get_geometry()
        image = self.x.window.get_image(0, 0, geometry.width, geometry.height, h.X.ZPixmap,
                                        0xFFFFFFFF)
        if self.first is None:
            self.first = (geometry.width, geometry.height, image.data)
        rows = []
        for y in range(0, geometry.height, 16):
            row = []
            for x in range(0, geometry.width, 16):
                i = (y * geometry.width + x) * 4
                row.append((image.data[i + 2], image.data[i + 1], image.data[i]))
            rows.append(row)
        self.seen.append(rows)
        return {pixel for row in rows for pixel in row}

    def until_dashboard(self):
        h.wait_until("the page", lambda: h.shows_dashboard(self.grab()), step=0.0)

    def keep_first(self, name):
        folder = os.environ.get("SCREENSHOT_DIR")
        if folder and self.first:
            width, height, data = self.first
            rows = [[(data[i + 2], data[i + 1], data[i])
                     for i in range(y * width * 4, (y + 1) * width * 4, 4)]
                    for y in range(height)]
            write_png(os.path.join(folder, name), width, height, rows)

    def white_frames(self):
        return [i for i, rows in enumerate(self.seen)
                if light_share({p for row in rows for p in row}) > 0.3 or
                light_share([p for row in rows for p in row]) > 0.3]


class WindowPaintTest(unittest.TestCase):

    def setUp(self):
        self.home = h.FixtureHome()
        self.addCleanup(self.home.close)
        self.watcher = h.Watcher()
        self.addCleanup(self.watcher.stop)

    def test_no_white_frame_at_start_nor_when_shown_after_the_release(self):
        journal = os.path.join(self.home.root, "journal.txt")
        program = h.Program([HOST], self.home.env(QUILLMERE_TEST_JOURNAL=journal, **SHORT_DELAY),
                            journal)
        self.addCleanup(program.stop)
        tray = h.Tray(program.pid)
        h.wait_until("the tray icon on the bus", tray.exported)
        window = h.wait_until("the window", lambda: h.visible_windows("Quillmere"),
                              step=0.0)[0]
        x = h.XWindow(window)
        self.addCleanup(x.close)
        first = Frames(x)
        first.until_dashboard()
        first.keep_first("first-start.png")
        self.assertEqual(first.white_frames(), [], "white frames at the first start, of %d" %
                         len(first.seen))

        tray.activate()
        h.wait_until("the view released", lambda: "view released" in program.journal_lines())
        h.wait_until("WebKit's processes to end", lambda: not h.webkit_helpers(program.pid))
        tray.activate()
        h.wait_until("the window again", lambda: h.visible_windows("Quillmere"), step=0.0)
        again = Frames(x)
        again.until_dashboard()
        again.keep_first("shown-again.png")
        self.assertEqual(again.white_frames(), [], "white frames when shown again, of %d" %
                         len(again.seen))


if __name__ == "__main__":
    HOST = sys.argv[1]
    unittest.main(argv=sys.argv[:1], verbosity=2)
