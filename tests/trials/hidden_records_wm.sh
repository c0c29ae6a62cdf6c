#!/usr/bin/env bash
# What a user may not see, with two programs on one register (Xvfb + openbox,
# driven over AT-SPI): "anna" works outside the sector "Riservato", "mario"
# in it. Mario changes his entry; anna opens the log of hers, which has no
# row: the list and the detail are empty. Then mario is taken out of the
# sector while he edits his entry and ticks himself in "Segnala ad utenti":
# one message, no notification, and his save is still refused. Put back in
# it, mario makes a case of his entry with its subject: it is the sector's,
# anna's cases leave it out, and his cancel takes it back. Anna's refusals
# to delete the filing-scheme class, the types and a sector that only
# reserved records use name no count of them; her "Notifiche inviate" shows
# nothing of her entry and case once they are Riservato's and the case closed.
#   tests/trials/hidden_records_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
# With VELTRONA_TRIAL_PG set (a libpq address without dbname, of a role that
# may create databases) both programs share a new database on that server;
# else one SQLite file. Needs python3-pyatspi, at-spi2-core and dbus-x11.
set -uo pipefail
bin="$(cd "${1:?program folder}" && pwd)"; out="$(mkdir -p "${2:?output folder}" && cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${VELTRONA_TRIAL_BUS:-}" ]; then
  VELTRONA_TRIAL_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
source "$here/desktop.sh"
start_accessible_desktop "${3:-}"
two_programs_register vlt_trial_hidden_records || exit 1
failures=0
expect() { # what, actual, expected
  if [ "$2" = "$3" ]; then echo "ok:   $1: $2"; else echo "FAIL: $1: \"$2\", expected \"$3\""; failures=$((failures + 1)); fi
}
# Signs in program $1 (a process id) as user $2 with password $3: the user
# typed into the sign-in's editable list of users.
sign_in() {
  local login=""
  for _ in $(seq 1 100); do
    login=$(xdotool search --all --pid "$1" --onlyvisible --name "^Veltrona - Accesso\$" 2>/dev/null | head -1)
    [ -n "$login" ] && break; sleep 0.1
  done
  sleep 1; xdotool windowactivate "$login"; sleep 0.5
  VELTRONA_TRIAL_PID=$1 walk fill "Password" "" >/dev/null; sleep 0.3
  xdotool key shift+Tab; sleep 0.3; xdotool key ctrl+a; xdotool type --delay 15 "$2"; sleep 0.3
  xdotool key Tab; sleep 0.3; xdotool key ctrl+a; xdotool type --delay 15 "$3"; sleep 0.3
  xdotool key Return; sleep 5
  local w; w=$(xdotool getactivewindow); xdotool windowsize "$w" 1280 1000; xdotool windowmove "$w" 0 0
}

"$bin/veltrona" >"$out/a.log" 2>&1 & app=$!
sleep 4; echo "first start"
if [ -z "${VELTRONA_TRIAL_PG:-}" ]; then
  retype "$HOME/Veltrona/VLTDocuments"; xdotool key Return; sleep 2
  retype "$HOME/Veltrona/VLTDataBase"; xdotool key Return; sleep 4
fi
in_a press "No" >/dev/null
oggi="$(date +%Y-%m-%d) 09:30:00"
# Passwords stored as typed are taken once and replaced by their hash.
load <<SQL || { echo "FAIL: data"; exit 1; }
UPDATE Settori SET GestitoDaTuttiGliUtenti = 1 WHERE IDSettore = 1;
INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (2, 'Riservato', 0);
INSERT INTO Utenti (IDUtente, UserID, Nome, Cognome, Password, IDGruppo, Disabilitato, VisualizzaSoloPropri)
  VALUES (2, 'mario', 'Mario', 'Verdi', 'Mario-2024', 2, 0, 0), (4, 'anna', 'Anna', 'Neri', 'Anna-2024', 2, 0, 0);
INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (2, 2);
INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune) VALUES ('C0000001', 'Rossi', 'Ada', 'Forlì');
INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, DataDocumento, Oggetto,
  IDContatto, MittenteDestinatario, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDSettore)
  VALUES (10, 1, '$oggi', 1, '$oggi', 'Visibile a tutti', 'C0000001', 'Rossi Ada', 2, 1, 1, 1),
         (11, 2, '$oggi', 1, '$oggi', 'Esposto riservato', 'C0000001', 'Rossi Ada', 2, 1, 1, 2);
