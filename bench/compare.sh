#!/usr/bin/env bash
# Wavelark against Dillo on a fixed set of pages, in one run under Xvfb: peak memory,
# launch to the page painted and CPU per page with the ratios, the wake-ups per second
# of both left idle, and the 50 MB loopback transfer against curl.
#   bench/compare.sh [--runs N] [--only TEXT] [--big] [...]   (options of bench/compare_measure.py;
#   --big adds 8 MB and 32 MB pages of paragraphs). WAVELARK_SHAPE_ALL in the
#   environment reaches Wavelark (its choice of text shaping).
# Installs what it needs (Dillo, Xvfb, curl, the Debian packages whose documentation
# pages it shows) and builds the browser and the benchmark programs into build/
# (WAVELARK_BUILD names another build folder).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
# Benchmark-only packages; the tests do not need them. The documentation pages come
# from ninja-build, valgrind, nettle-dev and nodejs; unshare and ip from util-linux
# and iproute2.
wavelark_install_deps dillo xvfb xauth curl valgrind nettle-dev nodejs util-linux iproute2
build="${WAVELARK_BUILD:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 8 --target wavelark bench_transfer bench_paint_probe
python3 bench/compare_measure.py --wavelark "$build/wavelark" \
    --probe "$build/tests/bench_paint_probe" "$@"
echo
echo "50 MB over loopback, StartTransfer to the delivered block, against curl (best of 5):"
"$build/tests/bench_transfer"
