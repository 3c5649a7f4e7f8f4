#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs them one after the other, sharing
# the time: reader_fuzzer (the archive reader) for half of it, update_fuzzer (the writer updating
# an existing archive) for the rest.
# Usage: scripts/fuzz.sh [SECONDS]   (default 60). Extra libFuzzer flags may follow the duration.
# OVZ_FUZZ_TARGETS="update" (or "reader") runs one target for the whole time.
# OVZ_FUZZ_ZIP_SOURCES=DIR fuzzes a copy of src/zip (a folder named zip) instead of src/zip.
# The corpora live in build/fuzz/corpus (reader) and build/fuzz/corpus-update, seeded from the
# shared fixtures and a few archives made here; crash, timeout, out-of-memory and leak inputs are
# written to build/fuzz/ (named after the target). Exits non-zero when a fuzzer found something.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
duration="${1:-60}"
shift || true
build="$repo/build/fuzz"

# The build's packages, the compiler and its fuzzing runtime, installed when missing.
bash "$repo/scripts/deps.sh" fuzz

CC=clang CXX=clang++ cmake -S "$repo/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOVZ_FUZZ_ZIP_SOURCES="${OVZ_FUZZ_ZIP_SOURCES:-$repo/src/zip}" >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"

corpus="$build/corpus"
mkdir -p "$corpus"
fixtures="$repo/../shared/fixtures"
if [ -d "$fixtures" ]; then
  while IFS= read -r -d '' f; do
    rel="${f#"$fixtures"/}"
    cp -n "$f" "$corpus/seed-${rel//\//_}"
    chmod u+w "$corpus/seed-${rel//\//_}"
  done < <(find "$fixtures" -type f -iname '*.zip' -print0)
fi

# A few small archives made on the spot: stored, deflated, folders, encrypted, streamed (data
# descriptors) and one without its end record (the rebuild from local headers).
seeds="$(mktemp -d)"
trap 'rm -rf "$seeds"' EXIT
mkdir -p "$seeds/src/dir/sub"
printf 'hello hello hello hello\n' >"$seeds/src/a.txt"
seq 1 2000 >"$seeds/src/dir/numbers.txt"
printf '\000\001\002\003' >"$seeds/src/dir/sub/bin.dat"
if command -v zip >/dev/null; then
  (cd "$seeds/src" && zip -q -r -0 "$corpus/made-stored.zip" . &&
    zip -q -r -9 "$corpus/made-deflated.zip" . &&
    zip -q -r -P pw "$corpus/made-encrypted.zip" . &&
    zip -q -z "$corpus/made-deflated.zip" <<<"an archive comment" &&
    zip -q -fd - a.txt >"$corpus/made-streamed.zip") || true
fi
# AES entries with the fuzzer's password, so that inputs reach decryption and authentication.
if command -v 7zz >/dev/null; then
  (cd "$seeds/src" && 7zz a -tzip -mem=AES256 -ppw "$corpus/made-aes256.zip" . >/dev/null &&
    7zz a -tzip -mem=AES128 -mx=0 -ppw "$corpus/made-aes128-stored.zip" . >/dev/null) || true
fi
if command -v python3 >/dev/null; then
  python3 - "$corpus" <<'PY' || true
import io, sys, zipfile
out = sys.argv[1]
buf = io.BytesIO()
with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("x/y.txt", "some text " * 50)
    info = zipfile.ZipInfo("note.txt")
    info.comment = b"entry comment"
    z.writestr(info, "note")
data = buf.getvalue()
open(f"{out}/made-py.zip", "wb").write(data)
# Cut before the central directory: only local headers remain.
open(f"{out}/made-no-end.zip", "wb").write(data[: data.find(b"PK\x01\x02")])


class Unseekable(io.RawIOBase):
    def __init__(self):
        self.parts = []
    def writable(self):
        return True
    def write(self, b):
        self.parts.append(bytes(b))
        return len(b)


