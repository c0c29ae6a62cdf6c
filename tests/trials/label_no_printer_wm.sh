#!/usr/bin/env bash
# A contact's address label printed on a desktop with no printer, as a new
# user meets it (Xvfb + openbox, driven over AT-SPI): "Stampa la schermata
# corrente", the chooser's "Anteprima etichetta", the preview's "Stampa";
# then the card printed at once, through the print dialog. A print that did
# not happen must be told.
#   tests/trials/label_no_printer_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
# Needs python3-pyatspi, at-spi2-core and dbus-x11; no printer may be set up
# (lpstat -p lists none).
set -uo pipefail
bin="$(cd "${1:?program folder}" && pwd)"; out="$(mkdir -p "${2:?output folder}" && cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${VELTRONA_TRIAL_BUS:-}" ]; then VELTRONA_TRIAL_BUS=1 exec dbus-run-session -- "$0" "$@"; fi
source "$here/desktop.sh"
start_accessible_desktop "${3:-}"
echo "printers: $(lpstat -p 2>&1 | head -2)"
db="$HOME/Veltrona/VLTDataBase/VeltronaDB.sqlite"
first_start
sqlite3 "$db" <<SQL || { echo "FAIL: data"; exit 1; }
INSERT INTO Contatti (IDContatto, IDStatoGiuridico, IDCountry, RagioneSociale, Nome, Indirizzo, CAP, Comune, Provincia)
  VALUES ('C0000001', 1, (SELECT MIN(IDCountry) FROM Country), 'Rossi', 'Ada', 'Via Roma 12', '47121', 'Forlì', 'FC');
SQL
first_sign_in
walk press "Anagrafica" >/dev/null; sleep 3
shot 01-contact
echo "== label: preview, then its print button"
walk press "Stampa la schermata corrente" >/dev/null 2>&1; sleep 2
shot 02-chooser; walk tree | head -12
walk press "Anteprima etichetta" >/dev/null 2>&1; sleep 2
shot 03-preview; walk tree | head -6
walk press "Stampa"; sleep 3
shot 04-after-print; walk tree | head -6 # the box that says nothing was printed
walk press "OK" >/dev/null 2>&1; sleep 1
echo "== card: printed at once (the print dialog first)"
walk press "Stampa la schermata corrente" >/dev/null 2>&1; sleep 2
walk press "Stampa scheda" >/dev/null 2>&1; sleep 3
shot 05-print-dialog; walk tree | head -12
xdotool key Return; sleep 3
shot 06-after-card; walk tree 2>/dev/null | head -6
echo "PDF files printed: $(find "$HOME" -name '*.pdf' -printf '%p %s bytes\n')"
walk press "OK" >/dev/null 2>&1; sleep 1
grep -i "print\|QPainter" "$out/a.log" | head -5
echo "screenshots in $out"
