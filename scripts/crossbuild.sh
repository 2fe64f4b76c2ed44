#!/usr/bin/env bash
# Builds the programs in several ways (build types, link-time optimisation, the
# host's instruction set, the portable rounding form, g++ and clang), runs every
# example answer file and a seeded set of generated cases with each build, and
# compares every output file, the console output, the error output and the exit
# status byte for byte.  The first difference fails the check and is named: the
# build, the file, the line number and both lines.
#
# The same for other architectures: the programs alone, built with Debian's cross
# compilers for arm64, i386 and armhf and run under qemu-user, on the examples and
# the first TMOM_CROSS_CASES generated cases (default: all of them; 400 runs take
# about a quarter of a minute under qemu).  TMOM_CROSS_ARCHS names the architectures
# (default "arm64 i386 armhf"; empty: none).  What is missing is installed with
# apt-get.
# Usage: scripts/crossbuild.sh [cases [seed]]      (default 400 cases, seed 13)
# Builds and runs go to build-cross/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cases="${1:-400}"
seed="${2:-13}"
jobs="$(nproc)"
[ "$jobs" -gt 4 ] && jobs=4
out="$top/build-cross"
cross_archs="${TMOM_CROSS_ARCHS-arm64 i386 armhf}"
cross_cases="${TMOM_CROSS_CASES:-$cases}"

# Debian architecture | GNU triplet | CMake's processor name | qemu-user program.
cross_table=(
  "arm64|aarch64-linux-gnu|aarch64|qemu-aarch64"
  "i386|i686-linux-gnu|i686|qemu-i386"
  "armhf|arm-linux-gnueabihf|armv7l|qemu-arm"
)
cross=()
for arch in $cross_archs; do
  found=""
  for entry in "${cross_table[@]}"; do
    [ "${entry%%|*}" = "$arch" ] && found="$entry"
  done
  [ -n "$found" ] || { echo "crossbuild: unknown architecture '$arch'" >&2; exit 2; }
  cross+=("$found")
done

need=()
command -v python3 >/dev/null 2>&1 || need+=(python3)
command -v clang++ >/dev/null 2>&1 || command -v clang++-14 >/dev/null 2>&1 || need+=(clang)
for entry in "${cross[@]}"; do
  IFS='|' read -r arch triplet processor qemu <<<"$entry"
  command -v "$triplet-g++" >/dev/null 2>&1 || need+=("g++-$triplet")
  command -v "$qemu" >/dev/null 2>&1 || need+=(qemu-user)
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${need[@]}"
fi
clang="$(command -v clang++ || command -v clang++-14)"
"$top/scripts/setup.sh"

# name | C++ compiler | build type (empty: the project's default) | link-time
# optimisation | extra compiler flags.  The first build is the reference.
builds=(
  "debug|g++|Debug||"
  "default|g++|||"
  "relwithdebinfo|g++|RelWithDebInfo||"
  "release|g++|Release||"
  "release-lto|g++|Release|ON|"
  "release-native|g++|Release||-march=native"
  "portable-lto-native|g++|Release|ON|-DTMOM_PORTABLE_ROUNDING -march=native"
  "clang-release|$clang|Release||"
  "clang-lto-native|$clang|Release|ON|-march=native"
)

rm -rf "$out/cases" "$out/run"
mkdir -p "$out/cases" "$out/run"
python3 "$top/scripts/crosscases.py" generate "$out/cases/generated" "$cases" "$seed"
for prog in brenvik altrosk pelvaro sundrel quenlot tmomjob; do
  cp -r "$top/examples/$prog" "$out/cases/example_$prog"
done

