#!/usr/bin/env bash
# Builds Quillmere and every test (installing missing packages first), then
# runs all tests with CTest.
#   ./test.sh             # build, then test
#   ./test.sh --no-build  # test what scripts/build.sh built (CI builds first, then runs the
#                         # sanitizer build beside these tests)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ "${1:-}" = --no-build ]; then
  shift
else
  "$root/scripts/setup.sh" test
  "$root/scripts/build.sh"
fi
# The official MCP client for the real-client test, pinned by its lock file.
if [ ! -d "$root/tests/mcp_client/node_modules" ] ||
  [ "$root/tests/mcp_client/package-lock.json" -nt "$root/tests/mcp_client/node_modules" ]; then
  (cd "$root/tests/mcp_client" && npm ci --no-audit --no-fund --loglevel=error)
fi
cd "$root/build/release"
ctest --output-on-failure -j "$(nproc)" --timeout 600
