#!/usr/bin/env bash
# Two programs on one register, side by side on one desktop (Xvfb + openbox,
# driven over AT-SPI): each signs in, opens the same record and changes it.
# A save keeps what the other stored and is refused, naming the field, when
# both changed the same one; a sector's members and the options follow the
# same rule. Another program deleting the entry shown under a filtered list,
# then while it is edited: the bar and the list drop it together. The stored
# rows are read with sqlite3.
#   tests/trials/two_programs_wm.sh BUILD_BIN_DIR OUTPUT_DIR [DISPLAY_NUMBER]
# With VELTRONA_TRIAL_PG set (a libpq address without dbname, of a role that
# may create databases) both programs share a new database on that server,
# read with psql.
# Needs python3-pyatspi, at-spi2-core and dbus-x11 (Debian).
set -uo pipefail
bin="$(cd "${1:?program folder}" && pwd)"; out="$(mkdir -p "${2:?output folder}" && cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${VELTRONA_TRIAL_BUS:-}" ]; then
  VELTRONA_TRIAL_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
source "$here/desktop.sh"
start_accessible_desktop "${3:-}"
two_programs_register vlt_trial_two_programs || exit 1
failures=0
expect() { # what, actual, expected
  if [ "$2" = "$3" ]; then echo "ok:   $1: $2"; else echo "FAIL: $1: \"$2\", expected \"$3\""; failures=$((failures + 1)); fi
}

"$bin/veltrona" >"$out/a.log" 2>&1 & app=$!
sleep 4; echo "first start"
if [ -z "${VELTRONA_TRIAL_PG:-}" ]; then
  retype "$HOME/Veltrona/VLTDocuments"; xdotool key Return; sleep 2
  retype "$HOME/Veltrona/VLTDataBase"; xdotool key Return; sleep 4
fi
in_a press "No" >/dev/null
oggi="$(date +%Y-%m-%d) 09:30:00"
load <<SQL || { echo "FAIL: data"; exit 1; }
INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune) VALUES ('C0000001', 'Rossi', 'Ada', 'Forlì');
INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune) VALUES ('C0000002', 'Bianchi', 'Elio', 'Cesena');
INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, DataDocumento, Oggetto, Note,
  IDContatto, MittenteDestinatario, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDSettore)
  VALUES (1, 1, '$oggi', 1, '$oggi', 'Richiesta di accesso agli atti', 'Prima nota', 'C0000001', 'Rossi Ada', 2, 1, 1, 1);
INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDUtente, IDContatto, Descrizione)
  VALUES (1, 'Lavori della sede', '$oggi', 0, 1, 'C0000001', 'Aperta');
INSERT INTO Titoli (IDTitolo, Titolo, Descrizione, Oggetto) VALUES (1, 1, 'Amministrazione', 'Affari generali');
SQL
sleep 2
xdotool type --delay 15 "admin"; xdotool key Return; sleep 1
xdotool type --delay 15 "Nuova-2024"; xdotool key Return; sleep 1
xdotool type --delay 15 "Nuova-2024"; xdotool key Return; sleep 5
a_win=$(xdotool getactivewindow); xdotool windowsize "$a_win" 1280 1000; xdotool windowmove "$a_win" 0 0

"$bin/veltrona" >"$out/b.log" 2>&1 & b=$!; others=$b
sleep 4; in_b press "No" >/dev/null # the start question
for _ in $(seq 1 100); do
  login=$(xdotool search --onlyvisible --name "^Veltrona - Accesso\$" 2>/dev/null | head -1)
  [ -n "$login" ] && break; sleep 0.1
done
sleep 1; xdotool windowactivate "$login"; sleep 0.5
in_b fill "Password" "Nuova-2024" >/dev/null; in_b press "OK" >/dev/null; sleep 5
b_win=$(xdotool getactivewindow); xdotool windowsize "$b_win" 1280 1000; xdotool windowmove "$b_win" 0 0
shot 01-b-signed-in

echo "== the register entry: A writes a note while B changes the subject"
front $app; in_a press "Protocollo" >/dev/null; sleep 3
front $b; in_b press "Protocollo" >/dev/null; sleep 3
front $app; in_a press "Modifica record" >/dev/null; sleep 1
in_a fill "Note" "Nota di A" >/dev/null
shot 02-a-editing-note
front $b; in_b press "Modifica record" >/dev/null; sleep 1
in_b fill "Oggetto" "Oggetto di B" >/dev/null
in_b press "Salva" >/dev/null; sleep 2
shot 03-b-saved-subject
front $app; in_a press "Salva" >/dev/null; sleep 2
shot 04-a-saved-note
expect "both changes stored" "$(stored "SELECT Oggetto || ' / ' || Note FROM Protocolli WHERE IDProtocollo = 1")" \
  "Oggetto di B / Nota di A"

