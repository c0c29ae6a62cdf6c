#!/usr/bin/env bash
# The sign-in tried again after a wrong password, and the options dialog and
# the users' rights walked with Tab, on a 1366x768 desktop (Xvfb + openbox,
# read over AT-SPI after each key). After "Nome utente o password errati."
# the box must hold the wrong text selected, so that the next password typed
# replaces it: each way of answering the box is tried, then the right
# password must sign in; a screen reader's reads go to reads.log.
#   tests/trials/keyboard_order_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
# With VELTRONA_TRIAL_PG set (a libpq address without dbname, of a role that
# may create databases) the register is a new database on that server.
# Needs python3-pyatspi, at-spi2-core and dbus-x11 (Debian).
set -uo pipefail
bin="$(cd "${1:?program folder}" && pwd)"; out="$(mkdir -p "${2:?output folder}" && cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${VELTRONA_TRIAL_BUS:-}" ]; then
  VELTRONA_TRIAL_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
export TRIAL_SCREEN="${TRIAL_SCREEN:-1366x768}"
source "$here/desktop.sh"
start_accessible_desktop "${3:-}"
two_programs_register vlt_trial_keyboard_order || exit 1
# A screen reader's reads of every key and every change of the focused box.
walk reads 1800 >"$out/reads.log" 2>&1 & others="$!"
failures=0
expect() { # what, actual, expected
  if [ "$2" = "$3" ]; then echo "ok:   $1: $2"; else echo "FAIL: $1: \"$2\", expected \"$3\""; failures=$((failures + 1)); fi
}
login_window() { xdotool search --onlyvisible --name "^Veltrona - Accesso\$" 2>/dev/null | head -1; }
wait_login() {
  for _ in $(seq 1 150); do
    [ -n "$(login_window)" ] && { sleep 1; xdotool windowactivate "$(login_window)"; sleep 0.5; return 0; }
    sleep 0.1
  done
  echo "FAIL: no sign-in window"; exit 1
}
active_name() { xdotool getactivewindow getwindowname 2>/dev/null; }
# The wrong password's box answered, then what the password box holds.
after_box() { # case, how the box is answered (key name or "mouse")
  sleep 1.5
  echo "  box: \"$(active_name)\""
  shot "$1-box"
  if [ "$2" = mouse ]; then VELTRONA_TRIAL_ACTIVE=1 walk click "OK" >/dev/null; else xdotool key "$2"; fi
  sleep 1
  walk focus | sed 's/^/  /'
  shot "$1-after-box"
}
signed_in() { # case
  sleep 5
  if [ -z "$(login_window)" ]; then echo "signed in"; else shot "$1-still-out"; echo "still signed out"; fi
}
restart() { # log name
  kill "$app" 2>/dev/null; wait "$app" 2>/dev/null
  "$bin/veltrona" >"$out/$1.log" 2>&1 & app=$!
  sleep 4; walk press "No" >/dev/null 2>&1 # the start question, when asked
  wait_login
}

"$bin/veltrona" >"$out/first.log" 2>&1 & app=$!
sleep 4; echo "first start"
if [ -z "${VELTRONA_TRIAL_PG:-}" ]; then
  retype "$HOME/Veltrona/VLTDocuments"; xdotool key Return; sleep 2
  retype "$HOME/Veltrona/VLTDataBase"; xdotool key Return; sleep 4
fi
walk press "No" >/dev/null
load <<SQL || { echo "FAIL: data"; exit 1; }
INSERT INTO Utenti (IDUtente, UserID, Nome, Cognome, IDGruppo, Disabilitato) VALUES (2, 'mario', 'Mario', 'Neri', 2, 0);
SQL
wait_login

echo "== the first start: a wrong password, the box answered by Return, then the delivery one"
xdotool type --delay 15 "sbagliata"; xdotool key Return
after_box 01-first Return
xdotool type --delay 15 "admin"; xdotool key Return; sleep 1.5
echo "  then: \"$(active_name)\""
xdotool type --delay 15 "Nuova-2024"; xdotool key Return; sleep 1
xdotool type --delay 15 "Nuova-2024"; xdotool key Return
expect "first start" "$(signed_in 01-first)" "signed in"

