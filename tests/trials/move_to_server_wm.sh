#!/usr/bin/env bash
# An office that began on one computer moves its register to the shared
# server, as the README's "Several computers" steps say, on a desktop with a
# window manager (Xvfb + openbox), driven over AT-SPI: the first start on
# the SQLite file, the first day's register (users, sectors, contacts, a
# case, entries with documents, a notification), the administrator's sign-in;
# then "Opzioni e utilità", "Posizione del database...", "Server condiviso",
# "Trasferisci il registro sul server...", each table's counts, the program
# closing; then two programs on the server, the administrator and a clerk
# with his old password, registering and editing. Stored rows are compared
# with sqlite3 and psql, the SQLite file by its sha1.
#   VELTRONA_TRIAL_PG="host=... port=... user=..." tests/trials/move_to_server_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
# The role must be allowed to create databases. Needs python3-pyatspi,
# at-spi2-core and dbus-x11 (Debian).
set -uo pipefail
bin="$(cd "${1:?program folder}" && pwd)"; out="$(mkdir -p "${2:?output folder}" && cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
[ -n "${VELTRONA_TRIAL_PG:-}" ] || { echo "VELTRONA_TRIAL_PG names the server"; exit 2; }
if [ -z "${VELTRONA_TRIAL_BUS:-}" ]; then VELTRONA_TRIAL_BUS=1 exec dbus-run-session -- "$0" "$@"; fi
source "$here/desktop.sh"
start_accessible_desktop "${3:-}"
failures=0
expect() { # what, actual, expected
  if [ "$2" = "$3" ]; then echo "ok:   $1: $2"; else echo "FAIL: $1: \"$2\", expected \"$3\""; failures=$((failures + 1)); fi
}
db="$HOME/Veltrona/VLTDataBase/VeltronaDB.sqlite"
docs="$HOME/Veltrona/VLTDocuments"
pgdb=vlt_trial_move
host=$(sed -n 's/.*host=\([^ ]*\).*/\1/p' <<<"$VELTRONA_TRIAL_PG")
port=$(sed -n 's/.*port=\([^ ]*\).*/\1/p' <<<"$VELTRONA_TRIAL_PG")
user=$(sed -n 's/.*user=\([^ ]*\).*/\1/p' <<<"$VELTRONA_TRIAL_PG")
on_server() { psql "$VELTRONA_TRIAL_PG dbname=$pgdb" -Atqc "$1"; }
in_a() { VELTRONA_TRIAL_PID=$app walk "$@"; }
in_b() { VELTRONA_TRIAL_PID=$b walk "$@"; }
front() { xdotool search --all --pid "$1" --onlyvisible --name "Veltrona" windowactivate --sync 2>/dev/null | head -1; sleep 0.7; }
active() { xdotool getactivewindow getwindowname 2>/dev/null; }
heard() { VELTRONA_TRIAL_PID=$app walk focus | sed -n '2p'; }
# Tab until the focused control is heard as the pattern, at most N times.
tab_to() { # pattern N
  for _ in $(seq 1 "$2"); do
    xdotool key Tab; sleep 0.25
    heard | grep -q -- "$1" && return 0
  done
  echo "FAIL: \"$1\" never reached by Tab"; failures=$((failures + 1)); return 1
}
# Waits up to N seconds for the active window's title to hold the text.
wait_for() { # text N
  for _ in $(seq 1 $(($2 * 5))); do active | grep -q -- "$1" && return 0; sleep 0.2; done
  echo "  (still \"$(active)\")"; return 1
}

echo "== step 1 of the README: an empty database on the server"
psql "$VELTRONA_TRIAL_PG dbname=postgres" -qc "DROP DATABASE IF EXISTS $pgdb" -c "CREATE DATABASE $pgdb" || exit 1

echo "== the office's first start on this computer alone"
first_start
oggi="$(date +%Y-%m-%d)"
anno="$(date +%Y)"
sqlite3 "$db" <<SQL || { echo "FAIL: data"; exit 1; }
INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (2, 'Ragioneria', 0), (3, 'Ufficio tecnico', 0);
INSERT INTO Utenti (IDUtente, UserID, Nome, Cognome, IDGruppo, Disabilitato) VALUES (2, 'mario', 'Mario', 'Neri', 2, 0);
INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (2, 2), (3, 1);
INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Indirizzo, CAP, Comune, Provincia) VALUES
  ('C0000001', 'Rossi', 'Ada', 'Via Roma 1', '47121', 'Forlì', 'FC'),
  ('C0000002', 'Bianchi', 'Bruno', 'Via Emilia 2', '47521', 'Cesena', 'FC'),
  ('C0000003', 'Verdi', 'Carla', 'Corso Mazzini 3', '48121', 'Ravenna', 'RA'),
  ('C0000004', 'Comune di Forlì', NULL, 'Piazza Saffi 8', '47121', 'Forlì', 'FC'),
  ('C0000005', 'Studio Gialli', NULL, 'Via Diaz 5', '47122', 'Forlì', 'FC');
INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDUtente, IDContatto, IDSettore)
  VALUES (1, 'Lavori della sede', '$oggi 08:00:00', 0, 1, 'C0000004', 3);
INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, DataDocumento, Oggetto,
  IDContatto, MittenteDestinatario, Comune, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDSettore, IDPratica,
  FileAssociato) VALUES
  (1, 1, '$oggi 09:00:00', 1, '$oggi 00:00:00', 'Richiesta di accesso agli atti', 'C0000001', 'Rossi Ada', 'Forlì', 2, 1, 1, 3, 1, '1'),
  (2, 2, '$oggi 09:30:00', 2, '$oggi 00:00:00', 'Risposta alla richiesta', 'C0000001', 'Rossi Ada', 'Forlì', 2, 1, 1, 3, 1, '2'),
  (3, 3, '$oggi 10:00:00', 1, '$oggi 00:00:00', 'Fattura di gennaio', 'C0000005', 'Studio Gialli', 'Forlì', 1, 3, 2, 2, NULL, '3');
INSERT INTO IssuedNumbers (IssueYear, Series, Number, IDProtocollo) VALUES ($anno, 'N', 1, 1), ($anno, 'N', 2, 2), ($anno, 'N', 3, 3);
INSERT INTO DettaglioProtocolliUtenti (IDDettaglio, IDProtocollo, IDUtente, IDUtenteSegnalante, Letto, DataOraSegnalazione, DataLettura)
  VALUES (1, 3, 2, 1, 1, '$oggi 10:05:00', '$oggi 10:20:00');
SQL
for k in 1 2 3; do mkdir -p "$docs/$k"; printf '%%PDF-1.4 documento %s\n' "$k" >"$docs/$k/documento-$k.pdf"; done
first_sign_in
# The clerk's password is the one the administrator gave him (the same here).
sqlite3 "$db" "UPDATE Utenti SET Password = (SELECT Password FROM Utenti WHERE IDUtente = 1) WHERE IDUtente = 2"
shot 01-first-day-register
prima="$(sha1sum "$db" | cut -d' ' -f1)"

