#!/usr/bin/env bash
# Makes (once per size and settings) the benchmark corpus: copies of real files of this machine
# (documentation, C headers, a Python library tree, the Qt 6 libraries) plus one large
# compressible text file of generated log lines and one random file. Prints the corpus folder
# on its last line; a summary goes to stderr.
#
# Usage: bench/corpus.sh   with BENCH_SCALE=full|small.
#   full (default): every regular file of /usr/share/doc, /usr/include, /usr/lib/python3.N and
#                   /usr/lib/python3/dist-packages (no __pycache__) and the libQt6*.so.* files,
#                   60 MB text, 60 MB random: about 460 MB and 17,000 files on Debian 12 with Qt.
#   small:          an even sample of those files of at most 64 KiB, 20 MB of them, 20 MB text,
#                   10 MB random: about 50 MB and 2,000 files.
# Overrides: BENCH_REAL_MB (real files to sample, 0 = all), BENCH_TEXT_MB, BENCH_RANDOM_MB,
#            BENCH_DIR (default build/bench; the corpus is BENCH_DIR/SCALE/corpus).
# Symbolic links, special files and unreadable files are not copied (counted on stderr).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"

scale="${BENCH_SCALE:-full}"
case "$scale" in
  small) real_mb=20 text_mb=20 random_mb=10 ;;
  full) real_mb=0 text_mb=60 random_mb=60 ;;
  *) echo "BENCH_SCALE must be small or full" >&2 && exit 2 ;;
esac
real_mb="${BENCH_REAL_MB:-$real_mb}"
text_mb="${BENCH_TEXT_MB:-$text_mb}"
random_mb="${BENCH_RANDOM_MB:-$random_mb}"

# Sources, in this order; those absent on this machine are left out.
python_dir=$(find /usr/lib -maxdepth 2 -path '/usr/lib/python3.*/os.py' -printf '%h\n' 2>/dev/null |
  sort -V | tail -n 1)
sources=(doc=/usr/share/doc include=/usr/include)
[ -n "$python_dir" ] && sources+=("$(basename "$python_dir")=$python_dir")
sources+=(dist-packages=/usr/lib/python3/dist-packages 'qt6=/usr/lib/x86_64-linux-gnu/libQt6*.so.*')

work="${BENCH_DIR:-$repo/build/bench}/$scale"
corpus="$work/corpus"
stamp="$work/corpus-ready"
settings="format=2 real_mb=$real_mb text_mb=$text_mb random_mb=$random_mb sources=${sources[*]}"
if [ -f "$stamp" ] && [ "$(head -n 1 "$stamp")" = "$settings" ]; then
  tail -n +2 "$stamp" >&2
  echo "$corpus"
  exit 0
fi

echo "Making the $scale corpus in $corpus" >&2
rm -rf "$corpus" "$stamp"
mkdir -p "$corpus"
summary=$(python3 - "$corpus" "$real_mb" "$text_mb" "${sources[@]}" <<'PY'
import glob, math, os, random, shutil, stat, sys

out, real_mb, text_mb, sources = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
skipped = []  # (path, reason)

def candidates(pattern):
    """Regular readable files under a folder (no __pycache__) or matching a pattern."""
    roots = glob.glob(pattern)
    if len(roots) == 1 and os.path.isdir(roots[0]) and not os.path.islink(roots[0]):
        base = roots[0]
        paths = []
        for root, dirs, names in os.walk(base):
            dirs[:] = sorted(d for d in dirs if d != "__pycache__")
            paths += [os.path.join(root, n) for n in sorted(names)]
    else:
        base, paths = None, sorted(roots)
    for path in paths:
        st = os.lstat(path)
        if stat.S_ISLNK(st.st_mode):
            skipped.append((path, "symbolic link"))
        elif not stat.S_ISREG(st.st_mode):
            skipped.append((path, "special file"))
        elif not os.access(path, os.R_OK):
            skipped.append((path, "unreadable"))
        else:
            yield (os.path.relpath(path, base) if base else os.path.basename(path)), path, st.st_size

files = []  # (destination relative to out, source, size)
for item in sources:
    name, pattern = item.split("=", 1)
    files += [(os.path.join(name, rel), path, size) for rel, path, size in candidates(pattern)]

if real_mb > 0:
    # An even sample of the smaller files, up to the budget.
    budget = real_mb * 1024 * 1024
    small = [f for f in files if f[2] <= 64 * 1024]
    step = max(1, math.ceil(sum(f[2] for f in small) / budget))
    files, total = [], 0
    for f in small[::step]:
        if total + f[2] <= budget:
            files.append(f)
            total += f[2]

count, total = 0, 0
for rel, path, _ in files:
    dest = os.path.join(out, rel)
    os.makedirs(os.path.dirname(dest), exist_ok=True)
    try:
        shutil.copy2(path, dest)
    except OSError as e:
        skipped.append((path, e.strerror))
        continue
    count += 1
    total += os.path.getsize(dest)

# The large compressible file: log-like lines with varying numbers and words.
rng = random.Random(1234)
words = ("archive backup folder entry header record volume stream buffer offset length "
         "compress inflate deflate table window symbol literal distance block checksum").split()
os.makedirs(os.path.join(out, "large"), exist_ok=True)
target = text_mb * 1024 * 1024
with open(os.path.join(out, "large", "text.log"), "wb") as f:
    written, n = 0, 0
    while written < target:
        chunk = []
        for _ in range(2000):
            n += 1
            chunk.append(f"{n:09d} t={rng.randrange(86400):05d} level={rng.choice(('info', 'warn', 'debug'))} "
                         + " ".join(rng.choice(words) for _ in range(rng.randrange(3, 12))) + "\n")
        data = "".join(chunk).encode()[: target - written]
        f.write(data)
        written += len(data)

for path, reason in skipped[:5]:
    print(f"  not copied: {path} ({reason})", file=sys.stderr)
print(f"{count} real files ({total / 1e6:.1f} MB) copied, {len(skipped)} not copied "
      "(symbolic links, special or unreadable files)")
PY
)
head -c "$((random_mb * 1024 * 1024))" /dev/urandom >"$corpus/large/random.bin"
{
  echo "$settings"
  echo "Corpus $corpus: $summary; plus $text_mb MB text and $random_mb MB random;" \
    "$(find "$corpus" -type f | wc -l) files, $(du -s --apparent-size -BM "$corpus" | cut -f1) in all"
} >"$stamp"
tail -n +2 "$stamp" >&2
echo "$corpus"
