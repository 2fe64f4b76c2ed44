#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/build.sh) and runs each for a bounded time on a
# corpus seeded from examples/.  Any crash, hang, leak or sanitizer report, or a
# run that ends other than normally or with one diagnostic line, fails.
# Usage: fuzz/run.sh [seconds per target, default 20] [build-dir, default build-fuzz]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"
out="${2:-$top/build-fuzz}"
"$top/fuzz/build.sh" "$out" >/dev/null

# Seed corpora: the example answer files, and for the input-file targets each
# example input file behind the byte that picks it.
seed() {
  local dir="$out/corpus/$1"
  rm -rf "$dir"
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
pids=()
for target in "${targets[@]}"; do
  corpus="$out/corpus/${target#fuzz_}"
  "$out/fuzz/$target" -max_total_time="$seconds" -max_len=2048 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/$target-" "$corpus" >"$out/$target.log" 2>&1 &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  if wait "${pids[$i]}"; then
    echo "fuzz: $target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$out/$target.log" | grep -o '[0-9]*$') runs, no findings"
  else
    echo "fuzz: $target FAILED (log $out/$target.log)"
    tail -40 "$out/$target.log"
    status=1
  fi
done
exit $status
