#!/usr/bin/env bash
# Installs the dashboard's packages (ui/node_modules) from its lock file when they are missing
# or older than the lock file. Does nothing without npm (the build then says what is missing).
set -euo pipefail
ui="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/ui"
command -v npm >/dev/null 2>&1 || exit 0
if [ ! -f "$ui/node_modules/.package-lock.json" ] ||
  [ "$ui/package-lock.json" -nt "$ui/node_modules/.package-lock.json" ]; then
  (cd "$ui" && npm ci --no-audit --no-fund --loglevel=error)
fi
