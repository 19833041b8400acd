#!/bin/sh
# Measures the desktop program's start-up and memory under a virtual display with a private
# session bus and a stand-in tray host. Needs scripts/setup.sh test (Xvfb, xdotool, python3-gi,
# python3-xlib) and a build of quillmere.
# usage: [BUILD_DIR=folder] bench/run_desktop_bench.sh [runs]   (build default: build/release)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-"$here/build/release"}
[ -x "$build/quillmere" ] || { echo "no $build/quillmere: run scripts/build.sh first"; exit 1; }
exec sh "$here/tests/desktop_gtk/with_display.sh" /usr/bin/python3 "$here/bench/desktop_bench.py" "$build/quillmere" "${1:-5}" 2>/dev/null
