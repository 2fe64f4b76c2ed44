#!/usr/bin/env bash
# Builds the programs (not the tests) into build/bin/ and replays every example answer file
# of examples/<program>/ in a copy of that folder under out/<program>/, printing the console
# dialogue.  The generated TOR and mesh files are left in out/.  Then tmomview reads and
# checks every TOR file written, with the mesh file of the same name (the mesh files of a
# program that writes no TOR file): its summary and findings are printed, and an error
# fails the script.  The build's progress goes to standard error.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh" >&2
cmake -S "$top" --preset default -B "$top/build" >&2
cmake --build "$top/build" --target programs -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >&2
status=0
for prog in brenvik altrosk pelvaro sundrel quenlot tmomjob; do
  src="$top/examples/$prog"
  [ -d "$src" ] || continue
  dest="$top/out/$prog"
  rm -rf "$dest"
  mkdir -p "$dest"
  cp -r "$src/." "$dest/"
  for answers in "$dest"/*.ans; do
    [ -e "$answers" ] || continue
    name="$(basename "$answers")"
    echo "=== $prog, answer file $name"
    if ! (cd "$dest" && printf '1\n%s\n' "$name" | "$top/build/bin/$prog"); then
      echo "*** $prog failed on $name"
      status=1
    fi
    echo
  done
done
for prog in brenvik altrosk pelvaro sundrel quenlot; do
  dest="$top/out/$prog"
  [ -d "$dest" ] || continue
  # One run per TOR file written, with the mesh files written beside it that no TOR
  # file names; a program that writes no TOR file has its mesh files checked.
  tors=() meshes=()
  for f in "$dest"/*.tor "$dest"/*.msh; do
    [ -e "$f" ] && [ ! -e "$top/examples/$prog/$(basename "$f")" ] || continue
    case "$f" in *.tor) tors+=("$(basename "$f")") ;; *) meshes+=("$(basename "$f")") ;; esac
  done
  runs=()
  for f in "${tors[@]}"; do runs+=("$f ${f%.tor}.msh"); done
  [ ${#tors[@]} -gt 0 ] || runs=("${meshes[*]}")
  for run in "${runs[@]}"; do
    files=()
    for f in $run; do [ -e "$dest/$f" ] && files+=("$f"); done
    echo "=== tmomview $prog: ${files[*]}"
    if ! (cd "$dest" && "$top/build/bin/tmomview" "${files[@]}"); then
      echo "*** tmomview found an error in $prog: ${files[*]}"
      status=1
    fi
    echo
  done
done
echo "Output files are in $top/out/"
exit $status
