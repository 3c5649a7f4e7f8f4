#!/usr/bin/env bash
# Times `ovaruz-cli find` over a project of 50 archives of 20,000 entries each (1,000,000 entries
# in all): one pattern that matches one entry per archive (the usual search for a file), and "*"
# that matches every entry (every line printed). The goal: the first under 2 seconds. For
# reference, listing the same 50 directories with Info-ZIP's `unzip -Z1` piped to grep.
#
# Usage: bench/find.sh
# Overrides: BENCH_ARCHIVES (default 50), BENCH_ENTRIES (default 20000 per archive), BENCH_RUNS
#            (default 5), BENCH_DIR (default build/bench), OVARUZ_CLI (default
#            build/default/bin/ovaruz-cli).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/lib.sh
source "$repo/bench/lib.sh"
archives="${BENCH_ARCHIVES:-50}"
entries="${BENCH_ENTRIES:-20000}"
runs="${BENCH_RUNS:-5}"
bench_install hyperfine:hyperfine unzip:unzip
bench_require python3
bench_cli

# --- The project: one archive written with Python's zipfile (empty stored entries in 200
# folders), copied to find1.zip .. findN.zip an hour apart, found through the project's naming.
work="${BENCH_DIR:-$repo/build/bench}/find-$archives"
home="$work/home"
if [ ! -f "$work/find$archives.zip" ] || [ ! -f "$home/project.ini" ]; then
  echo "Writing $archives archives of $entries entries under $work" >&2
  mkdir -p "$work" "$home"
  python3 - "$work" "$archives" "$entries" <<'PY'
import os, shutil, sys, time, zipfile
work, archives, entries = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
first = os.path.join(work, "find1.zip")
with zipfile.ZipFile(first + ".part", "w", zipfile.ZIP_STORED) as z:
    for i in range(entries):
        info = zipfile.ZipInfo(f"home/user/work/d{i % 200:03d}/f{i:07d}.txt", (2024, 5, 17, 12, 0, 0))
        z.writestr(info, b"")
os.replace(first + ".part", first)
start = time.time() - archives * 3600
for n in range(1, archives + 1):
    path = os.path.join(work, f"find{n}.zip")
    if n > 1:
        shutil.copyfile(first, path)
    os.utime(path, (start + n * 3600, start + n * 3600))
PY
  cat >"$home/project.ini" <<EOF
[Common]
Project Count=1
Count0=Find

[Find]
Filename prefix=find
Suffix=2
Save Path=$work/
Backup Directory Count=1
Backup0=/nonexistent/*.*
Whether password Project=0
EOF
fi
pattern="*/f$(printf '%07d' $((entries / 2))).txt"

# Every archive must be searched: one line per archive, and every entry for "*".
found=$("$cli" --home "$home" find Find "$pattern" | wc -l)
all=$("$cli" --home "$home" find Find '*' | wc -l)
if [ "$found" != "$archives" ] || [ "$all" != "$((archives * entries))" ]; then
  echo "find saw $found and $all lines; expected $archives and $((archives * entries))" >&2
  exit 1
fi
echo "Project: $archives archives of $entries entries in $work"

cat "$work"/find*.zip >/dev/null  # into the page cache for every command alike
json="$work/find.json"
bench_time "$json" "$runs" \
  "find-one" "'$cli' --home '$home' find Find '$pattern'" true \
  "find-all" "'$cli' --home '$home' find Find '*'" true \
  "unzip-grep" "for a in '$work'/find*.zip; do unzip -Z1 \"\$a\"; done | grep -F '${pattern#\*}'" true
one=${BENCH_SECONDS[0]} every=${BENCH_SECONDS[1]} peer=${BENCH_SECONDS[2]}

echo
echo "Median seconds, $archives archives x $entries entries, $runs runs:"
printf '%-12s %10s %18s\n' command seconds ratio=ours/unzip
printf '%-12s %10.3f %18s\n' find-one "$one" "$(bench_ratio "$one" "$peer")"
printf '%-12s %10.3f %18s\n' find-all "$every" "$(bench_ratio "$every" "$peer")"
printf '%-12s %10.3f %18s\n' unzip-grep "$peer" 1.00
echo
printf '%-44s %10s %8s %5s\n' goal measured limit met
bench_goal "find, one match per archive (seconds)" "$(printf '%.3f' "$one")" 2
