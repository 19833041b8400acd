"""The layer check (scripts/check_layers.sh) on a small tree of its own: modules built with CMake
and Ninja (desktop with its layered folders among them), then one wrong dependency at a time,
spelled in each way an include can reach a file. Each must fail both before the tree is rebuilt
(the preprocessor answers for the changed file) and after (the build's dependency log answers),
and the tree must pass again once it is put back.

Usage: check_layers_test.py CHECK CMAKE NINJA CXX
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK = CMAKE = NINJA = CXX = None

CMAKE_LISTS = """cmake_minimum_required(VERSION 3.25)
project(layers_fixture CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
foreach(library platform/path scanner/scan cleanup/remove stores/store service/session cli/face
                desktop/core/state desktop/ipc/dispatch desktop/support/ticket
                desktop/updates/feed desktop/hooks)
  string(REPLACE "/" "_" name ${library})
  add_library(${name} STATIC src/${library}.cpp)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endforeach()
"""

# A clean tree: every include points down (scanner below cleanup and stores, which share a
# layer, below service, below cli and desktop, which share one). Inside desktop, core is below
# ipc, below support and updates (which share a layer), below the files at desktop's top.
CLEAN_FILES = {
    "src/platform/path.h": "#pragma once\nint path_length();\n",
    "src/platform/path.cpp": '#include "platform/path.h"\nint path_length() { return 1; }\n',
    "src/scanner/scan.h": '#pragma once\n#include "platform/path.h"\nint scan();\n',
    "src/scanner/scan.cpp": '#include "scanner/scan.h"\nint scan() { return path_length(); }\n',
    "src/cleanup/remove.h": '#pragma once\n#include "scanner/scan.h"\nint remove_all();\n',
    "src/cleanup/remove.cpp": '#include "cleanup/remove.h"\nint remove_all() { return scan(); }\n',
    "src/stores/store.h": '#pragma once\n#include "platform/path.h"\nint store();\n',
    "src/stores/store.cpp": '#include "stores/store.h"\nint store() { return path_length(); }\n',
    "src/service/session.h": "#pragma once\nint session();\n",
    "src/service/session.cpp": ('#include "service/session.h"\n#include "cleanup/remove.h"\n'
                                '#include "stores/store.h"\n'
                                "int session() { return remove_all() + store(); }\n"),
    "src/cli/face.h": '#pragma once\n#include "service/session.h"\nint face();\n',
    "src/cli/face.cpp": '#include "cli/face.h"\nint face() { return session(); }\n',
    "src/desktop/core/state.h": '#pragma once\n#include "service/session.h"\nint state();\n',
    "src/desktop/core/state.cpp": ('#include "desktop/core/state.h"\n'
                                   "int state() { return session(); }\n"),
    "src/desktop/ipc/dispatch.h": ('#pragma once\n#include "desktop/core/state.h"\n'
                                   "int dispatch();\n"),
    "src/desktop/ipc/dispatch.cpp": ('#include "desktop/ipc/dispatch.h"\n'
                                     "int dispatch() { return state(); }\n"),
    "src/desktop/support/ticket.h": ('#pragma once\n#include "desktop/ipc/dispatch.h"\n'
                                     "int ticket();\n"),
    "src/desktop/support/ticket.cpp": ('#include "desktop/support/ticket.h"\n'
                                       "int ticket() { return dispatch(); }\n"),
    "src/desktop/updates/feed.h": ('#pragma once\n#include "desktop/ipc/dispatch.h"\n'
                                   "int feed();\n"),
    "src/desktop/updates/feed.cpp": ('#include "desktop/updates/feed.h"\n'
                                     "int feed() { return dispatch(); }\n"),
    "src/desktop/hooks.h": "#pragma once\nint hooks();\n",
    "src/desktop/hooks.cpp": ('#include "desktop/hooks.h"\n#include "desktop/support/ticket.h"\n'
                              '#include "desktop/updates/feed.h"\n'
                              "int hooks() { return ticket() + feed(); }\n"),
    "tests/session_copy.h": "#pragma once\n",
}


def scan_cpp_including(include):
    return f'#include "scanner/scan.h"\n{include}\nint scan() {{ return path_length(); }}\n'


def dispatch_cpp_including(include):
    return (f'#include "desktop/ipc/dispatch.h"\n{include}\n'
            "int dispatch() { return state(); }\n")


# name, files written over the clean tree, links made (path -> target), the file the check
# must name, and whether the built tree still leaves that file to the preprocessor (a header
# that no object of its own module reads).
CASES = [
    ("angle brackets", {"src/scanner/scan.cpp": scan_cpp_including("#include <service/session.h>")},
     {}, "src/scanner/scan.cpp", False),
    ("detour through its own folder",
     {"src/scanner/scan.cpp": scan_cpp_including('#include "scanner/../service/session.h"')},
     {}, "src/scanner/scan.cpp", False),
    ("path relative to the file",
     {"src/scanner/scan.cpp": scan_cpp_including('#include "../service/session.h"')},
     {}, "src/scanner/scan.cpp", False),
    ("a module of the same layer",
     {"src/cleanup/remove.cpp": ('#include "cleanup/remove.h"\n#include "stores/store.h"\n'
                                 "int remove_all() { return scan() + store(); }\n")},
     {}, "src/cleanup/remove.cpp", False),
    ("through a header of its own",
     {"src/scanner/scan.h": ('#pragma once\n#include "platform/path.h"\n'
                             "#include <service/session.h>\nint scan();\n")},
     {}, "src/scanner/scan.cpp", False),
    ("through a link in its own folder",
     {"src/scanner/scan.cpp": scan_cpp_including('#include "scanner/session_link.h"')},
     {"src/scanner/session_link.h": "../service/session.h"}, "src/scanner/scan.cpp", False),
    ("a header no source of its module includes",
     {"src/scanner/unused.h": '#pragma once\n#include "service/session.h"\n'},
     {}, "src/scanner/unused.h", True),
    ("a file outside src",
     {"src/scanner/scan.cpp": scan_cpp_including('#include "../../tests/session_copy.h"')},
     {}, "src/scanner/scan.cpp", False),
    ("a folder of a module reads a folder above it",
     {"src/desktop/core/state.cpp": ('#include "desktop/core/state.h"\n'
                                     '#include "desktop/ipc/dispatch.h"\n'
                                     "int state() { return session(); }\n")},
     {}, "src/desktop/core/state.cpp", False),
    ("a folder of a module reads a folder of the same layer",
     {"src/desktop/support/ticket.cpp": ('#include "desktop/support/ticket.h"\n'
                                         '#include "desktop/updates/feed.h"\n'
                                         "int ticket() { return dispatch(); }\n")},
     {}, "src/desktop/support/ticket.cpp", False),
    ("a folder of a module reads the module's own top",
     {"src/desktop/ipc/dispatch.cpp": dispatch_cpp_including('#include "desktop/hooks.h"')},
     {}, "src/desktop/ipc/dispatch.cpp", False),
    ("a folder of a module reads a module beside it",
     {"src/desktop/ipc/dispatch.cpp": dispatch_cpp_including('#include "cli/face.h"')},
     {}, "src/desktop/ipc/dispatch.cpp", False),
    ("a folder of a module reached by a detour through another",
     {"src/desktop/core/state.cpp": ('#include "desktop/core/state.h"\n'
                                     '#include "../ipc/dispatch.h"\n'
                                     "int state() { return session(); }\n")},
     {}, "src/desktop/core/state.cpp", False),
    ("an include only another configuration reads",
     {"src/scanner/scan.cpp": scan_cpp_including('#ifdef NDEBUG\n#include "service/session.h"\n'
                                                 "#endif")},
     {}, "src/scanner/scan.cpp", False),
    ("an include in a branch no configuration reads",
     {"src/desktop/core/state.cpp": ('#include "desktop/core/state.h"\n#if 0\n'
                                     '#  include "desktop/ipc/dispatch.h"\n#endif\n'
                                     "int state() { return session(); }\n")},
     {}, "src/desktop/core/state.cpp", False),
]

# name, files written over the clean tree, and the file the check must name: a dependency that no
# include shows, only the symbols the built objects use. Only a build can show it.
SYMBOL_CASES = [
    ("a function of a module above, declared by hand",
     {"src/platform/path.cpp": ('#include "platform/path.h"\nint session();\n'
                                "int path_length() { return session(); }\n")},
     "src/platform/path.cpp"),
    ("a function of a module of the same layer, declared by hand",
     {"src/cleanup/remove.cpp": ('#include "cleanup/remove.h"\nint store();\n'
                                 "int remove_all() { return scan() + store(); }\n")},
     "src/cleanup/remove.cpp"),
    ("a function of a folder above, declared by hand",
     {"src/desktop/core/state.cpp": ('#include "desktop/core/state.h"\nint dispatch();\n'
                                     "int state() { return session() + dispatch(); }\n")},
     "src/desktop/core/state.cpp"),
]


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, check=False, **kwargs)


class CheckLayersTest(unittest.TestCase):
    """One tree for every case; each case puts the files it changed back."""

    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.mkdtemp(prefix="quillmere-layers-")
        cls.root = os.path.join(cls.temp, "checkout")
        cls.build = os.path.join(cls.root, "build", "release")
        for path, text in CLEAN_FILES.items():
            cls.write(path, text)
        cls.write("CMakeLists.txt", CMAKE_LISTS)
        configured = run([CMAKE, "-S", cls.root, "-B", cls.build, "-G", "Ninja",
                          f"-DCMAKE_MAKE_PROGRAM={NINJA}", f"-DCMAKE_CXX_COMPILER={CXX}"])
        if configured.returncode != 0:
            raise RuntimeError(configured.stdout + configured.stderr)
        cls.settle()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.temp)

    @classmethod
    def write(cls, path, text):
        full = os.path.join(cls.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)

    @classmethod
    def objects(cls):
        found = []
        for folder, _, names in os.walk(os.path.join(cls.build, "CMakeFiles")):
            found += [os.path.join(folder, n) for n in names if n.endswith(".o")]
        return found

    @classmethod
    def mark_changed_after_build(cls, paths):
        """Dates `paths` one minute after the newest object: edited since the last build."""
        newest = max(os.stat(o).st_mtime_ns for o in cls.objects())
        for path in paths:
            full = os.path.join(cls.root, path)
            if os.path.lexists(full):
                stamp = newest + 60 * 10**9
                os.utime(full, ns=(stamp, stamp), follow_symlinks=False)

    @classmethod
    def settle(cls):
        """Builds, then dates every file of the checkout an hour before the oldest object, so
        that the dependency log is up to date without a tick of the clock to tell them apart."""
        built = run([NINJA, "-C", cls.build])
        if built.returncode != 0:
            raise RuntimeError(built.stdout + built.stderr)
        stamp = min(os.stat(o).st_mtime_ns for o in cls.objects()) - 3600 * 10**9
        for folder in ("src", "tests"):
            for base, _, names in os.walk(os.path.join(cls.root, folder)):
                for name in names:
                    os.utime(os.path.join(base, name), ns=(stamp, stamp), follow_symlinks=False)

    def check(self, build=None):
        return run([CHECK, "--source", self.root, build or self.build])

    def assert_passes(self, result, preprocessed):
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn(f"({preprocessed} files preprocessed", result.stdout)

    def assert_fails_naming(self, result, file, preprocessed, label):
        self.assertEqual(result.returncode, 1, f"{label}:\n{result.stdout}{result.stderr}")
        self.assertRegex(result.stdout, rf"(?m)^{re.escape(file)}: ", label)
        if preprocessed is not None:
            self.assertIn(f"({preprocessed} files preprocessed", result.stdout, label)

    def test_clean_tree_passes_from_the_dependency_log(self):
        self.assert_passes(self.check(), preprocessed=0)

    def test_clean_tree_passes_before_any_build(self):
        fresh = os.path.join(self.temp, "configured-only")
        configured = run([CMAKE, "-S", self.root, "-B", fresh, "-G", "Ninja",
                          f"-DCMAKE_MAKE_PROGRAM={NINJA}", f"-DCMAKE_CXX_COMPILER={CXX}"])
        self.assertEqual(configured.returncode, 0, configured.stderr)
        self.assert_passes(self.check(fresh), preprocessed=len(CLEAN_FILES) - 1)

    def test_unconfigured_build_folder_cannot_be_checked(self):
        result = self.check(os.path.join(self.temp, "nowhere"))
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
        self.assertIn("configure the build first", result.stderr)

    def test_every_spelling_of_a_wrong_dependency_fails(self):
        for name, files, links, culprit, left_to_preprocessor in CASES:
            with self.subTest(name):
                originals = {p: CLEAN_FILES.get(p) for p in list(files) + list(links)}
                try:
                    for path, text in files.items():
                        self.write(path, text)
                    for path, target in links.items():
                        os.symlink(target, os.path.join(self.root, path))
                    self.mark_changed_after_build(originals)
                    self.assert_fails_naming(self.check(), culprit, None,
                                             f"{name}, edited after the build")
                    self.settle()
                    self.assert_fails_naming(self.check(), culprit,
                                             1 if left_to_preprocessor else 0,
                                             f"{name}, after a build")
                finally:
                    for path, text in originals.items():
                        full = os.path.join(self.root, path)
                        if text is None:
                            os.remove(full)
                        else:
                            self.write(path, text)
                    self.mark_changed_after_build(originals)
                    self.settle()
                self.assert_passes(self.check(), preprocessed=0)

    def test_a_symbol_taken_from_above_fails_once_built(self):
        for name, files, culprit in SYMBOL_CASES:
            with self.subTest(name):
                originals = {p: CLEAN_FILES.get(p) for p in files}
                try:
                    for path, text in files.items():
                        self.write(path, text)
                    self.mark_changed_after_build(originals)
                    self.settle()
                    result = self.check()
                    self.assert_fails_naming(result, culprit, 0, name)
                    self.assertIn("must not use", result.stdout, name)
                finally:
                    for path, text in originals.items():
                        self.write(path, text)
                    self.mark_changed_after_build(originals)
                    self.settle()
                self.assert_passes(self.check(), preprocessed=0)

    def test_a_file_compiled_in_a_batch_is_named_alone(self):
        # The scanner's two files compile as one (CMake's unity build): the dependency log
        # holds what both read, and only the file at fault may be named.
        tree = os.path.join(self.temp, "batched")
        build = os.path.join(tree, "build", "release")
        shutil.copytree(self.root, tree, ignore=shutil.ignore_patterns("build"))
        with open(os.path.join(tree, "CMakeLists.txt"), "a") as f:
            f.write("set_target_properties(scanner_scan PROPERTIES UNITY_BUILD ON)\n"
                    "target_sources(scanner_scan PRIVATE src/scanner/walk.cpp)\n")
        walk = os.path.join(tree, "src", "scanner", "walk.cpp")
        for include, fails in (('#include "platform/path.h"', False),
                               ('#include "service/session.h"', True)):
            with self.subTest(include):
                with open(walk, "w") as f:
                    f.write(f"{include}\nint walk() {{ return 2; }}\n")
                configured = run([CMAKE, "-S", tree, "-B", build, "-G", "Ninja",
                                  f"-DCMAKE_MAKE_PROGRAM={NINJA}", f"-DCMAKE_CXX_COMPILER={CXX}"])
                self.assertEqual(configured.returncode, 0, configured.stderr)
                built = run([NINJA, "-C", build])
                self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
                self.assertTrue(any(os.path.basename(o) == "Unity" for o, _, _ in os.walk(build)),
                                "no batch")
                result = run([CHECK, "--source", tree, build])
                if not fails:
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    continue
                self.assert_fails_naming(result, "src/scanner/walk.cpp", None, include)
                self.assertNotIn("src/scanner/scan.cpp", result.stdout)


if __name__ == "__main__":
    CHECK, CMAKE, NINJA, CXX = sys.argv[1:5]
    unittest.main(argv=sys.argv[:1])
