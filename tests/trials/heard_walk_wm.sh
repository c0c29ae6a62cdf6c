#!/usr/bin/env bash
# What a screen reader is told while a clerk works by keys, at 1366x768 on a
# desktop with a window manager (Xvfb + openbox), with a listener started
# before the program and another once signed in, as a screen reader stays on
# the accessibility bus: no focus from a window built hidden (sign-in, a
# section switch); every combo box of the entry, the contact card and
# "Gestione comuni" named by its caption through three records and a new
# one, its value as its description, its line boxes told editable only while
# they take typing; Tab through a filled contact box heard as the box and the
# next stop, no suggestion; Tab through the start of a name keeps it as
# typed, both ways; a refused correspondence type and
# legal status open their list named by the box and told how to choose or
# leave it, Return chooses and Tab leaves; the documents panel's menu heard
# as it opens, its commands in the tree while it shows, and worked by keys;
# the register's classification tree heard by its caption; the case's
# "Apri la scheda del contatto" there after "Modifica", "Annulla",
# "Modifica", "Salva" pressed by keys; "Gestione comuni" read by Tab from
# where it opens, "ID" and "Cerca per" before "Chiudi".
#   tests/trials/heard_walk_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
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
ok() { VELTRONA_TRIAL_ACTIVE=1 walk click "OK" >/dev/null; }
yes() { VELTRONA_TRIAL_ACTIVE=1 walk click "Sì" >/dev/null 2>&1; }
# The combo boxes of the active window as a reader finds them: name and value.
combos() { walk tree | grep "combo box" | tee -a "$out/combos-$1.txt"; }
# Each combo box read on a walk is named by its caption, never by its value.
by_caption() {
  grep -v "^--" "$out/combos-$1.txt" | sed 's/^ *combo box *//' | awk -F'"' '$2 != "" && $2 == $4' | grep . &&
    fail "$1: a combo box named by its value"
}
walk_records() { # file label: first, next, next, new, the combo boxes read at each
  echo "== $2"
  for step in "Primo record" "Record successivo" "Record successivo" "Nuovo record"; do
    walk click "$step" >/dev/null; sleep 1.5
    if [ "$step" = "Nuovo record" ]; then
      yes; sleep 1.5
      # A new entry asks its sector first.
      [ "$1" = entry ] && { xdotool key Down; sleep 0.4; xdotool key Return; sleep 2; }
    fi
    echo "-- $step" >>"$out/combos-$1.txt"; combos "$1" >/dev/null
    # Its line boxes: editable while they take typing, read-only else, never both.
    { echo "-- $step"; walk boxes; } >>"$out/boxes-$1.txt"
  done
  grep BOTH "$out/boxes-$1.txt" && fail "$2: a line box told editable and read-only at once"
  sed -n '/-- Nuovo record/,$p' "$out/boxes-$1.txt" | grep -q '  editable  ' ||
    fail "$2: no line box of a new record told editable"
  grep -v "^--" "$out/combos-$1.txt" | sort | uniq -c | sed 's/^/  /'
  grep -v "^--" "$out/combos-$1.txt" | grep -v "(value" && fail "$2: a combo box without its value"
}
tab_to() { # pattern N [back]
  for _ in $(seq 1 "$2"); do
    xdotool key "${3:+shift+}Tab"; sleep 0.25
    heard | grep -q -- "$1" && return 0
  done
  fail "\"$1\" never reached by Tab"; return 1
}

(exec /usr/bin/python3 "$here/walk_accessible.py" listen 600 >"$out/heard-from-start.txt" 2>&1) & others=$!
first_start
oggi="$(date +%Y-%m-%d) 09:30:00"
sqlite3 "$db" <<SQL || { echo "FAIL: data"; exit 1; }
INSERT INTO Contatti (IDContatto, IDStatoGiuridico, IDCountry, RagioneSociale, Nome, Comune) VALUES
  ('C0000001', 1, (SELECT MIN(IDCountry) FROM Country), 'Rossi', 'Ada', 'Forlì'),
  ('C0000002', NULL, NULL, 'Bianchi', 'Bruno', 'Cesena'),
  ('C0000003', 2, (SELECT MAX(IDCountry) FROM Country), 'Verdi', 'Carla', 'Ravenna');
INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDUtente, IDContatto, IDSettore)
  VALUES (1, 'Lavori della sede', '$oggi', 0, 1, 'C0000001', 1);
INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) VALUES (1, 1, 'Amministrazione');
INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, DataDocumento, Oggetto,
  IDContatto, MittenteDestinatario, Comune, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDSettore) VALUES
  (1, 1, '$oggi', 1, '$oggi', 'Esposto numero 1', 'C0000001', 'Rossi Ada', 'Forlì', 2, 1, 1, 1),
  (2, 2, '$oggi', 2, '$oggi', 'Esposto numero 2', 'C0000002', 'Bianchi Bruno', 'Cesena', 3, 2, 1, 1),
  (3, 3, '$oggi', 1, '$oggi', 'Esposto numero 3', 'C0000003', 'Verdi Carla', 'Ravenna', 1, 3, 1, 1);
