#!/usr/bin/env bash
# Checks the include layering, installs what is missing, checks the formatting, then builds and
# runs every test twice, with two compilers: a GCC release build with warnings as errors, and a
# clang debug build with AddressSanitizer and UndefinedBehaviorSanitizer (warnings as errors too);
# then runs clang-tidy on src/ (new findings fail), fuzzes the reader and the writer's update for a
# bounded time (OVARUZ_FUZZ_SECONDS, default 60, shared by the two), and checks the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."
# The layering of #include lines, before anything is installed or built.
bash scripts/check-includes.sh
bash scripts/deps.sh test
# The formatting of the sources (.clang-format), once clang-format is installed.
bash scripts/format.sh --check

jobs=$(nproc 2>/dev/null || echo 2)
for preset in ci asan; do
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset: test"
  ctest --preset "$preset" -j "$jobs"
done
# clang-tidy on src/ with the clang build's compile commands; fails on findings not in
# scripts/tidy-baseline.txt.
echo "=== clang-tidy"
bash scripts/tidy.sh build/asan
# A short bounded run of the fuzzers (clang, libFuzzer) over the shared fixtures: the reader's,
# then the writer's update.
echo "=== fuzz: ${OVARUZ_FUZZ_SECONDS:-60} s"
bash scripts/fuzz.sh "${OVARUZ_FUZZ_SECONDS:-60}"
# The Debian package from the ci build: install rules, launcher, AppStream data, man pages,
# completion, lintian, and as root dpkg -i, a run of the installed programs, dpkg -r.
echo "=== packaging"
bash packaging/check-package.sh build/ci
echo "All tests passed (ci and asan builds, clang-tidy, fuzzing, packaging)."
