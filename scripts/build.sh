#!/usr/bin/env bash
# Configures (the default preset of CMakePresets.json) and builds the project into a build
# folder (default: build).
# Usage: scripts/build.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-build}"
shift || true
"$top/scripts/setup.sh"
cmake -S "$top" --preset default -B "$top/$dir" "$@"
cmake --build "$top/$dir" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
