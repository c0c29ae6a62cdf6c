#!/usr/bin/env bash
# The filing-scheme editor on a desktop with a window manager (Xvfb +
# openbox), driven by xdotool as a new user would: a title, a class and a
# sub-class added, a click in the tree during an edit, a refused deletion.
#   tests/trials/scheme_wm.sh BUILD_BIN_DIR OUTPUT_DIR
set -uo pipefail
bin="${1:?program folder}"; out="${2:?output folder}"
mkdir -p "$out"
source "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
start_desktop
VELTRONA_TRIAL_SECONDS=${VELTRONA_TRIAL_SECONDS:-40} "$bin/tst_scheme_editor" trialOnADesktop >"$out/trial.log" 2>&1 & app=$!
for _ in $(seq 1 100); do
  w=$(xdotool search --onlyvisible --name "^Titolario\$" 2>/dev/null | head -1) && [ -n "$w" ] && break
  sleep 0.2
done
[ -n "${w:-}" ] || { echo "FAIL: no editor window"; exit 1; }
sleep 1
shot() { import -display $D -window root "$out/$1.png"; }
shot 01-opened
wait $app