stream = Unseekable()
with zipfile.ZipFile(stream, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("streamed.txt", "streamed " * 100)
open(f"{out}/made-py-streamed.zip", "wb").write(b"".join(stream.parts))
PY
fi

# The update target's inputs are an options byte (bits 0-1: no encryption, traditional, AES-128,
# AES-256; bit 2: split set; bit 3: stored; bit 4: three threads; bit 5: freshen first; bit 6: new
# comment) and then the archive. Every archive of the reader's corpus is a seed with its own
# options byte, so that together they cover every option; the split sets of the fixtures are
# seeds of their volumes in order, joined by the marker the target cuts them at.
update_corpus="$build/corpus-update"
mkdir -p "$update_corpus"
command -v python3 >/dev/null && python3 - "$corpus" "$update_corpus" "$fixtures" <<'PY'
import os, sys
corpus, out, fixtures = sys.argv[1:4]
marker = b"\nOVZ-NEXT-VOLUME\n"
def seed(name, options, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes([options]) + data)
for i, name in enumerate(sorted(os.listdir(corpus))):
    if name.startswith(("seed-", "made-")):
        with open(os.path.join(corpus, name), "rb") as f:
            seed(name, (i * 37) % 128 & ~4, f.read())
if os.path.isdir(fixtures):
    for root, _, files in os.walk(fixtures):
        for name in files:
            stem, ext = os.path.splitext(name)
            if ext.lower() != ".zip" or stem + ".z01" not in files:
                continue
            volumes, n = [], 1
            while stem + ".z%02d" % n in files:
                volumes.append(os.path.join(root, stem + ".z%02d" % n))
                n += 1
            volumes.append(os.path.join(root, name))
            data = marker.join(open(v, "rb").read() for v in volumes)
            for options in (4, 4 | 3, 4 | 1 | 32):
                seed("split-%s-%d.bin" % (stem, options), options, data)
# A split set made here whose entries each lie on one volume, so that its update can succeed
# (the fixtures' sets have entries that continue on the next volume).
import struct, zlib
def entry(name, data, disk, offset):
    crc = zlib.crc32(data)
    fields = (10, 0, 0, 0, 0x21, crc, len(data), len(data), len(name))
    local = struct.pack("<I5H3IHH", 0x04034B50, *fields, 0) + name + data
    central = struct.pack("<IH5H3I5HII", 0x02014B50, 0x031E, *fields, 0, 0, disk, 0,
                          0o100644 << 16, offset) + name
    return local, central
local_a, central_a = entry(b"a.txt", b"first volume " * 20, 0, 4)
local_b, central_b = entry(b"dir/b.txt", b"second volume " * 20, 1, 0)
directory = central_a + central_b
end = struct.pack("<IHHHHIIH", 0x06054B50, 1, 1, 1, 2, len(directory), len(local_b), 0)
volumes = marker.join([b"PK\x07\x08" + local_a, local_b + directory + end])
for options in (4, 4 | 3, 4 | 1 | 32 | 64):
    seed("split-made-%d.bin" % options, options, volumes)
PY

cd "$build"
# Each input is written out, extracted or updated: a memory-backed temporary folder keeps that
# cheap.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
# OVZ_FUZZ_TARGETS names the targets to run, in order (default "reader update"); they share the
# duration evenly, the first ones taking the odd seconds.
read -r -a targets <<<"${OVZ_FUZZ_TARGETS:-reader update}"
# Runs one target for its share of the time and reports what it found.
run_target() {
  local target="$1" seconds="$2" dir="$3"
  shift 3
  set +e
  "./$target" -max_total_time="$seconds" -max_len=262144 -rss_limit_mb=1024 -timeout=10 \
    -artifact_prefix="$build/$target-" -print_final_stats=1 "$@" "$dir"
  local status=$?
  set -e
  if [ $status -eq 72 ]; then
    echo "fuzz: $target interrupted" >&2
  elif [ $status -ne 0 ]; then
    echo "fuzz: $target found something (exit $status); its inputs are in $build/" \
      "($target-crash-*, -timeout-*, -oom-*, -leak-*)" >&2
  fi
  return $status
}
status=0
left=$duration
for ((i = 0; i < ${#targets[@]}; i++)); do
  case "${targets[i]}" in
    reader) dir="$corpus" ;;
    update) dir="$update_corpus" ;;
    *) echo "fuzz: unknown target ${targets[i]} (reader, update)" >&2 && exit 2 ;;
  esac
  share=$(((left + ${#targets[@]} - i - 1) / (${#targets[@]} - i)))
  [ "$share" -ge 1 ] || share=1
  left=$((left - share))
  echo "=== fuzz: ${targets[i]}_fuzzer, $share s"
  run_target "${targets[i]}_fuzzer" "$share" "$dir" "$@" || status=$?
  if [ $status -eq 72 ]; then exit $status; fi
done
exit $status
