# Sourced by the trials: a throw-away home and a virtual desktop with a
# window manager (Xvfb + openbox), both removed when the trial ends, with
# the program the trial starts ($app, when it sets it).
#   start_desktop [DISPLAY_NUMBER]   (a random free-looking one when none)
start_desktop() {
  app=""
  world="$(mktemp -d)"; trap 'kill $app $wm $xvfb 2>/dev/null; rm -rf "$world"' EXIT
  export HOME="$world/home" XDG_CONFIG_HOME="$world/home/.config" QT_QPA_PLATFORM=xcb
  mkdir -p "$HOME"
  D=:${1:-$((50 + RANDOM % 40))}; export DISPLAY=$D
  Xvfb $D -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
  sleep 1
  openbox >/dev/null 2>&1 & wm=$!
  sleep 1
}
