#!/usr/bin/env bash
# Date boxes, the contact type-ahead, the reference archives, the filing
# scheme and the notifications at 1366x768 on a desktop with a window manager
# (Xvfb + openbox), read over AT-SPI after each key: a date box is one Tab
# stop and opens its calendar by F4 or Alt+Down; the contact box is heard as
# a text box; the archives show whole, each list print named with what it
# prints; the filing scheme's default object reads whole; the case list's
# icon column is titled in the program's language. Screenshots for each step.
#   tests/trials/keys_and_names_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
# With VELTRONA_TRIAL_PG set (a libpq address without dbname, of a role that
# may create databases) the register is a new database on that server.
# Needs python3-pyatspi, at-spi2-core and dbus-x11 (Debian).
set -uo pipefail
bin="$(cd "${1:?program folder}" && pwd)"; out="$(mkdir -p "${2:?output folder}" && cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${VELTRONA_TRIAL_BUS:-}" ]; then VELTRONA_TRIAL_BUS=1 exec dbus-run-session -- "$0" "$@"; fi
source "$here/desktop.sh"
export TRIAL_SCREEN=1366x768
start_accessible_desktop "${3:-}"
two_programs_register vlt_trial_keys_names || exit 1 # one program here: load and the server's settings
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
heard() { walk focus | sed -n '2p'; }
expect() { # what, pattern: the focused control as heard
  local h; h="$(heard)"; echo "  $1: $h"
  grep -q -- "$2" <<<"$h" || fail "$1: expected \"$2\""
}

"$bin/veltrona" >"$out/a.log" 2>&1 & app=$!
sleep 4
if [ -z "${VELTRONA_TRIAL_PG:-}" ]; then
  retype "$HOME/Veltrona/VLTDocuments"; xdotool key Return; sleep 2
  retype "$HOME/Veltrona/VLTDataBase"; xdotool key Return; sleep 4
fi
walk press "No" >/dev/null
oggi="$(date +%Y-%m-%d) 09:30:00"
load <<SQL || { echo "FAIL: data"; exit 1; }
INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune) VALUES ('C0000001', 'Rossi', 'Ada', 'Forlì');
INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDUtente) VALUES (1, 'Lavori della sede', '$oggi', 0, 1);
INSERT INTO Titoli (IDTitolo, Titolo, Descrizione, Oggetto)
  VALUES (1, 1, 'Amministrazione generale', 'Domanda di contributo per la manutenzione della sede comunal');
SQL
sleep 2
xdotool type --delay 15 "admin"; xdotool key Return; sleep 1
xdotool type --delay 15 "Nuova-2024"; xdotool key Return; sleep 1
xdotool type --delay 15 "Nuova-2024"; xdotool key Return; sleep 5
eval "$(xdotool getwindowgeometry --shell "$(xdotool getactivewindow)")"
echo "main window ${WIDTH}x${HEIGHT} at $X,$Y"

echo "== date boxes of a new entry"
walk click "Nuovo record" >/dev/null; sleep 1.5
walk press "Sì" >/dev/null 2>&1; sleep 1
walk fill "Data del documento" "" >/dev/null; sleep 0.5
expect "the document date" "text  *\"Data del documento\""
xdotool key Tab; sleep 0.5
expect "one Tab on" "Mittente / Destinatario"
heard | grep -q "Calendario" && fail "Tab stopped on a calendar"
xdotool key shift+Tab; sleep 0.5
expect "Shift+Tab back" "Data del documento\""
xdotool key F4; sleep 1
walk focus | sed -n 1p | tee "$out/calendar.txt"
grep -q "Data del documento - Calendario" "$out/calendar.txt" || fail "F4 in the box opened no calendar"
expect "its day" "table cell"
shot 01-calendar
xdotool key Right; sleep 0.3; xdotool key Return; sleep 1
expect "the day picked, back in the box" "Data del documento\".*text \"[0-9]"
shot 02-picked
walk fill "Data prot." "" >/dev/null; sleep 0.5
xdotool key Tab; sleep 0.5
expect "one Tab from the entry's date" "Entrata\|Uscita"
xdotool key shift+Tab; sleep 0.5
xdotool key alt+Down; sleep 1
walk focus | sed -n 1p | tee "$out/calendar2.txt"
grep -q "Data prot. - Calendario" "$out/calendar2.txt" || fail "Alt+Down in the box opened no calendar"
xdotool key Escape; sleep 0.5

echo "== the contact box"
walk fill "Mittente / Destinatario" "" >/dev/null; sleep 0.5
expect "the contact box" "^  text  *\"Mittente / Destinatario\""
xdotool type --delay 60 "Ro"; sleep 1.5
expect "typing" "^  text  *\"Mittente / Destinatario\""
shot 03-contact
walk click "Annulla" >/dev/null; sleep 1.5
walk press "Sì" >/dev/null 2>&1; sleep 1

echo "== the reference archives"
xdotool key alt; sleep 0.3
for _ in 1 2 3 4; do xdotool key Right; sleep 0.1; done # from the register to the archives
xdotool key Return; sleep 3
shot 04-archives
walk tree >"$out/archives-tree.txt"
grep "Stampa elenco" "$out/archives-tree.txt"
[ "$(grep -c "Stampa elenco - " "$out/archives-tree.txt")" = 3 ] || fail "the list prints are not named by their archives"
echo "-- Tab to the users' bar"
for _ in $(seq 1 60); do
  xdotool key Tab; sleep 0.2
  heard | grep -q "Nuovo record - Utenti" && break
done
expect "the users' bar" "Nuovo record - Utenti"
shot 05-users-bar

echo "== the filing scheme"
walk press "Gestione titolario" >/dev/null; sleep 2
walk tree >"$out/scheme-tree.txt"
grep "Oggetto predefinito" "$out/scheme-tree.txt" | head -3
shot 06-scheme
xdotool key Tab; sleep 0.3; xdotool key Tab; sleep 0.3
expect "the title's object" "Oggetto predefinito.*text \"Domanda di contributo"
xdotool key Escape; sleep 1

echo "== the notifications"
# A case notified to the administrator, while the program runs.
load <<<"INSERT INTO DettaglioPraticheUtenti (IDDettaglio, IDPratica, IDUtente, IDUtenteSegnalante, Letto,
  Priorita) VALUES (1, 1, 1, 1, 0, 2);"
walk press "Notifiche" >/dev/null; sleep 3
shot 07-notifications
# The column titles of the lists shown, as a screen reader reads them.
walk tables >"$out/columns.txt"
cat "$out/columns.txt"
grep -q "| Icona |" "$out/columns.txt" || fail "no column titled \"Icona\""
echo "$failures failure(s)"
exit $((failures > 0))
