#!/usr/bin/env bash
# The packaging step of the test run. Builds the .deb from BUILD_DIR (scripts/package.sh), installs
# into a DESTDIR and checks what lands there: the file list against installed-files.txt, the
# launcher, the AppStream data, the man pages (every command and option of ovaruz-cli's help is
# documented and completed), the completion itself and the scheduler unit; runs lintian on the
# package; as root installs it with dpkg, runs the programs from it and removes it again.
# Usage: packaging/check-package.sh [BUILD_DIR]   (default build/package)
# OVARUZ_LAUNCHER_SHOT=FILE.png also saves a picture of the program started from the installed
# launcher under Xvfb (needs ImageMagick's import).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/package}
deb=$(bash scripts/package.sh "$build" | tail -n 1)
version=$(dpkg-deb -f "$deb" Version)
id=org.tessaly.Ovaruz

work=$(mktemp -d)
installed_here=false
cleanup() {
  if $installed_here; then dpkg -r ovaruz >/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "packaging: $*" >&2
  exit 1
}

echo "=== packaging: install $version into a DESTDIR"
grep -v '^#' packaging/installed-files.txt | sort >"$work/expected"
root=$work/root
prefix=$root/usr
DESTDIR=$root cmake --install "$build" --strip >/dev/null
(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/installed"
diff -u "$work/expected" "$work/installed" ||
  fail "the install differs from packaging/installed-files.txt (-: listed, +: installed)"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort >"$work/packaged"
diff -u "$work/expected" "$work/packaged" ||
  fail "the package differs from packaging/installed-files.txt (-: listed, +: packaged)"

echo "=== packaging: launcher and AppStream data"
desktop-file-validate "$prefix/share/applications/$id.desktop"
metainfo=$prefix/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo: no release $version"

echo "=== packaging: man pages"
cli_help=$("$prefix/bin/ovaruz-cli" --help)
for page in ovaruz ovaruz-cli; do
  file=$prefix/share/man/man1/$page.1.gz
  # The way lintian renders pages: any warning of groff is a fault of the page.
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" \
    2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
  zcat "$file" | grep -q "^\.TH .* \"ovaruz $version\"" || fail "$page.1: not of version $version"
done
cli_page=$(zcat "$prefix/share/man/man1/ovaruz-cli.1.gz" | sed 's/\\-/-/g')
completion=$prefix/share/bash-completion/completions/ovaruz-cli
commands=$(sed -n 's/^  \(\[--home DIR\] \)\{0,1\}\([a-z][a-z]*\)\( .*\)\{0,1\}$/\2/p' <<<"$cli_help")
[ -n "$commands" ] || fail "no command found in ovaruz-cli --help"
for command in $commands; do
  grep -Eq "^\.B $command( |$)" <<<"$cli_page" || fail "ovaruz-cli.1 does not describe $command"
  grep -qw -- "$command" "$completion" || fail "the completion does not know $command"
done
for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$cli_help" | sort -u); do
  grep -q -- "$option" <<<"$cli_page" || fail "ovaruz-cli.1 does not describe $option"
  grep -q -- "$option\b" "$completion" || fail "the completion does not know $option"
done

echo "=== packaging: completion"
# A data folder whose project names the completion asks the installed ovaruz-cli for.
mkdir -p "$work/home"
printf '%s\n' '[Common]' 'Project Count=2' 'Count0=My Docs' 'Count1=Photos' \
  '[My Docs]' 'Save Path=/tmp/' '[Photos]' 'Save Path=/tmp/' >"$work/home/project.ini"
# COMP_LINE up to the cursor -> the words that must be among the completions.
complete_case() {
  local line=$1 want
  shift
  got=$(PATH=$prefix/bin:$PATH bash -c 'source /usr/share/bash-completion/bash_completion
    source "$1"
    COMP_LINE=$2 COMP_POINT=${#2}
    read -ra COMP_WORDS <<<"$2"
    [[ $2 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _ovaruz_cli ovaruz-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' completion "$completion" "$line")
  for want in "$@"; do
    grep -qxF -- "$want" <<<"$got" || fail "completing '$line' gives no '$want': $(echo $got)"
  done
}
complete_case "ovaruz-cli " list create scheduler
complete_case "ovaruz-cli --home /tmp ba" backup
complete_case "ovaruz-cli list x.zip --so" --sort
complete_case "ovaruz-cli list x.zip --sort d" date directory
complete_case "ovaruz-cli extract a.zip d --overwrite " never always newer older prompt
complete_case "ovaruz-cli create a.zip --action=" update replace freshen
complete_case "ovaruz-cli --home $work/home backup M" 'My\ Docs'
complete_case "ovaruz-cli --home=$work/home restore --project " 'My\ Docs' Photos

echo "=== packaging: scheduler unit"
unit=$root/usr/lib/systemd/user/ovaruz-scheduler.service
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[ "$exec_start" = "/usr/bin/ovaruz-cli scheduler" ] || fail "unit runs '$exec_start'"
grep -qx "WantedBy=default.target" "$unit" || fail "unit: not wanted by default.target"

echo "=== packaging: lintian"
lintian --fail-on error "$deb"

if [ "$(id -u)" -ne 0 ]; then
  echo "=== packaging: not root, so the package is not installed into this machine"
  exit 0
fi
if dpkg-query -W -f='${Status}' ovaruz 2>/dev/null | grep -q 'install ok installed'; then
  fail "ovaruz is installed on this machine already; remove it (dpkg -r ovaruz) to test the package"
fi
echo "=== packaging: dpkg -i, run, dpkg -r"
dpkg -i "$deb" >/dev/null
installed_here=true
[ "$(ovaruz-cli --version)" = "ovaruz-cli $version" ] || fail "ovaruz-cli --version: $(ovaruz-cli --version)"
MANPAGER=cat MANWIDTH=80 man -l /usr/share/man/man1/ovaruz-cli.1.gz | head -n 8
if command -v systemd-analyze >/dev/null; then
  # Any message is a fault: systemd only warns about a line it cannot parse.
  unit_check=$(systemd-analyze verify /usr/lib/systemd/user/ovaruz-scheduler.service 2>&1) &&
    [ -z "$unit_check" ] || fail "ovaruz-scheduler.service: $unit_check"
else
  echo "(no systemd-analyze on this machine: the unit was checked by its lines only)"
fi
# The launcher's program must start from its installed files and keep running.
launcher=$(sed -n 's/^Exec=//p' "/usr/share/applications/$id.desktop")
mkdir -p "$work/gui-home"
OVARUZ_HOME=$work/gui-home xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  $1 &
  pid=$!
  sleep 5
  if ! kill -0 $pid 2>/dev/null; then
    wait $pid && status=0 || status=$?
    echo "the launcher command $1 ended at start with status $status" >&2
    exit 1
  fi
  if [ -n "${OVARUZ_LAUNCHER_SHOT:-}" ]; then import -window root "$OVARUZ_LAUNCHER_SHOT"; fi
  kill $pid
  wait $pid || true' launcher "$launcher" || fail "the installed launcher does not start"
dpkg -r ovaruz >/dev/null
installed_here=false
[ ! -e /usr/bin/ovaruz-cli ] || fail "dpkg -r left /usr/bin/ovaruz-cli"
echo "packaging: $deb installed, ran and was removed"
