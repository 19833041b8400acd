#!/usr/bin/env bash
# Installs the Debian packages the build (with "test", the tests; with "fuzz", the fuzz
# targets; with "format", the format check) need, only those that are missing. Needs root (or
# sudo) when something is missing.
set -euo pipefail
what="${1:-build}"
packages=(cmake ninja-build g++ pkg-config nlohmann-json3-dev libicu-dev git)
# HTTPS for support tickets and updates; Ed25519 and BLAKE2b for the update signatures.
packages+=(libcurl4-openssl-dev libsodium-dev)
# The desktop window and tray (the QUILLMERE_DESKTOP build option, on by default).
packages+=(libgtk-3-dev libwebkit2gtk-4.1-dev libdbusmenu-glib-dev libglib2.0-dev-bin libegl-dev)
# The dashboard's font, from the system: the page loads nothing from the network.
packages+=(fonts-inter)
if [ "$what" = test ]; then
  packages+=(libgtest-dev trash-cli util-linux libglib2.0-bin gdu libnotify-bin)
  # desktop-file-validate checks the log-in autostart entry.
  packages+=(desktop-file-utils)
  # The loopback HTTPS servers (Debian's Python, a certificate made by openssl) and the update
  # packages signed with minisign.
  packages+=(python3 openssl minisign)
  # The desktop's end-to-end tests: a virtual display, a private session bus, WebKit's WebDriver,
  # and Debian's Python with its GObject, D-Bus and X11 bindings for the test scripts.
  packages+=(xvfb xauth dbus-daemon webkit2gtk-driver xdotool python3 python3-gi
    gir1.2-glib-2.0 python3-xlib)
fi
# clang with its sanitizer and libFuzzer runtimes (only recommended by clang, so named here).
if [ "$what" = fuzz ]; then
  packages+=(clang libclang-rt-dev)
fi
if [ "$what" = format ]; then
  packages=(clang-format git)
fi
# One query for all of them: the packages dpkg knows as installed.
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed["$name"]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
# Node.js and npm build the dashboard and run the real MCP client test; any install that
# provides them will do.
if ! { command -v node && command -v npm; } >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >&2
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