echo "== the README's steps for an office that began on one computer"
in_a press "Opzioni e utilità" >/dev/null; sleep 2
shot 02-utilities
in_a press "Posizione del database..." >/dev/null; sleep 2
echo "window: \"$(active)\""
in_a tree >"$out/03-database-window.txt"; head -3 "$out/03-database-window.txt"
shot 03-database-window
in_a press "Server condiviso (PostgreSQL, per più computer)" >/dev/null; sleep 1
in_a fill "Server:" "$host" >/dev/null
xdotool key Tab; sleep 0.3; xdotool key ctrl+a; xdotool type --delay 15 "${port:-5432}"
in_a fill "Database:" "$pgdb" >/dev/null
in_a fill "Utente:" "$user" >/dev/null
in_a tree >"$out/04-server-fields.txt"; cat "$out/04-server-fields.txt"
echo "-- Tab round the server's part"
walk tab 14 >"$out/04-tabs.txt"; cat "$out/04-tabs.txt"
shot 04-server-fields
in_a press "Prova connessione" >/dev/null; sleep 2
shot 05-connection-test
in_a tree | head -4
xdotool key Return; sleep 1
in_a press "Trasferisci il registro sul server..." >/dev/null 2>&1; sleep 2
shot 06-move-question
in_a tree | head -5
VELTRONA_TRIAL_ACTIVE=1 in_a press "Sì" >/dev/null 2>&1
wait_for "Trasferimento" 10 && sleep 3
shot 07-moved-counts
in_a tree >"$out/07-counts.txt"; cat "$out/07-counts.txt"
in_a focus
xdotool key Return; sleep 1.5 # "OK", the counts' button
shot 08-program-closes
in_a tree | head -4
xdotool key Return
for _ in $(seq 1 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.2; done
expect "the program closed after the move" "$(kill -0 "$app" 2>/dev/null && echo running || echo closed)" "closed"
expect "the SQLite file as it was" "$(sha1sum "$db" | cut -d' ' -f1)" "$prima"
expect "the settings name the server" "$(sed -n 's/^Tipo=//p' "$VELTRONA_CONFIG_DIR/machine.ini")" "Server"
for t in Protocolli Contatti Pratiche Utenti Settori DettaglioSettoriUtenti IssuedNumbers DettaglioProtocolliUtenti \
  RetiredKeys LogOperazioni Opzioni; do
  expect "$t moved" "$(on_server "SELECT count(*) FROM $t")" "$(sqlite3 "$db" "SELECT count(*) FROM $t")"
done
expect "password hashes moved" "$(on_server "SELECT Password FROM Utenti WHERE IDUtente = 2")" \
  "$(sqlite3 "$db" "SELECT Password FROM Utenti WHERE IDUtente = 2")"

echo "== two programs on the server: the administrator and the clerk"
"$bin/veltrona" >"$out/a2.log" 2>&1 & app=$!
sleep 5; in_a press "No" >/dev/null 2>&1 # the start question, if asked again
sleep 1
echo "sign-in: \"$(active)\""
xdotool type --delay 15 "Nuova-2024"; xdotool key Return; sleep 5
a_win=$(xdotool getactivewindow); xdotool windowsize "$a_win" 1280 1000; xdotool windowmove "$a_win" 0 0
shot 09-a-on-the-server
"$bin/veltrona" >"$out/b.log" 2>&1 & b=$!; others=$b
sleep 5; in_b press "No" >/dev/null 2>&1
for _ in $(seq 1 100); do
  login=$(xdotool search --onlyvisible --name "^Veltrona - Accesso\$" 2>/dev/null | tail -1)
  [ -n "$login" ] && break; sleep 0.1
done
sleep 1; xdotool windowactivate "$login"; sleep 0.5
in_b tree | head -8
# The clerk picks his name in the list by its letters, then types his password.
xdotool key shift+Tab; sleep 0.3; xdotool type --delay 80 "mario"; sleep 0.3
in_b focus
xdotool key Tab; xdotool type --delay 15 "Nuova-2024"; xdotool key Return; sleep 5
b_win=$(xdotool getactivewindow); xdotool windowsize "$b_win" 1280 1000; xdotool windowmove "$b_win" 0 0
shot 10-b-signed-in
echo "B: \"$(active)\""

echo "-- A registers a new entry; its number follows the first day's"
front $app; in_a press "Protocollo" >/dev/null; sleep 3
in_a press "Nuovo record" >/dev/null 2>&1; sleep 1.5
echo "  asked: \"$(active)\""
VELTRONA_TRIAL_ACTIVE=1 in_a press "Sì" >/dev/null 2>&1; sleep 2
echo "  then: \"$(active)\""
in_a tree | head -4 # the sector's picker
xdotool key Down; sleep 0.4; xdotool key Return; sleep 2
in_a click "Entrata" >/dev/null; sleep 0.5
echo "  at: $(heard)"
xdotool key Tab; sleep 0.3; xdotool key Down; sleep 0.5 # the first correspondence type
xdotool key Tab; sleep 0.3; xdotool key Down; sleep 0.5 # the second document type
tab_to '"Mittente' 8 && { xdotool type --delay 80 "Ross"; sleep 1; xdotool key Down; sleep 0.4; xdotool key Return; sleep 1; }
echo "  contact: $(heard)"
in_a fill "Oggetto" "Primo protocollo sul server" >/dev/null
shot 11-a-new-entry
in_a press "Salva" >/dev/null 2>&1; sleep 3
shot 12-a-saved
in_a tree | head -4
expect "the new entry's number" "$(on_server "SELECT NumProtocollo FROM Protocolli WHERE Oggetto = 'Primo protocollo sul server'")" "4"
nuovo="$(on_server "SELECT IDProtocollo FROM Protocolli WHERE Oggetto = 'Primo protocollo sul server'")"
expect "the new entry's key" "$nuovo" "4"
expect "the old entries' folders kept" "$(ls "$docs" | grep -v Dossiers | sort | tr '\n' ' ')" "$(printf '1 2 3 %s' "$([ -d "$docs/4" ] && echo '4 ')")"

echo "-- B, the clerk, edits his entry's note while A edits its subject"
front $b; in_b press "Protocollo" >/dev/null; sleep 3
shot 13-b-register
front $app; in_a press "Modifica record" >/dev/null; sleep 1
in_a fill "Oggetto" "Primo protocollo sul server, corretto" >/dev/null
front $b; in_b press "Modifica record" >/dev/null; sleep 1
in_b fill "Note" "Nota di Mario" >/dev/null
in_b press "Salva" >/dev/null; sleep 2
front $app; in_a press "Salva" >/dev/null; sleep 2
shot 14-both-saved
echo "stored: $(on_server "SELECT IDProtocollo || ' ' || Oggetto || ' / ' || COALESCE(Note, '') FROM Protocolli ORDER BY IDProtocollo")"
echo "failures: $failures"
exit $((failures > 0))
