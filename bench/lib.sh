# shellcheck shell=bash
# Helpers shared by the benchmark scripts (sourced, never run): installing missing tools,
# finding or building the CLI, peak resident memory of one run, and median wall times of
# several commands side by side (hyperfine, else a shell loop).
# The sourcing script sets `repo` (the repository root) first.

# bench_install TOOL:PACKAGE...  installs through apt the packages whose tool is missing.
# Failure is reported, not fatal: the caller checks what it cannot do without.
bench_install() {
  local pair need=()
  for pair in "$@"; do
    command -v "${pair%%:*}" >/dev/null || need+=("${pair#*:}")
  done
  [ ${#need[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${need[*]}" >&2
  { "${sudo[@]}" apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
      "${need[@]}" >/dev/null; } || echo "installing ${need[*]} failed" >&2
}

# bench_require TOOL...  stops the script when a tool is still missing.
bench_require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is required" >&2 && exit 1; }
  done
}

# bench_cli  sets `cli` to $OVARUZ_CLI or the release build, building the latter when missing.
bench_cli() {
  cli="${OVARUZ_CLI:-$repo/build/default/bin/ovaruz-cli}"
  if [ ! -x "$cli" ] && [ -z "${OVARUZ_CLI:-}" ]; then
    echo "Building $cli" >&2
    (cd "$repo" && cmake --preset default >/dev/null && cmake --build build/default --target ovaruz-cli) >&2
  fi
  [ -x "$cli" ] || { echo "no executable $cli" >&2 && exit 1; }
}

# bench_first_cpu  the first processor this process may run on (for `taskset -c`).
bench_first_cpu() {
  taskset -pc $$ | sed 's/.*: *//; s/[,-].*//'
}

# bench_rss_run REPORT COMMAND...  runs COMMAND under /usr/bin/time -v, writing its report to
# REPORT; returns the command's exit status. Its output goes to /dev/null.
bench_rss_run() {
  local report="$1"
  shift
  /usr/bin/time -v -o "$report" "$@" >/dev/null
}

# bench_rss_mib REPORT  peak resident memory in MiB from a /usr/bin/time -v report.
bench_rss_mib() {
  awk -F: '/Maximum resident set size/ {printf "%.1f\n", $2 / 1024}' "$1"
}

# bench_median_loop RUNS COMMAND PREPARE  median wall seconds of RUNS runs of COMMAND, each
# after PREPARE (both run by bash).
bench_median_loop() {
  local runs="$1" cmd="$2" prep="$3" times=() start end i
  for ((i = 0; i < runs; i++)); do
    bash -c "$prep"
    start=$(date +%s.%N)
    bash -c "$cmd" >/dev/null
    end=$(date +%s.%N)
    times+=("$(awk -v s="$start" -v e="$end" 'BEGIN {print e - s}')")
  done
  printf '%s\n' "${times[@]}" | sort -g |
    awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'
}

# bench_time JSON RUNS NAME COMMAND PREPARE [NAME COMMAND PREPARE]...
# Times the commands one after the other, RUNS runs each, PREPARE before every run of its
# command (not timed), and sets BENCH_SECONDS to their median wall seconds in the same order.
# With hyperfine its report goes to stdout and its figures to JSON.
bench_time() {
  local json="$1" runs="$2" names=() cmds=() preps=() i
  shift 2
  while [ $# -gt 0 ]; do
    names+=("$1") cmds+=("$2") preps+=("${3:-true}")
    shift 3
  done
  BENCH_SECONDS=()
  if command -v hyperfine >/dev/null; then
    local args=(--style basic --shell bash --runs "$runs" --export-json "$json")
    for i in "${!names[@]}"; do args+=(--prepare "${preps[i]}"); done
    for i in "${!names[@]}"; do args+=(-n "${names[i]}" "${cmds[i]} >/dev/null"); done
    hyperfine "${args[@]}"
    mapfile -t BENCH_SECONDS < <(python3 -c '
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(r["median"])' "$json")
  else
    for i in "${!names[@]}"; do
      echo "timing ${names[i]} ($runs runs)"
      BENCH_SECONDS+=("$(bench_median_loop "$runs" "${cmds[i]}" "${preps[i]}")")
    done
  fi
}

# bench_ratio A B  A / B with two decimals ("-" when either is missing).
bench_ratio() {
  awk -v a="$1" -v b="$2" -v d="${3:-2}" 'BEGIN {
    if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.*f\n", d, a / b }'
}

# bench_goal LABEL MEASURED LIMIT  one row of a goals table: met when MEASURED <= LIMIT.
bench_goal() {
  local met
  met=$(awk -v m="$2" -v l="$3" 'BEGIN {print (m == "-") ? "-" : (m + 0 <= l + 0) ? "yes" : "NO"}')
  printf '%-44s %10s %8s %5s\n' "$1" "$2" "$3" "$met"
}
