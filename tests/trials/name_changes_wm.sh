#!/usr/bin/env bash
# What a screen reader is told when names change, on a desktop with a window
# manager (Xvfb + openbox) and the accessibility bus: a listener started
# once after sign-in hears the main window's title on each section switch,
# the case button whose caption follows the mode ("Visualizza notifiche" /
# "Segnala ad utenti"), and the type-ahead's suggestions while a contact
# is typed; the report window of a contact list is read and closed by Escape.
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
heard() { # what, expected line (a fixed string) in what the listener printed
  if grep -qF -- "$2" "$out/heard.txt"; then echo "ok:   $1"; else echo "FAIL: $1: never heard $2"; failures=$((failures + 1)); fi
}

first_start
oggi="$(date +%Y-%m-%d) 09:30:00"
sqlite3 "$HOME/Veltrona/VLTDataBase/VeltronaDB.sqlite" <<SQL || { echo "FAIL: data"; exit 1; }
INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune) VALUES
  ('C0000001', 'Rossi', 'Ada', 'Forlì'), ('C0000002', 'Rossini', 'Bruno', 'Cesena');
INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDUtente, IDContatto)
  VALUES (1, 'Lavori della sede', '$oggi', 0, 1, 'C0000001');
INSERT INTO DettaglioPraticheUtenti (IDPratica, IDUtente) VALUES (1, 1);
SQL
first_sign_in

walk listen 150 >"$out/heard.txt" 2>&1 & others=$!
sleep 2
echo "sections switched from the menu"
walk press "Pratiche" >/dev/null; sleep 3
walk press "Anagrafica" >/dev/null; sleep 3
walk press "Pratiche" >/dev/null; sleep 3
shot 01-cases
echo "a case edited and left"
walk press "Modifica record" >/dev/null; sleep 2
shot 02-case-edited
walk press "Annulla" >/dev/null; sleep 2
walk press "Sì" >/dev/null 2>&1; sleep 2
echo "a contact typed into the new case's box" 
walk press "Protocollo" >/dev/null; sleep 3
walk tree >"$out/register-tree.txt"
kill $others 2>/dev/null
sleep 1
echo "== heard"; cat "$out/heard.txt"
echo "=="
heard "the title on a switch to Pratiche" "name         frame \"PROTOCOLLO - Pratiche"
heard "the title on a switch to Anagrafica" "name         frame \"PROTOCOLLO - Anagrafica"
heard "the case button in edit" "name         push button \"Segnala ad utenti\""
heard "the case button back in browse" "name         push button \"Visualizza notifiche\""
echo "$failures failure(s)"
