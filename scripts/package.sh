#!/usr/bin/env bash
# Makes the Debian package as Debian builds its own: the compiler and linker flags that
# dpkg-buildflags gives with every hardening feature (fortify, stack protector, relro, bindnow),
# no build type of the project's own on top, the programs and manual pages only.  The package
# (tmom-generators_<version>_<arch>.deb) is written into the build folder.
# Usage: scripts/package.sh [build-dir, default build-deb] [extra cmake arguments...]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
dir="$top/${1:-build-deb}"
shift || true
"$top/scripts/setup.sh"

flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DTMOM_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" "$@" >&2
cmake --build "$dir" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >&2
(cd "$dir" && cpack -G DEB) >&2
ls "$dir"/*.deb
