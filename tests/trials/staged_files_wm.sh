#!/usr/bin/env bash
# Files a clerk moves and deletes, as a new user meets them on a desktop with
# a window manager (Xvfb + openbox), driven over AT-SPI, every file checked by
# its sha1: a cut of two different files of one name from two folders pasted
# into a stored entry whose folder holds a file of that name, with "Sì" to
# the replace question (the second cut file takes a free name), then
# "Annulla" (FY07); a case document with a 255-byte name deleted (to the
# trash); the same cut into a new entry, then the program killed and started
# again (FY02); the cut into the stored entry again, "Sì", the program killed
# and started again (FY02).
#   tests/trials/staged_files_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
# Needs python3-pyatspi, at-spi2-core, dbus-x11 and g++ with Qt's headers (the
# clipboard's owner, tests/trials/cut_clipboard.cpp). The documents list and
# its menu are clicked where a 1280x1024 screen shows them.
set -uo pipefail
bin="$(cd "${1:?program folder}" && pwd)"; out="$(mkdir -p "${2:?output folder}" && cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${VELTRONA_TRIAL_BUS:-}" ]; then VELTRONA_TRIAL_BUS=1 exec dbus-run-session -- "$0" "$@"; fi
source "$here/desktop.sh"
start_accessible_desktop "${3:-}"
cutclip="$world/cut_clipboard"
g++ -std=c++17 -fPIC "$here/cut_clipboard.cpp" -o "$cutclip" $(pkg-config --cflags --libs Qt6Gui Qt6Core) || exit 1
db="$HOME/Veltrona/VLTDataBase/VeltronaDB.sqlite"
first_start
oggi="$(date +%Y-%m-%d) 09:30:00"
lungo="$(printf 'x%.0s' $(seq 1 251)).pdf"
mkdir -p "$HOME/Veltrona/VLTDocuments/Dossiers/7" "$HOME/Veltrona/VLTDocuments/1" "$HOME/A" "$HOME/B"
echo "documento lungo" > "$HOME/Veltrona/VLTDocuments/Dossiers/7/$lungo"
echo "di A" > "$HOME/A/doppio.txt"; echo "di B" > "$HOME/B/doppio.txt"
echo "esistente" > "$HOME/Veltrona/VLTDocuments/1/esistente.txt"
echo "di D, il documento della voce" > "$HOME/Veltrona/VLTDocuments/1/doppio.txt"
sqlite3 "$db" <<SQL
INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, DataDocumento, Oggetto, MittenteDestinatario, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDSettore, FileAssociato)
  VALUES (1, 1, '$oggi', 2, '$oggi', 'Richiesta di accesso agli atti', 'Rossi Ada', 2, 1, 1, 1, '1');
INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDUtente, IDSettore, CartellaFile) VALUES (7, 'Lavori della sede', '$oggi', 0, 1, 1, '7');
SQL
first_sign_in
# A click on the first row of the documents list shown, wherever the window
# lies (with ctrl: that row unselected again).
click_first_file() {
  read -r x y w h < <(walk where "Documenti associati" tree)
  xdotool mousemove $((x + 60)) $((y + 28)) ${1:+keydown ctrl} click 1 ${1:+keyup ctrl}; sleep 1
}
# "Incolla" from the documents list's menu, opened by the keyboard with no
# file selected (its second command). An empty list takes the click on its
# first row as a click on empty space.
paste_below_files() {
  click_first_file; click_first_file ctrl
  xdotool key shift+F10; sleep 1
  shot "$1-menu"
  xdotool key Down Return; sleep 2
}
# The program killed, started again and signed in to.
kill_and_sign_in() {
  kill -9 $app; sleep 1
  "$bin/veltrona" >>"$out/a.log" 2>&1 & app=$!
  sleep 5; walk tree | head -3
  walk press "No" >/dev/null 2>&1; sleep 2
  xdotool type --delay 15 "Nuova-2024"; xdotool key Return; sleep 6
}
# Every file of the two sources and the entry's folder by its sha1.
sums() {
  echo "$1:"
  for f in "$HOME"/A/* "$HOME"/B/* "$HOME"/Veltrona/VLTDocuments/1/*; do
    [ -f "$f" ] && echo "  ${f#$HOME/} $(sha1sum < "$f" | cut -c1-12) \"$(head -c 40 "$f")\""
  done
  echo "  staging: $(find "$VELTRONA_CONFIG_DIR/staging" -type f 2>/dev/null | sed "s|$world/||" | tr '\n' ' ')"
}
echo "sha1 of 'di A' $(echo 'di A' | sha1sum | cut -c1-12), 'di B' $(echo 'di B' | sha1sum | cut -c1-12), 'di D' $(echo 'di D, il documento della voce' | sha1sum | cut -c1-12)"
sums before
walk press "Protocollo" >/dev/null; sleep 3
walk press "Modifica record" >/dev/null; sleep 2
xdotool key Escape; sleep 0.5
"$cutclip" "$HOME/A/doppio.txt" "$HOME/B/doppio.txt" & clip=$!; others="$clip"; sleep 1
shot 01-edit
paste_below_files 02
shot 03-question; walk tree | head -6
walk press "Sì"; sleep 2
shot 04-pasted; walk tree | head -4
sums "after paste"
xdotool key Escape; sleep 0.5
walk press "Annulla"; sleep 2
shot 05-cancelled; walk tree | head -6
xdotool key Return; sleep 1
sums "after Annulla"
echo "== case document, 255-byte name"
walk press "Pratiche" >/dev/null; sleep 3
walk press "Modifica record" >/dev/null; sleep 2
xdotool key Escape; sleep 0.5
shot 06-case-edit
walk tree | grep -i "button\|tree" | head -30
click_first_file
walk press "Cancella file selezionato" >/dev/null 2>&1; sleep 2
shot 07-case-question; walk tree | head -4
walk press "Sì"; sleep 3
shot 08-case-deleted; walk tree | head -4
echo "case folder now: $(ls "$HOME/Veltrona/VLTDocuments/Dossiers/7" | wc -l) entries"
echo "trash files:"; ls "$HOME/.local/share/Trash/files" | awk '{print length($0) " bytes: " substr($0,1,20) "..."}'
echo "trash info:"; ls "$HOME/.local/share/Trash/info" | awk '{print length($0) " bytes"}'
head -3 "$HOME/.local/share/Trash/info/"*.trashinfo | cut -c1-80
sha1sum "$HOME/.local/share/Trash/files/"* | cut -c1-12
walk press "Annulla" >/dev/null; sleep 1
echo "== same-name cut into a new entry, then kill -9"
echo "di A" > "$HOME/A/doppio.txt"; echo "di B" > "$HOME/B/doppio.txt"
kill $clip; "$cutclip" "$HOME/A/doppio.txt" "$HOME/B/doppio.txt" & clip=$!; others="$clip"; sleep 1
walk press "Protocollo" >/dev/null; sleep 3
walk press "Nuovo record" >/dev/null; sleep 1
walk tree | head -3
walk press "Sì" >/dev/null 2>&1; sleep 1
xdotool key Escape; sleep 0.5
paste_below_files 09
shot 09-new-pasted; walk tree | head -3
echo "after paste: A $(sha1sum < $HOME/A/doppio.txt 2>/dev/null | cut -c1-12) B $(sha1sum < $HOME/B/doppio.txt 2>/dev/null | cut -c1-12)"
kill_and_sign_in
shot 10-restart; walk tree | head -3
xdotool key Return; sleep 1
echo "after restart: A $(sha1sum < $HOME/A/doppio.txt 2>/dev/null | cut -c1-12) B $(sha1sum < $HOME/B/doppio.txt 2>/dev/null | cut -c1-12)"
echo "== the same into the entry's folder again, then kill -9"
echo "di A2" > "$HOME/A/doppio.txt"; echo "di B2" > "$HOME/B/doppio.txt"
kill $clip; "$cutclip" "$HOME/A/doppio.txt" "$HOME/B/doppio.txt" & clip=$!; others="$clip"; sleep 1
walk press "Protocollo" >/dev/null; sleep 3
walk press "Modifica record" >/dev/null; sleep 2
xdotool key Escape; sleep 0.5
paste_below_files 11
shot 11-question; walk tree | head -6
walk press "Sì"; sleep 2
shot 12-pasted
sums "after the second paste"
kill_and_sign_in
shot 13-restart; walk tree | head -6
xdotool key Return; sleep 1
sums "after the restart"
kill $app; sleep 1
