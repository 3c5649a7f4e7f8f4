#!/usr/bin/env bash
# How responsive the main window stays during a large backup, offscreen: the latency case of the
# GUI test RunStatusTest backs up one file of BENCH_GUI_MB MB while another thread posts an event
# to the window every 5 ms, and prints how long those events waited (median, worst); then backs
# the file up again, presses Cancel at a third and prints how long the run took to end.
#
# Usage: bench/gui_latency.sh
# Settings: BENCH_GUI_MB (default 256), BENCH_RUNS (repeats, default 3), OVARUZ_GUI_TEST (default
#           build/default/bin/gui_RunStatusTest, built when missing).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
mb="${BENCH_GUI_MB:-256}"
runs="${BENCH_RUNS:-3}"
[[ "$mb" =~ ^[1-9][0-9]*$ && "$runs" =~ ^[1-9][0-9]*$ ]] ||
  { echo "BENCH_GUI_MB and BENCH_RUNS are whole numbers" >&2 && exit 2; }

test_bin="${OVARUZ_GUI_TEST:-$repo/build/default/bin/gui_RunStatusTest}"
if [ ! -x "$test_bin" ] && [ -z "${OVARUZ_GUI_TEST:-}" ]; then
  echo "Building $test_bin" >&2
  (cd "$repo" && cmake --preset default >/dev/null &&
    cmake --build build/default --target gui_RunStatusTest) >&2
fi
[ -x "$test_bin" ] || { echo "no executable $test_bin" >&2 && exit 1; }

echo "GUI latency during a backup of $mb MB ($(nproc) processors), $runs runs"
for ((i = 1; i <= runs; i++)); do
  QT_QPA_PLATFORM=offscreen OVARUZ_BENCH_MB="$mb" "$test_bin" latency 2>&1 |
    sed -n 's/^QINFO *: *RunStatusTest::latency() /  /p'
done
