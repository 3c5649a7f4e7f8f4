#!/usr/bin/env bash
# Times `ovaruz-cli create` against Info-ZIP `zip -r` on the benchmark corpus (bench/corpus.sh),
# side by side in one run, per deflate level: ours on all the processors it may use, ours pinned
# to one with taskset, zip, and for reference 7-Zip and bsdtar. Prints median seconds, archive
# sizes, ratios to zip and the peak resident memory of ours, then the goals and whether they
# are met. Checks once per level that the all-core and one-core archives are byte-identical and
# that `unzip -tq` accepts ours.
#
# Usage: bench/create.sh   (BENCH_SCALE=small for a quick run)
# Settings: BENCH_LEVELS (default "1 6 9"), BENCH_RUNS (default 3), BENCH_REFERENCE (reference
#           tools, default "7zz bsdtar"; empty for none), OVARUZ_CLI (default
#           build/default/bin/ovaruz-cli), and those of bench/corpus.sh.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/lib.sh
source "$repo/bench/lib.sh"
runs="${BENCH_RUNS:-3}"
levels="${BENCH_LEVELS:-1 6 9}"
reference="${BENCH_REFERENCE-7zz bsdtar}"

bench_install zip:zip unzip:unzip python3:python3 hyperfine:hyperfine /usr/bin/time:time taskset:util-linux \
  7zz:7zip bsdtar:libarchive-tools
bench_require zip unzip python3 taskset /usr/bin/time
bench_cli
corpus="$(bash "$repo/bench/corpus.sh" | tail -n 1)"
out="$(dirname "$corpus")/create"
rm -rf "$out"
mkdir -p "$out"
threads=$(nproc)
cpu=$(bench_first_cpu)
bound_all=$((64 + 8 * threads)) bound_one=$((64 + 8))
echo "Processors: $threads (one-core runs: taskset -c $cpu); $runs runs each"

declare -A time_x size_x rss
tables=()
for level in $levels; do
  ours="$out/ours-$level.zip" one="$out/one-$level.zip" theirs="$out/zip-$level.zip"
  items=(--level "$level" --recurse --paths --dirs --relative "$corpus/" "$corpus/*")

  # Checked runs, untimed: peak memory, identical archives on all cores and one, unzip -t.
  echo
  echo "== level $level"
  bench_rss_run "$out/rss-ours" "$cli" create "$ours" "${items[@]}" ||
    { echo "ovaruz-cli create failed" >&2 && exit 1; }
  bench_rss_run "$out/rss-one" taskset -c "$cpu" "$cli" create "$one" "${items[@]}" ||
    { echo "ovaruz-cli create on one core failed" >&2 && exit 1; }
  rss[$level.ours]=$(bench_rss_mib "$out/rss-ours") rss[$level.one]=$(bench_rss_mib "$out/rss-one")
  if cmp -s "$ours" "$one"; then identical=yes; else identical=no; fi
  if unzip -tq "$ours" >/dev/null 2>&1; then tested=ok; else tested=FAILED; fi
  s_ours=$(stat -c %s "$ours")
  n_ours=$(unzip -Z1 "$ours" | wc -l)

  # Timed runs: every run writes a fresh archive, after a sync.
  quoted=$(printf '%q ' "${items[@]}")
  args=(ours "$(printf '%q' "$cli") create $(printf '%q' "$ours") $quoted" "rm -f '$ours' && sync"
    ours-1core "taskset -c $cpu $(printf '%q' "$cli") create $(printf '%q' "$one") $quoted"
    "rm -f '$one' && sync"
    "zip -$level" "cd '$corpus' && zip -q -r -$level '$theirs' ." "rm -f '$theirs' && sync")
  labels=("ours ($threads cores)" "ours (1 core)" "zip -$level")
  for tool in $reference; do
    command -v "$tool" >/dev/null || { echo "$tool not found: no reference row" >&2 && continue; }
    case "$tool" in
      7zz) args+=("7zz -mx=$level" "cd '$corpus' && 7zz a -tzip -mx=$level -mmt=on '$out/7zz-$level.zip' ."
        "rm -f '$out/7zz-$level.zip' && sync") ;;
      bsdtar) args+=("bsdtar level $level"
        "cd '$corpus' && bsdtar --format zip --options zip:compression-level=$level -cf '$out/bsdtar-$level.zip' ."
        "rm -f '$out/bsdtar-$level.zip' && sync") ;;
      *) echo "unknown reference tool $tool" >&2 && exit 2 ;;
    esac
    labels+=("${args[${#args[@]} - 3]}")
  done
  bench_time "$out/times-$level.json" "$runs" "${args[@]}"

  s_zip=$(stat -c %s "$theirs")
  t_zip=${BENCH_SECONDS[2]}
  time_x[$level.ours]=$(bench_ratio "${BENCH_SECONDS[0]}" "$t_zip")
  time_x[$level.one]=$(bench_ratio "${BENCH_SECONDS[1]}" "$t_zip")
  size_x[$level]=$(bench_ratio "$s_ours" "$s_zip" 3)
  table=$(
    printf '%-20s %9s %7s %14s %7s %8s %9s\n' "level $level" seconds x_zip bytes size_x entries \
      peak_MiB
    for i in "${!labels[@]}"; do
      case $i in
        0) archive=$ours peak=${rss[$level.ours]} ;;
        1) archive=$one peak=${rss[$level.one]} ;;
        2) archive=$theirs peak=- ;;
        *) archive="$out/${labels[i]%% *}-$level.zip" peak=- ;;
      esac
      bytes=$(stat -c %s "$archive")
      printf '%-20s %9.3f %7s %14d %7s %8d %9s\n' "${labels[i]}" "${BENCH_SECONDS[i]}" \
        "$(bench_ratio "${BENCH_SECONDS[i]}" "$t_zip")" "$bytes" "$(bench_ratio "$bytes" "$s_zip" 3)" \
        "$(unzip -Z1 "$archive" | wc -l)" "$peak"
    done
    echo "ours: $n_ours entries; all-core and one-core archives identical: $identical; unzip -tq: $tested"
  )
  tables+=("$table")
done

echo
echo "Corpus: $corpus ($(du -s --apparent-size -BM "$corpus" | cut -f1), $(find "$corpus" -type f | wc -l) files)"
echo "Median wall seconds of $runs runs; x_zip and size_x: divided by zip's; peak_MiB: maximum resident set"
for table in "${tables[@]}"; do
  echo
  echo "$table"
done
echo
printf '%-44s %10s %8s %5s\n' goal measured limit met
for level in $levels; do
  if [ "$level" = 6 ]; then
    bench_goal "level 6, all cores: time x zip" "${time_x[6.ours]}" 0.40
    bench_goal "level 6, one core: time x zip" "${time_x[6.one]}" 0.80
  fi
  bench_goal "level $level: size x zip" "${size_x[$level]}" 1.00
  bench_goal "level $level, all cores: peak MiB (64 + 8 x $threads)" "${rss[$level.ours]}" "$bound_all"
  bench_goal "level $level, one core: peak MiB (64 + 8)" "${rss[$level.one]}" "$bound_one"
done
