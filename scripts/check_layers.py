#!/usr/bin/env python3
"""Checks every file below src/ against the layers: a module reads only its own files and those
of the modules below it. What a file reads is what the compiler read, not what an include line
says: Ninja's dependency log of each object built, or, for a file no up-to-date object of its
own module read, the preprocessor run with that module's compile flags. Every path is resolved
(links, "..") before it is placed, so no spelling of an include (angle brackets, a detour
through another folder, a link) gets past the check. Two more checks close what the compiler's
view leaves open: every include line is also read as written, so an include in a branch that
this configuration skips (#ifdef NDEBUG) counts too; and every symbol an object of src/ leaves
undefined must be defined by its own module or one below it (nm on the built objects), so a
function declared by hand and called across the layers fails as well. Needs a configured build
folder; the symbol check reads the objects that are up to date.

Usage: check_layers.py [--source ROOT] [BUILD]   (defaults: the checkout, ROOT/build/release)
Prints every offending dependency and exits 1 when there is one, 2 when it cannot check.
"""

import argparse
import concurrent.futures
import functools
import json
import os
import re
import shlex
import subprocess
import sys

# Lowest first; modules on one line share a layer and may not read each other. "version" and
# "network_settings" are the headers CMake generates (the project version; the support and
# update addresses). The settings and history stores sit beside cleanup: removal never reads
# or writes them, the service does.
LAYERS = """
platform version network_settings
text
json
model
files
git
github
scanner
cleanup stores
service
cli mcp desktop
desktop/gtk desktop/no_window desktop/loader
app
"""

# The folders below src/ that are modules of their own rather than part of their parent's.
NESTED_MODULES = ("desktop/gtk", "desktop/no_window", "desktop/loader")

# Folders of one module that are layered among themselves, lowest first as in LAYERS: a folder
# reads only its own files and those of the folders below it, and the module's files outside
# them sit above them all. To every other module each folder is the module it belongs to.
FOLDER_LAYERS = {
    "desktop": """
core
ipc
instance support updates
""",
}

SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".inc", ".ipp", ".c", ".cc", ".cpp", ".cxx")
HEADER_SUFFIXES = (".h", ".hh", ".hpp", ".inc", ".ipp")

# Compiler options that name the unit's source or output or ask for a dependency file, with the
# number of arguments each takes; they are dropped when the preprocessor is run for the check.
DROPPED_OPTIONS = {"-o": 1, "-c": 1, "-MD": 0, "-MMD": 0, "-MF": 1, "-MT": 1, "-MQ": 1,
                   "-MP": 0, "-Werror": 0}
LAUNCHERS = ("ccache", "sccache", "distcc")


class CannotCheck(Exception):
    pass


def layer_ranks():
    ranks = {}
    for rank, line in enumerate(l for l in LAYERS.splitlines() if l.strip()):
        for name in line.split():
            ranks[name] = rank
    return ranks


@functools.lru_cache(maxsize=None)
def folder_ranks():
    """"module/folder" -> its rank among the folders of its module; "module" -> the rank of
    the module's own files, above every folder."""
    ranks = {}
    for module, layers in FOLDER_LAYERS.items():
        lines = [l for l in layers.splitlines() if l.strip()]
        for rank, line in enumerate(lines):
            for name in line.split():
                ranks[f"{module}/{name}"] = rank
        ranks[module] = len(lines)
    return ranks


def outer_module(name):
    """The module that a layered folder belongs to; any other module is its own."""
    parent = name.partition("/")[0]
    return parent if parent in FOLDER_LAYERS and name != parent and name not in NESTED_MODULES \
        else name


def is_below(path, folder):
    return path == folder or path.startswith(folder + os.sep)


