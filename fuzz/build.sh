#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) into a folder (default build-libfuzzer):
#   fuzz_read_numbers, fuzz_read_name, fuzz_nyes       the readers
#   fuzz_model                                           tmomview's model: TOR and mesh files
#   fuzz_scatterers                                      tmomview's scatterer data file writer
#   fuzz_answers_<program>                               a whole run on fuzzed answers
#   fuzz_input_file_<program>  (quenlot, pelvaro)        a whole run on a fuzzed input file
# A program is compiled from its own sources with its main renamed.
# Usage: fuzz/build.sh [build-dir]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$top/build-libfuzzer}"
cxx="${CXX_FUZZ:-$(command -v clang++-14 || command -v clang++)}"
mkdir -p "$out/obj"

flags=(-std=c++20 -g -O1 -Wall -Wextra -fno-omit-frame-pointer
       -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
       -DTMOM_VERSION='"fuzz"' -DTMOM_EXAMPLES_DIR="\"$top/examples\""
       -I"$top/common" -I"$top/tmomsub" -I"$top/model" -I"$top/fuzz")
link=(-fsanitize=fuzzer,address,undefined -Wl,--wrap=fopen)

jobs=0
failed="$out/obj/.failed"
rm -f "$failed"
# compile <object> <source> [extra flags...], several at a time
compile() {
  local obj="$1" src="$2"
  shift 2
  if [ "$jobs" -ge "$(nproc)" ]; then wait -n || true; jobs=$((jobs - 1)); fi
  { "$cxx" "${flags[@]}" "$@" -c "$src" -o "$obj" || touch "$failed"; } &
  jobs=$((jobs + 1))
}

shared=()
for src in "$top"/common/*.cpp "$top"/tmomsub/*.cpp "$top"/model/*.cpp "$top"/fuzz/harness.cpp; do
  obj="$out/obj/$(basename "$(dirname "$src")")_$(basename "${src%.cpp}").o"
  compile "$obj" "$src"
  shared+=("$obj")
done
programs=()
declare -A program_objs
for prog in brenvik altrosk pelvaro sundrel quenlot; do
  [ -d "$top/$prog" ] || continue
  programs+=("$prog")
  objs=()
  for src in "$top/$prog"/*.cpp; do
    obj="$out/obj/${prog}_$(basename "${src%.cpp}").o"
    extra=(-I"$top/$prog")
    grep -q '^int main(' "$src" && extra+=(-Dmain=tmom_program_main)
    compile "$obj" "$src" "${extra[@]}"
    objs+=("$obj")
  done
  program_objs[$prog]="${objs[*]}"
  compile "$out/obj/fuzz_answers_$prog.o" "$top/fuzz/fuzz_answers.cpp" -DFUZZ_PROGRAM="\"$prog\""
  case "$prog" in
    quenlot|pelvaro)
      compile "$out/obj/fuzz_input_file_$prog.o" "$top/fuzz/fuzz_input_file.cpp" -DFUZZ_PROGRAM="\"$prog\"" ;;
  esac
done
for target in read_numbers read_name nyes model scatterers; do
  compile "$out/obj/fuzz_$target.o" "$top/fuzz/fuzz_$target.cpp"
done
wait
[ ! -e "$failed" ] || { echo "fuzz: compilation failed" >&2; exit 1; }

for target in read_numbers read_name nyes model scatterers; do
  "$cxx" "${link[@]}" "$out/obj/fuzz_$target.o" "${shared[@]}" -o "$out/fuzz_$target"
done
for prog in "${programs[@]}"; do
  # shellcheck disable=SC2086
  "$cxx" "${link[@]}" "$out/obj/fuzz_answers_$prog.o" ${program_objs[$prog]} "${shared[@]}" \
    -o "$out/fuzz_answers_$prog"
  case "$prog" in
    quenlot|pelvaro)
      # shellcheck disable=SC2086
      "$cxx" "${link[@]}" "$out/obj/fuzz_input_file_$prog.o" ${program_objs[$prog]} "${shared[@]}" \
        -o "$out/fuzz_input_file_$prog" ;;
  esac
done
echo "fuzz targets in $out"
