#!/usr/bin/env bash
# Installs what is missing, builds the program (not the tests) and starts it:
#   ./run.sh [ADDRESS or FILE]
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
wavelark_install_deps
wavelark_build build wavelark
exec build/wavelark "$@"
