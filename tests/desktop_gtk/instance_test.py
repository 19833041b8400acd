"""One desktop process per display, end to end: a second launch hands over to the first through
the wake channel and ends; another installation is reported once; the lock goes with the process.
Runs under Xvfb with a private session bus and a stand-in StatusNotifierWatcher.

Usage: instance_test.py HOST, where HOST is quillmere-webdriver-host (the desktop program, which
journals the events it sends to the page and each show of its window).
"""

import glob
import json
import os
import shutil
import socket
import stat
import subprocess
import sys
import unittest

import desktop_harness as h

HOST = None


class InstanceTest(unittest.TestCase):
    """A fixture home with a watcher on the bus and a notifier that only writes down each call."""

    def setUp(self):
        self.home = h.FixtureHome()
        self.addCleanup(self.home.close)
        self.watcher = h.Watcher()
        self.addCleanup(self.watcher.stop)
        self.instance_dir = os.path.join(self.home.home, ".quillmere")
        bin_dir = os.path.join(self.home.root, "bin")
        os.makedirs(bin_dir)
        self.notified = os.path.join(self.home.root, "notified.txt")
        self.notifier_pids = os.path.join(self.home.root, "notifier-pids.txt")
        notifier = os.path.join(bin_dir, "notify-send")
        # One line per notification, then it stays a while: a child still running when the
        # program quits.
        with open(notifier, "w") as f:
            f.write('#!/bin/sh\necho $$ >> "%s"\nshift 3\nprintf "%%s|%%s\\n" "$1" "$2" >> "%s"\n'
                    'exec sleep 60\n' % (self.notifier_pids, self.notified))
        os.chmod(notifier, stat.S_IRWXU)
        self.path = bin_dir + os.pathsep + os.environ.get("PATH", "")
        self.addCleanup(self.kill_notifiers)

    def kill_notifiers(self):
        if not os.path.exists(self.notifier_pids):
            return
        with open(self.notifier_pids) as f:
            for pid in f.read().split():
                try:
                    os.kill(int(pid), 9)
                except ProcessLookupError:
                    pass

    def notifications(self):
        if not os.path.exists(self.notified):
            return []
        with open(self.notified, encoding="utf-8") as f:
            return f.read().splitlines()

    def start(self, binary, *args):
        journal = os.path.join(self.home.root, "journal-%d.txt" % len(os.listdir(self.home.root)))
        program = h.Program([binary, *args], self.home.env(PATH=self.path,
                                                           QUILLMERE_TEST_JOURNAL=journal),
                            journal)
        self.addCleanup(program.stop)
        return program

    def start_first(self, binary, *args):
        """A first process with its tray up and its wake port published."""
        program = self.start(binary, *args)
        tray = h.Tray(program.pid)
        h.wait_until("the tray icon on the bus", tray.exported)
        h.wait_until("the wake port", self.port)
        return program, tray

    def port(self):
        files = glob.glob(os.path.join(self.instance_dir, "wake.*.port"))
        if len(files) != 1:
            return None
        with open(files[0]) as f:
            text = f.read()
        return int(text) if text.isdigit() else None

    def launch_again(self, binary):
        """A second launch, which must end with code 0 instead of staying as a second window; its
        standard error. (It ends at once; the time allowed is for a sanitizer build on a busy
        machine.)"""
        second = h.Program([binary], self.home.env(PATH=self.path))
        try:
            self.assertEqual(second.process.wait(timeout=30), 0)
            return second.stderr()
        finally:
            second.stop()

    def npm_copy(self):
        """The program copied under an npm-like global prefix: another installation."""
        path = os.path.join(self.home.root, "prefix", "lib", "node_modules", "quillmere", "bin",
                            "quillmere")
        os.makedirs(os.path.dirname(path))
        shutil.copy2(HOST, path)
        return path

    def send(self, message, user=None):
        """Sends one wake message from this user, or as `user` through setpriv, and waits until
        the listener has closed the connection."""
        # A refused connection may be reset under the client's feet; that is an answer too.
        client = ("import socket,sys\n"
                  "s=socket.create_connection(('127.0.0.1',int(sys.argv[1])))\n"
                  "try:\n"
                  "  s.sendall(sys.argv[2].encode())\n"
                  "  s.shutdown(socket.SHUT_WR)\n"
                  "  s.settimeout(20)\n"
                  "  while s.recv(64): pass\n"
                  "except (ConnectionResetError, BrokenPipeError, OSError) as e:\n"
                  "  if isinstance(e, TimeoutError): raise\n")
        argv = ["/usr/bin/python3", "-c", client, str(self.port()), message]
        if user:
            argv = ["setpriv", "--reuid=" + user, "--regid=65534", "--clear-groups"] + argv
        subprocess.run(argv, check=True, timeout=30, cwd="/")

    def shown_count(self, program):
        return program.journal_lines().count("window shown")


