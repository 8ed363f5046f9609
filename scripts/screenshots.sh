#!/usr/bin/env bash
# Makes the README's screenshots of the windows (docs/*.png) as a user sees
# them: on a 1366x768 screen, framed by a window manager (openbox), with a
# few sample addresses. Needs a build (scripts/build.sh default).
#   scripts/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
program=$PWD/build/quendal-adress-etiketten-verwaltung
[ -x "$program" ] || { echo "$program is missing: run scripts/build.sh default" >&2; exit 1; }

work=$(mktemp -d /tmp/anna.XXXXXX)
xvfb_pid=""
pids=()
cleanup() {
  for pid in "${pids[@]}" $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=scripts/private-xvfb.sh
source scripts/private-xvfb.sh
start_private_xvfb 121 140 "$work/xvfb.log" -screen 0 1366x768x24 ||
  { echo "Xvfb did not start" >&2; exit 1; }

mkdir -p "$work/home/.config/quendal-adress-etiketten" "$work/Adressen" "$work/Etiketten" "$work/openbox"
cat >"$work/home/.config/quendal-adress-etiketten/config.ini" <<EOF
[json]
path = $work/Adressen

[csv]
path = $work/Etiketten

[absender]
0 = Rösterei Quendal
1 = Anna Beispiel
2 = Hauptstraße 1
3 = 12345 Musterstadt

EOF
python3 - "$work/Adressen/quendal-adress-etiketten-verwaltung-v7.json" <<'EOF'
import json, sys
people = [("Bäckerei Sonnenschein", "Frau Erika Mustermann", "Lindenallee 7", "10115 Berlin", "2"),
          ("", "Hans Meier", "Am Markt 3", "20095 Hamburg", "1"),
          ("Café Kranich", "Herrn Jonas Weber", "Schloßstraße 12", "01067 Dresden", "3"),
          ("Bioladen Grünkern", "Frau Lea Schmidt", "Bahnhofstraße 44", "79098 Freiburg", "1"),
          ("", "Familie Demir", "Ringweg 5", "50667 Köln", "1"),
          ("Weinhandlung Rebstock", "Herrn Paul Fischer", "Kirchgasse 2", "55116 Mainz", "6"),
          ("Buchhandlung Seitenweise", "Frau Mia Wagner", "Goethestraße 18", "04109 Leipzig", "1"),
          ("", "Sophie Becker", "Talweg 9", "70173 Stuttgart", "2"),
          ("Teehaus Lotus", "Herrn Ben Hoffmann", "Hafenstraße 21", "28195 Bremen", "1"),
          ("Hotel Alpenblick", "Frau Clara Schulz", "Bergstraße 1", "82467 Garmisch-Partenkirchen", "4")]
records = []
for i, (firma, name, strasse, plzort, anzahl) in enumerate(people):
    records.append({"aktiv": "" if i in (4, 7) else "x", "firma": firma, "name": name, "strasse": strasse,
                    "plzort": plzort, "email": name.split()[-1].lower() + "@example.de", "anzahl": anzahl,
                    "record_id": i})
json.dump(records, open(sys.argv[1], "w", encoding="utf-8"), ensure_ascii=False, indent=1)
EOF

HOME=$work/openbox openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do sleep 0.1; done
HOME=$work/home "$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")
xdotool search --sync --onlyvisible --class QuendalAdressEtiketten >/dev/null

# Drives the program through Tk's send, by the name it registers.
send() {
  tclsh8.6 <<EOF
package require Tk
wm withdraw .
send {quendal-adress-etiketten-verwaltung $program_pid} {$1}
exit
EOF
}
shot() {
  sleep 1  # the window manager places and draws the window
  import -window root "docs/$1"
  echo "docs/$1"
}

shot main-window.png
send '.data.table focus 2; .data.table selection set 2; ::quendal::enter_button'
shot edit-dialog.png
send 'event generate [grab current] <Escape>'
send 'after idle ::quendal::show_settings'
shot settings-dialog.png
send 'event generate [grab current] <Escape>'

# The print dialog with positions 1 and 2 of the first sheet marked as used,
# as a click in the preview marks them.
send 'after idle ::quendal::print_labels'
sleep 1
send 'set d [grab current]; set p $d.right.preview; set i [$p cget -image]
set w [image width $i]; set h [image height $i]
set l [expr {([winfo width $p] - $w) / 2}]; set t [expr {([winfo height $p] - $h) / 2}]
foreach x {35 105} { event generate $p <ButtonPress-1> -x [expr {$l + $w * $x / 210}] -y [expr {$t + $h * 22 / 297}] }'
shot print-dialog.png
# A sheet of one's own, typed in.
send 'after idle [list [grab current].left.own invoke]'
sleep 1
send 'set o [grab current]
foreach {field value} {name {Zweckform 3422} height 35 top 8,5 pitch_y 35 radius 2} {
  $o.fields.$field delete 0 end; $o.fields.$field insert 0 $value }'
shot own-sheet-dialog.png
send 'event generate [grab current] <Escape>'
send 'event generate [grab current] <Escape>'

# Outlook's contacts through the file chooser into "Adressen importieren".
send 'after idle ::quendal::import_addresses'
sleep 1
send ".__tk_filedialog.contents.f2.ent delete 0 end
.__tk_filedialog.contents.f2.ent insert 0 {$PWD/tests/core/import/fixtures/outlook_kontakte_cp1252.csv}
after idle {.__tk_filedialog.contents.f2.ok invoke}"
shot import-dialog.png
send 'event generate [grab current] <Escape>'
# Two selected addresses as a DHL list.
send '.data.table selection set {0 2}'
send 'after idle ::quendal::export_franking_list'
sleep 1
send '[grab current].format.f1 invoke'
shot franking-dialog.png
send 'event generate [grab current] <Escape>'

# A printed page: the labels as --pdf writes them, from the third position.
HOME=$work/home "$program" --pdf "$work/etiketten.pdf" --start 3
pdftoppm -r 60 -png -f 1 -l 1 -singlefile "$work/etiketten.pdf" "$work/page"
convert "$work/page.png" -bordercolor gray60 -border 1 docs/printed-page.png
echo docs/printed-page.png
