# Sourced by the trials: a throw-away home and a virtual desktop with a
# window manager (Xvfb + openbox), both removed when the trial ends, with
# the program the trial starts ($app, when it sets it).
#   start_desktop [DISPLAY_NUMBER]   (a random free-looking one when none)
# The screen is 1280x1024, or what $TRIAL_SCREEN says (1366x768).
start_desktop() {
  app=""
  world="$(mktemp -d)"; trap 'kill $app $wm $xvfb 2>/dev/null; rm -rf "$world"' EXIT
  export HOME="$world/home" XDG_CONFIG_HOME="$world/home/.config" QT_QPA_PLATFORM=xcb
  mkdir -p "$HOME"
  D=:${1:-$((50 + RANDOM % 40))}; export DISPLAY=$D
  Xvfb $D -screen 0 "${TRIAL_SCREEN:-1280x1024}x24" -nolisten tcp >/dev/null 2>&1 & xvfb=$!
  sleep 1
  openbox >/dev/null 2>&1 & wm=$!
  sleep 1
}

# The same desktop with the accessibility bus, for the trials driven over
# AT-SPI (the caller runs under dbus-run-session and sets $here and $out;
# $others names further programs to stop at the end).
#   start_accessible_desktop [DISPLAY_NUMBER]
start_accessible_desktop() {
  start_desktop "${1:-}"
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 & bus=$!
  others=""
  trap 'kill $app $others $wm $xvfb $bus 2>/dev/null; rm -rf "$world"' EXIT
  sleep 1
  export VELTRONA_CONFIG_DIR="$world/config" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}
walk() { /usr/bin/python3 "$here/walk_accessible.py" "$@"; }
shot() { sleep 0.7; import -display $D -window root "$out/$1.png"; }
retype() { xdotool key ctrl+a; xdotool type --delay 15 "$1"; }
# A new office's first start in the throw-away home, up to the sign-in (the
# caller may fill its database then: $HOME/Veltrona/VLTDataBase).
first_start() {
  "$bin/veltrona" >"$out/a.log" 2>&1 & app=$!
  sleep 4
  retype "$HOME/Veltrona/VLTDocuments"; xdotool key Return; sleep 2
  retype "$HOME/Veltrona/VLTDataBase"; xdotool key Return; sleep 4
  walk press "No" >/dev/null
}
# The administrator's first sign-in, a new password given; the main window
# ($w) at 1280x1000 in the top left corner.
first_sign_in() {
  sleep 2
  xdotool type --delay 15 "admin"; xdotool key Return; sleep 1
  xdotool type --delay 15 "Nuova-2024"; xdotool key Return; sleep 1
  xdotool type --delay 15 "Nuova-2024"; xdotool key Return; sleep 5
  w=$(xdotool getactivewindow); xdotool windowsize "$w" 1280 1000; xdotool windowmove "$w" 0 0
}

# The program's machine settings for the database $1 on the server
# VELTRONA_TRIAL_PG ("host=... port=... user=...").
server_settings() {
  local host port user
  host=$(sed -n 's/.*host=\([^ ]*\).*/\1/p' <<<"$VELTRONA_TRIAL_PG")
  port=$(sed -n 's/.*port=\([^ ]*\).*/\1/p' <<<"$VELTRONA_TRIAL_PG")
  user=$(sed -n 's/.*user=\([^ ]*\).*/\1/p' <<<"$VELTRONA_TRIAL_PG")
  mkdir -p "$VELTRONA_CONFIG_DIR" "$HOME/Veltrona/VLTDocuments"
  printf '[Opzioni]\nDocumenti=%s\n\n[ServerDataBase]\nFilePassword=\nHost=%s\nNomeDataBase=%s\nPorta=%s\nTipo=Server\nUtente=%s\n' \
    "$HOME/Veltrona/VLTDocuments" "$host" "$1" "${port:-5432}" "$user" >"$VELTRONA_CONFIG_DIR/machine.ini"
}

# Two programs on one register: the SQLite file of the first start, or with
# VELTRONA_TRIAL_PG a new database $1 on that server. Defines in_a/in_b (the
# walker in program $app or $b), front PID, stored SQL (one answer) and load
# (SQL from standard input).
two_programs_register() {
  db="$HOME/Veltrona/VLTDataBase/VeltronaDB.sqlite"
  in_a() { VELTRONA_TRIAL_PID=$app walk "$@"; }
  in_b() { VELTRONA_TRIAL_PID=$b walk "$@"; }
  front() { xdotool search --all --pid "$1" --onlyvisible --name "Veltrona" windowactivate --sync 2>/dev/null | head -1; sleep 0.7; }
  stored() { sqlite3 "$db" "$1"; }
  load() { sqlite3 "$db"; }
  [ -n "${VELTRONA_TRIAL_PG:-}" ] || return 0
  pgdb=$1
  psql "$VELTRONA_TRIAL_PG dbname=postgres" -qc "DROP DATABASE IF EXISTS $pgdb" -c "CREATE DATABASE $pgdb" || return 1
  server_settings "$pgdb"
  stored() { psql "$VELTRONA_TRIAL_PG dbname=$pgdb" -Atqc "$1"; }
  load() { psql "$VELTRONA_TRIAL_PG dbname=$pgdb" -q -v ON_ERROR_STOP=1; }
}