# run_all <bin folder> <run folder> <generated cases, all if empty> [runner...]: every
# example and the generated cases in a fresh copy, each program started by the runner.
run_all() {
  local bin="$1" dir="$2" limit="$3" c prog answers
  shift 3
  mkdir -p "$dir/generated"
  cp -r "$out/cases"/example_* "$dir"
  local list=("$out"/cases/generated/*/)
  [ -n "$limit" ] && list=("${list[@]:0:$limit}")
  for c in "${list[@]}"; do
    [ -n "$skip_threaded" ] && [ -e "$c/threaded" ] && continue
    cp -r "$c" "$dir/generated/"
  done
  for c in "$dir"/generated/*/; do
    prog="$(cat "$c/program")"
    (cd "$c" && printf '1\nrun.ans\n' | timeout 60 "$@" "$bin/$prog" >console.out 2>console.err; echo $? >status) || true
  done
  for prog in brenvik altrosk pelvaro sundrel quenlot tmomjob; do
    for answers in "$dir/example_$prog"/*.ans; do
      answers="$(basename "$answers")"
      (cd "$dir/example_$prog" && printf '1\n%s\n' "$answers" | timeout 60 "$@" "$bin/$prog" >"$answers.out" 2>"$answers.err"
       echo $? >"$answers.status") || true
    done
  done
}

status=0
reference=""
skip_threaded=""
for entry in "${builds[@]}"; do
  IFS='|' read -r name cxx type lto flags <<<"$entry"
  cmake_args=(-DCMAKE_CXX_COMPILER="$cxx" -DTMOM_TESTS=OFF)
  [ -n "$type" ] && cmake_args+=(-DCMAKE_BUILD_TYPE="$type")
  [ -n "$lto" ] && cmake_args+=(-DCMAKE_INTERPROCEDURAL_OPTIMIZATION="$lto")
  [ -n "$flags" ] && cmake_args+=(-DCMAKE_CXX_FLAGS="$flags")
  echo "crossbuild: building $name"
  rm -rf "$out/$name"
  cmake -S "$top" -B "$out/$name" -G Ninja "${cmake_args[@]}" >"$out/$name.log" 2>&1 || { cat "$out/$name.log"; exit 1; }
  cmake --build "$out/$name" -j"$jobs" >>"$out/$name.log" 2>&1 || { cat "$out/$name.log"; exit 1; }
  run_all "$out/$name/bin" "$out/run/$name" ""
  if [ -z "$reference" ]; then
    reference="$name"
    # The generated cases are meant to reach a normal end: most must.
    total="$(ls "$out/run/$name/generated" | wc -l)"
    normal="$(cat "$out/run/$name"/generated/*/status | grep -cx 0 || true)"
    echo "crossbuild: $normal of $total generated runs end normally"
    if [ $((normal * 10)) -lt $((total * 9)) ]; then
      echo "crossbuild: too few generated runs end normally" >&2
      status=1
    fi
    for f in "$out/run/$name"/example_*/*.status; do
      if [ "$(cat "$f")" != 0 ]; then
        echo "crossbuild: example ${f#"$out/run/$name/"} did not end normally" >&2
        status=1
      fi
    done
  elif ! python3 "$top/scripts/crosscases.py" compare "$out/run/$reference" "$out/run/$name" "$name"; then
    status=1
  else
    echo "crossbuild: $name gives the same bytes as $reference"
  fi
done

# The other architectures: the programs alone (no tests, no manual pages), the default
# build type, each program run by qemu-user with the target's libraries.
for entry in "${cross[@]}"; do
  IFS='|' read -r arch triplet processor qemu <<<"$entry"
  name="cross-$arch"
  echo "crossbuild: building $name"
  rm -rf "$out/$name"
  cmake -S "$top" -B "$out/$name" -G Ninja -DTMOM_TESTS=OFF -DCMAKE_SYSTEM_NAME=Linux \
    -DCMAKE_SYSTEM_PROCESSOR="$processor" -DCMAKE_CXX_COMPILER="$triplet-g++" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$qemu;-L;/usr/$triplet" >"$out/$name.log" 2>&1 || { cat "$out/$name.log"; exit 1; }
  cmake --build "$out/$name" -j"$jobs" --target programs >>"$out/$name.log" 2>&1 || { cat "$out/$name.log"; exit 1; }
  if [ "$arch" = i386 ]; then
    # The x87 unit's extended precision would move digits: the build must refuse it.
    if "$triplet-g++" -std=c++20 -fsyntax-only -mfpmath=387 -I"$top/common" "$top/common/fields.cpp" 2>/dev/null; then
      echo "crossbuild: common/fields.cpp compiles for x87 arithmetic" >&2
      status=1
    fi
  fi
  # Debian 12's qemu-i386 hangs when an i686 program starts a thread (a program that
  # does no more than start and join one hangs too), so the i386 build leaves out the
  # cases whose feed entries quenlot computes on a second thread; those entries are
  # the same function's as in every other case, which i386 runs one after another.
  skip_threaded=""
  [ "$arch" = i386 ] && skip_threaded=1
  run_all "$out/$name/bin" "$out/run/$name" "$cross_cases" "$qemu" -L "/usr/$triplet"
  skip_threaded=""
  if ! python3 "$top/scripts/crosscases.py" compare-part "$out/run/$reference" "$out/run/$name" "$name"; then
    status=1
  else
    echo "crossbuild: $name gives the same bytes as $reference ($cross_cases generated cases)"
  fi
done
exit $status
