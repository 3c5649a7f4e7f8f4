#!/usr/bin/env bash
# Times `ovaruz-cli list` against Info-ZIP `unzip -l` on an archive of very many entries
# (1,000,000 empty stored files by default), where the cost of reading a directory shows: every
# step must stay linear or n log n in the number of entries. Ours lists in archive order and
# sorted by name (the sorted view of the Restore tab). Prints the median seconds of each and
# ours/unzip.
#
# Usage: bench/list_many.sh
# Overrides: BENCH_ENTRIES (default 1000000), BENCH_RUNS (default 3), BENCH_DIR (default
#            build/bench), OVARUZ_CLI (default build/default/bin/ovaruz-cli).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/lib.sh
source "$repo/bench/lib.sh"
entries="${BENCH_ENTRIES:-1000000}"
runs="${BENCH_RUNS:-3}"
bench_require unzip python3
bench_cli

# --- The archive, made once per size with Python's zipfile and kept between runs ---
work="${BENCH_DIR:-$repo/build/bench}/many-$entries"
archive="$work/many.zip"
if [ ! -f "$archive" ]; then
  echo "Writing $entries entries to $archive (takes about a minute per million)" >&2
  mkdir -p "$work"
  python3 - "$archive.part" "$entries" <<'PY'
import sys, zipfile
out, count = sys.argv[1], int(sys.argv[2])
# Entries interleave 1000 folders, so archive order is not name order.
with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as z:
    for i in range(count):
        info = zipfile.ZipInfo(f"d{i % 1000:03d}/s{i % 7}/f{i:07d}.txt", (2024, 5, 17, 12, 0, 0))
        z.writestr(info, b"")
PY
  mv "$archive.part" "$archive"
fi
echo "Archive: $archive ($(du -h "$archive" | cut -f1), $entries entries)"

# Both must count every entry; a listing that stops early would time nothing.
ours_count=$("$cli" list "$archive" | tail -n 1 | awk '{print $(NF-1)}')
unzip_count=$(unzip -l "$archive" | tail -n 1 | awk '{print $2}')
if [ "$ours_count" != "$entries" ] || [ "$unzip_count" != "$entries" ]; then
  echo "entry counts differ: ours $ours_count, unzip $unzip_count, expected $entries" >&2
  exit 1
fi

median() {  # median wall seconds of $runs runs of a command
  local cmd="$1" times=() start end
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s.%N)
    bash -c "$cmd"
    end=$(date +%s.%N)
    times+=("$(python3 -c "print($end - $start)")")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'
}

cat "$archive" >/dev/null  # into the page cache for both tools alike
t_unzip=$(median "unzip -l '$archive' >/dev/null")
t_ours=$(median "'$cli' list '$archive' >/dev/null")
t_name=$(median "'$cli' list --sort name '$archive' >/dev/null")

echo
echo "Median seconds, $entries entries, $runs runs:"
printf '%-10s %12s %14s %18s\n' operation ours_seconds unzip_seconds ratio=ours/unzip
for row in "list:$t_ours" "list-name:$t_name"; do
  op=${row%%:*} ours=${row#*:}
  printf '%-10s %12.3f %14.3f %18.2f\n' "$op" "$ours" "$t_unzip" \
    "$(python3 -c "print($ours / $t_unzip)")"
done
