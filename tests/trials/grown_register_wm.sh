#!/usr/bin/env bash
# A register grown to many entries (the register benchmark's file, as its
# one-sector user "settore" meets it) on a desktop with a window manager
# (Xvfb + openbox), driven over AT-SPI: sign-in, the register, then a common
# word over every year (the dates emptied, the word typed, "Visualizza"
# clicked). The time from the click until the program answers again is
# printed beside each search; screenshots of the pages found.
#   tests/trials/grown_register_wm.sh BUILD_BIN_DIR OUTPUT_DIR GROWN_FILE [DISPLAY_NUMBER]
# GROWN_FILE: register-grown-N.sqlite from the register benchmark's cache
# (its users' password is the benchmark's, VELTRONA_TRIAL_PASSWORD). The
# file is copied; the copy is removed at the end.
set -uo pipefail
bin="$(cd "${1:?program folder}" && pwd)"; out="$(mkdir -p "${2:?output folder}" && cd "$2" && pwd)"
grown="$(realpath "${3:?grown register file}")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${VELTRONA_TRIAL_BUS:-}" ]; then VELTRONA_TRIAL_BUS=1 exec dbus-run-session -- "$0" "$@"; fi
source "$here/desktop.sh"
start_accessible_desktop "${4:-}"
# The first start finds the grown file where it makes its database.
mkdir -p "$HOME/Veltrona/VLTDataBase"
cp "$grown" "$HOME/Veltrona/VLTDataBase/VeltronaDB.sqlite"
first_start; sleep 2
shot 01-sign-in
walk focus
# The user box comes before the password.
xdotool key shift+Tab; sleep 0.3; retype "settore"; xdotool key Tab; sleep 0.3
xdotool type --delay 15 "${VELTRONA_TRIAL_PASSWORD:-Segreta-2024}"
xdotool key Return; sleep 8
# He is notified of many entries: asked whether to open them.
xdotool getactivewindow getwindowname
walk press "No" >/dev/null; sleep 2
w=$(xdotool getactivewindow); xdotool windowsize "$w" 1280 1000; xdotool windowmove "$w" 0 0; sleep 1
xdotool getwindowname "$w"
shot 02-signed-in
walk press "Protocollo" >/dev/null; sleep 3
shot 03-register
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
kill $app 2>/dev/null; wait $app 2>/dev/null