UPDATE Opzioni SET LogOperazioniAbilitato = 1;
UPDATE Utenti SET GestioneTitolario = 1, GestioneTipiDocumenti = 1, GestioneTipiCorrispondenza = 1,
  GestioneSettori = 1, GestionePratiche = 1 WHERE IDUtente IN (2, 4);
INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (3, 'Ispezioni', 0);
INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (3, 2);
INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) VALUES (1, 2, 'Affari riservati');
INSERT INTO Classi (IDClasse, IDTitolo, Classe, Descrizione) VALUES (5, 1, 1, 'Esposti');
INSERT INTO TipiDocumento (IDTipoDocumento, Descrizione) VALUES (7, 'Perizia riservata');
INSERT INTO TipiCorrispondenza (IDTipoCorrispondenza, Descrizione) VALUES (8, 'Riservata');
UPDATE Protocolli SET IDTitolo = 1, IDClasse = 5, IDTipoDocumento = 7, IDTipoCorrispondenza = 8 WHERE IDProtocollo = 11;
INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, DataDocumento, Oggetto,
  IDContatto, MittenteDestinatario, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDSettore)
  VALUES (9, 1, '2021-03-04 10:00:00', 1, '2021-03-02 00:00:00', 'Lavori in via Roma', 'C0000001', 'Rossi Ada',
          2, 1, 4, 1);
INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDUtente, IDSettore)
  VALUES (8, 'Ispezione', '$oggi', 0, 2, 3), (9, 'Cantiere di via Roma', '2019-11-12 00:00:00', 0, 4, 1);
SQL
# Started again: its sign-in lists the users just made.
kill $app; wait $app 2>/dev/null
"$bin/veltrona" >"$out/a.log" 2>&1 & app=$!
sleep 4; in_a press "No" >/dev/null 2>&1
sign_in $app anna Anna-2024
shot 01-a-anna-signed-in

"$bin/veltrona" >"$out/b.log" 2>&1 & b=$!; others=$b
sleep 4; in_b press "No" >/dev/null # the start question
sign_in $b mario Mario-2024
shot 02-b-mario-signed-in

echo "== mario changes his entry of Riservato; anna opens the log of hers"
front $b; in_b press "Protocollo" >/dev/null; sleep 3
in_b press "Modifica record" >/dev/null; sleep 1
in_b fill "Oggetto" "Esposto riservato contro il sindaco" >/dev/null
in_b press "Salva" >/dev/null; sleep 2
shot 03-b-saved
expect "mario's change logged" "$(stored "SELECT COUNT(*) FROM LogOperazioni WHERE IDProtocollo = 11")" "1"
front $app; in_a press "Protocollo" >/dev/null; sleep 3
in_a press "Log" >/dev/null; sleep 2
shot 04-a-log-of-her-entry
in_a tree >"$out/04-a-log-tree.txt"
expect "anna's log names nothing of mario's entry" "$(grep -c "sindaco\|Esposto" "$out/04-a-log-tree.txt")" "0"
VELTRONA_TRIAL_ACTIVE=1 in_a press "Chiudi" >/dev/null 2>&1; sleep 1

echo "== mario, taken out of Riservato while he edits its entry, ticks himself"
front $b; in_b press "Modifica record" >/dev/null; sleep 1
in_b fill "Note" "scritta dopo" >/dev/null
stored "DELETE FROM DettaglioSettoriUtenti WHERE IDUtente = 2 AND IDSettore = 2" >/dev/null
in_b press "Segnala ad utenti" >/dev/null; sleep 2
shot 05-b-notify-dialog
in_b tree >"$out/05-b-notify-tree.txt"
# The users' list: its first row is ticked with the space bar, then down to mario's.
in_b click "$(sed -n 's/^FA13=//p' "$here/../../share/italian.lng")" >/dev/null 2>&1
xdotool key Home; sleep 0.3
for i in 1 2 3; do in_b focus >>"$out/05-b-notify-focus.txt"; grep -q mario <(in_b focus) && break; xdotool key Down; sleep 0.3; done
xdotool key space; sleep 1
shot 06-b-not-a-member-question
in_b tree | head -5
in_b press "Sì" >/dev/null; sleep 1
shot 07-b-refused
in_b tree | head -5
xdotool key Return; sleep 1
expect "no notification stored" "$(stored "SELECT COUNT(*) FROM DettaglioProtocolliUtenti WHERE IDProtocollo = 11")" "0"
in_b press "OK" >/dev/null 2>&1; sleep 1
in_b press "Salva" >/dev/null; sleep 2
shot 08-b-save-refused
in_b tree | head -3
xdotool key Return; sleep 1
expect "his note not stored" "$(stored "SELECT COALESCE(Note, '') FROM Protocolli WHERE IDProtocollo = 11")" ""
in_b press "Annulla" >/dev/null; sleep 1
shot 09-b-cancelled

