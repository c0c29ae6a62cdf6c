#!/usr/bin/env bash
# The database server stopped and started again while the program runs, as
# a new user meets it on a desktop with a window manager (Xvfb + openbox,
# driven over AT-SPI): the register open, the server stopped, "Pratiche"
# opened for the first time, the register shown again, "Visualizza" and
# "Nuovo record" pressed; then the server started and the same again. Every
# box is counted, its words printed and its screenshot kept.
#   tests/trials/server_restart_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
# Needs VELTRONA_TRIAL_PG (a libpq address without dbname, of a role that may
# create databases) on a server of the trial's own, and VELTRONA_TRIAL_STOP
# and VELTRONA_TRIAL_START, the commands that stop it (pg_ctl stop -m fast)
# and start it again at the same address. Needs python3-pyatspi,
# at-spi2-core and dbus-x11 (Debian).
set -uo pipefail
bin="$(cd "${1:?program folder}" && pwd)"; out="$(mkdir -p "${2:?output folder}" && cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
: "${VELTRONA_TRIAL_PG:?a server of the trial own}" "${VELTRONA_TRIAL_STOP:?}" "${VELTRONA_TRIAL_START:?}"
if [ -z "${VELTRONA_TRIAL_BUS:-}" ]; then VELTRONA_TRIAL_BUS=1 exec dbus-run-session -- "$0" "$@"; fi
source "$here/desktop.sh"
start_accessible_desktop "${3:-}"
two_programs_register vlt_trial_restart || exit 1
n=0
# Every box in front of the main window, one after the other: its title and
# words printed, a screenshot, then answered with Return. Prints the count.
boxes() { # step name
  local count=0 name
  sleep 2
  for _ in 1 2 3 4 5 6 7 8; do
    name=$(xdotool getactivewindow getwindowname 2>/dev/null)
    case "$name" in *" - "*|"") break ;; esac
    count=$((count + 1)); n=$((n + 1))
    shot "$(printf '%02d' $n)-$1-box$count"
    echo "   box $count \"$name\": $(words)"
    xdotool key Return; sleep 1.5
  done
  echo "== $1: $count box(es)"
}
snap() { n=$((n + 1)); shot "$(printf '%02d' $n)-$1"; }
# The words of the program's active window (a box's text), over AT-SPI.
words() {
  /usr/bin/python3 - <<'PY' 2>/dev/null
import sys
import pyatspi
sys.argv = ["walk_accessible.py"]
import importlib.util
spec = importlib.util.spec_from_file_location("walk", __import__("os").environ["WALK"])
walk = importlib.util.module_from_spec(spec); spec.loader.exec_module(walk)
w = walk.active_window(walk.program())
out = []
def visit(n):
    for i in range(n.childCount):
        c = n.getChildAtIndex(i)
        if c is None:
            continue
        if c.getRoleName() == "label" and c.name:
            out.append(c.name)
        visit(c)
if w is not None:
    visit(w)
print(" / ".join(out)[:300])
PY
}
export WALK="$here/walk_accessible.py"

"$bin/veltrona" >"$out/a.log" 2>&1 & app=$!
sleep 5; walk press "No" >/dev/null
oggi="$(date +%Y-%m-%d) 09:30:00"
load <<SQL || { echo "FAIL: data"; exit 1; }
INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune) VALUES ('C0000001', 'Rossi', 'Ada', 'Forlì');
INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, DataDocumento, Oggetto,
  IDContatto, MittenteDestinatario, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDSettore)
  VALUES (1, 1, '$oggi', 1, '$oggi', 'Richiesta di accesso agli atti', 'C0000001', 'Rossi Ada', 2, 1, 1, 1),
         (2, 2, '$oggi', 2, '$oggi', 'Risposta', 'C0000001', 'Rossi Ada', 2, 1, 1, 1);
INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDUtente, IDContatto)
  VALUES (1, 'Lavori della sede', '$oggi', 0, 1, 'C0000001');
SQL
first_sign_in
walk press "Protocollo" >/dev/null; boxes register-opened
snap register

echo "== the server stops"
eval "$VELTRONA_TRIAL_STOP" >/dev/null 2>&1; sleep 2
walk press "Pratiche" >/dev/null; boxes cases-while-stopped
snap cases-while-stopped
walk press "Nuovo record" >/dev/null; boxes new-case-while-stopped
snap new-case-while-stopped
walk press "Protocollo" >/dev/null; boxes register-while-stopped
walk press "Visualizza" >/dev/null; boxes show-while-stopped
snap register-while-stopped

echo "== the server starts again"
eval "$VELTRONA_TRIAL_START" >/dev/null 2>&1; sleep 3
walk press "Visualizza" >/dev/null; boxes show-after-start
snap register-after-start
walk press "Pratiche" >/dev/null; boxes cases-after-start
snap cases-after-start
walk press "Nuovo record" >/dev/null; boxes new-case-after-start
snap new-case-after-start
walk tree | grep -i "salva\|titolo" | head -4
walk press "Annulla" >/dev/null; boxes cancel
walk press "Protocollo" >/dev/null; boxes register-after-start
walk press "Nuovo record" >/dev/null; boxes new-entry-after-start
snap new-entry-after-start
walk press "Annulla" >/dev/null; boxes cancel-entry
kill $app 2>/dev/null
