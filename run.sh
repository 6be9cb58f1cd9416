#!/usr/bin/env bash
# Installs what is missing, builds and starts the browser: ./run.sh [ADDRESS or FILE]
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
wavelark_install_deps
wavelark_build build
exec build/wavelark "$@"
