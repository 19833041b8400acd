#!/usr/bin/env bash
# Builds the Quillmere program, not the tests (installing missing Debian packages first), and
# runs it with the given arguments: ./run.sh --cli summary
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh" build
"$root/scripts/build.sh" quillmere >&2
exec "$root/build/release/quillmere" "$@"
