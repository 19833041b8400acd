#!/usr/bin/env bash
# Fails, naming each one, when the desktop module needs a symbol that neither the executable
# that loads it nor a library the module names itself (DT_NEEDED) defines: such a module links,
# since a module may leave symbols to its loader, but would only fail when loaded.
# usage: check_module_symbols.sh MODULE ARCHIVE...   (ARCHIVE: what the executable links whole
# and exports to the module)
set -euo pipefail
module=$1
shift
needed=$(objdump -p "$module" | awk '$1 == "NEEDED" { print $2 }')

wanted() {
  nm -D --undefined-only "$module" | awk '$1 == "U" { sub(/@.*/, "", $2); print $2 }' | sort -u
}

defined() {
  # What the executable exports: everything global the archives define.
  nm --defined-only --extern-only "$@" 2>/dev/null | awk 'NF == 3 { print $3 }'
  # What the module's own libraries define, as the loader finds them.
  ldd "$module" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }' | while read -r name path; do
    if grep -qxF "$name" <<<"$needed"; then
      nm -D --defined-only "$path" | awk 'NF == 3 { sub(/@.*/, "", $3); print $3 }'
    fi
  done
}

missing=$(comm -23 <(wanted) <(defined "$@" | sort -u))
if [ -n "$missing" ]; then
  echo "$module needs symbols that nothing defines:" >&2
  c++filt <<<"$missing" | sed 's/^/  /' >&2
  exit 1
fi
