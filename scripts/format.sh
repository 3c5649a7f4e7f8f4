#!/usr/bin/env bash
# Formats the C++ sources with clang-format and the repository's .clang-format.
# Usage: scripts/format.sh           formats src, tests, fuzz, tools and bench in place
#        scripts/format.sh --check   changes nothing; names each file that is not formatted and
#                                    exits 1 when there is one
# CLANG_FORMAT may name the program (default: clang-format).
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format="${CLANG_FORMAT:-clang-format}"

case "${1:-}" in
  "") mode=format ;;
  --check) mode=check ;;
  *)
    echo "usage: scripts/format.sh [--check]" >&2
    exit 2
    ;;
esac
if ! command -v "$clang_format" >/dev/null; then
  echo "format: $clang_format not found (Debian: apt-get install clang-format)" >&2
  exit 2
fi

# A broken .clang-format would make every file look unformatted: fail on it first.
if ! err="$("$clang_format" --style=file --dump-config src/zip/Exceptions.h 2>&1 >/dev/null)" ||
  [ -n "$err" ]; then
  echo "format: .clang-format is not usable: $err" >&2
  exit 2
fi

files=()
while IFS= read -r -d '' f; do files+=("$f"); done < <(
  find src tests fuzz tools bench \( -name '*.cpp' -o -name '*.h' \) -type f -print0 2>/dev/null |
    sort -z)

if [ "$mode" = format ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -r "$clang_format" -i --style=file
  echo "format: ${#files[@]} files formatted"
  exit 0
fi

unformatted=()
for f in "${files[@]}"; do
  "$clang_format" --dry-run --Werror --style=file "$f" >/dev/null 2>&1 || unformatted+=("$f")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  printf 'not formatted: %s\n' "${unformatted[@]}"
  echo "format: ${#unformatted[@]} of ${#files[@]} files need scripts/format.sh"
  exit 1
fi
echo "format: ${#files[@]} files formatted as .clang-format says"
