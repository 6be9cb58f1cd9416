#!/usr/bin/env bash
# Side-by-side screenshots of real documentation pages that Debian installs, in
# Wavelark, Dillo and NetSurf under Xvfb, for rating by a person who looks at them.
#   bench/pane_pages.sh [BUILD_DIR] [OUT_DIR]
# Installs the documentation packages, the two peers and ImageMagick when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-/tmp/wavelark-pages}"
source tools/deps.sh
wavelark_install_deps valgrind nodejs fltk1.3-doc libxslt1-dev python3.11-doc libffi-dev \
    base-passwd dillo netsurf-gtk imagemagick xdotool xvfb
mkdir -p "$out"

pages=(
    "valgrind:/usr/share/doc/valgrind/html/manual-core.html"
    "nodejs:/usr/share/doc/nodejs/api/fs.html"
    "fltk1.3-doc:/usr/share/doc/fltk1.3-doc/HTML/classFl__Tree.html"
    "libxslt1-dev:/usr/share/doc/libxslt1-dev/gtk-doc/html/libxslt/libxslt-xsltInternals.html"
    "python3.11-doc:/usr/share/doc/python3.11/html/library/os.html"
    "libffi-dev:/usr/share/doc/libffi8/html/Simple-Example.html"
    "base-passwd:/usr/share/doc/base-passwd/users-and-groups.html"
)
width=1000 height=740
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 ${width}x${height}x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
export DISPLAY="$display"
scratch=$(mktemp -d)
export WAVELARK_REGISTRY="$scratch/registry.reg" XDG_CACHE_HOME="$scratch/cache" \
    XDG_CONFIG_HOME="$scratch/config" HOME="$scratch"

shoot() { # name command...
    local name="$1"
    shift
    "$@" >/dev/null 2>&1 &
    local pid=$!
    local win=""
    for _ in $(seq 75); do
        win=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -1 || true)
        [ -n "$win" ] && break
        sleep 0.2
    done
    if [ -n "$win" ]; then
        xdotool windowmove "$win" 0 0 windowsize "$win" $width $height >/dev/null 2>&1 || true
    fi
    sleep 6
    xwd -root -silent | /usr/bin/convert xwd:- "$out/$name.png"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

for entry in "${pages[@]}"; do
    package="${entry%%:*}"
    file="${entry#*:}"
    [ -f "$file" ] || { echo "missing: $file ($package)"; continue; }
    echo "$package: $file ($(stat -c %s "$file") bytes)"
    shoot "$package-wavelark" "$build/wavelark" "$file"
    shoot "$package-dillo" dillo "$file"
    shoot "$package-netsurf" netsurf-gtk "file://$file"
done
echo "screenshots in $out"
