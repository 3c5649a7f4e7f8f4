#!/usr/bin/env bash
# Times the data-folder commands over a data folder of 10,000 projects: `projects` (every
# project read and printed), `log`, and `backup` of one small project. The goal: each under one
# second, which needs every read of project.ini to be linear in its size.
#
# Usage: bench/projects.sh
# Overrides: BENCH_PROJECTS (default 10000), BENCH_RUNS (default 5), BENCH_DIR (default
#            build/bench), OVARUZ_CLI (default build/default/bin/ovaruz-cli).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/lib.sh
source "$repo/bench/lib.sh"
projects="${BENCH_PROJECTS:-10000}"
runs="${BENCH_RUNS:-5}"
bench_install hyperfine:hyperfine
bench_require python3
bench_cli

# --- The data folder: project.ini with every project's full record (schedules of all four
# kinds), a log of 50 entries, and a source folder of a few files for the one project backed up.
work="${BENCH_DIR:-$repo/build/bench}/projects-$projects"
home="$work/home"
if [ ! -f "$home/project.ini" ] || [ ! -f "$home/log.txt" ]; then
  echo "Writing a data folder of $projects projects under $work" >&2
  mkdir -p "$home" "$work/source" "$work/archives"
  for i in 1 2 3 4 5; do head -c 65536 /dev/urandom >"$work/source/file$i.bin"; done
  python3 - "$work" "$projects" <<'PY'
import os, sys
work, count = sys.argv[1], int(sys.argv[2])
home = os.path.join(work, "home")
names = [f"Project{i:05d}" for i in range(count)]
schedules = [("0", "09:30:00"), ("1", "45"), ("2", "Friday"), ("3", "")]
lines = ["[Common]", f"Project Count={count}", "Last Project=" + names[0], "Log Count=50"]
lines += [f"Count{i}={name}" for i, name in enumerate(names)]
for i, name in enumerate(names):
    mode, value = schedules[i % len(schedules)]
    lines += ["", f"[{name}]", f"Filename prefix=p{i:05d}_", "Suffix=2", "Increase Value=1",
              "Value=1", f"Save Path={work}/archives/", "Backup Directory Count=1",
              f"Backup0={work}/source/*.*", "No Backup Directory Count=0",
              "Whether include Subdirectory=1", "Whether password Project=0",
              "Whether store path in Zip=1", "Whether store comment in Zip=0",
              f"BackupMode={mode}", f"StartTime_or_Increase={value}", "PackLevel=6",
              "Store Number=3", "isUseNew=0", "isUseToday=0"]
with open(os.path.join(home, "project.ini"), "w") as f:
    f.write("\n".join(lines) + "\n")
log = ["[Common]", "Log Total=50"]
for k in range(1, 51):
    log += ["", f"[Log{k}]", f"Date=2026-12-01 10:{k:02d}:00", "Operate=Backup",
            "Status=Succeeds", f"Project={names[k % count]}", f"Information=p{k}.zip  64Kb"]
with open(os.path.join(home, "log.txt"), "w") as f:
    f.write("\n".join(log) + "\n")
PY
fi
one=Project00000
rows=$("$cli" --home "$home" projects | wc -l)
if [ "$rows" != "$projects" ]; then
  echo "projects printed $rows rows; expected $projects" >&2
  exit 1
fi
"$cli" --home "$home" backup "$one" >/dev/null || { echo "backup of $one failed" >&2 && exit 1; }
echo "Data folder: $projects projects, project.ini of $(($(stat -c %s "$home/project.ini") / 1024)) KiB, in $home"

json="$work/projects.json"
bench_time "$json" "$runs" \
  "projects" "'$cli' --home '$home' projects" true \
  "log" "'$cli' --home '$home' log" true \
  "backup" "'$cli' --home '$home' backup $one" true
list=${BENCH_SECONDS[0]} log=${BENCH_SECONDS[1]} backup=${BENCH_SECONDS[2]}

echo
echo "Median seconds, $projects projects, $runs runs:"
printf '%-12s %10s\n' command seconds
printf '%-12s %10.3f\n' projects "$list" log "$log" backup "$backup"
echo
printf '%-44s %10s %8s %5s\n' goal measured limit met
bench_goal "projects (seconds)" "$(printf '%.3f' "$list")" 1
bench_goal "log (seconds)" "$(printf '%.3f' "$log")" 1
bench_goal "backup of one project (seconds)" "$(printf '%.3f' "$backup")" 1
