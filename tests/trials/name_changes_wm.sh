#!/usr/bin/env bash
# What a screen reader is told as things change, on a desktop with a window
# manager (Xvfb + openbox) and the accessibility bus. A listener started once
# after sign-in must hear: the main window's title on each section switch;
# the case button whose caption follows the mode ("Visualizza notifiche" /
# "Segnala ad utenti", shown in edit); the type-ahead's suggestions as a contact is typed,
# and its rows as the arrows go through them. Then the report window of the
# register list is read (a window, the focus in the report) and closed by
# Escape; the reference archives' list print leaves nothing open once its
# print dialog is cancelled; "Gestisci liste" is left by keys.
#   tests/trials/name_changes_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
# Needs python3-pyatspi, at-spi2-core and dbus-x11 (Debian).
set -uo pipefail
bin="$(cd "${1:?program folder}" && pwd)"; out="$(mkdir -p "${2:?output folder}" && cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${VELTRONA_TRIAL_BUS:-}" ]; then
  VELTRONA_TRIAL_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
source "$here/desktop.sh"
start_accessible_desktop "${3:-}"
failures=0
check() { # what, actual, expected
  if [ "$2" = "$3" ]; then echo "ok:   $1: $2"; else echo "FAIL: $1: \"$2\", expected \"$3\""; failures=$((failures + 1)); fi
}
heard() { # what, a line the listener must have printed (a fixed string, its time left out)
  if grep -qF -- "  $2" "$out/heard.txt"; then echo "ok:   $1: $2"; else echo "FAIL: $1: never heard: $2"; failures=$((failures + 1)); fi
}
# The program's windows on screen, by title.
shown() { xdotool search --all --pid "$app" --onlyvisible --name . getwindowname %@ 2>/dev/null | sort | tr '\n' '|'; }

first_start
oggi="$(date +%Y-%m-%d) 09:30:00"
sqlite3 "$HOME/Veltrona/VLTDataBase/VeltronaDB.sqlite" <<SQL || { echo "FAIL: data"; exit 1; }
INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune) VALUES
  ('C0000001', 'Rossi', 'Ada', 'Forlì'), ('C0000002', 'Rossini', 'Bruno', 'Cesena');
INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDUtente, IDContatto)
  VALUES (1, 'Lavori della sede', '$oggi', 0, 1, 'C0000001');
INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, DataDocumento, Oggetto,
  IDContatto, MittenteDestinatario, Comune, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDSettore)
  VALUES (1, 1, '$oggi', 1, '$oggi', 'Richiesta di accesso agli atti', 'C0000001', 'Rossi Ada', 'Forlì', 2, 1, 1, 1);
SQL
first_sign_in
main=$(xdotool getactivewindow)

(exec /usr/bin/python3 "$here/walk_accessible.py" listen 120 >"$out/heard.txt" 2>&1) & others=$!
sleep 2
echo "-- sections switched from the menu"
walk press "Pratiche" >/dev/null; sleep 3
walk press "Anagrafica" >/dev/null; sleep 3
walk press "Pratiche" >/dev/null; sleep 3
shot 01-cases
echo "-- a case edited, then the edit left"
walk press "Modifica record" >/dev/null; sleep 2
shot 02-case-edited
walk press "Annulla" >/dev/null; sleep 2
xdotool windowactivate --sync "$main"; sleep 1
echo "-- a contact typed into the cases' filter, its suggestions gone through by the arrows"
walk press "Pratiche" >/dev/null; sleep 2
walk fill "Contatto (Filtri)" "ro"; sleep 1.5
shot 03-suggestions
xdotool key Down; sleep 1
xdotool key Down; sleep 1
walk focus >"$out/in-the-list.txt"
xdotool key Tab; sleep 1.5
kill $others 2>/dev/null; sleep 0.5
heard "the title on a switch to Pratiche" "name         frame \"PRATICHE - "
heard "the title on a switch to Anagrafica" "name         frame \"ANAGRAFICA - "
heard "the case button in edit" "name         push button \"Segnala ad utenti\""
heard "the case button back in browse" "name         push button \"Visualizza notifiche\""
heard "the suggestions as they drop down" "description  text \"2 suggerimenti, il primo: Rossi Ada. Freccia giù per sceglierne un altro.\""
heard "the first suggestion in the list" "focus        table cell \"Rossi Ada\""
heard "the second suggestion in the list" "focus        table cell \"Rossini Bruno\""
heard "nothing suggested once the box is left" "description  text \"\""

echo "-- the register list previewed, then closed by Escape"
xdotool windowactivate --sync "$main"; sleep 0.5
walk press "Protocollo" >/dev/null; sleep 3
walk click "Stampe dei protocolli (etichetta o lista)" >/dev/null; sleep 2
walk press "Elenco protocolli senza note - Anteprima elenco protocolli senza note"; sleep 4
shot 04-report
walk focus | tee "$out/report-focus.txt"
walk tree >"$out/report-tree.txt"
check "the report is a window" "$(sed -n 's/^window: \([a-z]*\) .*/\1/p' "$out/report-focus.txt")" "frame"
check "the focus in the report, heard by its title" "$(sed -n '2s/^ *//p' "$out/report-focus.txt")" \
  "$(sed -n 's/^window: [a-z]* \(.*\)/label          \1/p' "$out/report-focus.txt")"
xdotool key Escape; sleep 1.5
check "after Escape" "$(shown)" "$(xdotool getwindowname "$main")|"

echo "-- the reference archives' list print, its print dialog cancelled"
xdotool windowactivate --sync "$main"; sleep 0.5
walk press "Archivi di base" >/dev/null; sleep 3
walk click "Stampa elenco" >/dev/null; sleep 4
shot 05-print-dialog
echo "on screen: $(shown)"
xdotool key Escape; sleep 3
shot 06-print-cancelled
check "after the cancel" "$(shown)" "$(xdotool getwindowname "$main")|"

echo "-- \"Gestisci liste\": Escape does nothing, Chiudi is reached by Tab"
xdotool windowactivate --sync "$main"; sleep 0.5
walk press "Anagrafica" >/dev/null; sleep 3
walk click "Gestisci liste" >/dev/null; sleep 2
xdotool key Escape; sleep 1
check "after Escape" "$(walk focus 2>/dev/null | head -1)" "window: dialog \"Liste\""
for i in $(seq 1 25); do
  xdotool key Tab; sleep 0.3
  walk focus | grep -q 'push button    "Chiudi"' && { echo "Chiudi reached after $i Tab(s)"; break; }
done
xdotool key space; sleep 1.5
check "after Space on Chiudi" "$(shown)" "$(xdotool getwindowname "$main")|"
echo "$failures failure(s)"
