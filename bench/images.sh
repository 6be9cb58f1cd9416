#!/usr/bin/env bash
# A local page with 30 inline images of four formats in Wavelark and in Dillo, under
# Xvfb: the time from start to the last image shown, and the peak memory of each.
#   bench/images.sh [RUNS]      (default 3)
# Installs what it needs (the build packages, Xvfb, xwd and dillo), builds build/wavelark
# when it is missing (WAVELARK_BUILD names another build folder).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
# Benchmark-only packages; the tests do not need them.
bench_deps=(dillo xvfb xauth x11-apps)
wavelark_install_deps "${bench_deps[@]}"
build="${WAVELARK_BUILD:-build}"
[ -x "$build/wavelark" ] || wavelark_build "$build"
exec python3 bench/images_measure.py --wavelark "$build/wavelark" --runs "${1:-3}"
