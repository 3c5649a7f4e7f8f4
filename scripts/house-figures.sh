#!/usr/bin/env bash
# Prints the figures of the code's shape for the working tree or a git revision:
#   (a) raw POSIX/Linux calls in src/ outside the platform files (scripts/house_figures.py says
#       what counts as a call),
#   (b) the ten largest cognitive complexities (clang-tidy), and how many functions pass 25,
#   (c) the duplicated blocks the `duplicates` tool reports in src/,
#   (d) the code lines of src/.
# Usage: scripts/house-figures.sh [REV]
# A revision is exported to a temporary folder. Either tree is configured (clang, not built) in a
# temporary build folder for its compile_commands.json. Takes a few minutes (clang-tidy).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
scripts="$repo/scripts"
rev="${1:-}"
for tool in cmake clang++ run-clang-tidy python3 duplicates; do
  if ! command -v "$tool" >/dev/null; then
    echo "house-figures: $tool not found" >&2
    exit 2
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ -n "$rev" ]; then
  tree="$work/tree"
  mkdir "$tree"
  git -C "$repo" archive "$rev" | tar -x -C "$tree"
  echo "House figures of $(git -C "$repo" log -1 --format='%h (%cs) %s' "$rev")"
else
  tree="$repo"
  echo "House figures of the working tree (on $(git -C "$repo" log -1 --format='%h' HEAD)," \
    "with its uncommitted changes)"
fi
echo

echo "(a) $(python3 "$scripts/house_figures.py" posix "$tree/src")"
echo

cmake -S "$tree" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ >"$work/configure.log" 2>&1 ||
  {
    cat "$work/configure.log" >&2
    exit 2
  }
config="{Checks: '-*,readability-function-cognitive-complexity', CheckOptions: [
  {key: readability-function-cognitive-complexity.Threshold, value: 5},
  {key: readability-function-cognitive-complexity.DescribeBasicIncrements, value: false}]}"
run-clang-tidy -p "$work/build" -j "$(nproc 2>/dev/null || echo 2)" -quiet -config="$config" \
  -header-filter="^$tree/src/|/layers/" "^$tree/src/" >"$work/tidy.out" 2>"$work/tidy.err" ||
  {
    echo "house-figures: clang-tidy failed on some files; (b) leaves them out:" >&2
    sed 's/\x1b\[[0-9;]*m//g' "$work/tidy.out" "$work/tidy.err" | grep -E 'error' | sort -u |
      head -5 >&2
  }
python3 "$scripts/tidy_findings.py" "$tree" complexity 100000 <"$work/tidy.out" >"$work/complexity"
echo "(b) the ten largest cognitive complexities (clang-tidy):"
head -10 "$work/complexity"
echo "    functions above 25: $(awk '$1 > 25' "$work/complexity" | wc -l)," \
  "above 10: $(awk '$1 > 10' "$work/complexity" | wc -l)"
echo

echo "(c) duplicates --repo src --most 10:"
(cd "$tree" && duplicates --repo src --most 10 --seconds 120) | sed 's/^/    /'
echo

echo "(d) $(python3 "$scripts/house_figures.py" lines "$tree/src")"
