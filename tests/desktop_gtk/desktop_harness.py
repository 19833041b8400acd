"""Shared pieces of the desktop end-to-end tests: a fixture home, the program under test, the
tray over D-Bus, X11 windows, and a PNG reader. Standard library plus Debian's python3-gi
(Gio for D-Bus) and python3-xlib; run with /usr/bin/python3 under with_display.sh (a virtual display and a session bus).
"""

import json
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import zlib

from gi.repository import Gio, GLib
from Xlib import X, display, protocol

HERE = os.path.dirname(os.path.abspath(__file__))
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"


def wait_until(what, check, timeout=20.0, step=0.05):
    """Polls check() until it returns a true value, which is returned; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(step)


class FixtureHome:
    """A temporary home with its own XDG folders; removed by close()."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="quillmere-desktop-")
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.home)
        self.config = os.path.join(self.home, ".config")
        self.settings_path = os.path.join(self.config, "Quillmere", "settings.json")

    def env(self, **extra):
        env = dict(os.environ)
        env.update(HOME=self.home, XDG_CONFIG_HOME=self.config,
                   XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                   XDG_RUNTIME_DIR=os.path.join(self.root, "runtime"),
                   NO_AT_BRIDGE="1")
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        env.update(extra)
        return env

    def read_settings(self):
        with open(self.settings_path, encoding="utf-8") as f:
            return json.load(f)

    def write_settings(self, settings):
        with open(self.settings_path, "w", encoding="utf-8") as f:
            json.dump(settings, f, indent=2, ensure_ascii=False)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Program:
    """The program under test, started with its own process group and ended by its pid."""

    def __init__(self, argv, env, journal=None):
        self.journal = journal
        self.stderr_path = tempfile.mktemp(prefix="quillmere-stderr-")
        self._stderr = open(self.stderr_path, "w+b")
        self.process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=self._stderr,
                                        start_new_session=True)
        self.pid = self.process.pid

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def journal_lines(self):
        if not self.journal or not os.path.exists(self.journal):
            return []
        with open(self.journal, encoding="utf-8") as f:
            return f.read().splitlines()

    def running(self):
        return self.process.poll() is None

    def stop(self):
        if self.running():
            # The whole group: the program and the WebKit helpers it started.
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.process.wait(timeout=10)
        self._stderr.close()
        os.unlink(self.stderr_path)


class Watcher:
    """The stand-in StatusNotifierWatcher (sni_watcher.py), ready when constructed. With
    `hold`, it lists an item at once but answers its registration only on answer()."""

    def __init__(self, hold=False):
        argv = ["/usr/bin/python3", os.path.join(HERE, "sni_watcher.py")]
        if hold:
            argv.append("--hold")
        self.process = subprocess.Popen(argv, stdout=subprocess.PIPE, stdin=subprocess.PIPE,
                                        text=True)
        line = self.process.stdout.readline().strip()
        if line != "ready":
            raise AssertionError("the stand-in watcher did not start: " + repr(line))

    def items(self):
        """The items the watcher lists: the tray host's view of the registrations."""
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        reply = bus.call_sync("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                              "org.freedesktop.DBus.Properties", "Get",
                              GLib.Variant("(ss)", ("org.kde.StatusNotifierWatcher",
                                                    "RegisteredStatusNotifierItems")),
                              GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None)
        return reply.unpack()[0]

    def lists(self, pid):
        """True when the watcher lists the item of process `pid`."""
        return "org.kde.StatusNotifierItem-%d-1/StatusNotifierItem" % pid in self.items()

    def answer(self):
        """Answers the registrations held so far (with `hold`)."""
        self.process.stdin.write("answer\n")
        self.process.stdin.flush()

    def stop(self):
        self.process.kill()
        self.process.wait(timeout=10)
        self.process.stdin.close()
        self.process.stdout.close()


