#!/usr/bin/env bash
# Checks that every file below src/ reads only files of its own module and of the modules below
# it, as the compiler resolved its includes, as its include lines are written in any branch, and
# as its built object's symbols show (scripts/check_layers.py). Needs a configured build folder;
# after a build it reads Ninja's dependency log and the objects, and takes a few seconds.
# Usage: scripts/check_layers.sh [--source ROOT] [BUILD]   (default BUILD: build/release)
set -euo pipefail
exec python3 "$(dirname "${BASH_SOURCE[0]}")/check_layers.py" "$@"
