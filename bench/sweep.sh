#!/usr/bin/env bash
# Times a sweep of 400 brenvik members (the crossed dipoles over a cup of
# examples/brenvik/cup_crossed.ans, their length from 50 to 89.9 in steps of 0.1)
# by tmomsweep on 4 jobs, with every member checked, against running brenvik and
# then tmomview on each member one after another, as a shell loop would.  Both
# sides write the same member folders (answer file, console, errors, TOR and mesh
# file); the loop's answer files are written untimed beforehand.  Runs interleave
# (sweep first in odd pairs, loop first in even ones); each pair gives one ratio
# sweep/loop, and the line shows the median times and the median and range of the
# ratios.  Times come from bash's EPOCHREALTIME (microseconds).
#
# Usage: bench/sweep.sh [pairs]    (default 5)
# Builds the programs into build-bench as bench/run.sh does; set TMOM_BENCH_BIN to
# a folder of built programs to time those instead.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
pairs="${1:-5}"
bin="${TMOM_BENCH_BIN:-}"
if [ -z "$bin" ]; then
  "$top/scripts/setup.sh"
  cmake -S "$top" -B "$top/build-bench" -G Ninja -U CMAKE_BUILD_TYPE -U TMOM_BUILD_PROGRAMS -DTMOM_TESTS=OFF >/dev/null
  cmake --build "$top/build-bench" --target programs -j4 >/dev/null
  bin="$top/build-bench/bin"
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/tmom-sweep-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
sed 's/^95 /{length} /' "$top/examples/brenvik/cup_crossed.ans" >dipole.tmpl
range=50:89.9:0.1
members="$("$bin/tmomsweep" --dry-run --param "length=$range" brenvik dipole.tmpl | tail -n +2 | wc -l)"
[ "$members" = 400 ] || { echo "bench/sweep.sh: $members members, not 400" >&2; exit 1; }

now() { local t="$EPOCHREALTIME"; echo "${t/[.,]/}"; }

sweep_run() {
  rm -rf sweep
  local t0; t0="$(now)"
  "$bin/tmomsweep" --jobs 4 --param "length=$range" brenvik dipole.tmpl >/dev/null
  echo $(( $(now) - t0 ))
}

# The same members, their answer files written untimed by --emit-commands.
loop_run() {
  rm -rf loop
  "$bin/tmomsweep" --out loop --emit-commands /dev/null --param "length=$range" brenvik dipole.tmpl
  local t0; t0="$(now)"
  for d in loop/*/; do
    (cd "$d" && "$bin/brenvik" answers.txt </dev/null >console.txt 2>errors.txt &&
      "$bin/tmomview" cup_crossed.tor cup_crossed.msh >/dev/null)
  done
  echo $(( $(now) - t0 ))
}

sweeps=() loops=() ratios=()
for ((p = 1; p <= pairs; p++)); do
  if (( p % 2 )); then s="$(sweep_run)"; l="$(loop_run)"; else l="$(loop_run)"; s="$(sweep_run)"; fi
  sweeps+=("$s") loops+=("$l")
  ratios+=("$(awk -v s="$s" -v l="$l" 'BEGIN { printf "%.3f", s / l }')")
done
# Both sides wrote the same members.
diff -r sweep loop -x sweep.csv -x sweep.json >/dev/null || { echo "bench/sweep.sh: the sweep and the loop differ" >&2; exit 1; }

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ms() { awk -v u="$1" 'BEGIN { printf "%.1f", u / 1000 }'; }
lo="$(printf '%s\n' "${ratios[@]}" | sort -g | head -1)"
hi="$(printf '%s\n' "${ratios[@]}" | sort -g | tail -1)"
echo "| case | processors | sweep, 4 jobs (ms) | brenvik and tmomview one after another (ms) | ratio [range] |"
echo "|---|---|---|---|---|"
echo "| 400 brenvik members, crossed dipoles with cup | $(nproc) | $(ms "$(median "${sweeps[@]}")") | $(ms "$(median "${loops[@]}")") | $(median "${ratios[@]}") [$lo-$hi] |"
