#!/usr/bin/env bash
# A 50 MB download through the browser against curl, in the same run: the browser
# (`wavelark --headless`) is sent to a .zip on a loopback server, its download form is
# answered with a file name, and the time runs from the form's OK to the beep that ends
# the download; curl writes the same address to a file.
#   bench/download.sh [RUNS] [MB]      (default 5 runs of 50 MB)
# Installs what it needs (the build packages and curl), builds build/wavelark when it is
# missing (WAVELARK_BUILD names another build folder).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
wavelark_install_deps curl
build="${WAVELARK_BUILD:-build}"
[ -x "$build/wavelark" ] || wavelark_build "$build"
exec python3 bench/download_measure.py --wavelark "$build/wavelark" --runs "${1:-5}" \
    --megabytes "${2:-50}"
