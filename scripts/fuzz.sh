#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang in build/fuzz (installing clang first
# when it is missing), replays the kept regression inputs, then fuzzes each target for a fixed
# time, the targets side by side (one per core at most).
#
#   scripts/fuzz.sh                  # every target for 5 s each (what CI runs)
#   scripts/fuzz.sh 1800             # a longer run: every target for half an hour
#   scripts/fuzz.sh 60 mcp settings  # only the named targets
#   scripts/fuzz.sh --build-only     # only install clang and build the targets (CI builds them
#                                    # while the sanitizer pass runs)
#
# Seeds: tests/fuzz/corpus/<target>, and for the targets that read JSON the JSON test suite in
# ../shared/conformance when it is there. Inputs that reach new code gather in
# build/fuzz/corpus/<target> and seed the next run. A crash, leak, hang or broken property
# fails the run and leaves its input in build/fuzz/artifacts/<target>/; once the fault is
# fixed, copy that input into tests/fuzz/regressions/<target>/, which every run replays first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-5}"
[ $# -gt 0 ] && shift
build="$root/build/fuzz"
conformance="$root/../shared/conformance/json-test-suite/test_parsing"

"$root/scripts/setup.sh" fuzz
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER=clang++ -DQUILLMERE_TESTS=OFF -DQUILLMERE_DESKTOP=OFF -DQUILLMERE_FUZZ=ON
fi
cmake --build "$build" --target fuzz_targets
[ "$seconds" = --build-only ] && exit 0

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$root"/tests/fuzz/*_fuzz.cpp; do
    name="$(basename "$source")"
    targets+=("${name%_fuzz.cpp}")
  done
fi

# Sanitizer findings stop the target with a stack trace; libFuzzer keeps the input.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# One target: replays its kept regression inputs, then fuzzes it. Its report goes to
# logs/<target>.result ("ok ..." or what failed); its output to logs/<target>.log.
fuzz_one() {
  local target="$1"
  local binary="$build/tests/fuzz/${target}_fuzz"
  local log="$build/logs/$target.log"
  local result="$build/logs/$target.result"
  mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
  : >"$log"

  local regressions=()
  if [ -d "$root/tests/fuzz/regressions/$target" ]; then
    while IFS= read -r -d '' file; do regressions+=("$file"); done \
      < <(find "$root/tests/fuzz/regressions/$target" -type f ! -name '*.md' -print0 | sort -z)
  fi
  if [ ${#regressions[@]} -gt 0 ] && ! "$binary" "${regressions[@]}" >>"$log" 2>&1; then
    echo "fails a kept regression input; see $log" >"$result"
    return
  fi

  local seeds=("$root/tests/fuzz/corpus/$target")
  if [ "$target" != git_paths ] && [ -d "$conformance" ]; then seeds+=("$conformance"); fi
  if "$binary" -max_total_time="$seconds" -max_len=8192 -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target/" \
    "$build/corpus/$target" "${seeds[@]}" >>"$log" 2>&1; then
    local runs coverage
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
    coverage="$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)"
    echo "ok (${runs:-?} runs, $coverage, ${seconds}s)" >"$result"
  else
    echo "FAILED; input kept in $build/artifacts/$target/, log in $log" >"$result"
  fi
}

for target in "${targets[@]}"; do
  if [ ! -x "$build/tests/fuzz/${target}_fuzz" ]; then
    echo "fuzz: no target named '$target'" >&2
    exit 2
  fi
done
mkdir -p "$build/logs"
# The targets run side by side, one per core at most; each still fuzzes for the full time.
jobs_at_once="$(nproc)"
running=0
for target in "${targets[@]}"; do
  rm -f "$build/logs/$target.result"
  if [ "$running" -ge "$jobs_at_once" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
wait

failed=()
for target in "${targets[@]}"; do
  result="$(cat "$build/logs/$target.result" 2>/dev/null || echo "FAILED; it reported nothing")"
  if [[ "$result" == ok* ]]; then
    echo "fuzz: $target $result"
  else
    echo "fuzz: $target $result" >&2
    tail -n 60 "$build/logs/$target.log" >&2
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
