#!/bin/sh
# Builds the walk benchmark and runs it on a 300,000-file tree and one three times larger.
# usage: [BUILD_DIR=folder] bench/run_walk.sh [tree folder]
# (tree default: /tmp/quillmere-walk-bench, reused between runs; build default: build-bench)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-"$here/build-bench"}
tree=${1:-/tmp/quillmere-walk-bench}
command -v gdu >/dev/null || { echo "gdu is not installed (apt-get install gdu)"; exit 1; }
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_BENCH=ON \
  -DQUILLMERE_TESTS=OFF >/dev/null
ninja -C "$build" walk
"$build/bench/walk" "$tree/x1" 1
"$build/bench/walk" "$tree/x3" 3
