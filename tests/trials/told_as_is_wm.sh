#!/usr/bin/env bash
# What the program tells a new user, on a desktop with a window manager
# (Xvfb + openbox), driven over AT-SPI: "Invia per e-mail" with no mail
# program set up, a mistyped document date at "Salva", the case's contact
# button, and a wrong tax code saved straight from its box in "Nuovo
# contatto". Then, started again over 400 contacts one of whose pages is
# overwritten, "Anagrafica" searched for contacts off and on that page.
# Screenshots for each box; the stored rows read with sqlite3.
#   tests/trials/told_as_is_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
# Needs python3-pyatspi, at-spi2-core and dbus-x11 (Debian). The new-contact
# dialog's combos and "Salva" are clicked where a 1280x1024 screen shows them.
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
INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune, IDCountry, IDStatoGiuridico, Email) VALUES ('C0000001', 'Rossi', 'Ada', 'Forlì', 1, 3, 'ada@example.org');
INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDUtente, IDContatto) VALUES (1, 'Lavori della sede', '$oggi', 0, 1, 'C0000001');
INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, DataDocumento, Oggetto, IDContatto, MittenteDestinatario, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDSettore)
  VALUES (1, 1, '$oggi', 2, '$oggi', 'Richiesta di accesso agli atti', 'C0000001', 'Rossi Ada', 2, 1, 1, 1);
SQL
first_sign_in
walk press "Protocollo" >/dev/null; sleep 3
echo "== mail with no mail program"
walk click "Invia per e-mail"; sleep 3
shot 01-mail; walk tree | head -8
xdotool key Return; sleep 1
echo "== typed date"
walk press "Modifica record" >/dev/null; sleep 1
xdotool key Escape; sleep 0.5
walk fill "Data del documento" "31/02/2026"; sleep 0.5
walk click "Salva"; sleep 2
shot 02-date; walk tree | head -4
xdotool key Return; sleep 1
shot 03-date-kept
echo "stored: $(sqlite3 "$db" "SELECT DataDocumento FROM Protocolli")"
walk press "Annulla" >/dev/null; sleep 1
echo "== case contact button"
walk press "Pratiche" >/dev/null; sleep 3
walk click "Apri la scheda del contatto"; sleep 3
shot 04-case-contact; walk tree | head -4
xdotool key Escape; sleep 1
echo "== tax code"
walk press "Protocollo" >/dev/null; sleep 3
walk press "Nuovo record" >/dev/null; sleep 1
walk tree | head -3
walk press "Sì" >/dev/null 2>&1; sleep 1
walk fill "Mittente / Destinatario" "" >/dev/null; sleep 0.5
xdotool key V; sleep 0.4; xdotool key e; sleep 1.5
shot 05-not-found; walk tree | head -4
walk click "OK" >/dev/null; sleep 2
shot 06-new-contact; walk tree | grep -i "window\|fiscale\|salva\|cognome\|ragione" | head -6
xdotool mousemove 456 413 click 1; sleep 0.7; xdotool key Home Return; sleep 1
walk fill "Cognome*" "Verdi" >/dev/null 2>&1; walk fill "Ragione sociale*" "Verdi" >/dev/null 2>&1
xdotool mousemove 818 413 click 1; sleep 0.7; xdotool type --delay 60 "ITALIA"; xdotool key Return; sleep 1
shot 06b-person; walk tree | grep -i "fiscale\|cognome\|nome" | head -5
walk fill "Codice fiscale" "ABC123"; sleep 0.3
xdotool mousemove 773 683 click 1; sleep 2 # the dialog's own "Salva", straight from the box
shot 07-tax-code; walk tree | head -6
echo "stored contacts: $(sqlite3 "$db" "SELECT COUNT(*) FROM Contatti")"
xdotool key Return; sleep 2
shot 08-after-warning; walk tree | head -3
echo "stored contacts: $(sqlite3 "$db" "SELECT COUNT(*) || ' ' || GROUP_CONCAT(COALESCE(CodFiscale,'-')) FROM Contatti")"
echo "== damaged contacts"
kill $app; wait $app 2>/dev/null; sleep 1
sqlite3 "$db" <<'SQL'
WITH RECURSIVE k(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM k WHERE i < 400)
INSERT INTO Contatti (IDContatto, RagioneSociale, IDCountry, Note)
  SELECT printf('C%07d', 1000 + i), 'Contatto ' || i || ' #' || i || '#', 1, hex(zeroblob(20)) FROM k;
UPDATE Contatti SET SearchText = lower(RagioneSociale || ' ') WHERE RagioneSociale LIKE 'Contatto %';
SQL
# A leaf in the middle of the contacts, overwritten whole.
page=$(sqlite3 "$db" "SELECT pageno FROM dbstat WHERE name = 'Contatti' AND pagetype = 'leaf' ORDER BY path" | awk '{p[NR]=$0} END {print p[int((NR+1)/2)]}')
size=$(sqlite3 "$db" "PRAGMA page_size")
python3 -c 'import sys; f=open(sys.argv[1],"r+b"); f.seek((int(sys.argv[2])-1)*int(sys.argv[3])); f.write(b"\xa5"*int(sys.argv[3]))' "$db" "$page" "$size"
echo "damaged page $page of $size bytes"
"$bin/veltrona" >>"$out/a.log" 2>&1 & app=$!
sleep 4
xdotool type --delay 15 "admin"; xdotool key Return; sleep 1
xdotool type --delay 15 "Nuova-2024"; xdotool key Return; sleep 5
w=$(xdotool getactivewindow); xdotool windowsize "$w" 1280 1000; xdotool windowmove "$w" 0 0
walk press "Anagrafica" >/dev/null 2>&1; sleep 3
shot 09-contacts-opened; walk texts | head -4
xdotool key Return; sleep 1
shot 10-first-list
for cercato in "Contatto" "#400#" "#2#" "#199#"; do
  walk fill "Testo" "$cercato" | grep -v "^typed"; xdotool key Return; sleep 3
  echo "-- $cercato"; walk texts | grep -i "window\|elenco\|record\|danneggiato" | head -4
  walk tables rows | head -3
  shot "11-search-${cercato//#/}"
done