SQL
first_sign_in
xdotool windowsize "$w" 1366 740
(exec /usr/bin/python3 "$here/walk_accessible.py" listen 480 >"$out/heard-after-sign-in.txt" 2>&1) & others="$others $!"
sleep 2
echo "== sections switched"
walk press "Pratiche" >/dev/null; sleep 3
walk press "Protocollo" >/dev/null; sleep 3
shot 01-register
echo "== the classification tree"
walk tree | grep -E '^ +tree ' | tee "$out/register-trees.txt" | sed 's/^/  /'
grep -q 'tree *"Titolario"' "$out/register-trees.txt" || fail "the classification tree is not heard by its caption"

walk_records entry "the entry"
by_caption entry
shot 02-new-entry

echo "== Tab through a filled contact box"
tab_to '"Mittente' 20
xdotool type --delay 80 "Ross"; sleep 1; xdotool key Down; sleep 0.4; xdotool key Return; sleep 1.5
mark=$(wc -l <"$out/heard-after-sign-in.txt")
tab_to '"Mittente' 20 back; sleep 1
xdotool key Tab; sleep 1.5
echo "  after Tab: $(heard)"
tail -n +"$((mark + 1))" "$out/heard-after-sign-in.txt" | grep -E "focus|description" | tee "$out/filled-box.txt" | sed 's/^/  heard: /'
grep -E 'focus.*"Rossi Ada"|description.*Rossi Ada' "$out/filled-box.txt" | grep -v ' text ' &&
  fail "Tab through the filled contact box told its suggestion"
echo "== Tab through the start of a name"
tab_to '"Mittente' 20 back
xdotool key ctrl+a; xdotool type --delay 80 "Ros"; sleep 1; xdotool key BackSpace; sleep 0.7
echo "  typed: $(heard)"
xdotool key Tab; sleep 1.5 # asked once whether to make it a new contact
echo "  asked: \"$(xdotool getactivewindow getwindowname)\""
xdotool key Return; sleep 1.5 # no (the default)
xdotool key Tab; sleep 1.5
echo "  left: $(heard)"
# Back into it, out, in again by Tab, out and back: it holds what was typed.
inside=0
for key in shift+Tab shift+Tab Tab Tab shift+Tab; do
  xdotool key $key; sleep 1.5
  heard | grep -q '"Mittente' || continue
  inside=$((inside + 1)); echo "  by $key: $(heard)"
  heard | grep -q 'text "Ros"' || fail "passing through the contact box changed its text: $(heard)"
done
[ $inside = 3 ] || fail "the contact box was reached $inside times of 3"
shot 02a-start-of-name
echo "== the refused correspondence type"
tab_to '"Entrata"' 40 && { xdotool key space; sleep 0.5; }
walk click "Salva" >/dev/null; sleep 1.5
echo "  asked: \"$(xdotool getactivewindow getwindowname)\""
ok; sleep 1.5
shot 03-type-list-open
xdotool key Down; sleep 0.5; xdotool key Return; sleep 1
echo "  after Down, Return: $(heard)"
walk tree | grep '"Tipo corrispondenza' | tee "$out/type-chosen.txt"
grep -q '(value "")' "$out/type-chosen.txt" && fail "Return chose no correspondence type"
echo "== the refused document type, left by Tab"
walk click "Salva" >/dev/null; sleep 1.5; ok; sleep 1.5
xdotool key Tab; sleep 1
echo "  after Tab: $(heard)"
heard | grep -q "Tipo documento\|Tipo di documento" && fail "Tab stayed on the document type"

echo "== the documents panel's menu by keys"
tab_to 'tree.*Documenti associati' 80 back
(exec /usr/bin/python3 "$here/walk_accessible.py" menus 4 >"$out/documents-menu.txt" 2>&1) &
sleep 1
xdotool key shift+F10; sleep 1.5
shot 04-documents-menu
sleep 2
echo "  in the tree while it shows: $(cat "$out/documents-menu.txt")"
# No file yet: "Copia" shows once a file is chosen (below).
for item in Nuovo Incolla; do
  grep -q "\"$item" "$out/documents-menu.txt" || fail "the documents menu's \"$item\" is not in the tree while shown"