class SecondLaunchTest(InstanceTest):

    def test_same_installation_shows_the_first_window(self):
        first, _ = self.start_first(HOST, "--minimized")
        self.assertEqual(self.shown_count(first), 0)
        before = {p: os.stat(p).st_mtime_ns for p in glob.glob(self.instance_dir + "/*")}
        with open(glob.glob(self.instance_dir + "/instance.*.json")[0]) as f:
            record = json.load(f)
        self.assertEqual(record["pid"], first.pid)
        self.assertEqual(record["exePath"], os.path.realpath(HOST))
        self.assertEqual(record["origin"], "installer")

        self.assertEqual(self.launch_again(HOST), "")
        h.wait_until("the first window shown", lambda: self.shown_count(first) == 1)
        h.wait_until("the window on the display", lambda: h.visible_windows("Quillmere"))
        after = {p: os.stat(p).st_mtime_ns for p in glob.glob(self.instance_dir + "/*")}
        self.assertEqual(before, after, "the second launch writes no file")
        self.assertTrue(first.running())
        self.assertEqual(self.notifications(), [])

    def test_another_installation_is_reported_once(self):
        first, _ = self.start_first(HOST, "--minimized")
        copy = self.npm_copy()
        active = os.path.realpath(HOST)
        message = ("Instalacao duplicada detectada (npm / npx em %s). A instancia ativa e "
                   "Instalador direto (%s). Remova a outra origem com: npm uninstall -g quillmere"
                   % (copy, active))

        self.assertEqual(self.launch_again(copy), message + "\n")
        h.wait_until("the first window shown", lambda: self.shown_count(first) == 1)
        warning_file = os.path.join(self.instance_dir, "duplicate-warning.json")
        h.wait_until("duplicate-warning.json", lambda: os.path.exists(warning_file))
        expected = {"activePath": active, "activeOrigin": "installer", "duplicatePath": copy,
                    "duplicateOrigin": "npm", "message": message}
        with open(warning_file, encoding="utf-8") as f:
            text = f.read()
        self.assertEqual(text, json.dumps(expected, indent=2, ensure_ascii=False))
        h.wait_until("the notification", self.notifications)
        self.assertEqual(self.notifications(), ["Quillmere — Instalacao duplicada|" + message])
        events = [l for l in first.journal_lines() if l.startswith("event duplicate-install ")]
        self.assertEqual(events, ["event duplicate-install " +
                                  json.dumps(expected, separators=(",", ":"), ensure_ascii=False)])

        # Again from the same copy: the line on standard error, the window, nothing new.
        os.unlink(warning_file)
        first_window = h.visible_windows("Quillmere")
        self.assertEqual(self.launch_again(copy), message + "\n")
        self.send("SHOW")  # served after the repeat, so the repeat has been handled
        self.assertEqual(len(self.notifications()), 1)
        self.assertFalse(os.path.exists(warning_file))
        self.assertEqual(len([l for l in first.journal_lines()
                              if l.startswith("event duplicate-install ")]), 1)
        self.assertEqual(h.visible_windows("Quillmere"), first_window)

    def test_an_idle_connection_does_not_block_a_later_launch(self):
        first, _ = self.start_first(HOST, "--minimized")
        idle = socket.create_connection(("127.0.0.1", self.port()))
        self.addCleanup(idle.close)
        second = h.Program([HOST], self.home.env(PATH=self.path))
        self.addCleanup(second.stop)
        self.assertEqual(second.process.wait(timeout=30), 0)
        h.wait_until("the first window shown", lambda: self.shown_count(first) >= 1)

    def test_another_user_is_refused(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to run a client as nobody")
        first, _ = self.start_first(HOST, "--minimized")
        self.send("SHOW", user="nobody")
        self.send("DUP|npm|/tmp/planted", user="nobody")
        self.send("SHOW")  # served after both
        h.wait_until("the window shown by our own user", lambda: self.shown_count(first) == 1)
        self.assertEqual(self.notifications(), [])
        self.assertFalse(os.path.exists(os.path.join(self.instance_dir, "duplicate-warning.json")))
        self.assertFalse([l for l in first.journal_lines() if "duplicate-install" in l])


class LockTest(InstanceTest):

    def test_quitting_frees_the_desktop_even_with_children_running(self):
        # Another installation found at start: its notification is a child that outlives the
        # program.
        other = os.path.join(self.home.home, ".local", "share", "Quillmere", "quillmere")
        os.makedirs(os.path.dirname(other))
        with open(other, "w") as f:
            f.write("another copy")
        first, tray = self.start_first(HOST, "--minimized")
        h.wait_until("the start-up notification", self.notifications)
        self.assertEqual(len(self.notifications()), 1)
        with open(os.path.join(self.instance_dir, "duplicate-warning.json")) as f:
            self.assertEqual(json.load(f)["duplicatePath"], other)
        self.assertFalse([l for l in first.journal_lines() if "duplicate-install" in l],
                         "no event for the one found at start")
        try:
            tray.click("Sair")
        except Exception:
            pass  # the process may end before its answer is read
        self.assertEqual(first.process.wait(timeout=10), 0)
        with open(self.notifier_pids) as f:
            child = int(f.read().split()[0])
        os.kill(child, 0)  # still running

        again = self.start(HOST, "--minimized")
        tray = h.Tray(again.pid)
        h.wait_until("the next launch's own tray icon", tray.exported)
        self.assertTrue(again.running())


if __name__ == "__main__":
    HOST = sys.argv[1]
    unittest.main(argv=sys.argv[:1], verbosity=2)
