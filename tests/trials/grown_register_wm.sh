#!/usr/bin/env bash
# A register grown to many entries (the register benchmark's, as its
# one-sector user "settore" meets it) on a desktop with a window manager
# (Xvfb + openbox), driven over AT-SPI: sign-in, the register, a common word
# over this year, then a common word over every year (the dates emptied, the word typed, "Visualizza"
# clicked), and a change to the first entry saved. The time from each click
# (OK, "Protocollo", "Visualizza", "Salva") until the program answers again
# is printed beside it; screenshots of the pages found.
#   tests/trials/grown_register_wm.sh BUILD_BIN_DIR OUTPUT_DIR GROWN [DISPLAY_NUMBER]
# GROWN: register-grown-N.sqlite from the register benchmark's cache, or
# with VELTRONA_TRIAL_PG ("host=... port=... user=...") the name of the
# benchmark's database of that size on that server. Its users' password is
# the benchmark's (VELTRONA_TRIAL_PASSWORD), the user VELTRONA_TRIAL_USER.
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
if [ -n "${VELTRONA_TRIAL_PG:-}" ]; then
  copy="${grown}_trial"
  psql "$VELTRONA_TRIAL_PG dbname=postgres" -qc "DROP DATABASE IF EXISTS $copy" \
    -c "CREATE DATABASE $copy TEMPLATE $grown" || exit 1
  trap 'kill $app $others $wm $xvfb $bus 2>/dev/null; psql "$VELTRONA_TRIAL_PG dbname=postgres" -qc "DROP DATABASE IF EXISTS $copy"; rm -rf "$world"' EXIT
  server_settings "$copy"
  "$bin/veltrona" >"$out/a.log" 2>&1 & app=$!
  sleep 4; walk press "No" >/dev/null # the start question
else
  # The first start finds the grown file where it makes its database.
  mkdir -p "$HOME/Veltrona/VLTDataBase"
  cp "$grown" "$HOME/Veltrona/VLTDataBase/VeltronaDB.sqlite"
  # On disk before the program starts: else the first save's sync waits
  # for the whole copy to be written.
  sync "$HOME/Veltrona/VLTDataBase/VeltronaDB.sqlite"
  first_start
fi
for _ in $(seq 1 100); do
  login=$(xdotool search --onlyvisible --name "^Veltrona - Accesso\$" 2>/dev/null | head -1)
  [ -n "$login" ] && break; sleep 0.1
done
sleep 2; xdotool windowactivate "$login"; sleep 0.5
shot 01-sign-in
walk focus
# The user box comes before the password.
xdotool key shift+Tab; sleep 0.3; retype "${VELTRONA_TRIAL_USER:-settore}"; xdotool key Tab; sleep 0.3
xdotool type --delay 15 "${VELTRONA_TRIAL_PASSWORD:-Segreta-2024}"
walk time "OK"; sleep 8
# He may be notified of many entries: asked whether to open them. No by
# its key: a search of the accessibility tree would walk the whole window.
xdotool getactivewindow getwindowname
xdotool getactivewindow getwindowname | grep -q "notifiche" && xdotool key Escape; sleep 2
w=$(xdotool getactivewindow); xdotool windowsize "$w" 1280 1000; xdotool windowmove "$w" 0 0; sleep 1
xdotool getwindowname "$w"
shot 02-signed-in
walk time "Protocollo"; sleep 3
shot 03-register
# A common word over this year (the dates as the register opens with them).
walk fill "Testo" "richiesta" >/dev/null; sleep 0.5
walk time "Visualizza"; sleep 1
shot 03-common-this-year
walk fill "Data prot. dal" "" >/dev/null; xdotool key BackSpace
walk fill "Data prot. dal ... al" "" >/dev/null; xdotool key BackSpace
walk fill "Testo" "richiesta" >/dev/null; sleep 0.5
walk time "Visualizza"; sleep 1
shot 04-common-every-year
walk time "Visualizza"; sleep 1
walk fill "Testo" "sopralluogo" >/dev/null; sleep 0.5
walk time "Visualizza"; sleep 1
shot 05-rare-every-year
walk fill "Testo" "attività" >/dev/null; sleep 0.5
walk time "Visualizza"; sleep 1
shot 06-accented-every-year
# The first entry found, its subject changed and saved, twice.
for round in 1 2; do
  walk press "Modifica record" >/dev/null; sleep 1
  walk fill "Oggetto" "Attività di prova $round" >/dev/null; sleep 0.5
  walk time "Salva"; sleep 2
done
shot 07-saved
kill $app 2>/dev/null; wait $app 2>/dev/null