done
xdotool key Return; sleep 1
xdotool key Down; sleep 0.7
shot 05-documents-new
xdotool key Return; sleep 2
shot 06-documents-made
# The file made is chosen: its menu offers "Copia".
xdotool key Return; sleep 1 # the name as given; the file stays chosen in the list
echo "  focus: $(heard)"
(exec /usr/bin/python3 "$here/walk_accessible.py" menus 4 >"$out/documents-menu-file.txt" 2>&1) &
sleep 1
xdotool key shift+F10; sleep 3.5
echo "  with the file chosen: $(cat "$out/documents-menu-file.txt")"
grep -q '"Copia' "$out/documents-menu-file.txt" || fail "the documents menu's \"Copia\" is not in the tree while shown"
shot 06a-documents-file-menu
xdotool key Escape; sleep 1
walk click "Annulla" >/dev/null; sleep 1; yes; sleep 1.5

echo "== the case's registry button through edits, by keys"
walk press "Pratiche" >/dev/null; sleep 3
for step in "Modifica record" "Annulla" "Modifica record" "Salva"; do
  tab_to "\"$step\"" 90 && { xdotool key space; sleep 2; }
  [ "$step" = "Annulla" ] && { yes; sleep 1.5; }
  walk tree >"$out/case-tree.txt"
  if grep -q '"Apri la scheda del contatto"' "$out/case-tree.txt"; then seen=there; else seen=absent; fi
  echo "  after \"$step\": \"Apri la scheda del contatto\" $seen"
  [ "$step" != "Modifica record" ] && [ $seen = absent ] && fail "the registry button is gone after \"$step\""
done
shot 06b-case-after-save

walk press "Anagrafica" >/dev/null; sleep 3
walk_records card "the contact card"
by_caption card
walk click "Annulla" >/dev/null; sleep 1; yes; sleep 1.5
echo "== the refused legal status"
walk click "Primo record" >/dev/null; sleep 1.5 # Bianchi Bruno, who has none
walk click "Modifica record" >/dev/null; sleep 1.5
walk click "Salva" >/dev/null; sleep 1.5
echo "  asked: \"$(xdotool getactivewindow getwindowname)\""
ok; sleep 1.5
shot 07-status-list-open
xdotool key Tab; sleep 1
echo "  after Tab: $(heard)"
heard | grep -q "Stato giuridico" && fail "Tab stayed on the legal status"
shot 08-status-left
walk click "Annulla" >/dev/null; sleep 1; yes; sleep 1.5

walk press "Archivi di base" >/dev/null; sleep 3
walk click "Gestione comuni" >/dev/null; sleep 2.5
echo "== \"Gestione comuni\" read by Tab from where it opens"
{ walk focus | sed -n 2p; walk tab 20; } | tee "$out/towns-tab.txt" | head -22 | sed 's/^/  /'
n_id=$(grep -n '"ID"' "$out/towns-tab.txt" | head -1 | cut -d: -f1)
n_per=$(grep -n '"Cerca per"' "$out/towns-tab.txt" | head -1 | cut -d: -f1)
n_esci=$(grep -n '"Chiudi"' "$out/towns-tab.txt" | head -1 | cut -d: -f1)
[ -n "$n_id" ] && [ -n "$n_per" ] && [ -n "$n_esci" ] && [ "$n_id" -lt "$n_esci" ] && [ "$n_per" -lt "$n_esci" ] ||
  fail "\"Gestione comuni\": \"ID\" or \"Cerca per\" read after \"Chiudi\""
walk_records towns "Gestione comuni"
by_caption towns
shot 09-towns
walk click "Annulla" >/dev/null; sleep 1; yes; sleep 1
sleep 1
kill $others 2>/dev/null; sleep 0.5

echo "== what the listeners heard"
for f in heard-from-start heard-after-sign-in; do
  grep -E "focus .*(dicembre|gennaio|febbraio|marzo|aprile|maggio|giugno|luglio|agosto|settembre|ottobre|novembre) [0-9]{4}" "$out/$f.txt" &&
    fail "$f: a calendar day told as a focus"
  grep -E 'focus +table cell "  +' "$out/$f.txt" && fail "$f: a list cell told while the user was elsewhere"
done
h="$out/heard-after-sign-in.txt"
grep -E '^[0-9:]+  focus' "$h" | grep -E 'list item|menu item' | sed 's/^/  /'
grep -q 'in list "Tipo di corrispondenza" (Elenco aperto' "$h" || fail "the correspondence type's open list was not heard by its name"
grep -q 'in list "Stato giuridico" (Elenco aperto' "$h" || fail "the legal status's open list was not heard by its name"
grep -q 'focus  *menu item "Nuovo"' "$h" || fail "the documents menu was not heard as it opened"
grep -q 'focus  *menu item "Foglio di calcolo"' "$h" || fail "Down in the documents menu's \"Nuovo\" was not heard"
echo "-- names heard for combo boxes"
grep -E '^[0-9:]+  name +combo box' "$h" | sed 's/^[0-9:]*  //' | sort | uniq -c | sed 's/^/  /'
echo "$failures failure(s)"
