#!/usr/bin/env bash
# A long fuzzing session over the archive reader and the writer's update of an archive:
# scripts/fuzz.sh with a longer default duration, shared by the targets.
# Usage: bench/fuzz.sh [SECONDS]   (default 3600); extra libFuzzer flags may follow.
# OVZ_FUZZ_TARGETS=update (or reader) gives the whole time to one target.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
duration="${1:-3600}"
shift || true
exec bash "$repo/scripts/fuzz.sh" "$duration" "$@"
