#!/usr/bin/env bash
# Checks that every file below src/ reads only files of its own module and of the modules below
# it, as the compiler resolved its includes (scripts/check_layers.py). Needs a configured build
# folder; after a build it reads Ninja's dependency log and takes about a second.
# Usage: scripts/check_layers.sh [--source ROOT] [BUILD]   (default BUILD: build/release)
set -euo pipefail
exec python3 "$(dirname "${BASH_SOURCE[0]}")/check_layers.py" "$@"
