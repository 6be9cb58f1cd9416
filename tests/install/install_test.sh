#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs: the program,
# a desktop entry that desktop-file-validate accepts (web pages and http addresses, an
# address argument), the icon it names in the hicolor theme at each size, and a manual
# page that lists every option and environment variable of --help.
# Usage: install_test.sh BUILD_DIR
set -u
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }

program="$prefix/bin/wavelark"
[ -x "$program" ] || fail "no program at bin/wavelark"
"$program" --version | grep -q '^wavelark [0-9]' || fail "the installed program does not run"

entry="$prefix/share/applications/wavelark.desktop"
if [ ! -f "$entry" ]; then
    fail "no desktop entry"
else
    command -v desktop-file-validate >/dev/null || fail "desktop-file-validate missing (tools/deps.sh)"
    out="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate warns: $out"
    mime="$(sed -n 's/^MimeType=//p' "$entry")"
    for type in text/html x-scheme-handler/http; do
        tr ';' '\n' <<<"$mime" | grep -qx "$type" || fail "MimeType lacks $type"
    done
    grep -qx 'Exec=wavelark %u' "$entry" || fail "Exec does not pass the address (%u)"
    grep -qx 'Icon=wavelark' "$entry" || fail "Icon is not wavelark"
    grep -qx 'Type=Application' "$entry" || fail "not an application entry"
    grep -qx 'StartupWMClass=Wavelark' "$entry" || fail "the entry does not name the windows' class"
fi

# PNG icons: the signature and a width and height that match their folder.
for size in 16 24 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/wavelark.png"
    if [ ! -f "$icon" ]; then
        fail "no ${size}x${size} icon"
        continue
    fi
    [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
        fail "${size}x${size} icon is not a PNG"
    read -r w h < <(od -An -j16 -N8 -tu1 "$icon" |
        awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "${size}x${size} icon is ${w}x${h}"
done
svg="$prefix/share/icons/hicolor/scalable/apps/wavelark.svg"
if [ ! -f "$svg" ]; then
    fail "no scalable icon"
elif command -v xmllint >/dev/null; then
    xmllint --noout "$svg" || fail "the scalable icon is not well-formed XML"
fi
grep -q '<svg' "$svg" 2>/dev/null || fail "the scalable icon is not an SVG"

page="$prefix/share/man/man1/wavelark.1"
if [ ! -f "$page" ]; then
    fail "no manual page"
else
    grep -q '^\.TH WAVELARK 1 ' "$page" || fail "the manual page has no title line"
    grep -q '@PROJECT_VERSION@' "$page" && fail "the manual page's version was not filled in"
    text="$(sed 's/\\-/-/g; s/\\f[BIRP]//g' "$page")"
    help="$("$program" --help)"
    for option in $(grep -oE '^  -[-a-z]+' <<<"$help"); do
        grep -qe "$option" <<<"$text" || fail "the manual page does not list $option"
    done
    for variable in $(sed -n '/^Environment:/,$p' <<<"$help" | grep -oE '^  [A-Z_]+'); do
        grep -q "$variable" <<<"$text" || fail "the manual page does not list $variable"
    done
fi

[ "$failures" -eq 0 ] && echo "install: all files in place"
exit $((failures > 0))
