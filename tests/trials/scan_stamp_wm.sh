#!/usr/bin/env bash
# The protocol stamp on a desktop (Xvfb + openbox), SANE's test device as
# the scanner, driven by xdotool as a new user would: three pages, the stamp
# ticked, then the PDF attached (a) with the third page selected, (b) after
# deleting the first page, (c) with the first page selected. Only (c)
# carries the stamp, where its label lay over the page view mapped onto
# 21 x 29 cm of the first page.
#   tests/trials/scan_stamp_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
set -uo pipefail
bin="${1:?program folder}"; out="$(realpath -m "${2:?output folder}")"
mkdir -p "$out"
source "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
start_desktop "${3:-}"
export LANG=C.UTF-8
find_window() {
  for _ in $(seq 1 50); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1) && [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.2
  done
}
shot() { import -display $D -window root "$out/$1.png"; }
# Places inside the window (openbox centres it): read from the window's
# geometry so that a moved window does not matter.
click() { # x y inside the window
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove $((X + $1)) $((Y + $2)) click 1
}
failed=0
run() { # name, what to do before attaching
  local name=$1
  VELTRONA_TRIAL_OUT="$out/$name" VELTRONA_TRIAL_SECONDS=60 \
    "$bin/tst_scan_window" trialOnADesktop >"$out/$name.log" 2>&1 &
  local app=$!
  main=$(find_window "^Scansione documenti\$")
  [ -n "$main" ] || { echo "FAIL $name: no scanning window"; kill $app; failed=1; return; }
  sleep 1
  for _ in 1 2 3; do # "Scansiona pagina", then Enter for the scanner's settings
    click $SCAN_X $SCAN_Y; sleep 1.2; xdotool key Return; sleep 2
  done
  click $STAMP_X $STAMP_Y; sleep 1.5 # "Timbro di protocollo"
  shift
  "$@"
  shot "$name-before"
  click $PDF_X $PDF_Y; sleep 1.5 # "Allega PDF"
  xdotool key Return; sleep 3
  shot "$name-after"
  kill $app 2>/dev/null; wait $app 2>/dev/null
  pdf="$out/$name/Lettera_raccomandata.pdf"
  [ -f "$pdf" ] || { echo "FAIL $name: no PDF attached"; failed=1; return; }
  qpdf --check "$pdf" >/dev/null || { echo "FAIL $name: qpdf"; failed=1; }
  pdftotext -bbox -f 1 -l 1 "$pdf" "$out/$name.html"
}
select_third() { click $THUMB_X $THUMB1_Y; sleep 1; xdotool key Down Down; sleep 1; }
delete_first() { click $THUMB_X $THUMB1_Y; sleep 1; xdotool key Delete; sleep 1; xdotool key Return; sleep 1.5; }
select_first() { click $THUMB_X $THUMB1_Y; sleep 1; }
# Places in the 737 x 514 window: "Scansiona pagina", the stamp's box,
# "Allega PDF", the first thumbnail.
SCAN_X=332 SCAN_Y=13 STAMP_X=19 STAMP_Y=470 PDF_X=404 PDF_Y=470 THUMB_X=85 THUMB1_Y=110
run a-third-selected select_third
run b-first-deleted delete_first
run c-first-selected select_first
for n in a-third-selected b-first-deleted; do
  grep -q '>4711<' "$out/$n.html" 2>/dev/null && { echo "FAIL $n: stamped"; failed=1; }
done
grep -q '>4711<' "$out/c-first-selected.html" || { echo "FAIL c: no stamp"; failed=1; }
# The label not moved lies at 5 % of the page view across and down: the
# first line at x 0.05 x 21 + 0.1 cm, its base line at 0.05 x 29 + 0.4 cm.
python3 - "$out/c-first-selected.html" <<'PY' || failed=1
import re, sys
w = re.search(r'<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)"', open(sys.argv[1]).read())
cm = 72 / 2.54
x, y0, y1 = (float(v) for v in w.groups())
base = (0.05 * 29 + 0.4) * cm
ok = abs(x - (0.05 * 21 + 0.1) * cm) < 0.5 and y0 < base < y1
print(("stamp at x %.2f, y %.2f-%.2f (base line %.2f): " % (x, y0, y1, base)) + ("as placed" if ok else "FAIL"))
sys.exit(0 if ok else 1)
PY
[ $failed = 0 ] && echo "PASS: screenshots and text boxes in $out"
exit $failed