class Tree:
    """Where a resolved path belongs: a module of src/, a generated header, or elsewhere."""

    def __init__(self, root, build):
        self.root = os.path.realpath(root)
        self.src = os.path.join(self.root, "src")
        self.build = os.path.realpath(build)
        self.generated = os.path.join(self.build, "generated")

    def module_of_source(self, path):
        """The module of a resolved path below src/."""
        rel = os.path.relpath(path, self.src).replace(os.sep, "/")
        for nested in NESTED_MODULES:
            if rel.startswith(nested + "/"):
                return nested
        parts = rel.split("/")
        if len(parts) > 2 and parts[0] in FOLDER_LAYERS:
            folder = f"{parts[0]}/{parts[1]}"
            if folder in folder_ranks():
                return folder
        return parts[0] if len(parts) > 1 else ""

    def place(self, path):
        """("module", name), ("foreign", path) for a file of the checkout or the build that no
        module owns, or None for a file of the system (compiler and library headers)."""
        if is_below(path, self.src):
            return ("module", self.module_of_source(path))
        if is_below(path, self.generated):
            rel = os.path.relpath(path, self.generated).replace(os.sep, "/")
            return ("module", rel.split("/", 1)[0]) if "/" in rel else ("foreign", path)
        if is_below(path, self.root) or is_below(path, self.build):
            return ("foreign", path)
        return None


@functools.lru_cache(maxsize=None)
def resolve(path, directory):
    return os.path.realpath(os.path.join(directory, path))


# A batch of sources that the build compiles as one (CMake's unity build): a generated file
# that includes each of them by path.
BATCH_INCLUDE = re.compile(r'^#include "([^"]+)"$', re.MULTILINE)


def is_batch_path(path):
    """True for a generated batch file or its object (they sit in a "Unity" folder)."""
    return "/Unity/" in path.replace(os.sep, "/")


def batch_members(path):
    """The sources a generated batch file includes, or nothing when `path` is not one."""
    if not is_batch_path(path):
        return []
    try:
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            return [os.path.realpath(member) for member in BATCH_INCLUDE.findall(f.read())]
    except OSError:
        return []


def read_compile_commands(build):
    """The translation units of the build: resolved source -> (directory, arguments, object).
    A source compiled in a batch maps to the batch's command and object."""
    path = os.path.join(build, "compile_commands.json")
    try:
        with open(path, encoding="utf-8") as f:
            entries = json.load(f)
    except OSError as e:
        raise CannotCheck(f"{path}: {e.strerror}; configure the build first (scripts/build.sh)")
    except ValueError as e:
        raise CannotCheck(f"{path}: not JSON ({e})")
    units = {}
    for entry in entries:
        directory = entry["directory"]
        args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        output = entry.get("output")
        if output is None and "-o" in args:
            output = args[args.index("-o") + 1]
        file = resolve(entry["file"], directory)
        units[file] = (directory, args, output)
        for member in batch_members(file):
            units.setdefault(member, (directory, args, output))
    return units


def read_ninja_deps(build):
    """Ninja's dependency log: object (as Ninja names it) -> (deps mtime in ns, resolved deps).
    Empty when Ninja or its log is not there; the preprocessor then answers for every file."""
    try:
        run = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True,
                             text=True, errors="surrogateescape", check=False)
    except OSError:
        return {}
    if run.returncode != 0:
        return {}
    deps = {}
    current = None
    for line in run.stdout.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            # "OBJECT: #deps N, deps mtime T (VALID|STALE)"
            target, _, rest = line.rpartition(": #deps ")
            fields = rest.replace(",", "").split()
            mtime = int(fields[3]) if len(fields) > 3 and fields[3].isdigit() else 0
            current = []
            deps[target] = (mtime, current)
        elif current is not None:
            current.append(resolve(line.strip(), build))
    return deps


def mtime_ns(path):
    try:
        return os.stat(path).st_mtime_ns
    except OSError:
        return None


def up_to_date(tree, build, output, record):
    """True when the object exists and nothing of the checkout that it read changed after it
    was built (else its log may miss an include added since)."""
    if record is None:
        return False
    logged, deps = record
    built = mtime_ns(os.path.join(build, output))
    if built is None or logged < built:
        return False
    for dep in deps:
        if tree.place(dep) is None:
            continue
        changed = mtime_ns(dep)
        # Equal times count as changed: both may fall in one tick of the file system's clock.
        if changed is None or changed >= built:
            return False
    return True


