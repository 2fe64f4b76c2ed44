#!/usr/bin/env bash
# Builds everything and runs every test.
# Usage: scripts/test.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-build}"
"$top/scripts/build.sh" "$@"
ctest --test-dir "$top/$dir" --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}"
