#!/usr/bin/env bash
# Configures build/release with Ninja, then builds the given targets, or everything (the program
# and, when GoogleTest is installed, the tests) without one: scripts/build.sh quillmere
# Warnings stop the build; QUILLMERE_WARNINGS_AS_ERRORS=OFF scripts/build.sh lets them through.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/release"
# The dashboard's packages, from its lock file, when missing or stale.
"$root/scripts/ui_deps.sh"
# Configured on every run, so that tests left out for want of GoogleTest come in once it is there.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_COMPILE_WARNING_AS_ERROR="${QUILLMERE_WARNINGS_AS_ERRORS:-ON}" >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build" "${targets[@]}"