def parse_make_rule(text, directory):
    """The prerequisites of the make rule that "-M" prints, resolved."""
    text = text.replace("\\\n", " ")
    tokens = []
    word = ""
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text) and text[i + 1] in " #\\":
            word += text[i + 1]
            i += 2
            continue
        if c == "$" and i + 1 < len(text) and text[i + 1] == "$":
            word += "$"
            i += 2
            continue
        if c.isspace():
            if word:
                tokens.append(word)
            word = ""
        else:
            word += c
        i += 1
    if word:
        tokens.append(word)
    # The first token is the target and ends with ":" (a lone ":" when it had blanks).
    while tokens and not tokens[0].endswith(":"):
        tokens.pop(0)
    return [resolve(t, directory) for t in tokens[1:]]


def preprocess(file, unit):
    """What `file` reads when preprocessed with the flags of `unit`."""
    directory, args, _ = unit
    command = []
    skip = 0
    for arg in args[1:] if os.path.basename(args[0]) in LAUNCHERS else args:
        if skip:
            skip -= 1
        elif arg in DROPPED_OPTIONS:
            skip = DROPPED_OPTIONS[arg]
        else:
            command.append(arg)
    language = "c" if file.endswith(".c") else "c++"
    if file.endswith(HEADER_SUFFIXES):
        language += "-header"
    command += ["-M", "-w", "-x", language, file]
    run = subprocess.run(command, cwd=directory, capture_output=True, text=True,
                         errors="surrogateescape", check=False)
    if run.returncode != 0:
        raise CannotCheck(f"{file}: the preprocessor failed:\n{run.stderr.strip()}")
    return parse_make_rule(run.stdout, directory)


# An include line as written, in any branch: `#include "x"` or `#include <x>`.
INCLUDE_LINE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"\n]+)[>"]', re.MULTILINE)
BLOCK_COMMENT = re.compile(r"/\*.*?\*/", re.DOTALL)


def include_folders(unit):
    """The folders the unit's compile flags search for includes, in the compiler's order."""
    directory, args, _ = unit
    folders = []
    i = 0
    while i < len(args):
        arg = args[i]
        for flag in ("-iquote", "-I", "-isystem", "-idirafter"):
            if arg == flag and i + 1 < len(args):
                folders.append(resolve(args[i + 1], directory))
                i += 1
                break
            if arg.startswith(flag) and len(arg) > len(flag):
                folders.append(resolve(arg[len(flag):], directory))
                break
        i += 1
    return folders


def written_includes(file, unit):
    """What the include lines of `file` name, whatever the configuration: each include found in
    the file's own folder (quoted forms) or in the unit's include folders, resolved. An include
    that names no file there (a system header) is left out."""
    try:
        with open(file, encoding="utf-8", errors="surrogateescape") as f:
            text = BLOCK_COMMENT.sub("", f.read())
    except OSError as e:
        raise CannotCheck(f"{file}: {e.strerror}")
    found = []
    for quote, name in INCLUDE_LINE.findall(text):
        folders = ([os.path.dirname(file)] if quote == '"' else []) + include_folders(unit)
        for folder in folders:
            candidate = resolve(name.strip(), folder)
            if os.path.isfile(candidate):
                found.append(candidate)
                break
    return found


def object_symbols(paths):
    """path -> (defined, undefined) global symbols of each object file, from nm; an object nm
    cannot read is left out."""
    found = {}
    for start in range(0, len(paths), 200):
        batch = paths[start:start + 200]
        try:
            run = subprocess.run(["nm", "-g", "-P", "-A", *batch], capture_output=True,
                                 text=True, errors="surrogateescape", check=False)
        except OSError:
            return found
        for line in run.stdout.splitlines():
            # "OBJECT: SYMBOL TYPE [VALUE SIZE]"
            path, _, rest = line.partition(": ")
            fields = rest.split()
            if len(fields) < 2:
                continue
            defined, undefined = found.setdefault(path, (set(), set()))
            (undefined if fields[1] in ("U", "w", "v") else defined).add(fields[0])
        for path in batch:
            # An object that defines and uses nothing global prints no line.
            if run.returncode == 0:
                found.setdefault(path, (set(), set()))
    return found


