#!/usr/bin/env bash
# CPU per scrolling step (a wheel step by default; --page and --input pick others) of
# Wavelark against Dillo on 2 MB of paragraphs, in one run
# under Xvfb, with the ratio:
#   bench/scroll.sh [--before OTHER_WAVELARK] [...]   (options of bench/scroll_measure.py)
# Installs what it needs (Dillo, Xvfb, xdotool) and builds the browser and the window
# watcher into build/ (WAVELARK_BUILD names another build folder).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
# Benchmark-only packages; the tests do not need them.
wavelark_install_deps dillo xvfb xauth xdotool util-linux iproute2
build="${WAVELARK_BUILD:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 8 --target wavelark bench_paint_probe
exec python3 bench/scroll_measure.py --wavelark "$build/wavelark" \
    --probe "$build/tests/bench_paint_probe" "$@"
