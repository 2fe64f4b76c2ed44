#!/usr/bin/env bash
# Installs what building and testing need, when it is missing (Debian packages).
set -euo pipefail

need=()
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v ninja >/dev/null 2>&1 || need+=(ninja-build)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev googletest)
# The manual page tests; the Debian package's dependencies (dpkg-shlibdeps, file).
command -v groff >/dev/null 2>&1 || need+=(groff-base)
command -v dpkg-shlibdeps >/dev/null 2>&1 || need+=(dpkg-dev)
command -v file >/dev/null 2>&1 || need+=(file)
# Test-only tools: VTK's reader and meshio (for Debian's own python3), an SVG
# renderer, for the files of tmomview --vtu and --svg, and a JSON Schema validator
# for its --json.
/usr/bin/python3 -c 'import vtk' >/dev/null 2>&1 || need+=(python3-vtk9)
/usr/bin/python3 -c 'import meshio' >/dev/null 2>&1 || need+=(python3-meshio)
/usr/bin/python3 -c 'import jsonschema' >/dev/null 2>&1 || need+=(python3-jsonschema)
command -v rsvg-convert >/dev/null 2>&1 || need+=(librsvg2-bin)
# GNU parallel, which runs the commands that tmomsweep --emit-commands writes.
command -v parallel >/dev/null 2>&1 || need+=(parallel)
# three.js, which tmomview --html inlines into its pages; node and npm for the
# browser tests of those pages (npm brings their puppeteer-core).
[ -f /usr/share/javascript/three/three.min.js ] || need+=(libjs-three)
command -v node >/dev/null 2>&1 || need+=(nodejs)
command -v npm >/dev/null 2>&1 || need+=(npm)
browser=()
command -v chromium >/dev/null 2>&1 || browser+=(chromium)

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ ${#need[@]} -gt 0 ] || [ ${#browser[@]} -gt 0 ]; then
  $sudo apt-get update
fi
if [ ${#need[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${need[@]}"
fi
# The browser of the page tests: where it cannot be installed, those tests say so
# and are skipped.
if [ ${#browser[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${browser[@]}" ||
    echo "setup: chromium could not be installed; the browser tests of tmomview --html will be skipped" >&2
fi
