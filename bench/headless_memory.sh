#!/usr/bin/env bash
# Peak memory of `wavelark --headless` over a short and a long run of page loads, and the
# growth per page shown.
#   bench/headless_memory.sh [SHORT LONG]      (default 20 and 200 loads)
# Builds build/wavelark when it is missing (WAVELARK_BUILD names another build folder).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
wavelark_install_deps
build="${WAVELARK_BUILD:-build}"
[ -x "$build/wavelark" ] || wavelark_build "$build"
exec python3 bench/headless_memory_measure.py --wavelark "$build/wavelark" \
    --short "${1:-20}" --long "${2:-200}"
