#!/usr/bin/env bash
# Times whole runs of the generators on large cases (bench/cases.sh) against their
# floor: copying the same bytes through user space (bench/floor.cpp, a read/write
# loop of 1 MiB blocks, one process) into the same files.  Both sides send the
# console to /dev/null (the floor copies the console bytes there too).  Then
# tmomview reads and checks the largest quenlot outputs, against reading the file
# through user space (the floor again, to /dev/null) and against `wc -l` on it, with
# its peak resident size over the file's size; and each of its views (--vtu,
# --svg, and --html where it has one) against the summary alone.
#
# Each case is timed in two write modes:
#   new        the output files do not exist: the outputs of the run before are
#              removed, untimed, before every run (the first run of a user);
#   overwrite  the output files exist from the run before.  The program then writes
#              new files beside them and renames them into place; the floor
#              truncates and rewrites its files in place.
# Runs interleave the program and its floor (program first in odd pairs, floor
# first in even ones); each pair gives one ratio program/floor, and the table shows
# the median of the times, the median of the ratios and their range (min-max).
# Beside it, `cat` into new files (an in-kernel copy that a generator cannot use).
# Times come from bash's EPOCHREALTIME (microseconds).
#
# Usage: bench/run.sh [pairs]    (default 9 pairs per case and write mode)
# Builds the project's default build (no build type given) into build-bench, and
# says which build type and flags that is.  Set TMOM_BENCH_BIN to a folder of built
# programs to time those instead.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
pairs="${1:-9}"

bin="${TMOM_BENCH_BIN:-}"
build="$top/build-bench"
if [ -z "$bin" ]; then
  "$top/scripts/setup.sh"
  # The CMake file API tells which build type the configuration chose.
  mkdir -p "$build/.cmake/api/v1/query"
  touch "$build/.cmake/api/v1/query/codemodel-v2"
  # No build type and every program: the project's defaults, also in a folder configured before.
  cmake -S "$top" -B "$build" -G Ninja -U CMAKE_BUILD_TYPE -U TMOM_BUILD_PROGRAMS -DTMOM_TESTS=OFF >/dev/null
  cmake --build "$build" --target programs -j4 >/dev/null
  bin="$build/bin"
  reply="$(ls -t "$build"/.cmake/api/v1/reply/target-quenlot-*.json | head -1)"
  type="$(basename "$reply" | sed -E 's/^target-quenlot-(.*)-[0-9a-f]+\.json$/\1/')"
  case "$type" in target-quenlot-*|"") type="none" ;; esac
  # The compile flags of quenlot's sources, as the build gives them.
  flags="$(awk '/"compileCommandFragments"/ { on = 1 }
    on && /"fragment"/ { sub(/.*"fragment" : "/, ""); sub(/",?$/, ""); printf "%s%s", sep, $0; sep = " " }
    on && /^[[:space:]]*\],?$/ { exit }' "$reply")"
  build_note="the project's default build, CMAKE_BUILD_TYPE $type ($flags), in build-bench"
else
  build_note="the programs in $bin"
fi
# The compiler, extra flags and link-time optimisation of the build timed.
cache="$bin/../CMakeCache.txt"
if [ -f "$cache" ]; then
  cxx="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")"
  extra="$(sed -n 's/^CMAKE_CXX_FLAGS:[A-Z]*=//p' "$cache")"
  ipo="$(sed -n 's/^CMAKE_INTERPROCEDURAL_OPTIMIZATION:[A-Z]*=//p' "$cache")"
  build_note="$build_note, $("$cxx" --version | head -1)${extra:+, flags $extra}${ipo:+, link-time optimisation $ipo}"
fi
mkdir -p "$build"
"${CXX:-c++}" -O2 -Wl,--as-needed -o "$build/floor" "$top/bench/floor.cpp"
floor="$build/floor"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$top/bench/cases.sh" "$work/full"
"$top/bench/cases.sh" "$work/quarter" 2500
# The quarter case again with twice the scatterers, and with twice the feeds.
"$top/bench/cases.sh" "$work/scatterers" 2500 40
"$top/bench/cases.sh" "$work/feeds" 2500 20 32

