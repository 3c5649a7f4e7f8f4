#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over src/ and fails on a finding that
# scripts/tidy-baseline.txt does not hold. A finding is a line "file | check | function", without
# line numbers, so that moving code does not make it new; two alike findings in one function are
# two lines. Findings that are gone are listed, and do not fail.
# Usage: scripts/tidy.sh [--update-baseline] [BUILD_DIR]
#   BUILD_DIR holds compile_commands.json (default build/asan, the clang build; configured with
#   the asan preset when it has none). Nothing needs to be built first.
#   --update-baseline writes the current findings to the baseline and succeeds.
# Takes about 4 s of processor time a file, 6 to 7 minutes for src/ (half that on two free
# cores); TIDY_JOBS sets the parallel runs (default: one a core).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cd "$repo"
baseline=scripts/tidy-baseline.txt

update=false
if [ "${1:-}" = --update-baseline ]; then
  update=true
  shift
fi
build="${1:-build/asan}"
case "$build" in -*)
  echo "usage: scripts/tidy.sh [--update-baseline] [BUILD_DIR]" >&2
  exit 2
  ;;
esac
for tool in run-clang-tidy clang-tidy python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "tidy: $tool not found (scripts/deps.sh test installs it)" >&2
    exit 2
  fi
done
if [ ! -f "$build/compile_commands.json" ]; then
  if [ "$build" != build/asan ]; then
    echo "tidy: $build/compile_commands.json not found (configure the build first)" >&2
    exit 2
  fi
  cmake --preset asan >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Headers are reached through the build's layers/ links (.clang-tidy's HeaderFilterRegex); the
# findings name their src/ file.
if ! run-clang-tidy -p "$build" -j "${TIDY_JOBS:-$(nproc 2>/dev/null || echo 2)}" -quiet \
  "^$repo/src/" >"$work/out" 2>"$work/err"; then
  grep -E 'error:' "$work/out" "$work/err" | head -20 >&2 || true
  echo "tidy: clang-tidy failed on a file (above); is $build configured for this tree?" >&2
  exit 2
fi
python3 scripts/tidy_findings.py "$repo" findings <"$work/out" | LC_ALL=C sort >"$work/now"

if $update; then
  {
    echo "# The clang-tidy findings accepted in src/ (scripts/tidy.sh --update-baseline writes it):"
    echo "# file | check | enclosing function. scripts/tidy.sh fails on a finding not listed here."
    cat "$work/now"
  } >"$baseline"
  echo "tidy: $(wc -l <"$work/now") findings written to $baseline"
  exit 0
fi

grep -v '^#' "$baseline" 2>/dev/null | LC_ALL=C sort >"$work/base" || true
LC_ALL=C comm -23 "$work/now" "$work/base" >"$work/new"
LC_ALL=C comm -13 "$work/now" "$work/base" >"$work/gone"
if [ -s "$work/gone" ]; then
  echo "tidy: $(wc -l <"$work/gone") baseline findings are gone (scripts/tidy.sh --update-baseline drops them):"
  sed 's/^/  /' "$work/gone"
fi
if [ -s "$work/new" ]; then
  echo "tidy: $(wc -l <"$work/new") new findings:"
  sed 's/^/  /' "$work/new"
  # The full warnings of the new findings' files, to show where they are.
  cut -d'|' -f1 "$work/new" | sed 's/ *$//' | sort -u | while IFS= read -r file; do
    sed 's/\x1b\[[0-9;]*m//g' "$work/out" | grep -F "/${file##*/}:" | grep 'warning:' | sort -u
  done
  exit 1
fi
echo "tidy: no new findings ($(wc -l <"$work/now") findings, all in $baseline)"
