#!/usr/bin/env bash
# The scanning window on a desktop with a window manager (Xvfb + openbox),
# SANE's test device as the scanner, driven by xdotool as a new user would:
# two pages from the feeder's settings dialog, one turned, the stamp dropped
# on the first thumbnail, the pages attached as one PDF.
#   tests/trials/scan_window_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
set -uo pipefail
bin="${1:?program folder}"; out="$(realpath -m "${2:?output folder}")"
mkdir -p "$out"
source "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
start_desktop "${3:-}"
export LANG=C.UTF-8
VELTRONA_TRIAL_OUT="$out/entry" VELTRONA_TRIAL_SECONDS=${VELTRONA_TRIAL_SECONDS:-60} \
  "$bin/tst_scan_window" trialOnADesktop >"$out/trial.log" 2>&1 & app=$!
find_window() {
  for _ in $(seq 1 50); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1) && [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.2
  done
}
shot() { import -display $D -window root "$out/$1.png"; }
main=$(find_window "^Scansione documenti\$")
[ -n "$main" ] || { echo "FAIL: no scanning window"; exit 1; }
sleep 1; shot 01-opened
# openbox centres the 737 x 514 window on the 1280 x 1024 screen: the
# places below are the buttons' there.
for _ in 1 2; do # "Scansiona pagina", then OK in the scanner's settings
  xdotool mousemove 596 249 click 1; sleep 1.2; xdotool mousemove 651 494 click 1; sleep 2
done
shot 02-two-pages
xdotool mousemove 496 349 click 1; sleep 1.5   # "Ruota 180°" on the second page
xdotool mousemove 280 705 click 1; sleep 1.5   # "Timbro di protocollo"
shot 03-stamped
# The label dragged onto the first thumbnail: red, at the strip's place.
xdotool mousemove 731 418 mousedown 1; sleep 0.3
for x in 720 650 550 450 350 332; do xdotool mousemove $x 350; sleep 0.15; done
xdotool mouseup 1; sleep 1
shot 03-stamp-on-thumbnail
xdotool mousemove 667 705 click 1; sleep 1.5   # "Allega PDF"
shot 04-name
xdotool key Return; sleep 3
shot 05-attached
pdf="$out/entry/Lettera_raccomandata.pdf"
[ -f "$pdf" ] || { echo "FAIL: no PDF attached"; exit 1; }
qpdf --check "$pdf" >/dev/null || { echo "FAIL: qpdf"; exit 1; }
pdftotext -f 1 -l 1 "$pdf" - | grep -q 4711 || { echo "FAIL: no stamp on page one"; exit 1; }
[ "$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')" = 2 ] || { echo "FAIL: not two pages"; exit 1; }
echo "PASS: screenshots in $out"
