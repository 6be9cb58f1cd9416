#!/usr/bin/env bash
# Peak resident memory of Wavelark and of Dillo on the same local pages, under Xvfb.
#   bench/memory.sh [SECONDS-PER-RUN]      (default 6)
# Installs what it needs (the build packages, Xvfb and dillo), builds build/wavelark
# when it is missing (WAVELARK_BUILD names another build folder), then prints each
# browser's peak per page and the ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
# Benchmark-only packages; the tests do not need them.
bench_deps=(dillo xvfb xauth)
wavelark_install_deps "${bench_deps[@]}"
build="${WAVELARK_BUILD:-build}"
if [ ! -x "$build/wavelark" ] && ! wavelark_build "$build"; then
    echo "note: $build/wavelark could not be built; measuring Dillo alone"
fi
exec python3 bench/memory_measure.py --wavelark "$build/wavelark" --seconds "${1:-6}"