class Tray:
    """The program's StatusNotifierItem and menu, reached over the session bus."""

    def __init__(self, pid):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.name = "org.kde.StatusNotifierItem-%d-1" % pid

    def _call(self, path, interface, method, args, reply_type=None):
        return self.bus.call_sync(self.name, path, interface, method, args,
                                  GLib.VariantType(reply_type) if reply_type else None,
                                  Gio.DBusCallFlags.NONE, 10000, None)

    def exported(self):
        try:
            self.properties()
            return True
        except GLib.Error:
            return False

    def properties(self):
        reply = self._call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "GetAll",
                           GLib.Variant("(s)", (ITEM_INTERFACE,)), "(a{sv})")
        return reply.unpack()[0]

    def tooltip(self):
        return self.properties()["ToolTip"][2]

    def activate(self):
        self._call("/StatusNotifierItem", ITEM_INTERFACE, "Activate", GLib.Variant("(ii)", (10, 10)))

    def menu(self):
        """The top-level items as (id, properties) in display order."""
        reply = self._call("/MenuBar", MENU_INTERFACE, "GetLayout",
                           GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        _, (_, _, children) = reply.unpack()
        return [(child[0], child[1]) for child in children]

    def click(self, label):
        item = next((i for i, props in self.menu() if props.get("label") == label), None)
        if item is None:
            raise AssertionError("no menu item " + label)
        self._call("/MenuBar", MENU_INTERFACE, "Event",
                   GLib.Variant("(isvu)", (item, "clicked", GLib.Variant("s", ""), 0)))


def find_item_pid(accept=lambda pid: True):
    """The pid of a process owning a StatusNotifierItem name on the session bus for which
    accept(pid) is true, or None."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    names = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "ListNames", None, GLib.VariantType("(as)"), Gio.DBusCallFlags.NONE,
                          5000, None).unpack()[0]
    for name in names:
        if name.startswith("org.kde.StatusNotifierItem-") and accept(int(name.split("-")[1])):
            return int(name.split("-")[1])
    return None


def descendants(pid):
    """(pid, command name) of every process below `pid`, children first."""
    found, pending = [], [pid]
    while pending:
        current = pending.pop(0)
        try:
            for task in os.listdir("/proc/%d/task" % current):
                with open("/proc/%d/task/%s/children" % (current, task)) as f:
                    for child in f.read().split():
                        with open("/proc/%s/comm" % child) as comm:
                            found.append((int(child), comm.read().strip()))
                        pending.append(int(child))
        except (FileNotFoundError, ProcessLookupError):
            pass
    return found


def webkit_helpers(pid):
    """The pids of the WebKit processes (web, network) below `pid`."""
    return [child for child, name in descendants(pid) if name.startswith("WebKit")]


def private_memory_kib(pid):
    """{"name[pid]": KiB} for `pid` and each of its descendants: the anonymous and shared memory
    it holds (Pss_Anon + Pss_Shmem of /proc/<pid>/smaps_rollup, shared pages split between the
    processes that map them). Unlike the resident size, this leaves out file pages, which the
    system's file cache keeps whether a process maps them or not."""
    result = {}
    for current in [pid] + [child for child, _ in descendants(pid)]:
        try:
            with open("/proc/%d/smaps_rollup" % current) as f:
                fields = dict(line.split(":", 1) for line in f if line[0].isupper())
            with open("/proc/%d/comm" % current) as f:
                name = f.read().strip()
        except (FileNotFoundError, ProcessLookupError):
            continue
        kib = sum(int(fields.get(key, "0 kB").split()[0]) for key in ("Pss_Anon", "Pss_Shmem"))
        result["%s[%d]" % (name, current)] = kib
    return result


def blocking_git(home):
    """A PATH for the program whose git never answers, and a workspace repository with an agent
    worktree in `home` (a FixtureHome) that makes a scan ask git about it: the scan stays busy
    until release_git(marker) ends it. Returns (PATH, marker)."""
    root = os.path.join(home.home, "Projects", "app")
    os.makedirs(os.path.join(root, ".git"))
    os.makedirs(os.path.join(root, ".claude", "worktrees", "feature"))
    bin_dir = os.path.join(home.root, "bin")
    os.makedirs(bin_dir)
    marker = os.path.join(home.root, "git-started")
    git = os.path.join(bin_dir, "git")
    with open(git, "w") as f:
        f.write('#!/bin/sh\n[ -e "%s.released" ] && exit 128\necho $$ >> "%s"\nexec sleep 120\n'
                % (marker, marker))
    os.chmod(git, 0o700)
    return bin_dir + os.pathsep + os.environ.get("PATH", ""), marker


def release_git(marker):
    """Ends every git the program started so far and makes every later one fail at once (git
    failing is something a scan survives)."""
    open(marker + ".released", "w").close()
    if not os.path.exists(marker):
        return
    with open(marker) as f:
        for pid in f.read().split():
            try:
                os.kill(int(pid), signal.SIGKILL)
            except ProcessLookupError:
                pass


def visible_windows(title):
    """X window ids of mapped windows named exactly `title` (xdotool search --onlyvisible)."""
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                            capture_output=True, text=True)
    return [int(w) for w in result.stdout.split()]


def window_geometry(window):
    """(width, height) as xdotool reports them."""
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                         capture_output=True, text=True, check=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["WIDTH"]), int(values["HEIGHT"])


def window_name(window):
    return subprocess.run(["xdotool", "getwindowname", str(window)], capture_output=True,
                          text=True, check=True).stdout.rstrip("\n")


class XWindow:
    """What a window manager would do to a client window, done with plain X requests."""

    def __init__(self, window_id):
        self.display = display.Display()
        self.window = self.display.create_resource_object("window", window_id)

    def min_size(self):
        hints = self.window.get_wm_normal_hints()
        return hints.min_width, hints.min_height

    def request_close(self):
        """The close button: a WM_DELETE_WINDOW message."""
        protocols = self.display.intern_atom("WM_PROTOCOLS")
        delete = self.display.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=self.window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        self.window.send_event(event, event_mask=X.NoEventMask)
        self.display.flush()

    def focus(self):
        """Takes the focus away from every window, then gives it to this one."""
        self.display.set_input_focus(X.PointerRoot, X.RevertToPointerRoot, X.CurrentTime)
        self.display.sync()
        self.window.set_input_focus(X.RevertToPointerRoot, X.CurrentTime)
        self.display.sync()

    def colours(self, step=4):
        """The set of (r, g, b) colours seen on the window, every `step`-th pixel each way."""
        geometry = self.window.get_geometry()
        image = self.window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap,
                                      0xFFFFFFFF)
        data, seen = image.data, set()
        for y in range(0, geometry.height, step):
            for x in range(0, geometry.width, step):
                i = (y * geometry.width + x) * 4
                blue, green, red = data[i], data[i + 1], data[i + 2]
                seen.add((red, green, blue))
        return seen

    def close(self):
        self.display.close()


def shows_dashboard(colours):
    """True when the colours are those of the rendered page: many of them, the dark page
    background and the teal of the Scan button."""
    return (len(colours) > 20 and (11, 14, 20) in colours and
            any(abs(r - 14) < 12 and abs(g - 116) < 20 and abs(b - 144) < 20
                for r, g, b in colours))


def read_png(data):
    """(width, height, rows of (r, g, b) tuples) of an 8-bit RGB or RGBA PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, color, _, _, interlace = header
    if depth != 8 or color not in (2, 6) or interlace:
        raise ValueError("unsupported PNG layout")
    channels = 4 if color == 6 else 3
    stride = width * channels
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + predictor) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows
