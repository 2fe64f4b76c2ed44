#!/usr/bin/env bash
# Makes the Debian package (scripts/package.sh, into <build-dir>-deb), checks it with lintian (no
# error, no warning), checks its fields and contents, installs it with apt-get from a clean folder,
# runs `brenvik --version` and an installed example with the installed program (its files must
# equal those of the given build's own brenvik), and removes the package again.  Installing needs
# root or sudo; lintian is installed with apt-get when missing.
# Usage: scripts/package-test.sh [build-dir, default build]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/${1:-build}"
package=tmom-generators
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if ! command -v lintian >/dev/null 2>&1; then
  $sudo apt-get update >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends lintian >&2
fi

fail() { echo "package-test: $*" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/tmom-package.XXXXXX")"
chmod 755 "$work"   # apt reads the package as its own unprivileged user
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then
    $sudo apt-get purge -y -o DPkg::Lock::Timeout=300 "$package" >&2 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

rm -f "$build-deb"/*.deb
"$top/scripts/package.sh" "${1:-build}-deb" >/dev/null
debs=("$build-deb"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
deb="${debs[0]}"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")"

# lintian: no error and no warning (its infos are listed, they do not fail the test).
root=()
[ "$(id -u)" -eq 0 ] && root=(--allow-root)   # CI runs as root
lintian_out="$(lintian "${root[@]}" --info --display-info "$deb" 2>&1)" || true
[ -z "$lintian_out" ] || printf '%s\n' "$lintian_out" | sed 's/^/package-test: lintian: /'
if grep -E '^(E|W): ' <<<"$lintian_out" >/dev/null; then
  fail "lintian reports errors or warnings on $(basename "$deb")"
fi
echo "package-test: lintian reports no error and no warning"

# The fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$package" ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Section)" = science ] || fail "Section is '$(field Section)'"
[[ "$(field Maintainer)" =~ ^[^\<\>]+\ \<[^@\ ]+@[^@\ ]+\>$ ]] || fail "Maintainer is '$(field Maintainer)', not 'Name <address>'"
[ -n "$(field Description)" ] || fail "no Description"
# Computed by dpkg-shlibdeps: the C++ programs need the C and C++ runtime libraries.
depends="$(field Depends)"
[[ "$depends" == *libc6* && "$depends" == *libstdc++6* ]] || fail "Depends is '$depends'"

# The contents.
contents="$(dpkg-deb -c "$deb" | awk '{print $6}')"
doc=./usr/share/doc/$package
for f in ./usr/bin/brenvik ./usr/share/man/man1/brenvik.1.gz $doc/README.md $doc/copyright $doc/changelog.gz \
         $doc/examples/brenvik/cup_crossed.ans; do
  grep -qxF "$f" <<<"$contents" || fail "the package lacks $f"
done

# The programs as Debian builds them: stripped (no symbol table, no .comment), relro and bindnow.
dpkg-deb -x "$deb" "$work/unpacked"
for exe in "$work/unpacked/usr/bin"/*; do
  name="$(basename "$exe")"
  sections="$(readelf -S -W "$exe")"
  ! grep -qE '\] \.(symtab|comment) ' <<<"$sections" || fail "$name is not stripped"
  readelf -l -W "$exe" | grep -q GNU_RELRO || fail "$name has no relro segment"
  readelf -d -W "$exe" | grep -qE 'BIND_NOW|FLAGS_1.* NOW' || fail "$name is not bound now"
done

# Installed from a clean folder, by the path of the file as apt-get wants it.
mkdir "$work/clean"
cp "$deb" "$work/clean/"
installed=1
(cd "$work/clean" && $sudo env DEBIAN_FRONTEND=noninteractive \
   apt-get install -y -o DPkg::Lock::Timeout=300 "./$(basename "$deb")") >&2
hash -r
[ "$(command -v brenvik)" = /usr/bin/brenvik ] || fail "brenvik is not /usr/bin/brenvik"
[ "$(brenvik --version)" = "brenvik $version" ] || fail "brenvik --version printed '$(brenvik --version)'"
echo "package-test: $(basename "$deb") installed, $(brenvik --version)"

# An installed example, with the installed program and with the build's, in folders of their own.
example=/usr/share/doc/$package/examples/brenvik/cup_crossed.ans
for side in installed built; do
  mkdir "$work/$side"
  cp "$example" "$work/$side/"
  exe=brenvik
  [ "$side" = built ] && exe="$build/bin/brenvik"
  (cd "$work/$side" && printf '1\ncup_crossed.ans\n' | "$exe" >console.txt) || fail "$side brenvik failed"
done
[ -s "$work/installed/cup_crossed.tor" ] && [ -s "$work/installed/cup_crossed.msh" ] ||
  fail "the installed brenvik wrote no TOR and mesh file"
diff -r "$work/installed" "$work/built" >/dev/null || fail "the installed brenvik differs from the build's"
echo "package-test: the installed brenvik ran $(basename "$example")"

$sudo apt-get purge -y -o DPkg::Lock::Timeout=300 "$package" >&2
installed=0
hash -r
! command -v brenvik >/dev/null 2>&1 || fail "brenvik is still installed after the purge"
! dpkg -s "$package" >/dev/null 2>&1 || fail "$package is still known to dpkg after the purge"
echo "package-test: removed"