echo "== the same field: B saves the subject first, A's save is refused"
in_a press "Modifica record" >/dev/null; sleep 1
in_a fill "Oggetto" "Oggetto di A" >/dev/null
front $b; in_b press "Modifica record" >/dev/null; sleep 1
in_b fill "Oggetto" "Oggetto ancora di B" >/dev/null
in_b press "Salva" >/dev/null; sleep 2
front $app; in_a press "Salva" >/dev/null; sleep 2
shot 05-a-refused
in_a tree | head -3
xdotool key Return; sleep 1
shot 06-a-typed-kept
expect "the other's subject kept" "$(stored "SELECT Oggetto FROM Protocolli WHERE IDProtocollo = 1")" "Oggetto ancora di B"
in_a press "Annulla" >/dev/null; sleep 1
shot 07-a-cancelled

echo "== the case history: each adds a note, B saves first"
front $app; in_a press "Pratiche" >/dev/null; sleep 3
front $b; in_b press "Pratiche" >/dev/null; sleep 3
front $app; in_a press "Modifica record" >/dev/null; sleep 1
in_a fill "Nuova nota" "Telefonato al comune" >/dev/null
front $b; in_b press "Modifica record" >/dev/null; sleep 1
in_b fill "Nuova nota" "Ricevuta la planimetria" >/dev/null
in_b press "Salva" >/dev/null; sleep 2
front $app; in_a press "Salva" >/dev/null; sleep 2
shot 08-case-both-notes
storico="$(stored "SELECT Descrizione FROM Pratiche WHERE IDPratica = 1")"
expect "B's note kept" "$(echo "$storico" | grep -c "Ricevuta la planimetria")" "1"
expect "A's note added" "$(echo "$storico" | grep -c "Telefonato al comune")" "1"

echo "== the options: A only opens and closes them while B sets the SMTP server"
chiudi="$(sed -n 's/^1833=//p' "$here/../../share/italian.lng")"
front $app; in_a press "Opzioni e utilità" >/dev/null; sleep 2; in_a click "Opzioni" >/dev/null; sleep 2
shot 09-a-options-open
front $b; in_b press "Opzioni e utilità" >/dev/null; sleep 2; in_b click "Opzioni" >/dev/null; sleep 2
in_b click "Invia direttamente tramite SMTP" >/dev/null; sleep 1 # the server's box opens with that route
in_b fill "Server SMTP" "smtp.ufficio.it" >/dev/null
shot 10-b-options-typed
in_b press "$chiudi" >/dev/null; sleep 2
expect "B's server stored" "$(stored "SELECT SMTP FROM Opzioni")" "smtp.ufficio.it"
front $app; in_a press "$chiudi" >/dev/null; sleep 2
shot 11-a-options-closed
expect "B's server kept after A's close" "$(stored "SELECT SMTP FROM Opzioni")" "smtp.ufficio.it"

echo "== a contact A picked is deleted by B, who then makes a new one: A's save is refused"
front $app; in_a press "Protocollo" >/dev/null; sleep 3
in_a press "Modifica record" >/dev/null; sleep 1
in_a fill "Mittente" "" >/dev/null; sleep 0.5
xdotool key B; sleep 0.4; xdotool key i; sleep 1.5; xdotool key Return; sleep 1
shot 12-a-picked-bianchi
front $b; in_b press "Anagrafica" >/dev/null; sleep 3
shot 13-b-contacts
in_b click "Elimina record" >/dev/null; sleep 1; in_b tree | head -3; in_b press "Sì" >/dev/null; sleep 2
expect "B deleted Bianchi" "$(stored "SELECT COUNT(*) FROM Contatti WHERE IDContatto = 'C0000002'")" "0"
in_b click "Nuovo record" >/dev/null; sleep 1; in_b press "Sì" >/dev/null 2>&1; sleep 1
xdotool mousemove 66 619 click 1; sleep 0.7; xdotool key Home Return; sleep 0.5 # "Stato giuridico"
xdotool mousemove 979 619 click 1; sleep 0.7; xdotool type --delay 60 "ITALIA"; xdotool key Return; sleep 0.5
in_b fill "Ragione sociale" "Neri" >/dev/null
shot 14-b-new-contact
in_b click "Salva" >/dev/null; sleep 2; in_b press "Sì" >/dev/null 2>&1; sleep 1
shot 15-b-saved
nuovo="$(stored "SELECT IDContatto FROM Contatti WHERE RagioneSociale = 'Neri'")"
echo "B's new contact: $nuovo"
expect "B's new contact has a key of its own" "$([ -n "$nuovo" ] && [ "$nuovo" != C0000002 ] && echo yes)" "yes"
front $app; in_a click "Salva" >/dev/null; sleep 2
shot 16-a-refused-by-field
in_a tree | head -3
expect "A's entry keeps its contact" "$(stored "SELECT IDContatto FROM Protocolli WHERE IDProtocollo = 1")" "C0000001"
xdotool key Return; sleep 1
in_a press "Annulla" >/dev/null; sleep 1

