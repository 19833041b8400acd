#!/usr/bin/env bash
# Builds Quillmere and every test (installing missing packages first), then
# runs all tests with CTest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh" test
"$root/scripts/build.sh"
cd "$root/build/release"
ctest --output-on-failure -j "$(nproc)" --timeout 600