def source_files(tree):
    files = []
    for folder, dirs, names in os.walk(tree.src):
        dirs.sort()
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                files.append(os.path.realpath(os.path.join(folder, name)))
    return files


def is_not_below(name, module, ranks, inner_ranks):
    """True when module `name` is not below `module` (and is not `module` itself)."""
    if name == module:
        return False
    outer = outer_module(module)
    if outer_module(name) == outer:
        return inner_ranks[name] >= inner_ranks[module]
    return ranks[outer_module(name)] >= ranks[outer]


def check_symbols(tree, build, units, logged, ranks, inner_ranks):
    """The symbols that objects of src/ take from a module not below their own. Objects not
    built, or older than what they read, are left out and counted."""
    objects = []
    skipped = 0
    seen_objects = set()
    for source, (directory, _, output) in sorted(units.items()):
        if not is_below(source, tree.src) or not output or output in seen_objects:
            continue
        # A batch's object: its sources share one folder (cmake/modules.cmake), the first
        # of them names it.
        seen_objects.add(output)
        module = tree.module_of_source(source)
        if outer_module(module) not in ranks:
            continue
        record = logged.get(os.path.normpath(output))
        if not up_to_date(tree, build, output, record):
            skipped += 1
            continue
        objects.append((source, module, os.path.join(directory, output)))
    by_path = object_symbols([path for _, _, path in objects])
    symbols = [by_path.get(path) for _, _, path in objects]
    defined_by = {}  # symbol -> modules whose objects define it
    for (_, module, _), found in zip(objects, symbols):
        if found:
            for symbol in found[0]:
                defined_by.setdefault(symbol, set()).add(module)
    problems = []
    for (source, module, _), found in zip(objects, symbols):
        if found is None:
            skipped += 1
            continue
        for symbol in sorted(found[1]):
            owners = defined_by.get(symbol)
            if not owners or not all(is_not_below(o, module, ranks, inner_ranks) for o in owners):
                continue  # the system's, or defined in its own module or one below
            names = ", ".join(sorted(owners))
            problems.append(f"{rel(tree, source)}: {module} must not use {symbol}, which only "
                            f"{names} defines ({names} is not below it)")
    return problems, skipped


