#!/usr/bin/env bash
# An entry sent by e-mail from the keyboard alone, on a desktop with a window
# manager (Xvfb + openbox), read over AT-SPI: Tab from the register's list to
# "Invia per e-mail", Space, a message typed and left by Tab, Tab to "Invia",
# Space. The office sends directly by SMTP to a server that is not there, so
# the send must end in a message that says so, in front. Before it the line
# boxes are told editable; after it, when they take no typing, read-only
# alone, and typing changes none of them.
#   tests/trials/mail_keys_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
# Needs python3-pyatspi, at-spi2-core and dbus-x11 (Debian).
set -uo pipefail
bin="$(cd "${1:?program folder}" && pwd)"; out="$(mkdir -p "${2:?output folder}" && cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${VELTRONA_TRIAL_BUS:-}" ]; then VELTRONA_TRIAL_BUS=1 exec dbus-run-session -- "$0" "$@"; fi
source "$here/desktop.sh"
start_accessible_desktop "${3:-}"
first_start
oggi="$(date +%Y-%m-%d) 09:30:00"
sqlite3 "$HOME/Veltrona/VLTDataBase/VeltronaDB.sqlite" <<SQL
INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune, IDCountry, IDStatoGiuridico, Email) VALUES ('C0000001', 'Rossi', 'Ada', 'Forlì', 1, 3, 'ada@example.org');
INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, DataDocumento, Oggetto, IDContatto, MittenteDestinatario, Email, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDSettore)
  VALUES (1, 1, '$oggi', 2, '$oggi', 'Risposta alla richiesta di accesso', 'C0000001', 'Rossi Ada', 'ada@example.org', 2, 1, 1, 1);
UPDATE Utenti SET InvioEmailTramiteCDO = 1, InvioEmailTramiteOutlook = 0;
UPDATE Opzioni SET SMTP = '127.0.0.1', PortaSMTP = '9';
SQL
first_sign_in
walk press "Protocollo" >/dev/null; sleep 3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Tab on until the named control holds the keyboard (at most N presses).
tab_to() { # name, N
  for _ in $(seq 1 "$2"); do
    xdotool key Tab; sleep 0.25
    if walk focus | sed -n 2p | grep -qF "\"$1\""; then echo "reached: $1"; return 0; fi
  done
  echo "FAIL: \"$1\" not reached by Tab"; failures=$((failures + 1)); return 1
}
echo "== to the send command by Tab"
walk fill "Num. Prot." "" >/dev/null; sleep 0.5
tab_to "Invia per e-mail" 90 && { xdotool key space; sleep 3; }
shot 01-send-dialog
walk tree | head -12
walk boxes | tee "$out/boxes-before.txt"
grep -q BOTH "$out/boxes-before.txt" && { echo "FAIL: a box told editable and read-only at once"; failures=$((failures + 1)); }
echo "== the sender and the message, each left by Tab"
tab_to "Mittente" 30 && { xdotool type --delay 20 "protocollo@comune.example.it"; }
tab_to "Messaggio" 30 && { xdotool type --delay 20 "Buongiorno, in allegato la risposta."; xdotool key Tab; sleep 0.5; }
walk focus
shot 02-typed
tab_to "Invia" 30 && { xdotool key space; sleep 6; }
shot 03-sent
walk tree | head -6
echo "== the line boxes after the refused send"
VELTRONA_TRIAL_ACTIVE=1 walk click "OK" >/dev/null; sleep 1.5
walk boxes | tee "$out/boxes-after.txt"
grep -q BOTH "$out/boxes-after.txt" && fail "a box told editable and read-only at once"
for box in Mittente Destinatario Oggetto; do
  grep -q "\"$box" "$out/boxes-before.txt" || fail "no box \"$box\""
  grep "\"$box" "$out/boxes-before.txt" | grep -q "  editable  " || fail "\"$box\" not told editable before the send"
  grep "\"$box" "$out/boxes-after.txt" | grep -q "  read-only  " || fail "\"$box\" not told read-only after the send"
done
shot 04-after-refusal
for box in Mittente Destinatario Oggetto; do
  tab_to "$box" 30 || continue
  was=$(walk focus | sed -n 2p | sed 's/  nothing selected.*\|  selected.*//')
  xdotool type --delay 20 "xy"; xdotool key BackSpace Delete; sleep 0.5
  now=$(walk focus | sed -n 2p | sed 's/  nothing selected.*\|  selected.*//')
  echo "  $now"
  [ "$was" = "$now" ] || fail "typing changed \"$box\": $was -> $now"
done
echo "$failures failure(s)"
exit $((failures > 0))
