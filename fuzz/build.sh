#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/CMakeLists.txt) with clang through the fuzz preset into a
# build folder (default build-fuzz); they land in its fuzz/ folder.
# The compiler is CXX_FUZZ, else clang++-14, else clang++.
# Usage: fuzz/build.sh [build-dir]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$top/build-fuzz}"
cxx="${CXX_FUZZ:-$(command -v clang++-14 || command -v clang++)}"
cmake -S "$top" --preset fuzz -B "$out" -DCMAKE_CXX_COMPILER="$cxx" >&2
cmake --build "$out" --target fuzz >&2
echo "fuzz targets in $out/fuzz"
