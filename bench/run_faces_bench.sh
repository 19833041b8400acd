#!/bin/sh
# Builds the program twice from this checkout, with the desktop (the default) and without it
# (-DQUILLMERE_DESKTOP=OFF), both in one build type, then compares their headless faces (faces_bench.py).
# Needs hyperfine (apt-get install hyperfine).
# usage: [BUILD_DIR=folder] [BUILD_TYPE=type] [JOBS=n] bench/run_faces_bench.sh [runs]
# (build default: build-bench-faces; type default: Release)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-"$here/build-bench-faces"}
command -v hyperfine >/dev/null || { echo "hyperfine is not installed (apt-get install hyperfine)"; exit 1; }
for variant in desktop headless; do
  desktop=ON
  [ "$variant" = headless ] && desktop=OFF
  cmake -S "$here" -B "$build/$variant" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" \
    -DQUILLMERE_DESKTOP=$desktop -DQUILLMERE_TESTS=OFF >/dev/null
  ninja -C "$build/$variant" ${JOBS:+-j "$JOBS"} quillmere >/dev/null
done
exec python3 "$here/bench/faces_bench.py" "$build/desktop/quillmere" "$build/headless/quillmere" \
  "${1:-30}"
