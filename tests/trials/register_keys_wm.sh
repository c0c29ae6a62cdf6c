#!/usr/bin/env bash
# The register at 1366x768 with the keys alone after sign-in, on a desktop with
# a window manager (Xvfb + openbox), reading the focused control over AT-SPI
# after each step, on an office with entries, contacts, a case, two sectors, a
# second user and an unread notification: a new entry registered with three
# contacts (its own, and two further ones added in "Altri destinatari...",
# whose new row Tab reads as shown: the row, "Salva" under it, then "OK"),
# then edited and saved, its stored rows compared before and after; then a
# title added to the filing scheme. Screenshots for each step.
#   tests/trials/register_keys_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
# Needs python3-pyatspi, at-spi2-core and dbus-x11 (Debian).
set -uo pipefail
bin="$(cd "${1:?program folder}" && pwd)"; out="$(mkdir -p "${2:?output folder}" && cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${VELTRONA_TRIAL_BUS:-}" ]; then VELTRONA_TRIAL_BUS=1 exec dbus-run-session -- "$0" "$@"; fi
source "$here/desktop.sh"
export TRIAL_SCREEN=1366x768
start_accessible_desktop "${3:-}"
db="$HOME/Veltrona/VLTDataBase/VeltronaDB.sqlite"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
heard() { walk focus | sed -n '2p'; }
# Tab (or Shift+Tab with a third argument) until the focused control is heard
# as the pattern, at most N times.
tab_to() { # pattern N [back]
  for _ in $(seq 1 "$2"); do
    xdotool key "${3:+shift+}Tab"; sleep 0.25
    heard | grep -q -- "$1" && { echo "  at: $(heard)"; return 0; }
  done
  fail "\"$1\" never reached by Tab"; return 1
}
# A contact chosen in a type-ahead by its first letters, Down and Enter.
choose() { # letters
  xdotool type --delay 80 "$1"; sleep 1
  xdotool key Down; sleep 0.4
  echo "  list: $(heard)"
  xdotool key Return; sleep 1
  echo "  then: $(heard)"
}
subject="Domanda con tre mittenti"
entry() { sqlite3 "$db" "SELECT IDProtocollo FROM Protocolli WHERE Oggetto LIKE '$subject%'"; }
rows() { # file prefix
  sqlite3 -header -line "$db" "SELECT * FROM Protocolli WHERE IDProtocollo = $(entry)" >"$out/$1-entry.txt"
  sqlite3 -header "$db" "SELECT * FROM DettaglioProtocolliClienti WHERE IDProtocollo = $(entry) ORDER BY IDContatto" \
    >"$out/$1-further.txt"
}

first_start
oggi="$(date +%Y-%m-%d) 09:30:00"
sqlite3 "$db" <<SQL || { echo "FAIL: data"; exit 1; }
INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (2, 'Ragioneria', 1);
INSERT INTO Utenti (IDUtente, UserID, Nome, Cognome, IDGruppo, Disabilitato) VALUES (2, 'mario', 'Mario', 'Neri', 2, 0);
INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Indirizzo, CAP, Comune, Frazione, Provincia) VALUES
  ('C0000001', 'Rossi', 'Ada', 'Via Roma 1', '47121', 'Forlì', 'Ronco', 'FC'),
  ('C0000002', 'Bianchi', 'Bruno', 'Via Emilia 2', '47521', 'Cesena', NULL, 'FC'),
  ('C0000003', 'Verdi', 'Carla', 'Corso Mazzini 3', '48121', 'Ravenna', NULL, 'RA');
INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDUtente, IDContatto, IDSettore)
  VALUES (1, 'Lavori della sede', '$oggi', 0, 1, 'C0000001', 1);
INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, DataDocumento, Oggetto,
  IDContatto, MittenteDestinatario, Indirizzo, CAP, Comune, Frazione, Provincia, IDTipoCorrispondenza,
  IDTipoDocumento, IDUtente, IDSettore) VALUES
  (1, 1, '$oggi', 1, '$oggi', 'Esposto numero 1', 'C0000001', 'Rossi Ada', 'Via Roma 1', '47121', 'Forlì', 'Ronco', 'FC', 2, 1, 1, 1),
  (2, 2, '$oggi', 1, '$oggi', 'Esposto numero 2', 'C0000002', 'Bianchi Bruno', 'Via Emilia 2', '47521', 'Cesena', NULL, 'FC', 2, 1, 2, 2);
INSERT INTO DettaglioPraticheUtenti (IDDettaglio, IDPratica, IDUtente, IDUtenteSegnalante, Letto, DataOraSegnalazione)
  VALUES (1, 1, 1, 2, 0, '$oggi');
SQL
sleep 2
xdotool type --delay 15 "admin"; xdotool key Return; sleep 1
xdotool type --delay 15 "Nuova-2024"; xdotool key Return; sleep 1
xdotool type --delay 15 "Nuova-2024"; xdotool key Return; sleep 5
echo "asked: \"$(xdotool getactivewindow getwindowname)\""
xdotool key Escape; sleep 1 # the unread notification is left for later
eval "$(xdotool getwindowgeometry --shell "$(xdotool getactivewindow)")"
echo "main window ${WIDTH}x${HEIGHT} at $X,$Y"
shot 01-register

