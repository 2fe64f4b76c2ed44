#!/usr/bin/env bash
# Installs a build into a scratch prefix (cmake --install) and checks what lands there: each
# program in bin/ with its gzipped manual page in share/man/man1/, the README, the copyright file
# (with the licence), the changelog, the examples and the JSON Schema of tmomview --json in
# share/doc/tmom-generators/.  Then runs every installed program, found by name on PATH, on the
# installed examples in a scratch folder: each answer file is replayed and the run (console and
# files) must equal the same run of the program in the build tree; a program without answer files
# (the model reader) reads every TOR file those runs wrote, folder by folder, and must end with 0.
# Usage: scripts/install-test.sh build-dir prefix program...
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
prefix="$2"
shift 2
programs=("$@")
[ ${#programs[@]} -gt 0 ] || { echo "install-test: no programs named" >&2; exit 2; }

fail() { echo "install-test: $*" >&2; exit 1; }

rm -rf "$prefix"
mkdir -p "$prefix"
prefix="$(cd "$prefix" && pwd)"
cmake --install "$build" --prefix "$prefix" >/dev/null
doc="$prefix/share/doc/tmom-generators"

# What is installed.
[ "$(ls "$prefix/bin" | LC_ALL=C sort)" = "$(printf '%s\n' "${programs[@]}" | LC_ALL=C sort)" ] ||
  fail "bin/ holds $(ls "$prefix/bin" | tr '\n' ' '), not the programs ${programs[*]}"
cmp -s "$doc/README.md" "$top/README.md" || fail "$doc/README.md is not the README.md of the sources"
grep -q "^License: Expat$" "$doc/copyright" || fail "$doc/copyright names no licence"
grep -qF "$(sed -n 5p "$top/LICENSE")" "$doc/copyright" || fail "$doc/copyright lacks the licence text"
gzip -dc "$doc/changelog.gz" | head -1 | grep -q "^tmom-generators (" || fail "$doc/changelog.gz is no changelog"
cmp -s "$doc/tmomview-report.schema.json" "$top/docs/tmomview-report.schema.json" ||
  fail "$doc/tmomview-report.schema.json is not the JSON Schema of the sources"
diff -r "$doc/examples" "$top/examples" >/dev/null || fail "$doc/examples are not the examples"
export PATH="$prefix/bin:$PATH"
for prog in "${programs[@]}"; do
  [ "$(command -v "$prog")" = "$prefix/bin/$prog" ] || fail "$prog is not found on PATH in $prefix/bin"
  page="$prefix/share/man/man1/$prog.1.gz"
  [ -f "$page" ] || fail "$page missing"
  gzip -dc "$page" | cmp -s - "$build/man/$prog.1" || fail "$page differs from the built page"
  version="$("$prog" --version)" || fail "$prog --version failed"
  [[ "$version" == "$prog "* ]] || fail "$prog --version printed '$version'"
done

work="$(mktemp -d "${TMPDIR:-/tmp}/tmom-install.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The generators: every installed answer file, beside the installed input files.
readers=()
sweeps=()
written=()   # folders with the TOR files the runs wrote
for prog in "${programs[@]}"; do
  src="$doc/examples/$prog"
  answers=()
  [ -d "$src" ] && mapfile -t answers < <(cd "$src" && ls | grep '\.ans$' || true)
  if [ "$prog" = tmomsweep ]; then
    sweeps+=("$prog")
    continue
  fi
  if [ ${#answers[@]} -eq 0 ]; then
    readers+=("$prog")
    continue
  fi
  for ans in "${answers[@]}"; do
    for side in installed built; do
      dir="$work/$side/$prog/${ans%.ans}"
      mkdir -p "$dir"
      cp -r "$src/." "$dir/"
      exe="$prog"
      [ "$side" = built ] && exe="$build/bin/$prog"
      (cd "$dir" && printf '1\n%s\n' "$ans" | "$exe" >console.txt 2>&1) ||
        fail "$side $prog failed on $ans: $(tail -1 "$dir/console.txt")"
    done
    diff -r "$work/installed/$prog/${ans%.ans}" "$work/built/$prog/${ans%.ans}" >/dev/null ||
      fail "installed $prog differs from the built one on $ans"
    written+=("$work/installed/$prog/${ans%.ans}")
    echo "install-test: $prog $ans"
  done
done

# The model readers: the TOR files written above (not the example inputs), folder by folder.
for prog in "${readers[@]}"; do
  runs=0
  for dir in "${written[@]}"; do
    prog_of_dir="$(basename "$(dirname "$dir")")"
    # The analysis objects refer to a model of other files: they are checked with it.
    [ "$prog_of_dir" = tmomjob ] && continue
    tors=()
    for f in "$dir"/*.tor; do
      [ -e "$f" ] || continue
      [ -e "$doc/examples/$prog_of_dir/$(basename "$f")" ] && continue
      tors+=("$(basename "$f")")
    done
    [ ${#tors[@]} -gt 0 ] || continue
    (cd "$dir" && "$prog" "${tors[@]}" >"$prog.txt" 2>&1) ||
      fail "$prog failed on ${tors[*]} in $dir: $(tail -3 "$dir/$prog.txt")"
    runs=$((runs + 1))
  done
  [ "$runs" -gt 0 ] || fail "$prog has no example to run on"
  echo "install-test: $prog on the TOR files of $runs runs"
done
# The sweep: an installed example swept over one value, by the installed programs (found
# beside the installed tmomsweep) and by the built ones, the same folders.
for prog in "${sweeps[@]}"; do
  for side in installed built; do
    dir="$work/sweep/$side"
    mkdir -p "$dir"
    sed 's/^95 /{length} /' "$doc/examples/brenvik/cup_crossed.ans" >"$dir/dipole.tmpl"
    exe="$prog"
    [ "$side" = built ] && exe="$build/bin/$prog"
    (cd "$dir" && "$exe" --jobs 2 --param length=90,95 brenvik dipole.tmpl) ||
      fail "$side $prog failed on the dipole's length"
  done
  diff -r "$work/sweep/installed" "$work/sweep/built" >/dev/null || fail "installed $prog differs from the built one"
  echo "install-test: $prog over the dipole's length"
done
echo "install-test: ${#programs[@]} programs installed in $prefix and run"
