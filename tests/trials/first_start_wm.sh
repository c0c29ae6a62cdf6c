#!/usr/bin/env bash
# A new user's first start on a desktop with a window manager (Xvfb + openbox),
# driven by xdotool: each box the start shows must come in front of the
# window it speaks for and take the keyboard. The desktop is English, the
# program Italian: Qt's own buttons must be Italian too.
#   tests/trials/first_start_wm.sh BUILD_BIN_DIR OUTPUT_DIR
# Screenshots go to OUTPUT_DIR; exits non-zero when a box was not in front.
set -uo pipefail

bin="${1:?program folder}"; out="${2:?output folder}"
mkdir -p "$out"
source "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
start_desktop
export VELTRONA_CONFIG_DIR="$world/config" LANG=en_US.UTF-8 LANGUAGE=en_US
failures=0

wait_for() { # title
  for _ in $(seq 1 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && { sleep 0.5; return 0; }
    sleep 0.1
  done
  echo "FAIL: no window \"$1\""; failures=$((failures + 1)); return 1
}

# The active window (the one with the keyboard) must be the topmost one and
# carry the expected title.
in_front() { # title what shot [id of the window the box speaks for]
  local active top name topname
  for _ in $(seq 1 20); do # up to 2 s for the window manager to settle
    sleep 0.1
    active=$(xdotool getactivewindow 2>/dev/null)
    top=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*[ ,]//')
    name=$(xdotool getwindowname "$active" 2>/dev/null)
    [ "$((active))" = "$((top))" ] && [ "$name" = "$1" ] && [ "$((active))" != "$((${4:-0}))" ] && break
  done
  topname=$(xdotool getwindowname "$((top))" 2>/dev/null)
  sleep 0.3
  import -display $D -window root "$out/$3.png"
  if [ "$((active))" = "$((top))" ] && [ "$name" = "$1" ] && [ "$((active))" != "$((${4:-0}))" ]; then
    echo "ok:   $2: \"$name\" in front with the keyboard ($3.png)"
  else
    echo "FAIL: $2: active \"$name\", topmost \"$topname\" ($3.png)"; failures=$((failures + 1))
  fi
}

retype() { xdotool key ctrl+a; xdotool type --delay 20 "$1"; }

"$bin/veltrona" >"$out/program.log" 2>&1 & app=$!
wait_for "Impostazioni - Veltrona"
in_front "Impostazioni - Veltrona" "documents folder window" 01-documents-window
retype "."; xdotool key Return
in_front "Attenzione" "relative folder refused" 02-relative-folder-box
xdotool key Return
in_front "Impostazioni - Veltrona" "back to the documents window" 03-documents-again
xdotool key Escape
in_front "Veltrona" "Esc asks whether to quit" 04-quit-question
xdotool key Escape   # No
in_front "Impostazioni - Veltrona" "No keeps the window" 05-documents-kept
retype "$HOME/Veltrona/VLTDocuments"; xdotool key Return
wait_for "Impostazioni - Veltrona"
in_front "Impostazioni - Veltrona" "database folder window" 06-database-window
dbwin=$(xdotool getactivewindow)
retype "$world/nuovo"; mkdir -p "$world/nuovo"; xdotool key Return
in_front "Veltrona" "a new database offered" 07-new-database-question "$dbwin"
xdotool key Escape   # No: the window stays
retype "$HOME/Veltrona/VLTDataBase"; xdotool key Return
wait_for "Veltrona - Impostazioni"
in_front "Veltrona - Impostazioni" "start question" 08-start-question
xdotool key Escape
wait_for "Veltrona - Accesso"
in_front "Veltrona - Accesso" "login window" 09-login
login=$(xdotool getactivewindow)
xdotool type --delay 20 "sbagliata"; xdotool key Return
in_front "Attenzione" "wrong password box" 10-wrong-password "$login"
xdotool key Return
retype "admin"; xdotool key Return
in_front "Veltrona - Accesso" "new password box" 11-new-password "$login"
xdotool type --delay 20 "Nuova-2024"; xdotool key Return
in_front "Veltrona - Accesso" "confirmation box" 12-confirm-password "$login"
xdotool type --delay 20 "Nuova-2024"; xdotool key Return
sleep 2
main=$(xdotool getactivewindow getwindowname 2>/dev/null)
[ "$main" != "Veltrona - Accesso" ] && in_front "$main" "main window" 13-main-window "$login"
kill $app 2>/dev/null; wait $app 2>/dev/null

# Second start on a damaged file: the box must not hide behind the splash.
db="$HOME/Veltrona/VLTDataBase/VeltronaDB.sqlite"
head -c 3000 /dev/urandom >"$db"
"$bin/veltrona" >>"$out/program.log" 2>&1 & app=$!
wait_for "Attenzione"
in_front "Attenzione" "damaged database box" 14-damaged-database
xdotool key Escape   # Abort
sleep 1
kill $app 2>/dev/null

echo "$failures failure(s)"
exit $((failures > 0))
