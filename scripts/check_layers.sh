#!/usr/bin/env bash
# Checks the include graph of src/ against the layers below: a module includes only modules of
# a lower layer (and itself), so no include points upward and no two modules include each other.
# Prints every offending include and fails when there is one. Takes well under a second.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../src"

# Lowest first; modules on one line share a layer and may not include each other.
# "version" and "network_settings" are headers CMake generates (the project version; the
# support and update addresses). The settings and history stores sit beside cleanup: removal
# never reads or writes them, the service does.
layers='
platform version network_settings
text
json
model
git
github
scanner
cleanup stores
service
cli mcp desktop
desktop/gtk desktop/no_window
app
'

grep -rnH --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' . |
  awk -v layers="$layers" '
    BEGIN {
      n = split(layers, lines, "\n")
      layer = 0
      for (i = 1; i <= n; i++) {
        if (lines[i] == "") continue
        m = split(lines[i], names, " ")
        for (j = 1; j <= m; j++) rank[names[j]] = layer
        layer++
      }
    }
    # The module a path below src/ (a file or an include) belongs to.
    function module_of(path) {
      if (path ~ /^desktop\/(gtk|no_window)\//) { split(path, p, "/"); return p[1] "/" p[2] }
      sub(/\/.*/, "", path)
      return path
    }
    {
      file = $0; sub(/^\.\//, "", file); sub(/:.*/, "", file)
      line = $0; sub(/^[^:]*:/, "", line); sub(/:.*/, "", line)
      target = $0; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
      if (target !~ /\//) next  # same-folder includes
      from = module_of(file); to = module_of(target)
      if (!(from in rank)) { printf "%s: module %s has no layer\n", file, from; bad = 1; next }
      if (from == to) next
      if (!(to in rank)) {
        printf "%s:%s: includes \"%s\" of unknown module %s\n", file, line, target, to; bad = 1
      } else if (rank[to] >= rank[from]) {
        printf "%s:%s: %s must not include \"%s\" (%s is not below it)\n", file, line, from, target, to
        bad = 1
      }
    }
    END {
      if (bad) exit 1
      print "layers: every include points down"
    }'
