#!/usr/bin/env bash
# Configures (the default preset of CMakePresets.json) and builds the project into a build
# folder (default: build).
# Usage: scripts/build.sh [build-dir] [extra cmake arguments...]   (a build-dir not absolute stands in the checkout)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-build}"
# A folder named by its absolute path is that folder; any other stands in the checkout.
case "$dir" in /*) ;; *) dir="$top/$dir" ;; esac
shift || true
"$top/scripts/setup.sh"
cmake -S "$top" --preset default -B "$dir" "$@"
cmake --build "$dir" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
