#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; ctest's summary comes last.
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
wavelark_install_deps "${WAVELARK_TEST_PKGS[@]}"
wavelark_build build
cd build
# The GUI tests need a display: give the whole run a virtual one.
exec xvfb-run -a -s "-screen 0 1024x768x24" ctest --output-on-failure -j "$(nproc)" --timeout 300
