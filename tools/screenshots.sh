#!/usr/bin/env bash
# Builds the program, makes a sample data folder with a few projects and archives, and saves
# pictures of the whole screen under Xvfb with a window manager (openbox), at 1366x768 and
# 1920x1080: the first start, each tab, the menu with its keys, the note of a suffix that stops
# every later run, a running backup with its progress and Cancel, the Restore tab with a filter
# and a selection, and the find dialog. Pictures go to the folder given (default
# /tmp/ovaruz-shots), one subfolder per screen size.
# OVARUZ_BUILD_DIR names an existing build folder to use instead of building the default preset.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-/tmp/ovaruz-shots}
for tool in xvfb-run openbox; do
  if ! command -v "$tool" >/dev/null; then
    echo "screenshots: '$tool' is missing (apt-get install xvfb xauth openbox)" >&2
    exit 1
  fi
done
build=${OVARUZ_BUILD_DIR:-}
if [ -z "$build" ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target ovaruz-screenshots ovaruz-cli >/dev/null
  build=build/default
fi
sample=$(mktemp -d)
trap 'rm -rf "$sample"' EXIT
mkdir -p "$sample/home" "$sample/first" "$sample/docs/notes" "$sample/archives" "$sample/big"
for i in 1 2 3; do echo "note $i" >"$sample/docs/notes/note$i.txt"; done
for i in 1 2 3 4 5 6; do echo "report $i" >"$sample/docs/report$i.txt"; done
head -c 200000 /dev/urandom >"$sample/docs/data.bin"
# A folder big enough for the running backup to be seen at work: text deflates slowly.
for i in 1 2 3 4; do head -c 120000000 /dev/urandom | base64 >"$sample/big/part$i.txt"; done
cat >"$sample/home/project.ini" <<INI
[Common]
Project Count=3
Count0=Documents
Count1=Photos
Count2=Large
Last Project=Documents
PromptBeforeBackup=0

[Documents]
Filename prefix=documents-
Suffix=2
Value=3
Save Path=$sample/archives/
Backup Directory Count=2
Backup0=$sample/docs/*.*
Backup1=$sample/docs/notes/note1.txt
Whether include Subdirectory=0
No Backup Directory Count=1
NoBackup0=$sample/docs/*.tmp
Whether password Project=0
Comment=Weekly documents
BackupMode=0
StartTime_or_Increase=18:30:00

[Photos]
Filename prefix=photos
Suffix=1
Save Path=$sample/archives/
Backup Directory Count=1
Backup0=$sample/docs/notes/*.txt
Whether password Project=1
Password=secret
Encryption=1

[Large]
Filename prefix=large
Suffix=1
Save Path=$sample/archives/
Backup Directory Count=1
Backup0=$sample/big/*.*
Whether password Project=0
INI
cli=$build/bin/ovaruz-cli
"$cli" --home "$sample/home" backup Documents >/dev/null
"$cli" --home "$sample/home" backup Documents >/dev/null
"$cli" --home "$sample/home" backup Photos >/dev/null
"$cli" --home "$sample/home" backup Documents >/dev/null || true
for size in 1366x768 1920x1080; do
  mkdir -p "$out/$size"
  # openbox decorates the window as a desktop would; the tool waits for it before each picture.
  xvfb-run -a -s "-screen 0 ${size}x24" bash -c '
    openbox >/dev/null 2>&1 &
    wm=$!
    sleep 1
    status=0
    "$1" --first-start "$2/first" "$3" && "$1" "$2/home" "$3" || status=$?
    kill $wm 2>/dev/null
    exit $status' _ "$build/bin/ovaruz-screenshots" "$sample" "$out/$size"
done
echo "screenshots in $out"
