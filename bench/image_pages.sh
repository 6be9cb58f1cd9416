#!/usr/bin/env bash
# Two image-heavy pages over loopback HTTP (70 small images, then 70 of which 60 are the
# same) in Wavelark and in Dillo, under Xvfb: the time to show each page and the requests
# and connections the server saw for it.
#   bench/image_pages.sh [RUNS [--split-writes]]      (default 3; the option makes the
#   server write each answer's head and body apart, as some servers do)
# Installs what it needs (the build packages, Xvfb, xwd, xdotool and dillo), builds
# build/wavelark when it is missing (WAVELARK_BUILD names another build folder).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
# Benchmark-only packages; the tests do not need them.
wavelark_install_deps dillo xvfb xauth x11-apps xdotool
build="${WAVELARK_BUILD:-build}"
[ -x "$build/wavelark" ] || wavelark_build "$build"
exec python3 bench/image_pages_measure.py --wavelark "$build/wavelark" --runs "${1:-3}" "${@:2}"
