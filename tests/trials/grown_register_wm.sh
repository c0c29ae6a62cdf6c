#!/usr/bin/env bash
# A register grown to many entries (the register benchmark's) on a desktop
# with a window manager (Xvfb + openbox), driven over AT-SPI, as each of its
# four users meets it: sign-in, the register, three words (common, rare,
# accented) over this year, then over every year (the dates emptied, the
# word typed, "Visualizza" clicked), and a change to the first entry found
# saved twice. Each click (OK, "Protocollo", "Visualizza", "Salva") is timed from
# the mouse button's release until the program's window thread is idle
# again for 50 ms (window_idle.py), with the thread's CPU time beside it;
# screenshots of the pages found.
#   tests/trials/grown_register_wm.sh BUILD_BIN_DIR OUTPUT_DIR GROWN [DISPLAY_NUMBER]
# GROWN: register-grown-N.sqlite (or register-independent-N.sqlite) from the
# register benchmark's cache, or with VELTRONA_TRIAL_PG ("host=... port=...
# user=...") the name of the benchmark's database of that size on that
# server. Its users' password is the benchmark's (VELTRONA_TRIAL_PASSWORD);
# VELTRONA_TRIAL_USERS names the users, in turn ("admin settore propri pochi",
# the benchmark's four, by default: the administrator, one sector of 16 %,
# his own entries only, a sector of one entry in 2,000 notified of three).
# VELTRONA_TRIAL_COLD="command" runs that command before each user's
# program starts (one that drops the system's file cache, and restarts the
# server), so that his sign-in and first searches are cold.
# The register is copied (a file, or a database made from it as template);
# the copy is removed at the end.
set -uo pipefail
bin="$(cd "${1:?program folder}" && pwd)"; out="$(mkdir -p "${2:?output folder}" && cd "$2" && pwd)"
grown="${3:?grown register}"
[ -n "${VELTRONA_TRIAL_PG:-}" ] || grown="$(realpath "$grown")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${VELTRONA_TRIAL_BUS:-}" ]; then VELTRONA_TRIAL_BUS=1 exec dbus-run-session -- "$0" "$@"; fi
source "$here/desktop.sh"
start_accessible_desktop "${4:-}"
users="${VELTRONA_TRIAL_USERS:-admin settore propri pochi}"
cold() { [ -z "${VELTRONA_TRIAL_COLD:-}" ] || sh -c "$VELTRONA_TRIAL_COLD" >/dev/null 2>&1; }
if [ -n "${VELTRONA_TRIAL_PG:-}" ]; then
  copy="${grown}_trial"
  psql "$VELTRONA_TRIAL_PG dbname=postgres" -qc "DROP DATABASE IF EXISTS $copy" \
    -c "CREATE DATABASE $copy TEMPLATE $grown" || exit 1
  # The copy keeps the register's statistics but not when they were taken:
  # analysed here, else the program's own refresh analyses it under the
  # first user's first searches, which an office's register never meets.
  psql "$VELTRONA_TRIAL_PG dbname=$copy" -qc "ANALYZE" || exit 1
  trap 'kill $app $others $wm $xvfb $bus 2>/dev/null; psql "$VELTRONA_TRIAL_PG dbname=postgres" -qc "DROP DATABASE IF EXISTS $copy"; rm -rf "$world"' EXIT
  server_settings "$copy"
  start() { cold; "$bin/veltrona" >>"$out/a.log" 2>&1 & app=$!; sleep 4; walk press "No" >/dev/null; }
  start # the start question, once
  kill $app 2>/dev/null; wait $app 2>/dev/null
else
  # The first start finds the grown file where it makes its database.
  mkdir -p "$HOME/Veltrona/VLTDataBase"
  cp "$grown" "$HOME/Veltrona/VLTDataBase/VeltronaDB.sqlite"
  # On disk before the program starts: else the first save's sync waits
  # for the whole copy to be written.
  sync "$HOME/Veltrona/VLTDataBase/VeltronaDB.sqlite"
  first_start
  kill $app 2>/dev/null; wait $app 2>/dev/null
  start() { cold; "$bin/veltrona" >>"$out/a.log" 2>&1 & app=$!; }
fi
# A word in the filter and "Visualizza" clicked, timed; the page shot.
search() {
  walk fill "Testo" "$1" >/dev/null; sleep 0.5
  echo "  $2: $(walk time "Visualizza")"; sleep 1
  shot "$who-$3"
}
for who in $users; do
  echo "== $who"
  start
  for _ in $(seq 1 100); do
    login=$(xdotool search --onlyvisible --name "^Veltrona - Accesso\$" 2>/dev/null | head -1)
    [ -n "$login" ] && break
    # The start question again: on a loaded machine the first start's answer
    # can come before the question does.
    if xdotool search --onlyvisible --name "^Veltrona - Impostazioni\$" >/dev/null 2>&1; then
      walk press "No" >/dev/null
    fi
    sleep 0.1
  done
  sleep 2; xdotool windowactivate "$login"; sleep 0.5
  shot "$who-01-sign-in"
  walk focus >/dev/null
  # The user box comes before the password.
  xdotool key shift+Tab; sleep 0.3; retype "$who"; xdotool key Tab; sleep 0.3
  xdotool type --delay 15 "${VELTRONA_TRIAL_PASSWORD:-Segreta-2024}"
  echo "  sign-in: $(walk time "OK")"; sleep 3
  # He may be notified of many entries: asked whether to open them. No by
  # its key: a search of the accessibility tree would walk the whole window.
  xdotool getactivewindow getwindowname | grep -q "notifiche" && xdotool key Escape; sleep 2
  w=$(xdotool getactivewindow); xdotool windowsize "$w" 1280 1000; xdotool windowmove "$w" 0 0; sleep 1
  echo "  window: $(xdotool getwindowname "$w")"
  shot "$who-02-signed-in"
  echo "  Protocollo: $(walk time "Protocollo")"; sleep 2
  # The three words over this year (the dates as the register opens with them).
  search "richiesta" "common word, this year" 03-common-this-year
  search "sopralluogo" "rare word, this year" 04-rare-this-year
  search "attività" "accented word, this year" 05-accented-this-year
  walk fill "Data prot. dal" "" >/dev/null; xdotool key BackSpace
  walk fill "Data prot. dal ... al" "" >/dev/null; xdotool key BackSpace
  search "richiesta" "common word, every year" 06-common-every-year
  search "sopralluogo" "rare word, every year" 07-rare-every-year
  search "attività" "accented word, every year" 08-accented-every-year
  # The first entry found, its subject changed and saved, twice: plain
  # letters added at its end, so that it keeps the word it was found by (an
  # accented letter typed through xdotool is now and then lost, and the
  # entry leaves the search's result).
  for round in 1 2; do
    # Nothing found (the few-entries user's accented word on a small register).
    if ! walk press "Modifica record" >/dev/null 2>&1; then
      echo "  Salva $round: no entry found to change"; continue
    fi
    sleep 1
    walk append "Oggetto" " - prova $round" >/dev/null; sleep 0.5
    echo "  Salva $round: $(walk time "Salva")"; sleep 2
  done
  shot "$who-09-saved"
  kill $app 2>/dev/null; wait $app 2>/dev/null
done
