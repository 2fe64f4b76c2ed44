#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/build.sh) and runs each for a bounded time on a
# corpus seeded from examples/ and fuzz/seeds/.  Any crash, hang, leak or sanitizer
# report, or a run that ends other than normally or with one diagnostic line, fails.
#
# Usage: fuzz/run.sh [--corpus DIR] [seconds per target, default 20] [build-dir, default build-fuzz]
#
# Without --corpus every run starts again from the seeds (in the build folder): what
# CI runs.  With --corpus DIR (a folder outside the checkout, made when missing) a
# campaign keeps what it found: each target's corpus is DIR/<target>/ (the seeds are
# added to it on every run, the inputs found stay), its findings land in DIR/findings/,
# and DIR/<target>.executions adds up the executions of every run, so that short
# campaigns make one long one.  Each target reports its executions of this run and,
# with --corpus, of all runs.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
keep=""
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --corpus) [ $# -ge 2 ] || { echo "fuzz: --corpus needs a folder" >&2; exit 2; }
              keep="$2"; shift 2 ;;
    --corpus=*) keep="${1#--corpus=}"; shift ;;
    -h|--help) sed -n '2,14s/^# \{0,1\}//p' "$0"; exit 0 ;;
    -*) echo "fuzz: unknown option '$1'" >&2; exit 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
seconds="${args[0]:-20}"
out="${args[1]:-$top/build-fuzz}"
# Absolute: the targets run their programs in folders of their own.
mkdir -p "$out"
out="$(cd "$out" && pwd)"
case "$seconds" in
  ''|*[!0-9]*|0) echo "fuzz: seconds per target must be a whole number above 0, not '$seconds'" >&2; exit 2 ;;
esac
if [ -n "$keep" ]; then
  made=""
  [ -d "$keep" ] || { mkdir -p "$keep"; made=1; }
  keep="$(cd "$keep" && pwd -P)"
  case "$keep/" in
    "$(cd "$top" && pwd -P)"/*)
      [ -z "$made" ] || rmdir "$keep"
      echo "fuzz: the corpus folder '$keep' is inside the checkout; give one outside it" >&2
      exit 2 ;;
  esac
  corpora="$keep"
  findings="$keep/findings"
else
  corpora="$out/corpus"
  findings="$out"
fi
"$top/fuzz/build.sh" "$out" >/dev/null
mkdir -p "$findings"

# Seed corpora: the example answer files, and for the input-file targets each
# example input file behind the byte that picks it.  A kept corpus gets the seeds
# again (under the same names) beside what it holds.
seed() {
  local dir="$corpora/$1"
  [ -n "$keep" ] || rm -rf "$dir"
  mkdir -p "$dir"
  echo "$dir"
}
targets=()
for exe in "$out"/fuzz/fuzz_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  target="$(basename "$exe")"
  name="${target#fuzz_}"
  dir="$(seed "$name")"
  case "$name" in
    answers_*)
      cp "$top/examples/${name#answers_}"/*.ans "$dir/" ;;
    input_file_*)
      prog="${name#input_file_}"
      k=0
      for f in $(ls "$top/examples/$prog" | grep -v '\.ans$' | LC_ALL=C sort); do
        { printf "\\x$(printf %02x "$k")"; cat "$top/examples/$prog/$f"; } > "$dir/$f"
        k=$((k + 1))
      done ;;
    read_*|nyes)
      # The readers: the answer and input files behind a first byte that picks the mode.
      for f in "$top"/examples/*/*.ans "$top"/examples/*/*.isp "$top"/examples/*/*.exi; do
        { printf '\x06'; cat "$f"; } > "$dir/$(basename "$(dirname "$f")")_$(basename "$f")"
      done ;;
    *)
      # Any other target: its own seeds (fuzz/seeds/<name>; the model's targets share
      # fuzz/seeds/model), else the example files as they are.
      own="$top/fuzz/seeds/$name"
      [ -d "$own" ] || [ "${name%%_*}" != model ] || own="$top/fuzz/seeds/model"
      if [ -d "$own" ]; then
        cp "$own"/* "$dir/"
        targets+=("$target")
        continue
      fi
      for f in "$top"/examples/*/*; do
        cp "$f" "$dir/$(basename "$(dirname "$f")")_$(basename "$f")"
      done ;;
  esac
  targets+=("$target")
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets in $out/fuzz" >&2; exit 1; }

# All targets at once (each is one process); a target fails on its first finding.
status=0
total=0
pids=()
for target in "${targets[@]}"; do
  corpus="$corpora/${target#fuzz_}"
  "$out/fuzz/$target" -max_total_time="$seconds" -max_len=2048 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/$target-" "$corpus" >"$out/$target.log" 2>&1 &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  ok=1
  wait "${pids[$i]}" || ok=0
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/$target.log" | tail -1 | grep -o '[0-9]*$' || true)"
  runs="${runs:-0}"
  total=$((total + runs))
  report="$runs runs"
  if [ -n "$keep" ]; then
    # The campaign's total: the executions of every run on this corpus.
    tally="$keep/$target.executions"
    before="$(cat "$tally" 2>/dev/null || echo 0)"
    case "$before" in ''|*[!0-9]*) before=0 ;; esac
    echo $((before + runs)) > "$tally"
    inputs="$(find "$corpora/${target#fuzz_}" -type f | wc -l)"
    report="$report, $((before + runs)) in all, corpus of $inputs inputs"
  fi
  if [ "$ok" = 1 ]; then
    echo "fuzz: $target: $report, no findings"
  else
    echo "fuzz: $target FAILED after $report (log $out/$target.log)"
    tail -40 "$out/$target.log"
    status=1
  fi
done
echo "fuzz: $total runs over ${#targets[@]} targets"
exit $status
