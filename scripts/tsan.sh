#!/usr/bin/env bash
# Builds the programs and the tests of how a run stops (a failure, an interrupt, a
# write failure, what stays in the files) with ThreadSanitizer, and runs those tests:
# quenlot computes a large array's feed entries on threads beside the run's, and the
# picture of a large model draws its views, and tmomview checks a large model, on threads
# of their own (the Svg and Checks tests), and a large TOR file is read in pieces on threads
# (the PiecesRead tests), a large VTK file's grid is made and its base64 arrays encoded on
# threads (the Vtu and TextSink tests), the page lays a large model out on threads (the
# HtmlModel tests), and tmomview writes each view's pieces on a thread of their own (the
# TmomviewViews and ProgramsOutputFaults tests).
# Usage: scripts/tsan.sh [build-dir] [extra cmake arguments...]    (default build-tsan)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-build-tsan}"
# A folder named by its absolute path is that folder; any other stands in the checkout.
case "$dir" in /*) ;; *) dir="$top/$dir" ;; esac
shift || true
"$top/scripts/setup.sh"
cmake -S "$top" --preset default -B "$dir" -DTMOM_TSAN=ON "$@"
tests=(channels_test input_replay_test quenlot_failure_test quenlot_interrupt_test quenlot_large_stop_test
       quenlot_output_test programs_fault_test programs_inputs_kept_test model_views_test
       model_checks_test model_tasks_test model_parallel_read_test model_html_test tmomview_views_test
       programs_output_faults_test)
cmake --build "$dir" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target programs "${tests[@]}"
# A race ends the program with a report on standard error, which the tests compare.
TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}" \
  ctest --test-dir "$dir" --output-on-failure --timeout 300 -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}" \
    -R '^(Channels|ChannelsOutputs|InputReplay|QuenlotFailure|QuenlotInterrupt|QuenlotLargeStop|QuenlotOutput|ProgramsFault|ProgramsInputsKept|Svg|Scene|Vtu|HtmlModel|TextSink|Checks|Tasks|PiecesRead|TmomviewViews|ProgramsOutputFaults)\.'
