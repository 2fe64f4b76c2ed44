#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/build.sh) and runs each for a bounded time on a
# corpus seeded from examples/.  Any crash, hang, leak or sanitizer report, or a
# run that ends other than normally or with one diagnostic line, fails.
# Usage: fuzz/run.sh [seconds per target, default 20] [build-dir]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"
out="${2:-$top/build-libfuzzer}"
"$top/fuzz/build.sh" "$out" >/dev/null

# Seed corpora: the example answer files, and for the input-file targets each
# example input file behind the byte that picks it.
seed() {
  local dir="$out/corpus/$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  echo "$dir"
}
ans=("$top"/examples/*/*.ans)
for target in read_numbers read_name nyes; do
  dir="$(seed "$target")"
  for f in "${ans[@]}" "$top"/examples/*/*.isp "$top"/examples/*/*.exi; do
    { printf '\x06'; cat "$f"; } > "$dir/$(basename "$(dirname "$f")")_$(basename "$f")"
  done
done
targets=(fuzz_read_numbers fuzz_read_name fuzz_nyes)
# The model of tmomview: TOR text and mesh files (fuzz/seeds/model, made from the
# generators' output: an options byte, the TOR text, a NUL byte and its mesh).
dir="$(seed model)"
cp "$top"/fuzz/seeds/model/* "$dir/"
targets+=(fuzz_model)
# The scatterer data file writer reads the same TOR text.
dir="$(seed scatterers)"
cp "$top"/fuzz/seeds/model/* "$dir/"
targets+=(fuzz_scatterers)
for prog in brenvik altrosk pelvaro sundrel quenlot; do
  [ -x "$out/fuzz_answers_$prog" ] || continue
  dir="$(seed "answers_$prog")"
  cp "$top/examples/$prog"/*.ans "$dir/"
  targets+=("fuzz_answers_$prog")
done
for prog in pelvaro quenlot; do
  [ -x "$out/fuzz_input_file_$prog" ] || continue
  dir="$(seed "input_file_$prog")"
  k=0
  for f in $(ls "$top/examples/$prog" | grep -v '\.ans$' | LC_ALL=C sort); do
    { printf "\\x$(printf %02x "$k")"; cat "$top/examples/$prog/$f"; } > "$dir/$f"
    k=$((k + 1))
  done
  targets+=("fuzz_input_file_$prog")
done

# All targets at once (each is one process); a target fails on its first finding.
status=0
pids=()
for target in "${targets[@]}"; do
  corpus="$out/corpus/${target#fuzz_}"
  "$out/$target" -max_total_time="$seconds" -max_len=2048 -timeout=10 -rss_limit_mb=2048 \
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