def check(tree, build, jobs):
    ranks = layer_ranks()
    inner_ranks = folder_ranks()
    units = read_compile_commands(build)
    logged = read_ninja_deps(build)
    problems = []

    # What each checked file read, by the module it belongs to.
    reads = {}  # file -> resolved deps
    module_units = {}  # module -> [unit], to preprocess its other files with
    for source, unit in sorted(units.items()):
        if not is_below(source, tree.src):
            continue  # tests, benchmarks, generated sources
        module_units.setdefault(tree.module_of_source(source), []).append(unit)
        output = unit[2]
        record = logged.get(os.path.normpath(output)) if output else None
        if up_to_date(tree, build, output, record):
            # A batch's own generated file is no include of the source.
            reads[source] = [dep for dep in record[1] if not is_batch_path(dep)]

    read_by_own_module = {}
    for file, deps in reads.items():
        module = tree.module_of_source(file)
        read_by_own_module.setdefault(module, set()).update(deps)

    # Every other file: a source not built yet or changed since, a header that no object of its
    # module reads, a file no target compiles.
    pending = []
    for file in source_files(tree):
        module = tree.module_of_source(file)
        if file in reads or file in read_by_own_module.get(module, ()):
            continue
        unit = units.get(file)
        if unit is None:
            # The flags of the module, else of the module the folder sits in.
            owner = module
            while owner and owner not in module_units:
                owner = owner.rpartition("/")[0]
            if not owner:
                problems.append(f"{rel(tree, file)}: no compile command of module "
                                f"'{module}' to check it with")
                continue
            unit = module_units[owner][0]
        pending.append((file, unit))
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for file, deps in zip((f for f, _ in pending),
                              pool.map(lambda job: preprocess(*job), pending)):
            reads[file] = deps
    # The include lines as written, so that a branch this configuration skips counts too.
    for file in list(reads):
        module = tree.module_of_source(file)
        unit = units.get(file)
        owner = module
        while unit is None and owner:
            unit = module_units[owner][0] if owner in module_units else None
            owner = owner.rpartition("/")[0]
        if unit is not None:
            reads[file] = list(reads[file]) + written_includes(file, unit)

    # A source compiled in a batch was given what the whole batch read: where that breaks a
    # layer, the source alone is read again, so that only the file at fault is named.
    suspects = [(file, units[file]) for file in sorted(reads)
                if file in units and units[file][2] and is_batch_path(units[file][2])
                and layer_problems(tree, file, reads[file], ranks, inner_ranks)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for (file, unit), deps in zip(suspects, pool.map(lambda job: preprocess(*job), suspects)):
            reads[file] = list(deps) + written_includes(file, unit)
    for file in sorted(reads):
        problems += layer_problems(tree, file, reads[file], ranks, inner_ranks)
    symbol_problems, unchecked = check_symbols(tree, build, units, logged, ranks, inner_ranks)
    return problems + symbol_problems, len(pending) + len(suspects), unchecked


def layer_problems(tree, file, deps, ranks, inner_ranks):
    """What `file`, which read `deps`, reads that its module must not."""
    problems = []
    module = tree.module_of_source(file)
    outer = outer_module(module)
    if outer not in ranks:
        return [f"{rel(tree, file)}: module '{module}' has no layer"]
    seen = set()
    for dep in deps:
        place = tree.place(dep)
        if place is None or (file, dep) in seen:
            continue
        seen.add((file, dep))
        kind, name = place
        if kind == "foreign":
            problems.append(f"{rel(tree, file)}: reads {rel(tree, dep)}, which belongs "
                            f"to no module of src/")
        elif name == module:
            continue
        elif outer_module(name) not in ranks:
            problems.append(f"{rel(tree, file)}: reads {rel(tree, dep)} of module "
                            f"'{name}', which has no layer")
        elif is_not_below(name, module, ranks, inner_ranks):
            problems.append(f"{rel(tree, file)}: {module} must not read {rel(tree, dep)} "
                            f"({name} is not below it)")
    return problems


def rel(tree, path):
    for base in (tree.root, tree.build):
        if is_below(path, base):
            return os.path.relpath(path, base)
    return path


def main():
    here = os.path.dirname(os.path.realpath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", default=os.path.dirname(here),
                        help="the checkout whose src/ is checked (default: this one)")
    parser.add_argument("build", nargs="?", help="the configured build folder "
                        "(default: SOURCE/build/release)")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1,
                        help="preprocessor runs at a time")
    options = parser.parse_args()
    build = options.build or os.path.join(options.source, "build", "release")
    tree = Tree(options.source, build)
    try:
        problems, preprocessed, unchecked = check(tree, tree.build, max(1, options.jobs))
    except CannotCheck as e:
        print(f"layers: cannot check: {e}", file=sys.stderr)
        return 2
    for problem in problems:
        print(problem)
    how = (f"{preprocessed} files preprocessed, the others read from the build's "
           f"dependency log; {unchecked} objects not built or out of date, their symbols "
           f"unchecked")
    if problems:
        print(f"layers: {len(problems)} dependencies break the layers ({how})")
        return 1
    print(f"layers: every file reads only its own module and those below it ({how})")
    return 0

if __name__ == "__main__":
    sys.exit(main())
