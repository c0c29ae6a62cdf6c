#!/usr/bin/env bash
# The contacts window on 100,000 contacts on a desktop with a window manager
# (Xvfb + openbox): a name typed key by key as a user types it, a screenshot
# after every key, so that a list flashing empty between two keys shows.
#   tests/trials/contacts_typing_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DATABASE_FILE]
# The contacts are made once into DATABASE_FILE (default: in OUTPUT_DIR).
set -uo pipefail
bin="${1:?program folder}"; out="${2:?output folder}"
mkdir -p "$out"
db="${3:-$out/contatti.sqlite}"
source "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
start_desktop
VELTRONA_TRIAL_DB="$db" VELTRONA_TRIAL_SECONDS=${VELTRONA_TRIAL_SECONDS:-30} \
  "$bin/tst_contacts_window" trialTypingOnADesktop >"$out/trial.log" 2>&1 & app=$!
for _ in $(seq 1 600); do
  w=$(xdotool search --onlyvisible --pid $app 2>/dev/null | head -1) && [ -n "$w" ] && break
  sleep 0.2
done
[ -n "${w:-}" ] || { echo "FAIL: no contacts window"; exit 1; }
sleep 2
shot() { import -display $D -window root "$out/$1.png"; }
shot 00-opened
i=0
for k in r o s s i space 0 0 0 1 2; do
  i=$((i + 1))
  xdotool key --window "$w" "$k"
  sleep 0.05
  shot "$(printf '%02d' $i)-key-$k"
done
sleep 1
shot 99-typed
kill $app 2>/dev/null
wait $app 2>/dev/null
echo "screenshots in $out"
