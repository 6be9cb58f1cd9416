#!/usr/bin/env bash
# The rendering corpus in Wavelark, Dillo and NetSurf under Xvfb: one screenshot per page
# and browser, a side-by-side picture per page and an index with the ratings of
# bench/corpus/ratings.tsv and the faults seen.
#   bench/render_compare.sh [--out DIR] [--size WxH] [--only TEXT] [--browser NAME] [...]
#                                      (options of bench/render_compare.py; default out
#                                       /tmp/wavelark-corpus)
# The corpus: the documentation pages of bench/corpus/pages.txt, read where their Debian
# packages install them, the fixture pages of tests/fixtures/pages, a page in each of the
# world's main scripts (bench/corpus/scripts) and one small page per
# known rendering fault in bench/corpus/faults (each says in a comment what a correct
# rendering shows). Installs the peers, the documentation packages and the X tools it
# needs, and builds build/wavelark when it is missing (WAVELARK_BUILD names another build
# folder). Every browser runs in a network namespace of its own with loopback only.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
# Benchmark-only packages; the tests do not need them. The documentation pages come
# from the *-doc packages, nodejs, valgrind and ninja-build; unshare and ip from
# util-linux and iproute2.
wavelark_install_deps dillo netsurf-gtk xvfb xauth x11-apps xdotool util-linux iproute2 \
    python3.11-doc cmake-doc sphinx-doc libgtk-4-doc postgresql-doc-15 nodejs valgrind \
    git-doc sqlite3-doc fltk1.3-doc ninja-build
build="${WAVELARK_BUILD:-build}"
[ -x "$build/wavelark" ] || wavelark_build "$build" wavelark
exec python3 bench/render_compare.py --wavelark "$build/wavelark" "$@"
