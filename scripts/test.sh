#!/usr/bin/env bash
# Builds everything and runs every test.
# Usage: scripts/test.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-build}"
# A folder named by its absolute path is that folder; any other stands in the checkout.
case "$dir" in /*) ;; *) dir="$top/$dir" ;; esac
"$top/scripts/build.sh" "$@"
ctest --test-dir "$dir" --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}"