shown() { # program, file: the active window's texts, also into the file
  VELTRONA_TRIAL_PID=$1 walk texts | tee "$out/$2"
}

echo "== mario, put back in Riservato, makes a case of his entry; anna's cases; his cancel"
stored "INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (2, 2)" >/dev/null
# What the steps above left open in his program is closed first: the
# boxes by OK, the notify dialog by Escape, his edit by Annulla.
for _ in 1 2 3; do VELTRONA_TRIAL_ACTIVE=1 in_b press "OK" >/dev/null 2>&1 && sleep 1; done
front $b; xdotool key Escape; sleep 1
in_b press "Annulla" >/dev/null 2>&1; sleep 1
# His register follows his sectors when his window is active again.
front $app; front $b; sleep 3
in_b press "Pratiche" >/dev/null; sleep 2; in_b press "Protocollo" >/dev/null; sleep 3
in_b click "Esposto riservato contro il sindaco" >/dev/null; sleep 1
shot 10-b-his-entry
in_b press "Modifica record" >/dev/null; sleep 1
in_b press "Nuova pratica" >/dev/null
sleep 2
shot 10-b-new-case-dialog
in_b tree >"$out/10-b-new-case-tree.txt"
grep -i "settore" "$out/10-b-new-case-tree.txt"
in_b press "Oggetto protocollo in descrizione" >/dev/null; sleep 0.5
VELTRONA_TRIAL_ACTIVE=1 in_b press "Salva" >/dev/null; sleep 2
shot 11-b-case-made
caso=$(stored "SELECT MAX(IDPratica) FROM Pratiche")
expect "the new case's sector" "$(stored "SELECT COALESCE(Settori.Settore, '(none)') FROM Pratiche LEFT JOIN Settori ON Settori.IDSettore = Pratiche.IDSettore WHERE IDPratica = $caso")" "Riservato"
front $app; in_a press "Pratiche" >/dev/null; sleep 3
shot 12-a-anna-cases
in_a tree >"$out/12-a-cases-tree.txt"
expect "anna's case list names his subject" "$(grep -c "sindaco" "$out/12-a-cases-tree.txt")" "0"
front $b; in_b press "Annulla" >/dev/null; sleep 2
shot 13-b-cancelled
expect "his case after the cancel" "$(stored "SELECT COUNT(*) FROM Pratiche WHERE IDPratica = $caso")" "0"

