#!/usr/bin/env python3
"""The headless faces of the desktop build against a build made without the desktop, from the
same sources (not a test): `--version`, `--cli summary` on an empty home and an MCP `initialize`
round trip. Times come from hyperfine (RUNS runs after warm-up, both builds in one hyperfine
run): the ratio of the fastest runs, with the ratios of the medians and of the processor time
beside it; peak resident memory from the kernel's accounting of each run (ru_maxrss, the highest
of 10 runs).
Goals: the desktop build within 1.2x the time and +5 MB the peak memory of the headless one,
and every face writes the same bytes in both builds (but for a scan's duration and time; compared
in a private PID namespace, where no agent process of the machine is seen).

Run through bench/run_faces_bench.sh, which builds both programs.
Usage: faces_bench.py DESKTOP_PROGRAM HEADLESS_PROGRAM [RUNS]
"""

import json
import os
import subprocess
import sys
import tempfile

GOAL_RATIO = 1.2
GOAL_EXTRA_MB = 5.0
INITIALIZE = ('{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":'
              '"2025-06-18","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}}\n')


def faces(program, request):
    """(name, argv, stdin file or None) of each face measured."""
    return [("--version", [program, "--version"], None),
            ("--cli summary", [program, "--cli", "summary"], None),
            ("--mcp initialize", [program, "--mcp"], request)]


def hyperfine(commands, stdin, env, runs, folder):
    """(min, median, mean user + system) in seconds of each argv in `commands`, measured in one
    hyperfine run so that they share the machine's state. On a busy machine the fastest run is
    the one least disturbed by others, so the ratio of minimums says most about the programs."""
    out = os.path.join(folder, "hyperfine.json")
    command = ["hyperfine", "--warmup", "3", "--runs", str(runs), "--export-json", out,
               "--style", "none"]
    for argv in commands:
        # With input, through the shell, whose own start-up hyperfine subtracts from each run.
        command.append(" ".join(argv) + " < " + stdin if stdin else " ".join(argv))
    if not stdin:
        command.append("-N")
    subprocess.run(command, env=env, check=True, stdout=subprocess.DEVNULL)
    with open(out) as f:
        results = json.load(f)["results"]
    return [(r["min"], r["median"], r["user"] + r["system"]) for r in results]


def comparable(out):
    """The output with what differs from run to run by nature (the time a scan took and when it
    ran) taken out."""
    try:
        value = json.loads(out)
    except ValueError:
        return out
    if isinstance(value, dict):
        for key in ("durationMs", "scannedAtEpoch"):
            value.pop(key, None)
    return json.dumps(value)


def peak_rss_kib(argv, stdin, env):
    """The peak resident size of one run, in KiB."""
    with open(stdin or os.devnull, "rb") as source:
        process = subprocess.Popen(argv, env=env, stdin=source, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL)
        process.stdout.read()
        _, status, usage = os.wait4(process.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("%s failed" % " ".join(argv))
    return usage.ru_maxrss


# Where the output is compared: a private PID namespace with its own /proc, so that agent
# processes coming and going on the machine do not change what the summary says between runs.
PRIVATE_PIDS = ["unshare", "--user", "--map-root-user", "--pid", "--fork", "--mount",
                "--mount-proc"]


def output_of(argv, stdin, env):
    with open(stdin or os.devnull, "rb") as source:
        return subprocess.run(PRIVATE_PIDS + argv, env=env, stdin=source, check=True,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout


def main():
    desktop, headless = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 30
    with tempfile.TemporaryDirectory(prefix="quillmere-faces-bench-") as folder:
        home = os.path.join(folder, "home")
        os.makedirs(home)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"))
        request = os.path.join(folder, "initialize.json")
        with open(request, "w") as f:
            f.write(INITIALIZE)
        load = os.getloadavg()[0]
        print("Headless faces, desktop build against headless build (%d runs each; load %.1f on "
              "%d cores):" % (runs, load, os.cpu_count()))
        print("  %-17s %19s %19s %6s %7s %7s %9s %9s %7s %s" % (
            "face", "desktop min/median", "headless min/median", "ratio", "median", "CPU",
            "RSS desk", "RSS head", "extra", "output"))
        failed = False
        for (name, argv, stdin), (_, head_argv, _) in zip(faces(desktop, request),
                                                          faces(headless, request)):
            (d_min, d_median, d_cpu), (h_min, h_median, h_cpu) = hyperfine(
                [argv, head_argv], stdin, env, runs, folder)
            d_rss = max(peak_rss_kib(argv, stdin, env) for _ in range(10)) / 1024
            h_rss = max(peak_rss_kib(head_argv, stdin, env) for _ in range(10)) / 1024
            same = (comparable(output_of(argv, stdin, env)) ==
                    comparable(output_of(head_argv, stdin, env)))
            ratio = d_min / h_min
            failed |= ratio > GOAL_RATIO or d_rss - h_rss > GOAL_EXTRA_MB or not same
            print("  %-17s %7.1f / %6.1f ms %7.1f / %6.1f ms %5.2fx %6.2fx %6.2fx %6.1f MB %6.1f MB "
                  "%+5.1f MB %s" % (name, d_min * 1000, d_median * 1000, h_min * 1000,
                                    h_median * 1000, ratio, d_median / h_median, d_cpu / h_cpu,
                                    d_rss, h_rss, d_rss - h_rss, "same" if same else "DIFFERS"))
        print("Goals: ratio <= %.1fx, extra peak RSS <= %.0f MB, same output: %s" % (
            GOAL_RATIO, GOAL_EXTRA_MB, "missed" if failed else "met"))


if __name__ == "__main__":
    main()
