#!/usr/bin/env bash
# Times whole runs of the generators on large cases (bench/cases.sh) and prints,
# per case, the median time, the peak memory, the bytes written (files and
# console) and the ratio of the time to copying the same bytes with cat.  Then
# tmomview reads and checks the largest quenlot output, against reading the file
# with cat to /dev/null.
# Usage: bench/run.sh [runs]      (default 5 runs per case; builds into build-bench)
# Set TMOM_BENCH_BIN to a folder of built programs to skip the build.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-5}"

bin="${TMOM_BENCH_BIN:-}"
if [ -z "$bin" ]; then
  "$top/scripts/setup.sh"
  cmake -S "$top" -B "$top/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTMOM_TESTS=OFF >/dev/null
  cmake --build "$top/build-bench" -j"$(nproc)" >/dev/null
  bin="$top/build-bench/bin"
fi
if ! command -v hyperfine >/dev/null 2>&1 && [ ! -x /usr/bin/time ]; then
  echo "bench: needs hyperfine or /usr/bin/time (apt-get install hyperfine)" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$top/bench/cases.sh" "$work/full"
"$top/bench/cases.sh" "$work/quarter" 2500
# The quarter case again with twice the scatterers, and with twice the feeds.
"$top/bench/cases.sh" "$work/scatterers" 2500 40
"$top/bench/cases.sh" "$work/feeds" 2500 20 32

# median_seconds <command>: median wall time of `runs` runs after one warm-up run.
median_seconds() {
  if command -v hyperfine >/dev/null 2>&1; then
    hyperfine --warmup 1 --runs "$runs" --style none --export-json "$work/h.json" "$1" >/dev/null 2>"$work/h.err" || { cat "$work/h.err" >&2; return 1; }
    grep -o '"median": *[0-9.e+-]*' "$work/h.json" | head -1 | sed 's/.*: *//'
  else
    bash -c "$1"
    for _ in $(seq "$runs"); do
      /usr/bin/time -f %e -o "$work/t" bash -c "$1"
      cat "$work/t"
    done | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
  fi
}

printf '%-22s %10s %10s %14s %10s %8s\n' case "median s" "peak KiB" "bytes out" "cat s" ratio
# bench <label> <folder> <program> <case> <output files...>
bench() {
  local label="$1" dir="$2" prog="$3" name="$4"
  shift 4
  local run="cd '$dir' && printf '1\\n%s\\n' '$name.ans' | '$bin/$prog' > '$name.console'"
  local t peak bytes floor copy
  t="$(median_seconds "$run")"
  /usr/bin/time -f %M -o "$work/m" bash -c "$run"
  peak="$(cat "$work/m")"
  bytes=0
  copy="cd '$dir'"
  for f in "$@" "$name.console"; do
    bytes=$((bytes + $(stat -c %s "$dir/$f")))
    copy="$copy && cat '$f' > '$f.copy'"
  done
  floor="$(median_seconds "$copy")"
  printf '%-22s %10.4f %10s %14s %10.4f %8.1f\n' "$label" "$t" "$peak" "$bytes" "$floor" \
    "$(awk -v a="$t" -v b="$floor" 'BEGIN { print (b > 0 ? a / b : 0) }')"
}

bench quenlot_9999 "$work/full" quenlot quenlot_large quenlot_large.tor
bench quenlot_2500 "$work/quarter" quenlot quenlot_large quenlot_large.tor
bench quenlot_2500_s40 "$work/scatterers" quenlot quenlot_large quenlot_large.tor
bench quenlot_2500_f32 "$work/feeds" quenlot quenlot_large quenlot_large.tor
bench pelvaro_249 "$work/full" pelvaro pelvaro_249 pelvaro_249.msh
bench sundrel_501 "$work/full" sundrel sundrel_501 sundrel_501.tor sundrel_501.msh
bench brenvik_cup "$work/full" brenvik brenvik_cup brenvik_cup.tor brenvik_cup.msh

# view <label> <folder> <file>: tmomview reading and checking a file, against cat
# reading it; the bytes column is the file's size.
view() {
  local label="$1" dir="$2" file="$3"
  [ -x "$bin/tmomview" ] || return 0
  local run="cd '$dir' && '$bin/tmomview' '$file' > /dev/null"
  local t peak floor
  t="$(median_seconds "$run")"
  /usr/bin/time -f %M -o "$work/m" bash -c "$run"
  peak="$(cat "$work/m")"
  floor="$(median_seconds "cd '$dir' && cat '$file' > /dev/null")"
  printf '%-22s %10.4f %10s %14s %10.4f %8.1f\n' "$label" "$t" "$peak" "$(stat -c %s "$dir/$file")" "$floor" \
    "$(awk -v a="$t" -v b="$floor" 'BEGIN { print (b > 0 ? a / b : 0) }')"
}

view tmomview_quenlot_9999 "$work/full" quenlot_large.tor
view tmomview_quenlot_2500 "$work/quarter" quenlot_large.tor
