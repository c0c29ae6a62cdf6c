#!/usr/bin/env bash
# One refusal under one title from every window, on a desktop with a window
# manager (Xvfb + openbox), driven over AT-SPI: another program deletes the
# entry shown before "Modifica record" and while it is edited before
# "Salva", and holds the SQLite file past the bound while a contact is
# deleted. Each box's title, words and details read and photographed.
#   tests/trials/failure_titles_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
# Needs python3-pyatspi, at-spi2-core, dbus-x11, openbox, sqlite3 and
# imagemagick (Debian).
set -uo pipefail
bin="$(cd "${1:?program folder}" && pwd)"; out="$(mkdir -p "${2:?output folder}" && cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${VELTRONA_TRIAL_BUS:-}" ]; then VELTRONA_TRIAL_BUS=1 exec dbus-run-session -- "$0" "$@"; fi
source "$here/desktop.sh"
start_accessible_desktop "${3:-}"
db="$HOME/Veltrona/VLTDataBase/VeltronaDB.sqlite"
first_start
oggi="$(date +%Y-%m-%d) 09:30:00"
sqlite3 "$db" <<SQL
INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, IDCountry, IDStatoGiuridico) VALUES ('C0000001', 'Rossi', 'Ada', 1, 3), ('C0000002', 'Verdi', 'Bruno', 1, 3);
INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, DataDocumento, Oggetto, IDContatto, MittenteDestinatario, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDSettore)
  VALUES (1, 1, '$oggi', 2, '$oggi', 'Prima', 'C0000001', 'Rossi Ada', 2, 1, 1, 1),
         (2, 2, '$oggi', 2, '$oggi', 'Seconda', 'C0000001', 'Rossi Ada', 2, 1, 1, 1),
         (3, 3, '$oggi', 2, '$oggi', 'Terza', 'C0000001', 'Rossi Ada', 2, 1, 1, 1);
SQL
first_sign_in
# The box on show: its title and words, then its details opened.
box() {
  shot "$1"; walk texts
  if walk press "Mostra dettagli..." >/dev/null 2>&1; then sleep 1; shot "$1-details"; walk texts; fi
  xdotool key Return; sleep 1.5
}
walk press "Protocollo" >/dev/null; sleep 3
echo "== Modifica record on an entry deleted meanwhile"
walk text "Numero del record"
sqlite3 "$db" "DELETE FROM Protocolli WHERE IDProtocollo = (SELECT MAX(IDProtocollo) FROM Protocolli)"
walk press "Modifica record" >/dev/null; sleep 2
box 01-edit-gone
echo "== Salva on an entry deleted while edited"
walk press "Modifica record" >/dev/null 2>&1; sleep 1.5
xdotool key Escape; sleep 0.5
numero=$(walk text "Numero" | tr -dc '0-9'); echo "editing entry $numero"
walk fill "Oggetto" "Cambiata mentre era eliminata" >/dev/null 2>&1; sleep 0.5
sqlite3 "$db" "DELETE FROM Protocolli WHERE NumProtocollo = $numero"
walk press "Salva" >/dev/null 2>&1; sleep 2
box 02-save-gone
echo "stored entries: $(sqlite3 "$db" "SELECT GROUP_CONCAT(NumProtocollo || ':' || Oggetto) FROM Protocolli")"
echo "== contact delete with the file held past the bound"
walk press "Anagrafica" >/dev/null 2>&1; sleep 3
walk press "Ultimo record" >/dev/null 2>&1; sleep 1
walk text "Numero del record"; walk text "Ragione sociale*"
walk press "Elimina record" >/dev/null 2>&1; sleep 1
walk texts | head -3
# Another program holds the whole file (reads too) for 90 s from just
# before "Sì"; the screen is read only by screenshots meanwhile, as the
# accessibility bus waits for the busy window.
python3 -c "
import sqlite3, sys, time
c = sqlite3.connect(sys.argv[1], isolation_level=None)
c.execute('BEGIN EXCLUSIVE')
print('held', flush=True)
time.sleep(90)
c.execute('ROLLBACK')
" "$db" & holder=$!
others="$holder"
sleep 1
start=$(date +%s)
(walk press "Sì" >/dev/null 2>&1 &)
for t in 20 35 50 70; do
  sleep $((start + t - $(date +%s)))
  shot "03-delete-held-at-$t"
done
box 03-delete-held
echo "box read at $(( $(date +%s) - start )) s"
wait "$holder" 2>/dev/null
echo "stored contacts: $(sqlite3 "$db" "SELECT GROUP_CONCAT(IDContatto) FROM Contatti")"
