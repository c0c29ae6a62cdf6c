#!/usr/bin/env bash
# The date boxes' calendar as a screen reader user meets it, on a desktop
# with a window manager (Xvfb + openbox), keys only, read over AT-SPI: the
# register filter's first date box, Tab to its calendar button, Space opens
# the calendar (its window and the day in focus as heard), arrows and Page
# Down move the day, Enter puts it into the box; Escape leaves the box.
#   tests/trials/calendar_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
# Needs python3-pyatspi, at-spi2-core and dbus-x11 (Debian).
set -uo pipefail
bin="$(cd "${1:?program folder}" && pwd)"; out="$(mkdir -p "${2:?output folder}" && cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${VELTRONA_TRIAL_BUS:-}" ]; then VELTRONA_TRIAL_BUS=1 exec dbus-run-session -- "$0" "$@"; fi
source "$here/desktop.sh"
start_accessible_desktop "${3:-}"
first_start
# An entry and a case, so that the filters show.
oggi="$(date +%Y-%m-%d) 09:30:00"
sqlite3 "$HOME/Veltrona/VLTDataBase/VeltronaDB.sqlite" <<SQL
INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDUtente) VALUES (1, 'Lavori della sede', '$oggi', 0, 1);
INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, DataDocumento, Oggetto, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDSettore)
  VALUES (1, 1, '$oggi', 2, '$oggi', 'Richiesta di accesso agli atti', 2, 1, 1, 1);
SQL
first_sign_in
walk press "Protocollo" >/dev/null; sleep 3
echo "== the register filter's first document date, keys only from there"
walk fill "Data doc. dal" "" >/dev/null; sleep 0.5
walk focus
xdotool key Tab; sleep 0.5; walk focus
xdotool key space; sleep 1; shot 01-opened
walk focus
walk tree
xdotool key Right; sleep 0.5; walk focus
xdotool key Next; sleep 0.5; walk focus
shot 02-moved
xdotool key Return; sleep 1; walk focus
shot 03-picked
echo "== Escape leaves the box"
xdotool key Tab; sleep 0.3; xdotool key space; sleep 1
xdotool key Left Left; sleep 0.3; walk focus
xdotool key Escape; sleep 1; walk focus
xdotool key shift+Tab; sleep 0.5; walk focus
shot 04-escaped
echo "== inside a modal dialog: the new case's opening date"
walk press "Azzera filtri" >/dev/null; sleep 1; xdotool key Return; sleep 2
walk click "Modifica record" >/dev/null; sleep 1; xdotool key Escape; sleep 0.5
walk click "Nuova pratica" >/dev/null; sleep 2
walk tree | grep -E "window|Calendario|text"
# Its calendar button is reached backwards from the title (Tab from the
# date box goes to the note).
walk fill "Descrizione" "Sede" >/dev/null; sleep 0.5
xdotool key shift+Tab shift+Tab shift+Tab shift+Tab; sleep 0.5; walk focus
xdotool key space; sleep 1; walk focus
xdotool key Down; sleep 0.5; walk focus
shot 08-new-case-calendar
xdotool key Return; sleep 1; walk focus
shot 09-new-case-picked
xdotool key Escape; sleep 1; walk focus
walk click "Annulla" >/dev/null; sleep 1
echo "== the log's calendar, which waits for its day"
walk press "Log" >/dev/null; sleep 3; shot 05-log
walk tree | grep -E "window|Calendario|text"
walk fill "Dal" "" >/dev/null; sleep 0.5
xdotool key Tab; sleep 0.5; walk focus
xdotool key space; sleep 1; walk focus
xdotool key Up; sleep 0.5; walk focus
shot 06-log-calendar
xdotool key Return; sleep 2; walk focus
shot 07-log-picked
echo "== the entry's document date: its drop-down by F4"
xdotool key Escape; sleep 1; walk tree | head -1
walk press "Protocollo" >/dev/null; sleep 3
walk click "Modifica record" >/dev/null; sleep 1; xdotool key Escape; sleep 0.5
walk fill "Data del documento" "" >/dev/null; sleep 0.5
walk focus
xdotool key F4; sleep 1; walk focus
walk tree | grep -E "window|Calendario"
shot 10-entry-calendar
xdotool key Right; sleep 0.3; xdotool key Return; sleep 1; walk focus
shot 11-entry-picked
walk click "Annulla" >/dev/null; sleep 1
echo "done"
