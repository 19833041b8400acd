#!/bin/sh
# Measures the dashboard's scan list with 5,000 items in the real program's page (filtering and
# selecting), and opening Settings, going back and a language click with 3,000 (goal under 100 ms
# each). Needs scripts/setup.sh test (Xvfb, WebKitWebDriver,
# python3-gi, python3-xlib) and a build of quillmere-webdriver-host.
# usage: [BUILD_DIR=folder] bench/run_page_list_bench.sh [runs]   (build default: build/release)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-"$here/build/release"}
[ -x "$build/quillmere-webdriver-host" ] || { echo "no $build/quillmere-webdriver-host: run scripts/build.sh first"; exit 1; }
exec xvfb-run -a -s "-screen 0 1400x1000x24" dbus-run-session -- \
  /usr/bin/python3 "$here/bench/page_list_bench.py" "$build/quillmere-webdriver-host" \
  "$(command -v WebKitWebDriver)" "${1:-5}" 2>/dev/null