echo "== anna's refusals: the filing-scheme class, the types, a sector"
front $app; in_a press "Archivi di base" >/dev/null; sleep 3
in_a press "Gestione titolario" >/dev/null; sleep 2
in_a click "II Affari riservati" >/dev/null; sleep 0.5; xdotool key Right; sleep 0.5
in_a click "1 Esposti" >/dev/null; sleep 1
in_a describe "Elimina Record - Classe" | tee "$out/14-a-class-delete.txt"
expect "the class's delete names no count" "$(grep -c "[0-9] protocoll" "$out/14-a-class-delete.txt")" "0"
shot 14-a-scheme-class
VELTRONA_TRIAL_ACTIVE=1 in_a press "Chiudi" >/dev/null; sleep 1
shot 15-a-archives
in_a tree >"$out/15-a-archives-tree.txt"
for tipo in "Perizia riservata" "Riservata"; do
  in_a click "$tipo" >/dev/null; sleep 1
  bottone=$(grep -o "\"Elimina[^\"]*$( [ "$tipo" = Riservata ] && echo corrispondenza || echo ocumento)[^\"]*\"" "$out/15-a-archives-tree.txt" | head -1 | tr -d '"')
  echo "  $tipo: $bottone"
  [ -n "$bottone" ] || { echo "FAIL: no delete command for $tipo"; failures=$((failures + 1)); continue; }
  in_a press "$bottone" >/dev/null; sleep 1.5
  shown $app "16-a-question-$tipo.txt" >/dev/null
  VELTRONA_TRIAL_ACTIVE=1 in_a press "Sì" >/dev/null; sleep 1.5 # delete the record?
  shown $app "16-a-refusal-$tipo.txt"
  shot "16-a-refusal-${tipo// /-}"
  expect "the $tipo refusal names no count" "$(grep -c "[0-9] protocoll" "$out/16-a-refusal-$tipo.txt")" "0"
  expect "$tipo still stored" "$(stored "SELECT COUNT(*) FROM TipiDocumento WHERE Descrizione = '$tipo'") $(stored "SELECT COUNT(*) FROM TipiCorrispondenza WHERE Descrizione = '$tipo'")" "$([ "$tipo" = Riservata ] && echo "0 1" || echo "1 0")"
  xdotool key Return; sleep 1
done
in_a press "Aziende/Settori" >/dev/null 2>&1 || in_a press "Settori" >/dev/null; sleep 3
in_a tree >"$out/17-a-sectors-tree.txt"
in_a click "Ispezioni" >/dev/null; sleep 1
bottone=$(grep -o '"Elimina[^"]*"' "$out/17-a-sectors-tree.txt" | head -1 | tr -d '"')
[ -n "$bottone" ] && in_a press "$bottone" >/dev/null; sleep 1.5
VELTRONA_TRIAL_ACTIVE=1 in_a press "Sì" >/dev/null 2>&1; sleep 1.5 # delete the record?
shown $app 17-a-refusal-sector.txt
shot 17-a-refusal-sector
expect "the sector refusal names no count" "$(grep -c "[0-9] pratich" "$out/17-a-refusal-sector.txt")" "0"
xdotool key Return; sleep 1

echo "== anna's sent notifications, once her entry and case are Riservato's and the case closed"
load <<SQL
INSERT INTO DettaglioProtocolliUtenti (IDDettaglio, IDProtocollo, IDUtente, IDUtenteSegnalante, Letto,
  DataOraSegnalazione) VALUES (1, 9, 2, 4, 0, '$oggi');
INSERT INTO DettaglioPraticheUtenti (IDDettaglio, IDPratica, IDUtente, IDUtenteSegnalante, Letto, DataOraSegnalazione)
  VALUES (1, 9, 2, 4, 0, '$oggi');
SQL
front $app; in_a press "Notifiche" >/dev/null; sleep 3
# The view's box, reached by Tab: the sent notifications are its second
# choice, taken by Down; then every read state.
for _ in $(seq 1 30); do
  in_a focus | grep -q "Notifiche ricevute / Notifiche inviate" && break
  xdotool key Tab; sleep 0.3
done
xdotool key Down
sleep 2
in_a press "$(sed -n 's/^FN06=//p' "$here/../../share/italian.lng")" >/dev/null 2>&1; sleep 2
shot 18-a-sent-before
in_a tables rows | tee "$out/18-a-sent-rows-before.txt"
stored "UPDATE Protocolli SET IDSettore = 2 WHERE IDProtocollo = 9" >/dev/null
stored "UPDATE Pratiche SET IDSettore = 2 WHERE IDPratica = 9" >/dev/null
# A member closes the case; anna changes section and back.
stored "UPDATE Pratiche SET Chiusa = 1 WHERE IDPratica = 9" >/dev/null
in_a press "Protocollo" >/dev/null; sleep 2; in_a press "Notifiche" >/dev/null; sleep 3
shot 19-a-sent-after
in_a tables rows >"$out/18-a-sent-rows.txt"
cat "$out/18-a-sent-rows.txt"
expect "her sent rows show no type, date or state of theirs" \
  "$(grep -c "Raccomandata\|Lettera\|04/03/2021\|12/11/2019\|Pratica chiusa\|Pratica aperta\|in entrata" "$out/18-a-sent-rows.txt")" "0"

echo "$failures failure(s)"
exit $((failures > 0))
