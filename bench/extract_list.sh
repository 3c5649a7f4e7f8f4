#!/usr/bin/env bash
# Times ovaruz-cli against Info-ZIP unzip on one archive, the benchmark corpus (bench/corpus.sh)
# zipped once with `zip -r -6`: extracting everything (ours on all the processors it may use and
# pinned to one with taskset, unzip, and for reference 7-Zip and bsdtar) and listing it (ours
# and `unzip -l`). Prints median seconds, ratios to unzip and the peak resident memory of ours,
# then the goals and whether they are met. Checks once, byte for byte, that both of our runs
# give the corpus back.
#
# Usage: bench/extract_list.sh   (BENCH_SCALE=small for a quick run)
# Settings: BENCH_RUNS (default 5), BENCH_REFERENCE (reference tools, default "7zz bsdtar";
#           empty for none), OVARUZ_CLI (default build/default/bin/ovaruz-cli), and those of
#           bench/corpus.sh.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/lib.sh
source "$repo/bench/lib.sh"
runs="${BENCH_RUNS:-5}"
reference="${BENCH_REFERENCE-7zz bsdtar}"

bench_install zip:zip unzip:unzip python3:python3 hyperfine:hyperfine /usr/bin/time:time \
  taskset:util-linux 7zz:7zip bsdtar:libarchive-tools
bench_require zip unzip python3 taskset /usr/bin/time
bench_cli
threads=$(nproc)
cpu=$(bench_first_cpu)
bound_all=$((64 + 8 * threads)) bound_one=$((64 + 8))

# --- The corpus (kept between runs of the same settings) and its archive ---
corpus="$(bash "$repo/bench/corpus.sh" | tail -n 1)"
work="$(dirname "$corpus")"
archive="$work/bench.zip"
if [ ! "$archive" -nt "$work/corpus-ready" ]; then
  echo "Zipping the corpus with zip -r -6"
  rm -f "$archive"
  (cd "$corpus" && zip -q -r -6 "$archive" .)
fi
echo "Archive: $archive ($(du -h "$archive" | cut -f1), $(unzip -Z1 "$archive" | wc -l) entries)"
echo "Processors: $threads (one-core runs: taskset -c $cpu); $runs runs each"

# --- Checked runs, untimed: peak memory, and both must give the corpus back ---
dest="$work/dest"
for run in ours one; do
  rm -rf "$dest"
  pin=()
  [ "$run" = one ] && pin=(taskset -c "$cpu")
  bench_rss_run "$work/rss-$run" "${pin[@]}" "$cli" extract "$archive" "$dest" --overwrite always ||
    { echo "ovaruz-cli extract ($run) failed" >&2 && exit 1; }
  if ! diff -r -q "$corpus" "$dest"; then
    echo "ovaruz-cli extract ($run) did not reproduce the corpus; timings would mean nothing" >&2
    exit 1
  fi
done
rss_ours=$(bench_rss_mib "$work/rss-ours") rss_one=$(bench_rss_mib "$work/rss-one")

# --- Timing: every extraction starts from an absent destination, after a sync ---
q_cli=$(printf '%q' "$cli") q_archive=$(printf '%q' "$archive") q_dest=$(printf '%q' "$dest")
prepare="rm -rf $q_dest && sync"
args=(ours "$q_cli extract $q_archive $q_dest --overwrite always" "$prepare"
  ours-1core "taskset -c $cpu $q_cli extract $q_archive $q_dest --overwrite always" "$prepare"
  unzip "unzip -o -q $q_archive -d $q_dest" "$prepare")
labels=("ours ($threads cores)" "ours (1 core)" "unzip")
for tool in $reference; do
  command -v "$tool" >/dev/null || { echo "$tool not found: no reference row" >&2 && continue; }
  case "$tool" in
    7zz) args+=("7zz x" "7zz x -y -o$q_dest $q_archive" "$prepare") labels+=("7zz x") ;;
    bsdtar) args+=("bsdtar -x" "mkdir $q_dest && bsdtar -xf $q_archive -C $q_dest" "$prepare")
      labels+=("bsdtar -x") ;;
    *) echo "unknown reference tool $tool" >&2 && exit 2 ;;
  esac
done
bench_time "$work/extract.json" "$runs" "${args[@]}"
extract_seconds=("${BENCH_SECONDS[@]}")
rm -rf "$dest"
bench_time "$work/list.json" "$((runs * 4))" ours-list "$q_cli list $q_archive" "" \
  unzip-list "unzip -l $q_archive" ""
list_seconds=("${BENCH_SECONDS[@]}")

# --- Tables ---
t_unzip=${extract_seconds[2]}
echo
echo "Median wall seconds; x_unzip: divided by unzip's; peak_MiB: maximum resident set"
echo "Corpus: $corpus ($(du -s --apparent-size -BM "$corpus" | cut -f1), $(find "$corpus" -type f | wc -l) files)"
echo
printf '%-18s %9s %8s %9s\n' extract seconds x_unzip peak_MiB
for i in "${!labels[@]}"; do
  case $i in 0) peak=$rss_ours ;; 1) peak=$rss_one ;; *) peak=- ;; esac
  printf '%-18s %9.3f %8s %9s\n' "${labels[i]}" "${extract_seconds[i]}" \
    "$(bench_ratio "${extract_seconds[i]}" "$t_unzip")" "$peak"
done
echo "both of our extractions give the corpus back byte for byte (diff -r): yes"
echo
printf '%-18s %9s %8s\n' list seconds x_unzip
printf '%-18s %9.4f %8s\n' ours "${list_seconds[0]}" "$(bench_ratio "${list_seconds[0]}" "${list_seconds[1]}")"
printf '%-18s %9.4f %8s\n' "unzip -l" "${list_seconds[1]}" 1.00
echo
printf '%-44s %10s %8s %5s\n' goal measured limit met
bench_goal "extract, all cores: time x unzip" "$(bench_ratio "${extract_seconds[0]}" "$t_unzip")" 0.45
bench_goal "extract, one core: time x unzip" "$(bench_ratio "${extract_seconds[1]}" "$t_unzip")" 0.65
bench_goal "extract, all cores: peak MiB (64 + 8 x $threads)" "$rss_ours" "$bound_all"
bench_goal "extract, one core: peak MiB (64 + 8)" "$rss_one" "$bound_one"
