#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Sourced by run.sh and test.sh; pass extra package names as arguments.

# What only the tests need besides: the end-to-end suite's servers (nginx with its echo
# module, tinyproxy; started by the suite as plain processes, never as services), X input
# (xdotool), screen dumps (xwd from x11-apps), reading the X selections back (xclip), the
# benchmark scripts' own test (python3) and
# one small font for each script the text tests show: Chinese, Japanese and Korean
# (WenQuanYi Micro Hei), Arabic (KACST), Hebrew (Ezra SIL), Devanagari (Lohit), Thai (Garuda)
# and emoji (Symbola). For users these fonts are optional (README.md).
WAVELARK_FONT_PKGS=(fonts-dejavu-core fonts-wqy-microhei fonts-kacst fonts-sil-ezra fonts-lohit-deva
    fonts-tlwg-garuda-ttf fonts-symbola)
WAVELARK_TEST_PKGS=(nginx-light libnginx-mod-http-echo tinyproxy xdotool x11-apps xclip python3
    "${WAVELARK_FONT_PKGS[@]}")

wavelark_install_deps() {
    local pkgs=(build-essential cmake ninja-build pkg-config
        libfltk1.3-dev libxft-dev libfontconfig-dev libharfbuzz-dev libfribidi-dev libunibreak-dev libthai-dev
        libgumbo-dev libcurl4-openssl-dev libsodium-dev libpsl-dev
        libjpeg62-turbo-dev libpng-dev libgif-dev zlib1g-dev librsvg2-dev
        libgtest-dev libgmock-dev xvfb xauth xdotool desktop-file-utils
        ca-certificates libssl-dev "$@")
    local missing=()
    for p in "${pkgs[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q || true
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
}

# wavelark_build [DIR [TARGET]]: configures DIR and builds TARGET (default: everything).
wavelark_build() {
    local dir="${1:-build}"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    if [ -n "${2:-}" ]; then
        cmake --build "$dir" -j "$(nproc)" --target "$2"
    else
        cmake --build "$dir" -j "$(nproc)"
    fi
}
