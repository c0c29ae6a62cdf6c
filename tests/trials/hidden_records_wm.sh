#!/usr/bin/env bash
# What a user may not see, with two programs on one register (Xvfb + openbox,
# driven over AT-SPI): "anna" works outside the sector "Riservato", "mario"
# in it. Mario changes his entry; anna opens the log of hers, which has no
# row: the list and the detail are empty. Then mario is taken out of the
# sector while he edits his entry and ticks himself in "Segnala ad utenti":
# one message, no notification, and his save is still refused.
#   tests/trials/hidden_records_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
# With VELTRONA_TRIAL_PG set (a libpq address without dbname, of a role that
# may create databases) both programs share a new database on that server;
# else one SQLite file. Needs python3-pyatspi, at-spi2-core and dbus-x11.
set -uo pipefail
bin="$(cd "${1:?program folder}" && pwd)"; out="$(mkdir -p "${2:?output folder}" && cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${VELTRONA_TRIAL_BUS:-}" ]; then
  VELTRONA_TRIAL_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
source "$here/desktop.sh"
start_accessible_desktop "${3:-}"
two_programs_register vlt_trial_hidden_records || exit 1
failures=0
expect() { # what, actual, expected
  if [ "$2" = "$3" ]; then echo "ok:   $1: $2"; else echo "FAIL: $1: \"$2\", expected \"$3\""; failures=$((failures + 1)); fi
}
# Signs in program $1 (a process id) as user $2 with password $3: the user
# typed into the sign-in's editable list of users.
sign_in() {
  local login=""
  for _ in $(seq 1 100); do
    login=$(xdotool search --all --pid "$1" --onlyvisible --name "^Veltrona - Accesso\$" 2>/dev/null | head -1)
    [ -n "$login" ] && break; sleep 0.1
  done
  sleep 1; xdotool windowactivate "$login"; sleep 0.5
  VELTRONA_TRIAL_PID=$1 walk fill "Password" "" >/dev/null; sleep 0.3
  xdotool key shift+Tab; sleep 0.3; xdotool key ctrl+a; xdotool type --delay 15 "$2"; sleep 0.3
  xdotool key Tab; sleep 0.3; xdotool key ctrl+a; xdotool type --delay 15 "$3"; sleep 0.3
  xdotool key Return; sleep 5
  local w; w=$(xdotool getactivewindow); xdotool windowsize "$w" 1280 1000; xdotool windowmove "$w" 0 0
}

"$bin/veltrona" >"$out/a.log" 2>&1 & app=$!
sleep 4; echo "first start"
if [ -z "${VELTRONA_TRIAL_PG:-}" ]; then
  retype "$HOME/Veltrona/VLTDocuments"; xdotool key Return; sleep 2
  retype "$HOME/Veltrona/VLTDataBase"; xdotool key Return; sleep 4
fi
in_a press "No" >/dev/null
oggi="$(date +%Y-%m-%d) 09:30:00"
# Passwords stored as typed are taken once and replaced by their hash.
load <<SQL || { echo "FAIL: data"; exit 1; }
UPDATE Settori SET GestitoDaTuttiGliUtenti = 1 WHERE IDSettore = 1;
INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (2, 'Riservato', 0);
INSERT INTO Utenti (IDUtente, UserID, Nome, Cognome, Password, IDGruppo, Disabilitato, VisualizzaSoloPropri)
  VALUES (2, 'mario', 'Mario', 'Verdi', 'Mario-2024', 2, 0, 0), (4, 'anna', 'Anna', 'Neri', 'Anna-2024', 2, 0, 0);
INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (2, 2);
INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune) VALUES ('C0000001', 'Rossi', 'Ada', 'Forlì');
INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, DataDocumento, Oggetto,
  IDContatto, MittenteDestinatario, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDSettore)
  VALUES (10, 1, '$oggi', 1, '$oggi', 'Visibile a tutti', 'C0000001', 'Rossi Ada', 2, 1, 1, 1),
         (11, 2, '$oggi', 1, '$oggi', 'Esposto riservato', 'C0000001', 'Rossi Ada', 2, 1, 1, 2);
UPDATE Opzioni SET LogOperazioniAbilitato = 1;
SQL
# Started again: its sign-in lists the users just made.
kill $app; wait $app 2>/dev/null
"$bin/veltrona" >"$out/a.log" 2>&1 & app=$!
sleep 4; in_a press "No" >/dev/null 2>&1
sign_in $app anna Anna-2024
shot 01-a-anna-signed-in

"$bin/veltrona" >"$out/b.log" 2>&1 & b=$!; others=$b
sleep 4; in_b press "No" >/dev/null # the start question
sign_in $b mario Mario-2024
shot 02-b-mario-signed-in

echo "== mario changes his entry of Riservato; anna opens the log of hers"
front $b; in_b press "Protocollo" >/dev/null; sleep 3
in_b press "Modifica record" >/dev/null; sleep 1
in_b fill "Oggetto" "Esposto riservato contro il sindaco" >/dev/null
in_b press "Salva" >/dev/null; sleep 2
shot 03-b-saved
expect "mario's change logged" "$(stored "SELECT COUNT(*) FROM LogOperazioni WHERE IDProtocollo = 11")" "1"
front $app; in_a press "Protocollo" >/dev/null; sleep 3
in_a press "Log" >/dev/null; sleep 2
shot 04-a-log-of-her-entry
in_a tree >"$out/04-a-log-tree.txt"
expect "anna's log names nothing of mario's entry" "$(grep -c "sindaco\|Esposto" "$out/04-a-log-tree.txt")" "0"
in_a press "Chiudi" >/dev/null 2>&1; sleep 1

echo "== mario, taken out of Riservato while he edits its entry, ticks himself"
front $b; in_b press "Modifica record" >/dev/null; sleep 1
in_b fill "Note" "scritta dopo" >/dev/null
stored "DELETE FROM DettaglioSettoriUtenti WHERE IDUtente = 2 AND IDSettore = 2" >/dev/null
in_b press "Segnala ad utenti" >/dev/null; sleep 2
shot 05-b-notify-dialog
in_b tree >"$out/05-b-notify-tree.txt"
# The users' list: its first row is ticked with the space bar, then down to mario's.
in_b click "$(sed -n 's/^FA13=//p' "$here/../../share/italian.lng")" >/dev/null 2>&1
xdotool key Home; sleep 0.3
for i in 1 2 3; do in_b focus >>"$out/05-b-notify-focus.txt"; grep -q mario <(in_b focus) && break; xdotool key Down; sleep 0.3; done
xdotool key space; sleep 1
shot 06-b-not-a-member-question
in_b tree | head -5
in_b press "Sì" >/dev/null; sleep 1
shot 07-b-refused
in_b tree | head -5
xdotool key Return; sleep 1
expect "no notification stored" "$(stored "SELECT COUNT(*) FROM DettaglioProtocolliUtenti")" "0"
in_b press "OK" >/dev/null 2>&1; sleep 1
in_b press "Salva" >/dev/null; sleep 2
shot 08-b-save-refused
in_b tree | head -3
xdotool key Return; sleep 1
expect "his note not stored" "$(stored "SELECT COALESCE(Note, '') FROM Protocolli WHERE IDProtocollo = 11")" ""
in_b press "Annulla" >/dev/null; sleep 1
shot 09-b-cancelled

echo "$failures failure(s)"
exit $((failures > 0))
