#!/usr/bin/env bash
# A screen reader's walk through the windows an administrator works in, on a
# desktop with a window manager (Xvfb + openbox) and the accessibility bus:
# a new office is started, given entries, contacts with and without a list
# and a case, then each window is read over AT-SPI (every control shown with
# the name it is heard by) and walked with Tab; screenshots for cut texts.
#   tests/trials/accessibility_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
# Needs python3-pyatspi, at-spi2-core and dbus-x11 (Debian).
set -uo pipefail
bin="$(cd "${1:?program folder}" && pwd)"; out="$(mkdir -p "${2:?output folder}" && cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${VELTRONA_TRIAL_BUS:-}" ]; then
  VELTRONA_TRIAL_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
source "$here/desktop.sh"
start_desktop "${3:-}"
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 & bus=$!
trap 'kill $app $wm $xvfb $bus 2>/dev/null; rm -rf "$world"' EXIT
sleep 1
export VELTRONA_CONFIG_DIR="$world/config" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
walk() { /usr/bin/python3 "$here/walk_accessible.py" "$@"; }
shot() { sleep 0.5; import -display $D -window root "$out/$1.png"; }
wait_for() { # title
  for _ in $(seq 1 150); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && { sleep 0.7; return 0; }
    sleep 0.1
  done
  shot "fail-$(echo "$1" | tr -c 'A-Za-z0-9\n' '-')"
  echo "FAIL: no window \"$1\" (windows: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|'))"; exit 1
}
retype() { xdotool key ctrl+a; xdotool type --delay 15 "$1"; }

# A new office: its folders and its database, given what a few months of
# work leave in it before the administrator signs in.
"$bin/veltrona" >"$out/program.log" 2>&1 & app=$!
sleep 4; echo "first start"
retype "$HOME/Veltrona/VLTDocuments"; xdotool key Return; sleep 2
retype "$HOME/Veltrona/VLTDataBase"; xdotool key Return; sleep 4
walk press "No" # the start question: not at each start
oggi="$(date +%Y-%m-%d) 09:30:00"
sqlite3 "$HOME/Veltrona/VLTDataBase/VeltronaDB.sqlite" <<SQL || { echo "FAIL: data"; exit 1; }
UPDATE Utenti SET Nome = 'Anna', Cognome = 'Amministratrice' WHERE IDUtente = 1;
INSERT INTO Utenti (IDUtente, UserID, Nome, Cognome, IDGruppo) VALUES (2, 'mario', 'Mario', 'Neri', 2);
INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune) VALUES
  ('C0000001', 'Rossi', 'Ada', 'Forlì'), ('C0000002', 'Bianchi', 'Bruno', 'Cesena');
INSERT INTO Referenti (IDContatto, Cognome, Nome, Email) VALUES ('C0000001', 'Verdi', 'Luca', 'luca@example.org');
INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDUtente, IDContatto)
  VALUES (1, 'Lavori della sede', '$oggi', 0, 1, 'C0000001');
INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, DataDocumento, Oggetto,
  IDContatto, MittenteDestinatario, Comune, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDSettore, IDPratica)
  VALUES (1, 1, '$oggi', 1, '$oggi', 'Richiesta di accesso agli atti', 'C0000001', 'Rossi Ada', 'Forlì', 2, 1, 1, 1, 1),
         (2, 2, '$oggi', 2, '$oggi', 'Risposta alla richiesta', 'C0000001', 'Rossi Ada', 'Forlì', 2, 1, 1, 1, NULL);
SQL
wait_for "Veltrona - Accesso"
xdotool type --delay 15 "admin"; xdotool key Return; sleep 1
xdotool type --delay 15 "Nuova-2024"; xdotool key Return; sleep 1
xdotool type --delay 15 "Nuova-2024"; xdotool key Return; sleep 4
main=$(xdotool getactivewindow); xdotool windowsize "$main" 1280 1000; xdotool windowmove "$main" 0 0; sleep 1

read_window() { # shot name, tabs
  shot "$1"; echo "== $1"; walk tree; echo "-- Tab"; walk tab "${2:-40}"
}
walk press "Archivi di base" >/dev/null; sleep 3
read_window 01-reference-archives 40
walk press "Protocollo" >/dev/null; sleep 3
read_window 02-register 45
walk press "Anagrafica" >/dev/null; sleep 3
read_window 03-contacts 45
walk press "Referenti"; sleep 1
shot 04-contacts-referents; echo "== 04-contacts-referents"; walk tree
walk press "Pratiche" >/dev/null; sleep 3
shot 05-cases
echo "done"
