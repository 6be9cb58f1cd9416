#!/usr/bin/env bash
# Layout time of the largest real page of bench/pane_pages.sh and of a generated 1 MB
# page, for the working tree and for an earlier revision (default: the one before the
# pane's style sheets), both built with optimisation in temporary folders.
#   bench/pane_layout.sh [OLD_REVISION]
set -euo pipefail
cd "$(dirname "$0")/.."
old="${1:-c8e7200}"
largest=/usr/share/doc/python3.11/html/library/os.html
[ -f "$largest" ] || { echo "run bench/pane_pages.sh first (it installs the pages)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build() { # source-dir build-dir
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    ninja -C "$2" -j8 bench_pane_layout >/dev/null
}
git archive "$old" | tar -x -C "$work" --one-top-level=old
cp bench/pane_layout_bench.cpp "$work/old/bench/"
cp tests/bench_pane_layout.cmake "$work/old/tests/"
# The earlier engine knew no page address: its pages had no linked sheets to read.
sed -i '/SetBaseUrl/d' "$work/old/bench/pane_layout_bench.cpp"
build "$work/old" "$work/old-build"
build . "$work/new-build"
for which in old new; do
    echo "== $which"
    "$work/$which-build/tests/bench_pane_layout" "$largest"
    "$work/$which-build/tests/bench_pane_layout"
done