try() { # case, how the wrong one is sent, how the box is answered, wrong tries
  echo "== $1: the wrong one sent by $2, the box answered by $3, $4 wrong tries"
  restart "$1"
  for n in $(seq 1 "$4"); do
    xdotool type --delay 15 "sbagliata$n"
    case "$2" in
      Return) xdotool key Return ;;
      "Tab and Space") xdotool key Tab; sleep 0.3; xdotool key space ;;
      mouse) walk click "OK" >/dev/null ;;
    esac
    after_box "$1-$n" "$3"
  done
  xdotool type --delay 15 "Nuova-2024"
  if [ "$2" = mouse ]; then walk click "OK" >/dev/null; else xdotool key Return; fi
  expect "$1" "$(signed_in "$1")" "signed in"
}
try 02-return Return Return 1
try 03-space Return space 1
try 04-tab-ok "Tab and Space" Return 1
try 05-mouse mouse mouse 1
try 06-three Return Return 3
try 07-three-space "Tab and Space" space 3

echo "== 07b: the box answered by Return and the right password typed at once, with no pause"
restart 07b-fast
xdotool type --delay 15 "sbagliata"; xdotool key Return; sleep 1.5
xdotool key Return; xdotool type --delay 15 "Nuova-2024"; xdotool key Return
expect "07b-fast" "$(signed_in 07b-fast)" "signed in"

echo "== 07c: the box closed by a key and the right password typed at once, read after the typing"
for how in "Return Return" "Return space" "Return Escape" "Tab Escape"; do
  set -- $how
  restart "07c-$1-$2"
  xdotool type --delay 15 "sbagliata"
  if [ "$1" = Tab ]; then xdotool key Tab; sleep 0.3; xdotool key space; else xdotool key Return; fi
  sleep 1.5
  xdotool key "$2"; xdotool type --delay 15 "Nuova-2024"
  walk focus | sed 's/^/  typed: /'
  xdotool key Return
  expect "07c: sent by $1, closed by $2" "$(signed_in "07c-$1-$2")" "signed in"
done

echo "== 08: another user's name (a wrong user for this password), then the right one"
restart 08-user
xdotool key shift+Tab; sleep 0.3; xdotool key ctrl+a; xdotool type --delay 15 "mario"; sleep 0.3
walk focus | sed 's/^/  user box: /'
xdotool key Tab; sleep 0.3; xdotool type --delay 15 "Nuova-2024"; xdotool key Return
after_box 08-user Return
xdotool key shift+Tab; sleep 0.3; xdotool key ctrl+a; xdotool type --delay 15 "admin"
xdotool key Tab; sleep 0.3; walk focus | sed 's/^/  after Tab: /'
xdotool type --delay 15 "Nuova-2024"; xdotool key Return
expect "08-user" "$(signed_in 08-user)" "signed in"
main=$(xdotool getactivewindow); xdotool windowsize "$main" 1366 740; xdotool windowmove "$main" 0 0; sleep 1
shot 09-main

echo "== the options dialog by Tab from its opening"
walk press "Opzioni e utilità" >/dev/null; sleep 2
walk press "Opzioni" >/dev/null; sleep 2
walk focus | sed 's/^/  opened on: /'
shot 10-options
walk tab 27
echo "   the third button of each group chosen with the mouse; closed with Return on Chiudi, opened again"
walk click "Chiedi ogni volta" >/dev/null 2>&1; walk click "Invia direttamente tramite SMTP" >/dev/null 2>&1; sleep 0.5
walk press "Chiudi" >/dev/null; sleep 1.5
walk press "Opzioni" >/dev/null; sleep 2
walk focus | sed 's/^/  opened on: /'
shot 11-options-again
walk tab 34
walk press "Chiudi" >/dev/null; sleep 1.5

echo "== the users' rights: a new user typed by keys, then Tab"
walk press "Archivi di base" >/dev/null; sleep 2
walk focus | sed 's/^/  opened on: /'
shot 12-archives
for _ in $(seq 1 32); do xdotool key Tab; sleep 0.15; done
walk focus | sed 's/^/  32 Tabs on: /'
xdotool key space; sleep 1.5
echo "  asked: \"$(active_name)\""
xdotool key Return; sleep 1.5
walk focus | sed 's/^/  new user: /'
shot 13-new-user
walk tab 30
shot 14-after-tabs

echo "failures: $failures"
exit $((failures > 0))
