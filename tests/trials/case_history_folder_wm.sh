#!/usr/bin/env bash
# The case section as a new user meets it on a desktop with a window manager
# (Xvfb + openbox): the first start, signed in as the administrator, a case
# with its history, folder and contact written into the new database, then
# the program started again for the clerk's steps (run by hand with xdotool
# while this waits for the program, screenshots in OUTPUT_DIR). A stand-in xdg-open records what the program
# hands the file manager in $world/opened.txt.
#   source tests/trials/case_history_folder_wm.sh BUILD_BIN_DIR OUTPUT_DIR DISPLAY_NUMBER
set -uo pipefail
bin="${1:?program folder}"; out="${2:?output folder}"
mkdir -p "$out"
source "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
start_desktop "${3:-52}"
export VELTRONA_CONFIG_DIR="$world/config"
mkdir -p "$world/bin"
printf '#!/bin/sh\necho "$@" >> "%s/opened.txt"\n' "$world" >"$world/bin/xdg-open"
chmod +x "$world/bin/xdg-open"
export PATH="$world/bin:$PATH"
shot() { import -display $D -window root "$out/$1.png"; }
wait_for() { # title
  for _ in $(seq 1 150); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && { sleep 0.5; return 0; }
    sleep 0.1
  done
  echo "FAIL: no window \"$1\""; return 1
}
retype() { xdotool key ctrl+a; xdotool type --delay 20 "$1"; }

# First start: the proposed folders, no autostart, the delivery password changed.
"$bin/veltrona" >"$out/program.log" 2>&1 & app=$!
wait_for "Impostazioni - Veltrona"; retype "$HOME/Veltrona/VLTDocuments"; xdotool key Return
wait_for "Impostazioni - Veltrona"; sleep 1; retype "$HOME/Veltrona/VLTDataBase"; xdotool key Return
wait_for "Veltrona - Impostazioni"; xdotool key Escape
wait_for "Veltrona - Accesso"; xdotool type --delay 20 "admin"; xdotool key Return; sleep 1
xdotool type --delay 20 "Nuova-2024"; xdotool key Return; sleep 1
xdotool type --delay 20 "Nuova-2024"; xdotool key Return; sleep 3
shot 00-first-start
kill $app 2>/dev/null; wait $app 2>/dev/null

# The office's data: a case with a two-block history, its folder "7" with a
# letter and a sub-folder, its contact, and a notification of it to the
# administrator from a second user.
db="$HOME/Veltrona/VLTDataBase/VeltronaDB.sqlite"
docs="$HOME/Veltrona/VLTDocuments"
mkdir -p "$docs/Dossiers/7/atti"
echo lettera >"$docs/Dossiers/7/lettera.txt"
sqlite3 "$db" <<'SQL'
INSERT INTO Utenti (IDUtente, UserID, Nome, Cognome) VALUES (2, 'mario', 'Mario', 'Verdi');
INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, IDCountry, Email)
  VALUES ('C0000001', 'Rossi', 'Maria', 1, 'rossi@example.org');
INSERT INTO Pratiche (IDPratica, Titolo, Descrizione, DataApertura, Chiusa, IDUtente, IDSettore,
  CartellaFile, IDContatto)
  VALUES (7, 'Lavori di restauro',
  '01/03/2026 09:00:00 - Amministratore' || char(13) || char(10) || 'Prima nota: sopralluogo fissato.'
  || char(13) || char(10) || '----------------------------------------------------------------------------------------------------'
  || char(13) || char(10) || '02/03/2026 10:00:00 - Amministratore' || char(13) || char(10)
  || 'Seconda nota: preventivo ricevuto.',
  '2026-03-01 00:00:00', 0, 1, 1, '7', 'C0000001');
INSERT INTO DettaglioPraticheUtenti (IDDettaglio, IDPratica, IDUtente, IDUtenteSegnalante, Letto,
  DataOraSegnalazione) VALUES (1, 7, 1, 2, 0, '2026-03-05 10:00:00');
SQL

# The start question comes again unless "never ask" was ticked; the unread
# notification is left for the notifications section.
"$bin/veltrona" >>"$out/program.log" 2>&1 & app=$!
wait_for "Veltrona - Impostazioni" && xdotool key Escape
wait_for "Veltrona - Accesso"; xdotool type --delay 20 "Nuova-2024"; xdotool key Return
wait_for "Veltrona - Notifica non letta" && xdotool key Escape
sleep 2
shot 01-signed-in
echo "program $app on $D; world $world"
wait $app
