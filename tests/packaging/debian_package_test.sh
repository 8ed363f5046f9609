#!/usr/bin/env bash
# Builds the .deb from the build directory, unpacks it into a fresh directory
# and checks what a user gets: the package's dependencies, the installed
# files, and that the installed program starts on the display, shows its main
# window under the class and with the icon that the desktop entry names, and
# quits with status 0 when "Quit" is clicked.
#
# Usage: debian_package_test.sh BUILD_DIR SOURCE_DATA_DIR CPACK
set -uo pipefail

build_dir=$1
source_data=$2
cpack=$3
name=quendal-adress-etiketten-verwaltung

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in "$cpack" dpkg-deb xdotool xprop xwininfo gzip; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -n "${DISPLAY:-}" ] || skip "no DISPLAY to start the program on"

work=$(mktemp -d)
program_pid=""
cleanup() {
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then kill "$program_pid"; fi
  rm -rf "$work"
}
trap cleanup EXIT

# --- the package ------------------------------------------------------------
# cpack packages what the build made; it builds nothing itself.
(cd "$build_dir" && "$cpack" -G DEB -B "$work/cpack") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack did not build the package"; }
debs=("$work"/cpack/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$name" ] || fail "package name is '$(field Package)'"
version=$(field Version)
[ "$(basename "$deb")" = "${name}_${version}_$(field Architecture).deb" ] ||
  fail "file name $(basename "$deb") does not follow name_version_arch.deb"

depends=$(field Depends)
echo "Depends: $depends"
# Each entry of Depends is "package (version)" or alternatives with "|".
depend_names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/[[:space:]]//g' | sed '/^$/d')
# The window toolkit, the hash the store uses, and what printing needs: cairo
# and pango draw the labels, libcups sends them, DejaVu Sans is their font.
for needed in libtk8.6 libtcl8.6 libxxhash0 libcairo2 libpango-1.0-0 libpangocairo-1.0-0 libcups2 fonts-dejavu-core; do
  grep -qx "$needed" <<<"$depend_names" || fail "Depends lacks $needed"
done
if grep -q -- '-dev$' <<<"$depend_names"; then fail "Depends names a build-only -dev package"; fi
recommends=$(field Recommends)
echo "Recommends: $recommends"
grep -qw glabels-data <<<"$recommends" || fail "Recommends lacks glabels-data"

# --- the installed files ----------------------------------------------------
root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
share=$root/usr/share
binary=$root/usr/bin/$name
desktop=$share/applications/$name.desktop
[ -x "$binary" ] || fail "no executable $binary"
[ -f "$desktop" ] || fail "no desktop entry"
ls "$share"/metainfo/*.metainfo.xml >/dev/null 2>&1 || fail "no AppStream metainfo"

man_page=$share/man/man1/$name.1.gz
gzip -dc "$man_page" 2>/dev/null | cmp -s - "$source_data/$name.1" ||
  fail "$man_page is missing or is not the manual page of the sources"

entry() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
exec_word=$(entry Exec | cut -d' ' -f1)
[ -x "$root/usr/bin/$exec_word" ] || fail "Exec=$exec_word is not a program of the package"

# The icon that the entry names must exist in every size, each PNG as large as
# its directory says (width and height are bytes 16 to 23 of a PNG).
icon=$(entry Icon)
[ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon '$icon'"
for size in 16 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/$icon.png
  [ -f "$png" ] || fail "no ${size}px icon '$icon'"
  read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$png")
  width=$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))
  height=$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))
  [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$png is ${width}x${height}"
done

# The metainfo's launchable must name the installed desktop entry.
if command -v appstreamcli >/dev/null; then
  appstreamcli validate-tree --no-net --strict "$root" || fail "appstreamcli validate-tree"
else
  echo "appstreamcli is not installed: the installed tree is not validated"
fi

# --- the installed program on the display -----------------------------------
# A fresh home whose settings name two directories, so that the start-up check
# passes and the main window is built.
home=$work/home
mkdir -p "$home/.config/quendal-adress-etiketten" "$work/data" "$work/export"
printf '[json]\npath = %s\n\n[csv]\npath = %s\n\n' "$work/data" "$work/export" \
  >"$home/.config/quendal-adress-etiketten/config.ini"

# The labels as a PDF, without a display.
printf '[{"record_id": 0, "aktiv": "x", "firma": "", "name": "Paket Test", "strasse": "Weg 1", "plzort": "1 Ort", "email": "", "anzahl": "2"}]\n' \
  >"$work/data/quendal-adress-etiketten-verwaltung-v7.json"
(cd "$work" && exec env -u DISPLAY HOME="$home" "$binary" --pdf "$work/etiketten.pdf") ||
  fail "--pdf ended with status $?"
[ "$(head -c 5 "$work/etiketten.pdf")" = "%PDF-" ] || fail "--pdf wrote no PDF"
rm "$work/etiketten.pdf"

wm_class=$(entry StartupWMClass)
[ -n "$wm_class" ] || fail "the desktop entry has no StartupWMClass"
if xdotool search --class "$wm_class" >/dev/null 2>&1; then
  fail "a window of class $wm_class is already on $DISPLAY"
fi

(cd "$work" && exec env HOME="$home" "$binary") >"$work/stdout" 2>"$work/stderr" &
program_pid=$!
show_output() { echo "--- program stdout:"; cat "$work/stdout"; echo "--- program stderr:"; cat "$work/stderr"; }

window=$(timeout 30 xdotool search --sync --onlyvisible --class "$wm_class" | head -n 1)
[ -n "$window" ] || { show_output; fail "no window of class $wm_class appeared"; }

wm_class_prop=$(xprop -id "$window" WM_CLASS)
echo "$wm_class_prop"
[ "$wm_class_prop" = "WM_CLASS(STRING) = \"$name\", \"$wm_class\"" ] ||
  fail "window class is not ($name, $wm_class)"

# The title carries the version that the package has, without Debian's "~".
title=$(xdotool getwindowname "$window")
echo "title: $title"
[ "$title" = "Quendal Adress-Etiketten Verwaltung ${version//\~/}" ] ||
  fail "title '$title' does not match the package version $version"

icon_prop=$(xprop -id "$window" _NET_WM_ICON)
grep -q 'Icon (64 x 64)' <<<"$icon_prop" || fail "the window has no 64x64 icon"

# "Quit" stands at the right end of the button bar, below the menu bar: the
# main window's contents are the lowest child of the window (its offset
# relative to it, the first of the two positions xwininfo gives).
eval "$(xdotool getwindowgeometry --shell "$window")"
bar=$(xwininfo -children -id "$window" | grep -o '[0-9]\+x[0-9]\++-\?[0-9]\++-\?[0-9]\+ ' | sed 's/.*+//' | sort -n | tail -n 1)
xdotool mousemove --sync $((X + WIDTH - 20)) $((Y + ${bar:-0} + 12)) click 1

# Up to 10 seconds for the program to end (a zombie counts as ended).
ended() { [ ! -e "/proc/$program_pid" ] || [ "$(cut -d' ' -f3 "/proc/$program_pid/stat" 2>/dev/null)" = Z ]; }
for _ in $(seq 1 100); do
  ended && break
  sleep 0.1
done
ended || { show_output; fail "the program did not end after a click on Quit"; }
wait "$program_pid"
status=$?
program_pid=""
[ "$status" -eq 0 ] || { show_output; fail "the program ended with status $status"; }
echo "package $(basename "$deb"): installed program started, showed its window and quit with status 0"
