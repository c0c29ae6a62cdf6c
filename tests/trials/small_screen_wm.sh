#!/usr/bin/env bash
# The program on a 1366x768 screen with a window manager (Xvfb + openbox),
# over an office with data (long subjects, a sector with a long name): each
# section is opened from the menu bar by keys alone and shot, with the about
# box; the main window must lie inside the screen with its frame.
#   tests/trials/small_screen_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
# Screenshots go to OUTPUT_DIR; exits non-zero when the window is off the screen.
set -uo pipefail

bin="${1:?program folder}"; out="${2:?output folder}"
mkdir -p "$out"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/desktop.sh"
TRIAL_SCREEN=1366x768 start_desktop "${3:-}"
export VELTRONA_CONFIG_DIR="$world/config"
failures=0
title() { xdotool getactivewindow getwindowname 2>/dev/null; }

"$bin/veltrona" >"$out/program.log" 2>&1 & app=$!
sleep 4
retype "$HOME/Veltrona/VLTDocuments"; xdotool key Return; sleep 2
retype "$HOME/Veltrona/VLTDataBase"; xdotool key Return; sleep 4
xdotool key Escape; sleep 2 # the start question: not at each start
oggi="$(date +%Y-%m-%d) 09:30:00"
{
  echo "UPDATE Settori SET Settore = 'Servizi demografici, stato civile ed elettorale' WHERE IDSettore = 1;"
  echo "INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune, Email) VALUES"
  echo "  ('C0000001', 'Amministrazione provinciale di Forlì-Cesena', 'Ufficio tecnico', 'Forlì',"
  echo "   'protocollo.generale@provincia.forli-cesena.example.it');"
  echo "INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDUtente, IDContatto) VALUES"
  echo "  (1, 'Lavori di adeguamento sismico della sede municipale di piazza Saffi', '$oggi', 0, 1, 'C0000001');"
  for i in $(seq 1 30); do
    echo "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, DataDocumento,"
    echo "  Oggetto, IDContatto, MittenteDestinatario, Comune, IDTipoCorrispondenza, IDTipoDocumento, IDUtente,"
    echo "  IDSettore, IDPratica) VALUES ($i, $i, '$oggi', $((i % 2 + 1)), '$oggi',"
    echo "  'Richiesta di accesso agli atti del procedimento edilizio numero $i relativo alla sede', 'C0000001',"
    echo "  'Amministrazione provinciale di Forlì-Cesena Ufficio tecnico', 'Forlì', 2, 1, 1, 1, 1);"
  done
} | sqlite3 "$HOME/Veltrona/VLTDataBase/VeltronaDB.sqlite" || { echo "FAIL: data"; exit 1; }
for _ in $(seq 1 50); do [ "$(title)" = "Veltrona - Accesso" ] && break; sleep 0.2; done
xdotool type --delay 15 "admin"; xdotool key Return; sleep 1
xdotool type --delay 15 "Nuova-2024"; xdotool key Return; sleep 1
xdotool type --delay 15 "Nuova-2024"; xdotool key Return; sleep 5

# The window with its frame inside the screen.
main=$(xdotool getactivewindow)
eval "$(xwininfo -id "$main" -frame 2>/dev/null | awk '/Absolute upper-left X/{print "x="$NF} /Absolute upper-left Y/{print "y="$NF}')"
frame=$(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
read -r fl fr ft fb <<<"$frame"
eval "$(xdotool getwindowgeometry --shell "$main")"
bottom=$((y + HEIGHT + fb)); right=$((x + WIDTH + fr))
echo "window ${WIDTH}x${HEIGHT}, frame $fl $fr $ft $fb, frame bottom at $bottom, right at $right"
if [ "$bottom" -gt 768 ] || [ "$right" -gt 1366 ]; then echo "FAIL: the window leaves the screen"; failures=$((failures + 1)); fi
shot 01-register

# A section from the menu bar by keys alone: Alt lights the first item, Right
# passes over the section shown (disabled) to the wanted one.
current=1
go() { # position (1 register ... 8 about) title-prefix shot
  local first=1 moves
  moves=$(($1 - first))
  [ "$current" -gt "$first" ] && [ "$current" -lt "$1" ] && moves=$((moves - 1))
  xdotool key alt; sleep 0.3
  for _ in $(seq 1 $moves); do xdotool key Right; sleep 0.1; done
  xdotool key Return; sleep 1.5
  case "$(title)" in
    "$2"*) shot "$3"; echo "ok:   $2 ($3.png)" ;;
    *) shot "$3"; echo "FAIL: $2 not reached: \"$(title)\""; failures=$((failures + 1)) ;;
  esac
  [ "$1" != 8 ] && current=$1
}
go 2 ANAGRAFICA 02-contacts
go 3 PRATICHE 03-cases
go 4 NOTIFICHE 04-notifications
go 5 "ARCHIVI DI BASE" 05-archives
go 6 SETTORI 06-sectors
go 7 "OPZIONI E UTILIT" 07-options
go 8 "Informazioni su" 08-about
xdotool key Escape; sleep 0.5
go 1 PROTOCOLLO 09-register-again
echo "$failures failure(s)"
exit $((failures > 0))