# The microseconds of EPOCHREALTIME.
now_us() {
  local t="$EPOCHREALTIME"
  echo "$((10#${t%.*} * 1000000 + 10#${t#*.}))"
}

# stats: reads numbers, one a line; prints "median min max".
stats() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    print m, v[1], v[NR] }'
}

echo "bench: $pairs pairs per case and write mode; build: $build_note"
echo "floor: bench/floor.cpp copying the same bytes (a copy of the outputs just made) through user space into the same files (console bytes to /dev/null)"
echo "times in ms (medians); ratio = program/floor per pair: median [min-max]; cat: new files, beside"
echo "start: the program's own start and exit (--version); * marks a case whose time is under 4 times that:"
echo "       there start-up dominates, and the table says so in place of the ratios"
printf '%-18s %12s %8s %6s | %8s %8s %-16s | %8s %8s %-16s | %7s %5s\n' case "bytes out" "peak KiB" start \
  "new" floor "ratio" "overwr" floor "ratio" "cat" ratio

# bench <label> <folder> <program> <case> <output files...>
bench() {
  local label="$1" dir="$2" prog="$3" name="$4"
  shift 4
  local outputs=("$@")
  local i t0 t1 tp tf sm pm fm rm_ rlo rhi cm
  cd "$dir"
  # The outputs of one run are the floor's sources.
  rm -f "${outputs[@]}"
  "$bin/$prog" "$name.ans" < /dev/null > "$name.console.src"
  local copies=() cats=() targets=() bytes=0 f
  for f in "${outputs[@]}"; do
    cp "$f" "$f.src"
    copies+=("$f.src" "$f.copy")
    targets+=("$f.copy")
    bytes=$((bytes + $(stat -c %s "$f")))
  done
  copies+=("$name.console.src" /dev/null)
  bytes=$((bytes + $(stat -c %s "$name.console.src")))
  local peak="-"
  if [ -x /usr/bin/time ]; then
    rm -f "${outputs[@]}"
    /usr/bin/time -f %M -o "$work/m" "$bin/$prog" "$name.ans" < /dev/null > /dev/null
    peak="$(cat "$work/m")"
  fi

  : > "$work/s"
  for i in $(seq "$pairs"); do
    t0="$(now_us)"
    "$bin/$prog" --version > /dev/null
    t1="$(now_us)"
    echo $((t1 - t0)) >> "$work/s"
  done
  read -r sm _ _ < <(stats < "$work/s")

  local mode line=() ratios=()
  for mode in new overwrite; do
    : > "$work/p"; : > "$work/f"; : > "$work/r"
    for i in $(seq "$pairs"); do
      local order="pf"
      [ $((i % 2)) -eq 0 ] && order="fp"
      local side
      for side in ${order:0:1} ${order:1:1}; do
        if [ "$side" = p ]; then
          [ "$mode" = new ] && rm -f "${outputs[@]}"
          t0="$(now_us)"
          "$bin/$prog" "$name.ans" < /dev/null > /dev/null
          t1="$(now_us)"
          tp=$((t1 - t0))
        else
          [ "$mode" = new ] && rm -f "${targets[@]}"
          t0="$(now_us)"
          "$floor" "${copies[@]}"
          t1="$(now_us)"
          tf=$((t1 - t0))
        fi
      done
      echo "$tp" >> "$work/p"
      echo "$tf" >> "$work/f"
      awk -v a="$tp" -v b="$tf" 'BEGIN { printf "%.4f\n", a / b }' >> "$work/r"
    done
    read -r pm _ _ < <(stats < "$work/p")
    read -r fm _ _ < <(stats < "$work/f")
    read -r rm_ rlo rhi < <(stats < "$work/r")
    line+=("$(awk -v p="$pm" -v f="$fm" 'BEGIN { printf "%8.1f %8.1f", p / 1000, f / 1000 }')")
    ratios+=("$(awk -v r="$rm_" -v lo="$rlo" -v hi="$rhi" 'BEGIN { printf "%.2f [%.2f-%.2f]", r, lo, hi }')")
  done

  # cat into new files, console to /dev/null, with the program's new-file median.
  : > "$work/c"
  for i in $(seq "$pairs"); do
    rm -f "${targets[@]}"
    t0="$(now_us)"
    local k
    for ((k = 0; k + 1 < ${#copies[@]}; k += 2)); do cat "${copies[k]}" > "${copies[k + 1]}"; done
    t1="$(now_us)"
    echo $((t1 - t0)) >> "$work/c"
  done
  read -r cm _ _ < <(stats < "$work/c")
  local pnew
  pnew="$(echo "${line[0]}" | awk '{ print $1 }')"
  local mark=" " cat_ratio
  cat_ratio="$(awk -v p="$pnew" -v c="$cm" 'BEGIN { printf "%.2f", p * 1000 / c }')"
  if awk -v p="$pnew" -v s="$sm" 'BEGIN { exit !(p * 1000 < 4 * s) }'; then
    mark="*"
    ratios=(start-up start-up)
    cat_ratio="-"
  fi
  printf '%-18s %12s %8s %6.1f | %s %-16s | %s %-16s | %7.1f %5s\n' "$label$mark" "$bytes" "$peak" \
    "$(awk -v s="$sm" 'BEGIN { print s / 1000 }')" "${line[0]}" "${ratios[0]}" "${line[1]}" "${ratios[1]}" \
    "$(awk -v c="$cm" 'BEGIN { print c / 1000 }')" "$cat_ratio"
  rm -f "${outputs[@]}" "${targets[@]}"
  cd "$top"
}

bench quenlot_9999 "$work/full" quenlot quenlot_large quenlot_large.tor
bench quenlot_2500 "$work/quarter" quenlot quenlot_large quenlot_large.tor
bench quenlot_2500_s40 "$work/scatterers" quenlot quenlot_large quenlot_large.tor
bench quenlot_2500_f32 "$work/feeds" quenlot quenlot_large quenlot_large.tor
bench pelvaro_249 "$work/full" pelvaro pelvaro_249 pelvaro_249.msh
bench sundrel_501 "$work/full" sundrel sundrel_501 sundrel_501.tor sundrel_501.msh
bench brenvik_cup "$work/full" brenvik brenvik_cup brenvik_cup.tor brenvik_cup.msh

# tmomview reading and checking a file, against the floor reading it through user
# space to /dev/null and against `wc -l` on it (what reading a file of lines takes at
# the least), interleaved in pairs; cat of the file to /dev/null beside.  Then its
# views: each option's run against the summary alone, interleaved in pairs the same
# way.  peak/size is the peak resident size over the file's size.
echo
echo "tmomview: reads and checks a file; floor: the same bytes read through user space to /dev/null; wc: wc -l on the file"
printf '%-22s %12s %8s %9s | %8s %8s %-16s | %7s %-16s | %7s %5s\n' file "bytes in" "peak KiB" "peak/size" \
  read floor ratio "wc -l" ratio cat ratio
# ratio_of <file of ratios>: "median [min-max]".
ratio_of() {
  stats < "$1" | awk '{ printf "%.2f [%.2f-%.2f]", $1, $2, $3 }'
}
view() {
  local label="$1" dir="$2" file="$3"
  [ -x "$bin/tmomview" ] || return 0
  local i t0 t1 tp tf tw peak="-" share="-" pm fm wm cm
  cd "$dir"
  "$bin/tmomview" "$file" > /dev/null || true  # warms the page cache
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M -o "$work/m" "$bin/tmomview" "$file" > /dev/null || true
    peak="$(cat "$work/m")"
    share="$(awk -v p="$peak" -v s="$(stat -c %s "$file")" 'BEGIN { printf "%.2f", p * 1024 / s }')"
  fi
  : > "$work/p"; : > "$work/f"; : > "$work/w"; : > "$work/r"; : > "$work/rw"; : > "$work/c"
  for i in $(seq "$pairs"); do
    t0="$(now_us)"
    "$bin/tmomview" "$file" > /dev/null || true
    t1="$(now_us)"
    tp=$((t1 - t0))
    t0="$(now_us)"
    "$floor" "$file" /dev/null
    t1="$(now_us)"
    tf=$((t1 - t0))
    t0="$(now_us)"
    wc -l "$file" > /dev/null
    t1="$(now_us)"
    tw=$((t1 - t0))
    echo "$tp" >> "$work/p"
    echo "$tf" >> "$work/f"
    echo "$tw" >> "$work/w"
    awk -v a="$tp" -v b="$tf" 'BEGIN { printf "%.4f\n", a / b }' >> "$work/r"
    awk -v a="$tp" -v b="$tw" 'BEGIN { printf "%.4f\n", a / b }' >> "$work/rw"
    t0="$(now_us)"
    cat "$file" > /dev/null
    t1="$(now_us)"
    echo $((t1 - t0)) >> "$work/c"
  done
  read -r pm _ _ < <(stats < "$work/p")
  read -r fm _ _ < <(stats < "$work/f")
  read -r wm _ _ < <(stats < "$work/w")
  read -r cm _ _ < <(stats < "$work/c")
  printf '%-22s %12s %8s %9s | %8.1f %8.1f %-16s | %7.1f %-16s | %7.1f %5.1f\n' "$label" "$(stat -c %s "$file")" \
    "$peak" "$share" "$(awk -v p="$pm" 'BEGIN { print p / 1000 }')" "$(awk -v f="$fm" 'BEGIN { print f / 1000 }')" \
    "$(ratio_of "$work/r")" "$(awk -v w="$wm" 'BEGIN { print w / 1000 }')" "$(ratio_of "$work/rw")" \
    "$(awk -v c="$cm" 'BEGIN { print c / 1000 }')" "$(awk -v p="$pm" -v c="$cm" 'BEGIN { print p / c }')"
  cd "$top"
}

# views <label> <folder> <file>: each view option the program offers against the
# summary alone, in interleaved pairs (the view first in odd pairs).
views() {
  local label="$1" dir="$2" file="$3"
  [ -x "$bin/tmomview" ] || return 0
  local option i t0 t1 tv ts side order help vm sm
  help="$("$bin/tmomview" --help)"
  cd "$dir"
  for option in vtu svg html; do
    grep -q -- "--$option " <<< "$help" || continue
    : > "$work/v"; : > "$work/s"; : > "$work/r"
    for i in $(seq "$pairs"); do
      order="vs"
      [ $((i % 2)) -eq 0 ] && order="sv"
      for side in ${order:0:1} ${order:1:1}; do
        t0="$(now_us)"
        if [ "$side" = v ]; then
          "$bin/tmomview" "--$option" "$work/view.$option" "$file" > /dev/null || true
        else
          "$bin/tmomview" "$file" > /dev/null || true
        fi
        t1="$(now_us)"
        if [ "$side" = v ]; then tv=$((t1 - t0)); else ts=$((t1 - t0)); fi
      done
      echo "$tv" >> "$work/v"
      echo "$ts" >> "$work/s"
      awk -v a="$tv" -v b="$ts" 'BEGIN { printf "%.4f\n", a / b }' >> "$work/r"
    done
    rm -f "$work/view.$option"
    read -r vm _ _ < <(stats < "$work/v")
    read -r sm _ _ < <(stats < "$work/s")
    printf '%-22s %-8s | %8.1f %8.1f %-16s\n' "$label" "--$option" "$(awk -v v="$vm" 'BEGIN { print v / 1000 }')" \
      "$(awk -v s="$sm" 'BEGIN { print s / 1000 }')" "$(ratio_of "$work/r")"
  done
  cd "$top"
}

# The outputs of the largest cases, written once more for reading.
(cd "$work/full" && "$bin/quenlot" quenlot_large.ans < /dev/null > /dev/null)
(cd "$work/quarter" && "$bin/quenlot" quenlot_large.ans < /dev/null > /dev/null)
view tmomview_quenlot_9999 "$work/full" quenlot_large.tor
view tmomview_quenlot_2500 "$work/quarter" quenlot_large.tor
echo
echo "tmomview views: the run with the option against the summary alone (ratio = view/summary per pair)"
printf '%-22s %-8s | %8s %8s %-16s\n' file option view summary ratio
views tmomview_quenlot_9999 "$work/full" quenlot_large.tor

echo
echo "targets: quenlot_9999 new files at most 1.15 times the floor, overwriting at most 1.05;"
echo "         tmomview reading at most 10 times wc -l, peak/size at most 0.5, each view at most 1.5 times the summary"
