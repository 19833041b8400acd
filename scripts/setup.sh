#!/usr/bin/env bash
# Installs the Debian packages the build (with "test", the tests; with "format", the format
# check) need, only those that are missing. Needs root (or sudo) when something is missing.
set -euo pipefail
what="${1:-build}"
packages=(cmake ninja-build g++ pkg-config nlohmann-json3-dev libicu-dev git)
if [ "$what" = test ]; then
  packages+=(libgtest-dev trash-cli util-linux libglib2.0-bin gdu libnotify-bin)
fi
if [ "$what" = format ]; then
  packages=(clang-format git)
fi
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Node.js and npm run the real MCP client test; any install that provides them will do.
if [ "$what" = test ] && ! { command -v node && command -v npm; } >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >&2
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
