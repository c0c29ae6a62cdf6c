#!/usr/bin/env bash
# A start after the program was killed while it wrote its settings: the
# writer's temporary copy and a lock file that never named its owner lie
# beside the settings files. The next start must come to the sign-in at its
# usual pace and leave only the settings files themselves.
#   tests/trials/killed_settings_write_wm.sh BUILD_BIN_DIR OUTPUT_DIR
set -uo pipefail
bin="$(cd "${1:?program folder}" && pwd)"; out="$(mkdir -p "${2:?output folder}" && cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/desktop.sh"
start_accessible_desktop
failures=0

waited() { # title: seconds until its window shows (99: never)
  local t0=$(date +%s.%N)
  for _ in $(seq 1 600); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && break
    sleep 0.05
  done
  xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || { echo 99; return; }
  echo "$(date +%s.%N) - $t0" | bc
}

first_start
sleep 2
shot 01-first-sign-in
kill -9 $app; wait $app 2>/dev/null
printf '[Opzioni]\nDocumenti=' >"$VELTRONA_CONFIG_DIR/machine.ini.Ab12Cd"
: >"$VELTRONA_CONFIG_DIR/machine.ini.lock"
touch -d '-5 seconds' "$VELTRONA_CONFIG_DIR/machine.ini.lock"
echo "left by the kill: $(ls -A "$VELTRONA_CONFIG_DIR" | tr '\n' ' ')"

"$bin/veltrona" >"$out/b.log" 2>&1 & app=$!
asked=$(waited "Veltrona - Impostazioni")
shot 02-start-question
walk press "No" >/dev/null
took=$(echo "$asked + $(waited "Veltrona - Accesso")" | bc)
shot 03-next-sign-in
left=$(ls -A "$VELTRONA_CONFIG_DIR" | tr '\n' ' ')
echo "next start at the sign-in after ${took} s; settings folder: $left"
if [ "$(echo "$took < 10" | bc)" = 1 ]; then echo "ok:   sign-in reached in ${took} s"
else echo "FAIL: sign-in took ${took} s"; failures=$((failures + 1)); fi
if ! grep -qE '\.lock|\.ini\.[A-Za-z0-9]{6}' <<<"$left"; then echo "ok:   only settings files are left"
else echo "FAIL: settings folder holds $left"; failures=$((failures + 1)); fi
exit $failures
