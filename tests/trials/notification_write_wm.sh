#!/usr/bin/env bash
# A notification's detail window when its write is refused: another
# program holds the SQLite file's write lock past the program's bound while
# the recipient presses "Segna come già letto", then types a reminder and
# presses "Chiudi". The window must tell it in the program's words and stay
# open with what was typed; once the lock is gone both are stored.
#   tests/trials/notification_write_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
# Needs python3-pyatspi, at-spi2-core, dbus-x11 and sqlite3 (Debian).
set -uo pipefail
bin="$(cd "${1:?program folder}" && pwd)"; out="$(mkdir -p "${2:?output folder}" && cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${VELTRONA_TRIAL_BUS:-}" ]; then VELTRONA_TRIAL_BUS=1 exec dbus-run-session -- "$0" "$@"; fi
source "$here/desktop.sh"
start_accessible_desktop "${3:-}"
db="$HOME/Veltrona/VLTDataBase/VeltronaDB.sqlite"
failures=0
expect() { if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: got '$2', wanted '$3'"; failures=$((failures + 1)); fi; }
first_start
oggi="$(date +%Y-%m-%d) 09:30:00"
sqlite3 "$db" <<SQL
INSERT INTO Utenti (IDUtente, UserID, Nome, Cognome) VALUES (2, 'mario', 'Mario', 'Rossi');
INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, Oggetto, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDSettore)
  VALUES (1, 1, '$oggi', 1, 'Richiesta di accesso agli atti', 2, 1, 1, 1);
INSERT INTO DettaglioProtocolliUtenti (IDDettaglio, IDProtocollo, IDUtente, IDUtenteSegnalante, Letto, DataOraSegnalazione)
  VALUES (1, 1, 1, 2, 0, '$oggi');
SQL
first_sign_in
xdotool getactivewindow getwindowname | grep -qi "notifica" && xdotool key Escape; sleep 1
walk press "Notifiche" >/dev/null; sleep 3
shot 01-notifications
# The received entries' list: a double click on its row opens the detail.
read -r x y _ < <(walk where "Richiesta di accesso agli atti" "table cell")
xdotool mousemove $((x + 20)) $((y + 5)) click --repeat 2 --delay 120 1; sleep 2
shot 02-detail; walk tree | head -3
held() { (echo "BEGIN EXCLUSIVE;"; sleep "$1"; echo "COMMIT;") | sqlite3 "$db" & sleep 1; }
echo "== Segna come già letto under another program's lock"
held 45
walk click "Segna come già letto" >/dev/null; sleep 40
shot 03-mark-refused; walk texts 2>/dev/null | head -6 | tee "$out/03.txt"
expect "the box names the mark" "$(grep -c "La notifica non è stata segnata" "$out/03.txt")" "1"
xdotool key Return; sleep 6
expect "not read after the refusal" "$(sqlite3 "$db" "SELECT Letto FROM DettaglioProtocolliUtenti")" "0"
walk tree 2>/dev/null | head -3 | tee "$out/03b.txt"
expect "the detail still open" "$(grep -c "$(sed -n 's/^PN03=//p' "$here/../../share/italian.lng")" "$out/03b.txt")" "1"
echo "== a reminder typed, "Chiudi" under the lock"
held 45
walk fill "Data avviso" "03/05/2031 10:00" >/dev/null
walk click "Chiudi" >/dev/null; sleep 40
shot 04-reminder-refused; walk texts 2>/dev/null | head -6 | tee "$out/04.txt"
expect "the box names the reminder" "$(grep -c "Il promemoria non è stato salvato" "$out/04.txt")" "1"
xdotool key Return; sleep 6
expect "the typed date kept" "$(walk text "Data avviso")" "03/05/2031 10:00"
echo "== again, the lock gone"
walk click "Segna come già letto" >/dev/null; sleep 2
shot 05-stored
expect "stored read with the reminder" "$(sqlite3 "$db" "SELECT Letto || ' ' || DataAvviso FROM DettaglioProtocolliUtenti")" "1 2031-05-03 10:00:00"
echo "$failures failure(s)"
exit $((failures > 0))
