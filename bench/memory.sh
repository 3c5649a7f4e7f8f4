#!/usr/bin/env bash
# Peak resident memory of ovaruz-cli on very large files, against the bound
# 64 MiB + 8 MiB per worker thread. Makes once (kept under BENCH_DIR/huge-...) a 4 GiB file of
# compressible text and a 1 GiB file of random bytes, then measures with /usr/bin/time -v:
# `create` at level 6 of both on all processors and on one (taskset), and `extract` of the
# archive on all processors and on one, checking once that the extraction gives both files back.
#
# Usage: bench/memory.sh
# Settings: BENCH_HUGE_GB (text file size, default 4), BENCH_HUGE_RANDOM_GB (random file size,
#           default 1), BENCH_DIR (default build/bench), OVARUZ_CLI (default
#           build/default/bin/ovaruz-cli). Needs about 3 x the two sizes of free disk (12 GB by
#           default; less once the input files exist) and refuses to start without it.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/lib.sh
source "$repo/bench/lib.sh"
huge_gb="${BENCH_HUGE_GB:-4}"
random_gb="${BENCH_HUGE_RANDOM_GB:-1}"
[[ "$huge_gb" =~ ^[1-9][0-9]*$ && "$random_gb" =~ ^[1-9][0-9]*$ ]] ||
  { echo "BENCH_HUGE_GB and BENCH_HUGE_RANDOM_GB are whole numbers of GiB" >&2 && exit 2; }

bench_install python3:python3 /usr/bin/time:time taskset:util-linux
bench_require python3 taskset /usr/bin/time
bench_cli
threads=$(nproc)
cpu=$(bench_first_cpu)

base="${BENCH_DIR:-$repo/build/bench}"
work="$base/huge-${huge_gb}g-${random_gb}g"
text="$work/input/text.log" random="$work/input/random.bin" stamp="$work/input-ready"
archive="$work/huge.zip" dest="$work/dest"
mkdir -p "$base"
rm -rf "$archive" "$dest"

# --- Disk: the inputs (unless made already), the archive (at most the inputs) and one
# extracted copy of them; GiB throughout ---
inputs=$((huge_gb + random_gb))
need_gib=$((2 * inputs + 1))
[ -f "$stamp" ] || need_gib=$((need_gib + inputs))
avail=$(($(df -Pk "$base" | awk 'NR == 2 {print $4}') / 1024 / 1024))
if [ "$avail" -lt "$need_gib" ]; then
  echo "Not enough disk: this needs about $need_gib GiB free under $work, only $avail GiB is." >&2
  echo "Free some room, point BENCH_DIR elsewhere or lower BENCH_HUGE_GB." >&2
  exit 1
fi
mkdir -p "$work"

# --- The input files, made once ---
if [ ! -f "$stamp" ]; then
  echo "Writing $huge_gb GiB of text and $random_gb GiB of random bytes under $work/input" >&2
  rm -rf "$work/input"
  mkdir -p "$work/input"
  # Log-like lines: a 1 MiB block of them, repeated with a changing block number at its start,
  # compresses like text while costing little to write.
  python3 - "$text" "$huge_gb" <<'PY'
import random, sys
path, gib = sys.argv[1], int(sys.argv[2])
rng = random.Random(4321)
words = ("archive backup folder entry header record volume stream buffer offset length "
         "compress inflate deflate table window symbol literal distance block checksum").split()
lines, size = [], 0
while size < 1 << 20:
    line = (f"t={rng.randrange(86400):05d} level={rng.choice(('info', 'warn', 'debug'))} "
            + " ".join(rng.choice(words) for _ in range(rng.randrange(3, 12))) + "\n")
    lines.append(line)
    size += len(line)
block = "".join(lines).encode()
with open(path, "wb") as f:
    for n in range(gib * 1024):
        head = f"block {n:08d}\n".encode()
        f.write(head + block[: (1 << 20) - len(head)])
PY
  head -c "$((random_gb * 1024 * 1024 * 1024))" /dev/urandom >"$random"
  touch "$stamp"
fi

# --- Runs ---
declare -a rows
measure() {  # measure LABEL THREADS COMMAND...: one run under /usr/bin/time -v, one table row
  local label="$1" n="$2" start end peak bound
  shift 2
  start=$(date +%s.%N)
  bench_rss_run "$work/rss" "$@" || { echo "$label failed: $*" >&2 && exit 1; }
  end=$(date +%s.%N)
  peak=$(bench_rss_mib "$work/rss")
  bound=$((64 + 8 * n))
  rows+=("$(printf '%-22s %7d %9.1f %9d %7s %9.1f' "$label" "$n" "$peak" "$bound" \
    "$(awk -v p="$peak" -v b="$bound" 'BEGIN {print (p <= b) ? "yes" : "NO"}')" \
    "$(awk -v s="$start" -v e="$end" 'BEGIN {print e - s}')")")
  echo "${rows[-1]}"
}
items=("$text" "$random")
echo "Processors: $threads (one-core runs: taskset -c $cpu)"
measure "create -6, all cores" "$threads" "$cli" create "$archive" --level 6 "${items[@]}"
rm -f "$archive"
measure "create -6, one core" 1 taskset -c "$cpu" "$cli" create "$archive" --level 6 "${items[@]}"
echo "archive: $(stat -c %s "$archive") bytes"
measure "extract, all cores" "$threads" "$cli" extract "$archive" "$dest" --overwrite always
for f in "${items[@]}"; do
  cmp "$f" "$dest/$(basename "$f")" || { echo "extraction differs from $f" >&2 && exit 1; }
done
rm -rf "$dest"
measure "extract, one core" 1 taskset -c "$cpu" "$cli" extract "$archive" "$dest" --overwrite always
rm -rf "$dest" "$archive" "$work/rss"

echo
echo "Peak resident memory, $huge_gb GiB text + $random_gb GiB random; bound = 64 MiB + 8 MiB x threads"
printf '%-22s %7s %9s %9s %7s %9s\n' run threads peak_MiB bound within seconds
printf '%s\n' "${rows[@]}"
echo "the all-core extraction gives both files back byte for byte (cmp): yes"