echo "== the sector: A types a description while B unticks \"all users\" and saves first"
front $app; in_a press "Settori" >/dev/null; sleep 3
front $b; in_b press "Settori" >/dev/null; sleep 3
front $app; in_a press "Modifica record" >/dev/null; sleep 1
in_a fill "Descrizione" "Nota di A" >/dev/null
front $b; in_b press "Modifica record" >/dev/null; sleep 1
in_b press "Gestito da tutti gli utenti" >/dev/null; sleep 1 # the administrator is ticked
in_b press "Salva" >/dev/null; sleep 2
shot 17-b-sector-saved
front $app; in_a press "Salva" >/dev/null; sleep 2
shot 18-a-sector-saved
expect "B's flag and member kept, A's note stored" \
  "$(stored "SELECT GestitoDaTuttiGliUtenti || ' / ' || (SELECT COUNT(*) FROM DettaglioSettoriUtenti WHERE IDSettore = 1) || ' / ' || Note FROM Settori WHERE IDSettore = 1")" \
  "0 / 1 / Nota di A"

echo "== the options: both type the SMTP server, B closes first: A's close is refused"
front $app; in_a press "Opzioni e utilità" >/dev/null; sleep 2; in_a click "Opzioni" >/dev/null; sleep 2
front $b; in_b press "Opzioni e utilità" >/dev/null; sleep 2; in_b click "Opzioni" >/dev/null; sleep 2
in_b fill "Server SMTP" "smtp.b.example" >/dev/null
in_b press "$chiudi" >/dev/null; sleep 2
front $app; in_a fill "Server SMTP" "smtp.a.example" >/dev/null
in_a press "$chiudi" >/dev/null; sleep 2
shot 19-a-options-refused
expect "one box naming the server" "$(in_a tree | grep -c "alert")" "1"
xdotool key Return; sleep 1
expect "B's server kept" "$(stored "SELECT SMTP FROM Opzioni")" "smtp.b.example"

echo "== another program deletes the entry A shows under a filtered list: the bar and the list drop it together"
load <<SQL || { echo "FAIL: data"; exit 1; }
INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, Oggetto, MittenteDestinatario, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDSettore)
  VALUES (2, 2, '$oggi', 1, 'Seconda voce', 'Rossi Ada', 2, 1, 1, 1);
INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, Oggetto, MittenteDestinatario, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDSettore)
  VALUES (3, 3, '$oggi', 1, 'Terza voce', 'Rossi Ada', 2, 1, 1, 1);
SQL
di="$(sed -n 's/^AG30=//p' "$here/../../share/italian.lng")"
# A window whose list was just read again may answer a press with a
# control gone meanwhile: pressed again once.
again() { "$@" >/dev/null 2>&1 || { sleep 1; "$@" >/dev/null; }; }
front $app; in_a press "Protocollo" >/dev/null; sleep 3
again in_a fill "Num. Prot." "3"; again in_a press "Visualizza"; sleep 2
shot 20-a-filtered-to-3
expect "A's bar on the one entry listed" "$(in_a text "Numero del record")" "1 $di 1"
stored "DELETE FROM Protocolli WHERE IDProtocollo = 3" >/dev/null
in_a press "Modifica record" >/dev/null; sleep 2
shot 21-a-edit-of-deleted
in_a tree | head -3
xdotool key Return; sleep 1
shot 22-a-after-ts04
expect "A's bar empty with the list" "$(in_a text "Numero del record")" "0"
expect "A's subject box empty" "$(in_a text "Oggetto")" ""
echo "== the whole list: A edits entry 2, another program deletes it, A saves"
again in_a fill "Num. Prot." ""; xdotool key BackSpace; sleep 0.3; again in_a press "Visualizza"; sleep 2
again in_a press "Primo record"; sleep 1
shot 23-a-whole-list
echo "A's bar: $(in_a text "Numero del record"), subject: $(in_a text "Oggetto")"
again in_a press "Modifica record"; sleep 1
again in_a fill "Note" "Nota su una voce eliminata"
gone="$(stored "SELECT IDProtocollo FROM Protocolli WHERE Oggetto = '$(in_a text "Oggetto")'")"
stored "DELETE FROM Protocolli WHERE IDProtocollo = $gone" >/dev/null
in_a press "Salva" >/dev/null; sleep 2
shot 24-a-save-of-deleted
in_a tree | head -3
xdotool key Return; sleep 1
shot 25-a-after-save
expect "A's bar counts what is stored" "$(in_a text "Numero del record")" "1 $di $(stored "SELECT COUNT(*) FROM Protocolli")"
expect "A shows a stored entry" "$(stored "SELECT COUNT(*) FROM Protocolli WHERE Oggetto = '$(in_a text "Oggetto")'")" "1"

echo "$failures failure(s)"
exit $((failures > 0))