echo "== a new entry with three contacts, by keys"
tab_to "Nuovo record" 80 && { xdotool key space; sleep 1.5; }
echo "  asked: \"$(xdotool getactivewindow getwindowname)\""
xdotool key space; sleep 2 # "Sì"
echo "  picker: $(heard)"
xdotool key Down; sleep 0.4; xdotool key Return; sleep 2
echo "  entry: $(heard)"
tab_to '"Entrata"' 8 && xdotool key space
xdotool key Tab; sleep 0.3; xdotool key Down; sleep 0.5 # the first correspondence type
xdotool key Tab; sleep 0.3; xdotool key Down; sleep 0.5 # the second document type
tab_to '"Mittente"' 8 && choose "Ross"
shot 02-own-contact
tab_to "Altri destinatari" 4 back && { xdotool key space; sleep 2; }
echo "  window: \"$(xdotool getactivewindow getwindowname)\""
tab_to '"Nuovo"' 20 && { xdotool key space; sleep 1; }
echo "  new row: $(heard)"
echo "-- Tab round the new row with its picker empty"
walk tab 18 >"$out/tabs-new-row.txt"
for stop in Salva OK "Cerca contatto"; do
  grep -q "\"$stop\"" "$out/tabs-new-row.txt" || fail "\"$stop\" is not a stop of the new row"
done
# Read as shown: the row, "Salva" under it, then "OK".
at() { grep -n "\"$1\"" "$out/tabs-new-row.txt" | head -1 | cut -d: -f1; }
[ -n "$(at Salva)" ] && [ -n "$(at OK)" ] && [ "$(at Indirizzo)" -lt "$(at Salva)" ] && [ "$(at Salva)" -lt "$(at OK)" ] ||
  fail "the new row is not read as the row, \"Salva\", \"OK\""
sed 's/^/  /' "$out/tabs-new-row.txt"
for who in Bian Verd; do
  tab_to '"Destinatario"' 20 && choose "$who"
  tab_to '"Salva"' 20 && { xdotool key space; sleep 1; }
  echo "  saved row: $(heard)"
  [ "$who" = Bian ] && tab_to '"Nuovo"' 20 && { xdotool key space; sleep 1; }
done
shot 03-three-contacts
tab_to '"OK"' 20 && { xdotool key space; sleep 1.5; }
tab_to '"Oggetto"' 12 && { xdotool type --delay 15 "$subject"; sleep 0.3; }
tab_to '"Salva"' 40 && { xdotool key space; sleep 2.5; }
echo "  after Salva: $(heard)"
shot 04-registered
[ -n "$(entry)" ] || { fail "the entry was not stored"; exit 1; }
echo "stored: $(sqlite3 "$db" "SELECT MittenteDestinatario FROM Protocolli WHERE IDProtocollo = $(entry)") and" \
  "$(sqlite3 "$db" "SELECT group_concat(MittenteDestinatario, ', ') FROM DettaglioProtocolliClienti WHERE IDProtocollo = $(entry)")"
[ "$(sqlite3 "$db" "SELECT COUNT(*) FROM DettaglioProtocolliClienti WHERE IDProtocollo = $(entry)")" = 2 ] ||
  fail "the two further contacts were not stored"

echo "== the entry edited by keys"
rows before
tab_to "Modifica record" 40 && { xdotool key space; sleep 1.5; }
echo "  after Modifica: $(heard)"
shot 05-editing
tab_to '"Oggetto"' 40 && { xdotool key ctrl+a; xdotool type --delay 15 "$subject, corretta"; sleep 0.5; }
echo "-- 70 Tabs"
walk tab 70 >"$out/tabs-editing.txt"
grep -E '"(Indirizzo|CAP|Comune|Frazione|Provincia|Nazione)"' "$out/tabs-editing.txt" &&
  fail "an address box under the list was a stop"
shot 06-after-tabs
tab_to '"Salva"' 120 && { xdotool key space; sleep 2.5; }
echo "  after Salva: $(heard)"
shot 07-saved
rows after
echo "-- stored rows, before and after"
changed="$(diff "$out/before-entry.txt" "$out/after-entry.txt")"
echo "$changed"
[ "$(grep -c '^[<>]' <<<"$changed")" = 2 ] && grep -q "Oggetto = $subject, corretta" <<<"$changed" ||
  fail "more than the subject changed"
diff "$out/before-further.txt" "$out/after-further.txt" || fail "the further contacts changed"

echo "== a filing-scheme title by keys"
xdotool key alt; sleep 0.3
for _ in 1 2 3 4; do xdotool key Right; sleep 0.1; done # from the register to the archives
xdotool key Return; sleep 3
echo "  section: $(walk focus | sed -n 1p)"
shot 08-archives
tab_to "itolario" 80 && { xdotool key space; sleep 2; }
shot 09-scheme
tab_to "Nuovo Record - Titolo" 40 && { xdotool key space; sleep 1; }
echo "  after Nuovo: $(heard)"
xdotool type --delay 15 "Contratti"; xdotool key Tab; sleep 0.3
echo "  then: $(heard)"
xdotool type --delay 15 "Contratti e convenzioni"; sleep 0.3
shot 10-title-typed
tab_to "Salva - Titolo" 20 && { xdotool key space; sleep 1.5; }
shot 11-title-saved
titles="$(sqlite3 "$db" "SELECT Descrizione || ' / ' || Oggetto FROM Titoli")"
echo "titles stored: $titles"
[ "$titles" = "Contratti / Contratti e convenzioni" ] || fail "the title was not stored as typed"
xdotool key Escape; sleep 1
shot 12-back
echo "$failures failure(s)"
exit $((failures > 0))
