#!/usr/bin/env bash
# The register at 1366x768 with the keys alone after sign-in, on a desktop with
# a window manager (Xvfb + openbox), reading the focused control over AT-SPI
# after each step: an entry with three contacts (its own and two further ones)
# edited and saved, its stored row compared before and after; then a title
# added to the filing scheme. Screenshots for each step.
#   tests/trials/register_keys_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
# Needs python3-pyatspi, at-spi2-core and dbus-x11 (Debian).
set -uo pipefail
bin="$(cd "${1:?program folder}" && pwd)"; out="$(mkdir -p "${2:?output folder}" && cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${VELTRONA_TRIAL_BUS:-}" ]; then VELTRONA_TRIAL_BUS=1 exec dbus-run-session -- "$0" "$@"; fi
source "$here/desktop.sh"
export TRIAL_SCREEN=1366x768
start_accessible_desktop "${3:-}"
db="$HOME/Veltrona/VLTDataBase/VeltronaDB.sqlite"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
heard() { walk focus | sed -n '2p'; }
# Tab (or Shift+Tab with a third argument) until the focused control is heard
# as the pattern, at most N times.
tab_to() { # pattern N [back]
  for _ in $(seq 1 "$2"); do
    xdotool key "${3:+shift+}Tab"; sleep 0.25
    heard | grep -q -- "$1" && { echo "  at: $(heard)"; return 0; }
  done
  fail "\"$1\" never reached by Tab"; return 1
}
row() { sqlite3 -header -line "$db" "SELECT * FROM Protocolli WHERE IDProtocollo = 6"; }

first_start
oggi="$(date +%Y-%m-%d) 09:30:00"
{
  echo "INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Indirizzo, CAP, Comune, Frazione, Provincia) VALUES"
  echo "  ('C0000001', 'Rossi', 'Ada', 'Via Roma 1', '47121', 'Forlì', 'Ronco', 'FC'),"
  echo "  ('C0000002', 'Bianchi', 'Bruno', 'Via Emilia 2', '47521', 'Cesena', NULL, 'FC'),"
  echo "  ('C0000003', 'Verdi', 'Carla', 'Corso Mazzini 3', '48121', 'Ravenna', NULL, 'RA');"
  for i in 1 2 3 4 5 6; do
    echo "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, DataDocumento, Oggetto,"
    echo "  IDContatto, MittenteDestinatario, Indirizzo, CAP, Comune, Frazione, Provincia, IDTipoCorrispondenza,"
    echo "  IDTipoDocumento, IDUtente, IDSettore) VALUES ($i, $i, '$oggi', 1, '$oggi', 'Esposto numero $i',"
    echo "  'C0000001', 'Rossi Ada', 'Via Roma 1', '47121', 'Forlì', 'Ronco', 'FC', 2, 1, 1, 1);"
  done
  echo "INSERT INTO DettaglioProtocolliClienti (IDProtocollo, IDContatto, MittenteDestinatario, Indirizzo, CAP, Comune, Provincia) VALUES"
  echo "  (6, 'C0000002', 'Bianchi Bruno', 'Via Emilia 2', '47521', 'Cesena', 'FC'),"
  echo "  (6, 'C0000003', 'Verdi Carla', 'Corso Mazzini 3', '48121', 'Ravenna', 'RA');"
} | sqlite3 "$db" || { echo "FAIL: data"; exit 1; }
sleep 2
xdotool type --delay 15 "admin"; xdotool key Return; sleep 1
xdotool type --delay 15 "Nuova-2024"; xdotool key Return; sleep 1
xdotool type --delay 15 "Nuova-2024"; xdotool key Return; sleep 5
eval "$(xdotool getwindowgeometry --shell "$(xdotool getactivewindow)")"
echo "main window ${WIDTH}x${HEIGHT} at $X,$Y"
shot 01-register
walk tree >"$out/register-tree.txt"
grep -q "Mittente / Destinatario" "$out/register-tree.txt" || fail "the further contacts' list is not shown"

echo "== the entry with three contacts, edited by keys"
row >"$out/row-before.txt"
tab_to "Modifica record" 120 && { xdotool key space; sleep 1.5; }
echo "  after Modifica: $(heard)"
shot 02-editing
tab_to "Oggetto" 40 && { xdotool key ctrl+a; xdotool type --delay 15 "Esposto numero 6, corretto"; sleep 0.5; }
echo "-- 70 Tabs"
walk tab 70 >"$out/tabs-editing.txt"
grep -E "Indirizzo|CAP|Comune|Frazione|Provincia|Nazione" "$out/tabs-editing.txt" && fail "an address box under the list was a stop"
shot 03-after-tabs
tab_to "Salva" 120 && { xdotool key space; sleep 2; }
echo "  after Salva: $(heard)"
shot 04-saved
row >"$out/row-after.txt"
echo "-- stored row, before and after"
diff "$out/row-before.txt" "$out/row-after.txt"
echo "further contacts stored: $(sqlite3 "$db" "SELECT COUNT(*) FROM DettaglioProtocolliClienti WHERE IDProtocollo = 6")"

echo "== a filing-scheme title by keys"
xdotool key alt; sleep 0.3
for _ in 1 2 3 4; do xdotool key Right; sleep 0.1; done # from the register to the archives
xdotool key Return; sleep 3
echo "  section: $(walk focus | sed -n 1p)"
shot 05-archives
tab_to "itolario" 80 && { xdotool key space; sleep 2; }
shot 06-scheme
walk tree >"$out/scheme-tree.txt"
tab_to "Nuovo Record - Titolo" 40 && { xdotool key space; sleep 1; }
echo "  after Nuovo: $(heard)"
xdotool type --delay 15 "Prova"; xdotool key Tab; sleep 0.3
echo "  then: $(heard)"
xdotool type --delay 15 "Amministrazione generale"; sleep 0.3
shot 07-title-typed
tab_to "Salva - Titolo" 20 && { xdotool key space; sleep 1.5; }
shot 08-title-saved
echo "titles stored: $(sqlite3 "$db" "SELECT Descrizione || ' / ' || Oggetto FROM Titoli")"
xdotool key Escape; sleep 1
shot 09-back
echo "$failures failure(s)"
exit $((failures > 0))
