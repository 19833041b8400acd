#!/usr/bin/env python3
"""Scan benchmark: times `quillmere --cli profile` on a generated home and compares it with gdu
walking the same folders and with the scan's git command lines run 8-way by xargs.

usage: bench/scan/scan_bench.py [--binary PATH] [--tree DIR] [--worktrees N] [--files N]
                                [--runs N] [--no-double]

The home (agent folders of every tool, caches, Claude project histories and session data) and
four repositories with N agent worktrees of about --files files each (most in node_modules) are
generated once under --tree and reused by later runs. With doubling on (the default) a second
tree with 2N worktrees is generated and scanned too, to show how the time grows. Goals: the scan
within 1.2x of max(gdu, git-only), peak memory under 100 MB, linear growth. Not a test.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
REPOS = ["app", "api", "web", "lib"]
KINDS = ["claude", "codex", "cursor", "antigravity", "linked"]


def git(cwd, *args, env=None):
    subprocess.run(["git", "-C", cwd, *args], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=env)


def git_env(home):
    env = dict(os.environ)
    env.update({"HOME": home, "XDG_CONFIG_HOME": home + "/.config",
                "GIT_AUTHOR_NAME": "bench", "GIT_AUTHOR_EMAIL": "bench@example.com",
                "GIT_COMMITTER_NAME": "bench", "GIT_COMMITTER_EMAIL": "bench@example.com"})
    return env


def write_files(folder, count, size=600, prefix="f"):
    os.makedirs(folder, exist_ok=True)
    blob = b"x" * size
    per_dir = 50
    for i in range(count):
        sub = os.path.join(folder, "d%03d" % (i // per_dir))
        if i % per_dir == 0:
            os.makedirs(sub, exist_ok=True)
        with open(os.path.join(sub, "%s%05d.js" % (prefix, i)), "wb") as out:
            out.write(blob)


def generate(tree, worktrees, files):
    marker = os.path.join(tree, ".generated")
    if os.path.exists(marker):
        return
    if os.path.exists(tree):
        shutil.rmtree(tree)
    home = os.path.join(tree, "home")
    work = os.path.join(tree, "work")
    trees = os.path.join(tree, "trees")
    env = git_env(home)
    os.makedirs(home)
    tracked = max(files // 6, 10)
    template = os.path.join(tree, "node_modules_template")
    write_files(template, files - tracked, size=400, prefix="m")

    for name in REPOS:
        repo = os.path.join(work, name)
        os.makedirs(repo)
        git(repo, "init", "-q", "-b", "main", env=env)
        write_files(os.path.join(repo, "src"), tracked, size=900, prefix="s")
        with open(os.path.join(repo, ".gitignore"), "w") as out:
            out.write("node_modules/\n")
        git(repo, "add", "-A", env=env)
        git(repo, "commit", "-q", "-m", "init", env=env)
        git(repo, "remote", "add", "origin", "https://github.com/bench/%s.git" % name, env=env)
        git(repo, "update-ref", "refs/remotes/origin/main", "HEAD", env=env)

    for i in range(worktrees):
        name = REPOS[i % len(REPOS)]
        repo = os.path.join(work, name)
        kind = KINDS[i % len(KINDS)]
        tag = "wt%04d" % i
        path = {
            "claude": os.path.join(repo, ".claude", "worktrees", tag),
            "codex": os.path.join(home, ".codex", "worktrees", "%04x" % (0xa000 + i), name),
            "cursor": os.path.join(home, ".cursor", "worktrees", name, tag),
            "antigravity": os.path.join(home, ".gemini", "antigravity", "worktrees",
                                        "conv-%04d" % i, name),
            "linked": os.path.join(trees, "%s-%s" % (name, tag)),
        }[kind]
        git(repo, "worktree", "add", "-q", "-b", "b-" + tag, path, env=env)
        shutil.copytree(template, os.path.join(path, "node_modules"))
        if i % 3 == 0:  # some unpushed work
            with open(os.path.join(path, "change.txt"), "w") as out:
                out.write(tag)
            git(path, "add", "change.txt", env=env)
            git(path, "commit", "-q", "-m", tag, env=env)
        if i % 7 == 0:  # some uncommitted work
            with open(os.path.join(path, "scratch.txt"), "w") as out:
                out.write(tag)

    claude = os.path.join(home, ".claude")
    for i in range(40):
        project = os.path.join(claude, "projects",
                               "-bench-work-app--claude-worktrees-old%02d" % i)
        write_files(project, 20, size=4000, prefix="h")
        write_files(os.path.join(claude, "file-history", "sess-%04d" % i), 30, size=2000)
        write_files(os.path.join(claude, "session-env", "sess-%04d" % i), 3, size=200)
        write_files(os.path.join(claude, "tasks", "sess-%04d" % i), 5, size=500)
    caches = [
        os.path.join(claude, "cache"), os.path.join(claude, "shell-snapshots"),
        os.path.join(claude, "telemetry"),
        os.path.join(home, ".gemini", "antigravity", "cache"),
        os.path.join(home, ".codex", "cache"), os.path.join(home, ".codex", ".tmp"),
        os.path.join(home, ".config", "Claude", "Cache"),
        os.path.join(home, ".config", "Cursor", "Cache"),
        os.path.join(home, ".config", "Cursor", "CachedExtensionVSIXs"),
        os.path.join(home, ".config", "Antigravity", "GPUCache"),
        os.path.join(home, ".config", "ChatGPT", "Cache"),
        os.path.join(home, ".local", "share", "Claude", "logs"),
        os.path.join(home, ".local", "share", "hermes", "logs"),
        os.path.join(home, ".local", "share", "hermes", "cache", "uv"),
        os.path.join(home, ".local", "share", "hermes", "cache", "images"),
    ]
    for cache in caches:
        write_files(cache, 500, size=3000)
    for i in range(10):
        write_files(os.path.join(home, ".gemini", "antigravity", "brain", "brain-%02d" % i), 30,
                    size=2000)
        write_files(os.path.join(home, ".local", "share", "Cursor", "AgentStores",
                                 "cursor_agent_stores", "store-%02d" % i), 30, size=2000)

    os.makedirs(os.path.join(home, ".config", "Quillmere"), exist_ok=True)
    with open(os.path.join(home, ".config", "Quillmere", "settings.json"), "w") as out:
        out.write('{"workspaceRoots": ["%s"], "githubIntegrationEnabled": false}' % work)
    old = time.time() - 200 * 3600
    for root, dirs, names in os.walk(tree):
        for entry in names + dirs:
            os.utime(os.path.join(root, entry), (old, old), follow_symlinks=False)
    open(marker, "w").close()


def env_for(tree):
    home = os.path.join(tree, "home")
    env = dict(os.environ)
    env.update({"HOME": home, "XDG_CONFIG_HOME": home + "/.config",
                "XDG_DATA_HOME": home + "/.local/share"})
    return env


def timed(argv, env, stdin=None):
    start = time.monotonic()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", *argv], env=env, input=stdin,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wall = time.monotonic() - start
    if done.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(argv), done.stderr.decode(errors="replace")))
    peak_kb = int(done.stderr.decode().strip().splitlines()[-1])
    return wall, peak_kb, done.stdout


def profile_runs(binary, tree, runs):
    env = env_for(tree)
    timed([binary, "--cli", "profile"], env)  # warm the caches
    walls, peaks, profiles = [], [], []
    for _ in range(runs):
        wall, peak, out = timed([binary, "--cli", "profile"], env)
        walls.append(wall)
        peaks.append(peak)
        profiles.append(out.decode())
    median = statistics.median(walls)
    return median, max(peaks), profiles[walls.index(sorted(walls)[len(walls) // 2])]


def scanned_folders(tree):
    home = os.path.join(tree, "home")
    folders = [os.path.join(home, p) for p in
               (".claude", ".codex", ".cursor", ".gemini", ".config", ".local/share")]
    folders += [os.path.join(tree, "work", r, ".claude") for r in REPOS]
    folders.append(os.path.join(tree, "trees"))
    return [f for f in folders if os.path.isdir(f)]


def gdu_time(tree):
    total = 0.0
    for folder in scanned_folders(tree):
        start = time.monotonic()
        subprocess.run(["gdu", "-n", "-p", folder], check=True, stdout=subprocess.DEVNULL)
        total += time.monotonic() - start
    return total


def worktree_paths(tree):
    paths = []
    for r in REPOS:
        listing = subprocess.run(["git", "-C", os.path.join(tree, "work", r), "worktree", "list",
                                  "--porcelain"], check=True, stdout=subprocess.PIPE,
                                 env=env_for(tree)).stdout.decode()
        lines = [l[len("worktree "):] for l in listing.splitlines() if l.startswith("worktree ")]
        paths += lines[1:]  # the first entry is the repository itself
    return paths


def git_only_time(tree):
    # The command lines the scan runs for every worktree (merge-base once, on origin/main):
    # status after reading the filter drivers it switches off, and the index listing that
    # shows flagged entries and submodules.
    lines = []
    for path in worktree_paths(tree):
        for args in (["rev-parse", "--abbrev-ref", "HEAD"], ["rev-parse", "HEAD"],
                     ["config", "-z", "--name-only", "--get-regexp", "^filter[.]"],
                     ["status", "--porcelain", "--no-renames", "--untracked-files=normal",
                      "--ignore-submodules=dirty"],
                     ["ls-files", "-z", "-v", "--stage"],
                     ["for-each-ref", "--count=1", "refs/remotes"],
                     ["rev-list", "--count", "HEAD", "--not", "--remotes"],
                     ["merge-base", "--is-ancestor", "HEAD", "origin/main"],
                     ["remote", "get-url", "origin"]):
            lines.append(" ".join(["git", "-C", path, *args]))
    script = "\n".join(lines) + "\n"
    env = env_for(tree)
    env["GIT_OPTIONAL_LOCKS"] = "0"
    # One command line per input line (the generated paths hold no blanks), 8 at a time; a git
    # that exits non-zero (merge-base on an unmerged branch) is part of the work, not a failure.
    start = time.monotonic()
    subprocess.run(["xargs", "-P8", "-L1"], input=script.encode(), env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start, len(lines)


def build_binary():
    build = os.environ.get("BUILD_DIR", os.path.join(SOURCE, "build-bench"))
    subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=Release", "-DQUILLMERE_TESTS=OFF"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["ninja", "-C", build, "quillmere"], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build, "quillmere")


def measure(binary, tree, worktrees, files, runs):
    start = time.monotonic()
    generate(tree, worktrees, files)
    print("tree %s: %d worktrees x ~%d files (ready in %.0f s)" %
          (tree, worktrees, files, time.monotonic() - start))
    scan, peak_kb, profile = profile_runs(binary, tree, runs)
    gdu = gdu_time(tree)
    git_only, commands = git_only_time(tree)
    print("  quillmere --cli profile: median %.3f s of %d, peak RSS %.1f MB" %
          (scan, runs, peak_kb / 1024))
    print("  profile of the median run:\n" + "\n".join("    " + l for l in profile.splitlines()))
    print("  gdu -n -p over the scanned folders: %.3f s" % gdu)
    print("  git only (%d command lines, xargs -P8): %.3f s" % (commands, git_only))
    print("  scan / gdu = %.2f, scan / git-only = %.2f, scan / max = %.2f (goal <= 1.2)" %
          (scan / gdu, scan / git_only, scan / max(gdu, git_only)))
    print("  peak memory goal < 100 MB: %s" % ("met" if peak_kb < 100 * 1024 else "MISSED"))
    return scan


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary")
    parser.add_argument("--tree", default=os.path.join(tempfile.gettempdir(),
                                                       "quillmere-scan-bench"))
    parser.add_argument("--worktrees", type=int, default=100)
    parser.add_argument("--files", type=int, default=3000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--no-double", action="store_true")
    args = parser.parse_args()
    for tool in ("gdu", "git", "xargs", "/usr/bin/time"):
        if shutil.which(tool) is None:
            sys.exit("%s is not installed" % tool)
    binary = args.binary or build_binary()
    base = measure(binary, os.path.join(args.tree, "x1"), args.worktrees, args.files, args.runs)
    if not args.no_double:
        doubled = measure(binary, os.path.join(args.tree, "x2"), 2 * args.worktrees, args.files,
                          args.runs)
        print("doubling the worktrees: time x%.2f (linear: about x2)" % (doubled / base))


if __name__ == "__main__":
    main()
