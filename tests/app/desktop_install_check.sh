#!/bin/sh
# Installs the program from a build folder into a scratch folder, as
# `make install DESTDIR=...` does, and checks that the desktop finds it
# there: the program, a menu entry and a software-centre description that
# the desktop's own validators accept, and the icon the entry names in every
# size of the hicolor theme.
#
#     desktop_install_check.sh <build folder>
#
# Exits 77 (a skip for CTest) when a validator is not installed.
set -eu

build=$1
for tool in desktop-file-validate appstreamcli; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /opt/quorvane-check >/dev/null
root=$stage/opt/quorvane-check

fail() {
  echo "FAIL: $*"
  exit 1
}

[ -x "$root/bin/quorvane" ] || fail "no program at bin/quorvane"

entry=$(ls "$root"/share/applications/*.desktop 2>/dev/null || true)
[ "$(echo "$entry" | wc -w)" -eq 1 ] || fail "expected one menu entry, found: $entry"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
grep -qx 'Exec=quorvane' "$entry" || fail "the entry does not start the installed program"
grep -q '^Categories=.*HamRadio;' "$entry" || fail "the entry is not in the HamRadio category"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -n "$icon" ] || fail "the entry names no icon"

id=$(basename "$entry" .desktop)
info=$root/share/metainfo/$id.metainfo.xml
[ -f "$info" ] || fail "no description at share/metainfo/$id.metainfo.xml"
appstreamcli validate --no-net "$info" || fail "appstreamcli rejects $info"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$info" ||
  fail "the description does not launch the menu entry"

for size in 16 22 24 32 48 64 128 256; do
  png=$root/share/icons/hicolor/${size}x${size}/apps/$icon.png
  [ -f "$png" ] || fail "no ${size}x${size} icon named $icon"
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }')
  [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
done

echo "installed and validated: $id"
