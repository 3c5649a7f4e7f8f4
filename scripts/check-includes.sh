#!/usr/bin/env bash
# Checks the layering of #include lines: each folder includes only the layers it may use, no
# include climbs with "../", and no Qt header reaches the library, the core or the CLI.
# Prints FILE:LINE: REASON per wrong include and exits 1 when there is one.
# Usage: scripts/check-includes.sh [REPO]   (default: the repository holding this script)
set -euo pipefail
repo="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$repo"

layers="base zip core cli dialogs restore app"

# The layers a folder may include, and whether Qt is allowed there.
allowed_for() {
  case "$1" in
    src/base | tests/base | tests/support) echo "base" ;;
    src/zip | tests/zip | tests/interop | fuzz) echo "base zip" ;;
    src/core | tests/core) echo "base zip core" ;;
    src/cli | tests/cli) echo "base zip core cli" ;;
    src/dialogs) echo "base zip core dialogs" ;;
    src/restore) echo "base zip core dialogs restore" ;;
    src/app | tests/gui | tools) echo "$layers" ;;
    tests) echo "base zip" ;;
    *) return 1 ;;
  esac
}
qt_allowed() {
  case "$1" in
    src/dialogs | src/restore | src/app | tests/gui | tools) return 0 ;;
    *) return 1 ;;
  esac
}

failures=0
fail() {
  echo "$1: $2"
  failures=$((failures + 1))
}

while IFS= read -r -d '' file; do
  folder="$(dirname "$file")"
  case "$folder" in
    src/*/*) folder="$(echo "$folder" | cut -d/ -f1-2)" ;;
  esac
  if ! allowed="$(allowed_for "$folder")"; then
    fail "$file" "folder $folder has no layering rule in scripts/check-includes.sh"
    continue
  fi
  while IFS= read -r hit; do
    line="${hit%%:*}"
    target="$(sed -E 's/^[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*)[>"].*/\1/' \
      <<<"$hit")"
    case "$target" in
      ../* | */../* | ./*)
        fail "$file:$line" "relative include \"$target\" (write \"layer/File.h\")"
        continue
        ;;
    esac
    top="${target%%/*}"
    if [ "$top" != "$target" ] && [[ " $layers " == *" $top "* ]] &&
      [[ " $allowed " != *" $top "* ]]; then
      fail "$file:$line" "$folder may not include $top/ (allowed: $allowed)"
    fi
    if [[ "$target" =~ ^Q[A-Za-z]*(/|$) ]] && ! qt_allowed "$folder"; then
      fail "$file:$line" "Qt header <$target> outside the Qt layers"
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file" || true)
done < <(find src tests fuzz tools bench \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null | sort -z)

if [ "$failures" -gt 0 ]; then
  echo "check-includes: $failures wrong include(s)"
  exit 1
fi
echo "check-includes: layering holds"
