#!/usr/bin/env bash
# Builds the program and every test under AddressSanitizer and UndefinedBehaviorSanitizer in
# build/asan, then runs the whole suite there, except the tests labelled no_native_code, which
# run none of our C++ (the dashboard's Vitest tests). Extra arguments go to ctest (e.g. -R Trash).
#   scripts/sanitize.sh               # build, then test
#   scripts/sanitize.sh --build-only  # only build (CI builds while the release suite runs)
#   scripts/sanitize.sh --test-only   # only test what is built
set -euo pipefail
steps=all
case "${1:-}" in
  --build-only | --test-only)
    steps="${1#--}"
    shift
    ;;
esac
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/asan"
# -O1 with line tables only: reports still name file and line, and the build takes about half
# as long as with full optimisation and debug information.
# Without the vptr check: the program exports the library code it carries to its desktop module,
# so the system's JavaScriptCore (built without type information) runs the program's copy of a
# shared_ptr helper on its own objects, which that check cannot recognise and calls invalid.
flags="-O1 -g1 -fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer"
flags="$flags -fno-sanitize-recover=undefined"
if [ "$steps" != test-only ]; then
  # The dashboard is the same page in both builds: made once, in build/release, and embedded
  # from there.
  "$root/scripts/build.sh" dashboard_page
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="-O1 -g1" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DQUILLMERE_UI_FROM="$root/build/release" -DQUILLMERE_SANITIZE=ON >/dev/null
  cmake --build "$build"
fi
[ "$steps" = build-only ] && exit 0
# Every child the tests start (the binary itself included) inherits these. The two tests that
# hide /proc run without the leak check (tests/sanitize_overrides.cmake).
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 900 -LE no_native_code "$@"
