/*
 * Checks the texts that the operation log receives when a register entry is changed, cancelled,
 * deleted or detached from its case file, with the date and classification helpers behind them.
 * Tests that need stored data build an Archivio, take the window's values from comeMemorizzato,
 * alter some and pass them to the routine under test. The change and deletion routines only return
 * pending rows in a RigheLogInSospeso, which Memorizza writes later; the detach routine writes by
 * itself. The log switch, the user name and the default locale are shared state that outlives a
 * test. A dialogs Script collects message boxes, so a test can require silence or an exact failure
 * text.
 */
#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/register/CaseDetach.h"
#include "core/register/Classification.h"
#include "core/register/ProtocolLogSummary.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QtTest>

namespace {

// Expected texts are put together from the same language keys the program uses, so a reworded
// translation does not break the tests, while a wrong key or a wrong order does.
QString L(const char *key) {
    return LeggiStringaLingua(QString::fromLatin1(key));
}
// Log texts separate their lines with CR LF; a bare line feed in an expected text would not match.
const QString CRLF = "\r\n";

// A current database with the reference rows an entry points to and one
// stored incoming entry (key 41), signed in as "mario" with the log on.
struct Archivio {
    // Declared before c, so it is destroyed after the connection to the file whose path it
    // supplied.
    TestWorld w;
    vlt::db::Connection c;
    // A constructor cannot return a result, so each test checks this first. It turns true only
    // when the database and all the rows below are in place.
    bool ok = false;

    Archivio() {
        // On failure the constructor stops here: ok stays false and the log is not switched on.
        if (!CreaDatabaseDiProva(c, w.file("VeltronaDB.sqlite")))
            return;
        // Both the switch and the user name matter to the log: with the switch off no text is
        // produced, and the name with a colon is put before each text when it is stored.
        Stato().LogOperazioniAttivo = true;
        Stato().IDUtenteCorrente = 1;
        Stato().UserIDCorrente = "mario";
        // The chain stops at the first statement that fails. Rows come in the order they refer to
        // each other: title 1, then class 5 under it, then subclass 9 under that. The three
        // display options make the numbers differ in form: title 4 shows as IV, class 2 as 2 and
        // subclass 3 as c, which classificationTexts relies on.
        ok = exec("INSERT INTO TipiCorrispondenza (IDTipoCorrispondenza, Descrizione) VALUES (101, "
                  "'Raccomandata')") &&
             exec("INSERT INTO TipiCorrispondenza (IDTipoCorrispondenza, Descrizione) VALUES (102, 'Posta "
                  "ordinaria')") &&
             exec("INSERT INTO TipiDocumento (IDTipoDocumento, Descrizione) VALUES (201, 'Lettera')") &&
             exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria')") &&
             exec("INSERT INTO Settori (IDSettore, Settore) VALUES (3, 'Ufficio tecnico')") &&
             exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (12, 'Lavori')") &&
             exec("INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) VALUES (1, 4, 'Affari generali')") &&
             exec("INSERT INTO Classi (IDClasse, IDTitolo, Classe, Descrizione) VALUES (5, 1, 2, "
                  "'Personale')") &&
             exec("INSERT INTO SottoClassi (IDSottoClasse, IDClasse, SottoClasse, Descrizione) "
                  "VALUES (9, 5, 3, 'Assunzioni')") &&
             exec("UPDATE Opzioni SET VisualizzazioneTitoli = 0, VisualizzazioneClassi = 1, "
                  "VisualizzazioneSottoClassi = 2") &&
             inserisci(41, 7, "2024-03-05 00:00:00", 1);
    }
    // The shared state outlives this database, so the log goes off and the user name is cleared
    // for whatever test comes next.
    ~Archivio() {
        Stato().LogOperazioniAttivo = false;
        Stato().UserIDCorrente.clear();
    }
    // The constructor turns a failure into a mere false, so the statement and the database's
    // message are printed here, where they are still known. Values in p are bound to the question
    // marks in order.
    bool exec(const QString &sql, const QVariantList &p = {}) {
        if (c.exec(sql, p))
            return true;
        qWarning("%s: %s", qPrintable(sql), qPrintable(c.lastError()));
        return false;
    }
    // Only the key, number, date, direction and case vary; the other columns are fixed and have to
    // agree with comeMemorizzato, or an untouched entry would count as changed. Direction 1 is
    // incoming and 2 outgoing. An empty QVariant is stored as NULL, so leaving out pratica gives
    // an entry without a case.
    bool inserisci(int id, const QVariant &num, const QVariant &data, int direzione,
                   const QVariant &pratica = {}) {
        return exec(
            "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
            "DataDocumento, Oggetto, MittenteDestinatario, Indirizzo, CAP, Comune, Provincia, Nazione, "
            "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, FileAssociato, IDSettore, IDPratica) "
            "VALUES (?, ?, ?, ?, '2024-03-01 00:00:00', 'Richiesta contributo', 'Comune di Forlì', "
            "'Piazza Saffi 8', '47121', 'Forlì', 'FC', 'Italia', 101, 201, 1, ?, 2, ?)",
            {id, num, data, direzione, QString::number(id), pratica});
    }
    // The window's values of entry 41 as stored.
    static ValoriProtocollo comeMemorizzato() {
        // The window holds texts: dates as dd/MM/yyyy and names where the table has keys, for
        // example Raccomandata for 101, Lettera for 201 and Ragioneria for 2. Fields not set here,
        // such as Note, Frazione and Pratica, stand for columns that inserisci leaves NULL.
        ValoriProtocollo v;
        v.IDProtocollo = 41;
        v.NumProtocollo = "7";
        v.DataProtocollo = "05/03/2024";
        v.EntrataUscita = "1";
        v.DataDocumento = "01/03/2024";
        v.Oggetto = "Richiesta contributo";
        v.MittenteDestinatario = "Comune di Forlì";
        v.Indirizzo = "Piazza Saffi 8";
        v.CAP = "47121";
        v.Comune = "Forlì";
        v.Provincia = "FC";
        v.Nazione = "Italia";
        v.TipoCorrispondenza = "Raccomandata";
        v.TipoDocumento = "Lettera";
        v.Settore = "Ragioneria";
        return v;
    }
    // The keys stay QVariant because a test must tell NULL, a row without a link, from the number
    // 0.
    struct Riga {
        QVariant IDProtocollo, IDPratica;
        QString Operazione;
    };
    // Rows come in key order, so at(0) is the first one written and last() the newest.
    QList<Riga> log() {
        QList<Riga> r;
        vlt::db::Recordset rs =
            c.query("SELECT IDProtocollo, IDPratica, Operazione FROM LogOperazioni ORDER BY IDOperazione");
        // The recordset stands on its first row when it is returned; with no rows it is at its end
        // at once and the list stays empty.
        for (; !rs.isEOF(); rs.MoveNext())
            r.append({rs.value(0), rs.value(1), rs.value(2).toString()});
        return r;
    }
};

// Lets a data row name the field to edit. The reference goes back to the caller's own v, so
// assigning to the result changes that object.
QString &campo(ValoriProtocollo &v, const QString &nome) {
    static const QMap<QString, QString ValoriProtocollo::*> campi{
        {"DataProtocollo", &ValoriProtocollo::DataProtocollo},
        {"DataDocumento", &ValoriProtocollo::DataDocumento},
        {"Oggetto", &ValoriProtocollo::Oggetto},
        {"Note", &ValoriProtocollo::Note},
        {"Indirizzo", &ValoriProtocollo::Indirizzo},
        {"Comune", &ValoriProtocollo::Comune},
        {"CAP", &ValoriProtocollo::CAP},
        {"Frazione", &ValoriProtocollo::Frazione},
        {"Email", &ValoriProtocollo::Email},
        {"Settore", &ValoriProtocollo::Settore},
        {"Pratica", &ValoriProtocollo::Pratica},
        {"PraticaCasella", &ValoriProtocollo::PraticaCasella},
        {"NumProtocolloSecondario", &ValoriProtocollo::NumProtocolloSecondario},
        {"IDTitolo", &ValoriProtocollo::IDTitolo},
        {"IDClasse", &ValoriProtocollo::IDClasse},
        {"Collocazione", &ValoriProtocollo::Collocazione},
        {"TipoCorrispondenza", &ValoriProtocollo::TipoCorrispondenza},
    };
    // Each name used in changedField_data needs an entry in the map: an unknown one would give a
    // null member pointer, which must not be applied.
    return v.*campi.value(nome);
}

// First line of a change row: the opening text, the direction, then the date and number filled
// into their marks, closed by a full stop. The number is fixed at 7 because the tests of change
// texts all work on entry 41.
QString intestazioneModifica(const QString &direzione, const QString &data = "05/03/2024") {
    return L("0112") + " " + direzione + " " + QString(L("0108")).replace("[D]", data).replace("[P]", "7") +
           ".";
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for its
// namesake. No test needs what another has stored: each one that uses a database creates its own.
class TstProtocolLogSummary : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests. Expected dates are day first, as the Italian locale shows them,
    // so a test that switches the locale has to set this one again.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }

    void datesAsShownAndStored();
    void classificationTexts();

    void unchangedEntryWritesNothing();
    void changedField_data();
    void changedField();
    void piecesFollowTheTableAndTheNewDirection();
    void addressIgnoredWhileRecipientsListed();
    void rowsWrittenOnlyWhenAsked();
    void changeSummaryFailures();

    void deletionText();
    void deletionTextWithEmptyFields();
    void deletionUnlinksEarlierRows();

    void detachEntries();
    void detachFailureIsReported();
    void closedConnectionIsReported();
    void storedTextsKeepOneDateForm_data();
    void storedTextsKeepOneDateForm();
};

void TstProtocolLogSummary::datesAsShownAndStored() {
    QCOMPARE(FormatoDataBreve(), QString("dd/MM/yyyy"));
    // The time part is dropped from the shown date, and a NULL date gives blank text instead of an
    // error.
    QCOMPARE(TestoDataBreve(QVariant("2024-03-05 13:45:00")), QString("05/03/2024"));
    QVERIFY(TestoDataBreve(QVariant()).isEmpty());
    // Typed dates may lack leading zeros, have a two-digit year (24 is read as 2024), carry a time
    // or be in ISO form; all four give 5 March 2024.
    QCOMPARE(LeggiDataTesto("5/3/2024"), QDate(2024, 3, 5));
    QCOMPARE(LeggiDataTesto("05/03/24"), QDate(2024, 3, 5));
    QCOMPARE(LeggiDataTesto("05/03/2024 10:30"), QDate(2024, 3, 5));
    QCOMPARE(LeggiDataTesto("2024-03-05"), QDate(2024, 3, 5));
    // A day that does not exist is refused, not carried over into March.
    QVERIFY(!LeggiDataTesto("31/02/2024").isValid());
    QVERIFY(!LeggiDataTesto("domani").isValid());

    // A month-first desktop reads back the dates its windows show.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // With 5 March both numbers could be a month, so a reader that ignored the locale would return
    // 3 May. The check on 14 December below covers a day that cannot be a month.
    const QString mostrata = TestoDataBreve(QVariant("2026-03-05 00:00:00"));
    QCOMPARE(LeggiDataTesto(mostrata), QDate(2026, 3, 5));
    QCOMPARE(LeggiDataOraTesto(mostrata).date(), QDate(2026, 3, 5));
    QCOMPARE(LeggiDataOraTesto(TestoDataBreve(QVariant("2026-12-14 00:00:00"))).date(), QDate(2026, 12, 14));
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    // Back in the Italian locale the same kind of text is read day first again: 05/03 is 5 March.
    QCOMPARE(LeggiDataOraTesto("05/03/2026").date(), QDate(2026, 3, 5));
}

void TstProtocolLogSummary::classificationTexts() {
    Archivio a;
    QVERIFY(a.ok);
    // Gathers the message boxes shown from here on, so they can be counted and compared.
    vlt::dialogs::Script s;
    // The starting key is enough: from subclass 9 the text climbs to class 5 and title 1 and puts
    // the title first. Starting from the class or the title leaves out the lower levels.
    QCOMPARE(ClassificazioneDaIDSottoClasse(a.c, "9"),
             QString("IV Affari generali; 2 Personale; c Assunzioni"));
    QCOMPARE(ClassificazioneDaIDClasse(a.c, "5"), QString("IV Affari generali; 2 Personale"));
    QCOMPARE(ClassificazioneDaIDTitolo(a.c, "1"), QString("IV Affari generali"));
    // Checked before the two failing calls, so that the count of 2 below belongs to them alone.
    QVERIFY(s.shown().isEmpty());
    QVERIFY(ClassificazioneDaIDClasse(a.c, "99").isEmpty());
    // The text is not a key and finds nothing, although as an SQL condition it would hold for
    // title 1.
    QVERIFY(ClassificazioneDaIDTitolo(a.c, "1 OR 1=1").isEmpty());
    QCOMPARE(s.shown().size(), 2);
    // The detail starts with the routine's name, a blank and a carriage return, then the error
    // number. Only the part before the number is compared here.
    QVERIFY(s.shown().at(0).detail.startsWith("ClassificazioneDaIDClasse \rErr = "));
    QCOMPARE(s.shown().at(0).text, LeggiStringaLingua(QStringLiteral("AG44")));
    QCOMPARE(s.shown().at(0).title, L("0024"));
    QCOMPARE(s.shown().at(0).icon, int(vlt::dialogs::Critical));
}

void TstProtocolLogSummary::unchangedEntryWritesNothing() {
    Archivio a;
    QVERIFY(a.ok);
    ValoriProtocollo v = Archivio::comeMemorizzato();
    // The same values written another way are no change: trimmed address
    // fields, a date in another short form.
    v.Comune = " Forlì ";
    v.DataProtocollo = "5/3/2024";
    // The date is compared as a date and the town without its outer blanks; comparing the raw
    // texts would report two changes here.
    QVERIFY(RilevaEMemorizzaModificheProtocollo(a.c, 41, v).righe.isEmpty());

    // A cancellation note gives its row on every save, without keys.
    v.NoteAnnullamento = "Registrato due volte";
    // v still differs from the stored texts only in form, so the one row comes from the note
    // alone.
    const RigheLogInSospeso r = RilevaEMemorizzaModificheProtocollo(a.c, 41, v);
    QCOMPARE(r.righe.size(), 1);
    QString atteso = L("0312") + " " + L("0103") + " " + L("0108") + " " + L("0317");
    // The cancellation text shows the date as typed in the window, 5/3/2024, and not in the
    // two-digit form.
    atteso.replace("[D]", "5/3/2024").replace("[M]", "Registrato due volte").replace("[P]", "7");
    QCOMPARE(r.righe.at(0).Testo, atteso);
    // Zero means no link. Memorizza stores it as NULL, as rowsWrittenOnlyWhenAsked checks.
    QCOMPARE(r.righe.at(0).IDProtocollo, 0);
    QCOMPARE(r.righe.at(0).IDPratica, 0);
}

// Each row names one edit and the piece of text it must give. A statement in prima has no WHERE
// clause, since changedField adds one. changedField also searches prima for fixed fragments to
// bring the window's values into line, so a reworded statement needs the same change there.
void TstProtocolLogSummary::changedField_data() {
    QTest::addColumn<QString>("prima"); // statement run on the stored entry first
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("valore");
    QTest::addColumn<QString>("pezzo");

    // The usual shape of a piece, each part on its own line: title, label of the old value, old
    // value, label of the new value, new value.
    QTest::newRow("subject") << ""
                             << "Oggetto"
                             << "Richiesta rimborso"
                             << L("0170") + CRLF + L("0171") + CRLF + "Richiesta contributo" + CRLF +
                                    L("0172") + CRLF + "Richiesta rimborso";
    // The new date appears twice in the full text: in this piece and in the heading, which takes
    // the window's date.
    QTest::newRow("protocol date") << ""
                                   << "DataProtocollo"
                                   << "06/03/2024"
                                   << L("0156") + CRLF + L("0157") + CRLF + "05/03/2024" + CRLF + L("0158") +
                                          CRLF + "06/03/2024";
    // Old and new are shown by name; the keys 101 and 102 do not appear.
    QTest::newRow("correspondence type")
        << ""
        << "TipoCorrispondenza"
        << "Posta ordinaria"
        << L("0174") + CRLF + L("0175") + CRLF + "Raccomandata" + CRLF + L("0176") + CRLF + "Posta ordinaria";
    // A single blank counts as no date, and text 0185 takes the place of the new value. The
    // deletion text uses the same placeholder.
    QTest::newRow("document date cleared")
        << ""
        << "DataDocumento"
        << " " << L("0182") + CRLF + L("0183") + CRLF + "01/03/2024" + CRLF + L("0184") + CRLF + L("0185");
    // With no stored date there is no old value to show, so the piece has a shorter form: title,
    // label with a colon, new date.
    QTest::newRow("document date set")
        << "UPDATE Protocolli SET DataDocumento = NULL"
        << "DataDocumento"
        << "02/03/2024" << L("0187") + CRLF + L("0188") + ":" + CRLF + "02/03/2024";
    // The field's placeholder, 0202, stands where the new address would be.
    QTest::newRow("address cleared") << ""
                                     << "Indirizzo"
                                     << ""
                                     << L("0200") + CRLF + L("0201") + CRLF + "Piazza Saffi 8" + CRLF +
                                            L("0203") + CRLF + L("0202");
    // Unlike a document date set on none, an address field keeps both sides: placeholder 0246
    // fills the old one.
    QTest::newRow("locality set on none")
        << ""
        << "Frazione"
        << "Ronco" << L("0244") + CRLF + L("0245") + CRLF + L("0246") + CRLF + L("0247") + CRLF + "Ronco";
    // The new value's label is 0225, not 0224: that key is the placeholder for a missing postcode.
    QTest::newRow("postcode") << ""
                              << "CAP"
                              << "47122"
                              << L("0222") + CRLF + L("0223") + CRLF + "47121" + CRLF + L("0225") + CRLF +
                                     "47122";
    // Notes on an entry that had none use the short form, like a document date set on none.
    QTest::newRow("notes added") << ""
                                 << "Note"
                                 << "Urgente" << L("0282") + CRLF + L("0283") + ":" + CRLF + "Urgente";
    // prima stores a note first, so that there is an old value to report.
    QTest::newRow("notes cleared") << "UPDATE Protocolli SET Note = 'Urgente'"
                                   << "Note"
                                   << ""
                                   << L("0277") + CRLF + L("0278") + CRLF + "Urgente" + CRLF + L("0279") +
                                          CRLF + L("0280");
    QTest::newRow("sector") << ""
                            << "Settore"
                            << "Ufficio tecnico"
                            << L("0285") + CRLF + L("0286") + CRLF + "Ragioneria" + CRLF + L("0287") + CRLF +
                                   "Ufficio tecnico";
    // The window shows the fixture's usual sector; only the NULL in the stored row makes it a
    // change. No old side is shown.
    QTest::newRow("sector set on none") << "UPDATE Protocolli SET IDSettore = NULL"
                                        << "Settore"
                                        << "Ragioneria" << L("0290") + CRLF + "Ragioneria";
    // A case is written as its title, a dash and its key, so case 12 reads Lavori - 12.
    QTest::newRow("case file given") << ""
                                     << "Pratica"
                                     << "Lavori - 12" << L("0297") + CRLF + "Lavori - 12";
    QTest::newRow("case file removed")
        << "UPDATE Protocolli SET IDPratica = 12"
        << "Pratica"
        << "" << L("0292") + CRLF + L("0293") + CRLF + "Lavori - 12" + CRLF + L("0294") + CRLF + L("0295");
    QTest::newRow("secondary number") << ""
                                      << "NumProtocolloSecondario"
                                      << "A/15" << L("0304") + CRLF + L("0305") + CRLF + "A/15";
    // Only the key is set and Collocazione stays blank, so the shown text has to be worked out
    // from title 1.
    QTest::newRow("title only on unclassified")
        << ""
        << "IDTitolo"
        << "1" << L("0167") + CRLF + L("0168") + ": " + CRLF + "IV Affari generali";
    // The new class key alone brings the piece. The window's Collocazione was left as it was, so
    // both sides read the same.
    QTest::newRow("classification changed")
        << "UPDATE Protocolli SET IDTitolo = 1, Collocazione = 'IV Affari generali'"
        << "IDClasse"
        << "5"
        << L("0162") + CRLF + L("0163") + CRLF + "IV Affari generali" + CRLF + L("0164") + CRLF +
               "IV Affari generali";
    // Both the class key and the text are blank by the time of the call, because changedField
    // clears the key for this field. Text 0160 then stands for the new value.
    QTest::newRow("classification removed")
        << "UPDATE Protocolli SET IDClasse = 5, Collocazione = 'IV Affari generali; 2 Personale'"
        << "Collocazione"
        << ""
        << L("0162") + CRLF + L("0163") + CRLF + "IV Affari generali; 2 Personale" + CRLF + L("0164") + CRLF +
               L("0160");
}

void TstProtocolLogSummary::changedField() {
    QFETCH(QString, prima);
    QFETCH(QString, nome);
    QFETCH(QString, valore);
    QFETCH(QString, pezzo);
    Archivio a;
    QVERIFY(a.ok);
    // The WHERE clause is added here, which keeps the statements in the table short.
    if (!prima.isEmpty())
        QVERIFY(a.exec(prima + " WHERE IDProtocollo = 41"));
    ValoriProtocollo v = Archivio::comeMemorizzato();
    // The window must first show what prima stored; otherwise that difference would add a second
    // piece to the text. The same goes for the case, the note and the classification below.
    if (prima.contains("IDSettore = NULL"))
        v.Settore.clear();
    if (prima.contains("IDPratica = 12"))
        v.Pratica = "Lavori - 12";
    if (prima.contains("Note = "))
        v.Note = "Urgente";
    if (prima.contains("IDTitolo = 1")) {
        v.IDTitolo = "1";
        v.Collocazione = "IV Affari generali";
    }
    if (prima.contains("IDClasse = 5"))
        v.IDClasse = "5"; // the window clears the classification: the keys go first
    // Clearing the text while class 5 is still set would not be a removed classification.
    if (nome == "Collocazione")
        v.IDClasse.clear();
    // Assigned last, so the edit wins over the values prepared above: in the row that clears the
    // notes, Note is Urgente until this line.
    campo(v, nome) = valore;

    vlt::dialogs::Script s;
    const RigheLogInSospeso r = RilevaEMemorizzaModificheProtocollo(a.c, 41, v);
    QVERIFY2(s.shown().isEmpty(), qPrintable(s.texts().join("|")));
    QCOMPARE(r.righe.size(), 1);
    // The whole text is compared, so any extra piece fails the test. The heading uses the window's
    // date, which differs from the stored one in the protocol date row.
    QCOMPARE(r.righe.at(0).Testo, intestazioneModifica(L("0103"), v.DataProtocollo) + CRLF + " - " + pezzo);
    QCOMPARE(r.righe.at(0).IDProtocollo, 41);
    // Even when the edit gives or removes a case, the row is linked to the entry only.
    QCOMPARE(r.righe.at(0).IDPratica, 0);
}

void TstProtocolLogSummary::piecesFollowTheTableAndTheNewDirection() {
    Archivio a;
    QVERIFY(a.ok);
    ValoriProtocollo v = Archivio::comeMemorizzato();
    // Edited in another order than the table's, and turned into an outgoing entry.
    v.Provincia = "RA";
    v.MittenteDestinatario = "Comune di Ravenna";
    v.EntrataUscita = "2";
    v.Oggetto = "Risposta";
    // The fields were set as province, contact, direction, subject; the text must list subject,
    // direction, contact, province.
    const RigheLogInSospeso r = RilevaEMemorizzaModificheProtocollo(a.c, 41, v);
    QCOMPARE(r.righe.size(), 1);
    // The heading already uses the new direction, 0104, though the entry is stored as incoming.
    // Text 0191 stands alone, without old and new values, and the label of the old province is
    // expected as fixed wording, not as a language key.
    const QString atteso = intestazioneModifica(L("0104")) + CRLF + " - " + L("0170") + CRLF + L("0171") +
                           CRLF + "Richiesta contributo" + CRLF + L("0172") + CRLF + "Risposta" + CRLF +
                           " - " + L("0191") + CRLF + " - " + L("0196") + CRLF + L("0197") + CRLF +
                           "Comune di Forlì" + CRLF + L("0198") + CRLF + "Comune di Ravenna" + CRLF + " - " +
                           L("0238") + CRLF + "Provincia precedente:" + CRLF + "FC" + CRLF + L("0236") +
                           CRLF + "RA";
    QCOMPARE(r.righe.at(0).Testo, atteso);
}

void TstProtocolLogSummary::addressIgnoredWhileRecipientsListed() {
    Archivio a;
    QVERIFY(a.ok);
    ValoriProtocollo v = Archivio::comeMemorizzato();
    // With the recipients list shown, the single address fields no longer speak for the entry, so
    // the different address and e-mail below must give no row.
    v.DestinatariVisibili = true;
    v.Indirizzo = "Via Nuova 1";
    v.Email = "x@example.org";
    QVERIFY(RilevaEMemorizzaModificheProtocollo(a.c, 41, v).righe.isEmpty());
    // The case box stands in for the hidden case combo.
    v.PraticaVisibile = false;
    // Set to a case of its own so that reading the hidden combo instead of the box would show in
    // the text. The address edits are still in v and still have to be ignored.
    v.Pratica = "ignored - 99";
    v.PraticaCasella = "Lavori - 12";
    const RigheLogInSospeso r = RilevaEMemorizzaModificheProtocollo(a.c, 41, v);
    QCOMPARE(r.righe.size(), 1);
    QVERIFY(r.righe.at(0).Testo.endsWith(L("0297") + CRLF + "Lavori - 12"));
}

void TstProtocolLogSummary::rowsWrittenOnlyWhenAsked() {
    Archivio a;
    QVERIFY(a.ok);
    ValoriProtocollo v = Archivio::comeMemorizzato();
    v.Oggetto = "Nuovo";
    v.NoteAnnullamento = "Errore";
    const RigheLogInSospeso r = RilevaEMemorizzaModificheProtocollo(a.c, 41, v);
    // The order is fixed: the change row first, then the cancellation row.
    QCOMPARE(r.righe.size(), 2);
    QVERIFY(a.log().isEmpty()); // the save has not happened yet
    r.Memorizza(a.c);
    const auto log = a.log();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).IDProtocollo.toInt(), 41);
    // The pending row's 0 has become NULL, not a reference to a case 0.
    QVERIFY(log.at(0).IDPratica.isNull());
    // The user name is added when the row is written; the pending text does not have it.
    QCOMPARE(log.at(0).Operazione, "mario:" + r.righe.at(0).Testo);
    QVERIFY(log.at(1).IDProtocollo.isNull());
    QCOMPARE(log.at(1).Operazione, "mario:" + r.righe.at(1).Testo);

    // With the log off nothing is even read: a broken database stays silent.
    Stato().LogOperazioniAttivo = false;
    QVERIFY(a.exec("ALTER TABLE Protocolli RENAME TO Altro"));
    vlt::dialogs::Script s;
    QVERIFY(RilevaEMemorizzaModificheProtocollo(a.c, 41, v).isEmpty());
    QVERIFY(s.shown().isEmpty());
}

void TstProtocolLogSummary::changeSummaryFailures() {
    // One failing case: a statement run on the entry first, the date in the window, and the error
    // number the box must show.
    struct Caso {
        QString prima, dataNuova, numero;
    };
    // A stored date of NULL must give 94 and a typed text that is no date must give 13.
    const QList<Caso> casi{
        {"UPDATE Protocolli SET DataProtocollo = NULL WHERE IDProtocollo = 41", "05/03/2024", "94"},
        {"", "5 marzo", "13"},
    };
    for (const Caso &k : casi) {
        // Built inside the loop, so the second case does not inherit the NULL date of the first.
        Archivio a;
        QVERIFY(a.ok);
        if (!k.prima.isEmpty())
            QVERIFY(a.exec(k.prima));
        ValoriProtocollo v = Archivio::comeMemorizzato();
        v.DataProtocollo = k.dataNuova;
        v.Oggetto = "Nuovo";
        v.NoteAnnullamento = "Errore";
        vlt::dialogs::Script s;
        // The subject and the note would give two rows, as in rowsWrittenOnlyWhenAsked, but a
        // failure drops both, the cancellation row included.
        QVERIFY(RilevaEMemorizzaModificheProtocollo(a.c, 41, v).righe.isEmpty());
        QCOMPARE(s.shown().size(), 1);
        // Two blanks follow the number, so 13 cannot match a longer number that begins with the
        // same digits.
        QVERIFY2(s.shown().at(0).detail.startsWith("RilevaEMemorizzaModificheProtocollo \rErr = " + k.numero +
                                                   "  "),
                 qPrintable(s.shown().at(0).detail));
        QCOMPARE(s.shown().at(0).text, L("AG44"));
        QCOMPARE(s.shown().at(0).title, L("0024"));
    }
    // An entry the query cannot find (no document type): no change row, but
    // the cancellation row still comes.
    Archivio a;
    QVERIFY(a.ok);
    QVERIFY(a.exec("UPDATE Protocolli SET IDTipoDocumento = NULL WHERE IDProtocollo = 41"));
    ValoriProtocollo v = Archivio::comeMemorizzato();
    v.Oggetto = "Nuovo";
    v.NoteAnnullamento = "Errore";
    // The cancellation row needs only the window's values, which is why it survives when the
    // stored entry is not found.
    const RigheLogInSospeso r = RilevaEMemorizzaModificheProtocollo(a.c, 41, v);
    QCOMPARE(r.righe.size(), 1);
    QVERIFY(r.righe.at(0).Testo.startsWith(L("0312")));
}

void TstProtocolLogSummary::deletionText() {
    // No database is opened: the deletion text is made from the window's values alone, so it can
    // be built without reading the entry.
    ValoriProtocollo v = Archivio::comeMemorizzato();
    v.Collocazione = "IV Affari generali";
    v.Email = "protocollo@comune.forli.fc.it";
    v.Frazione = "Ronco";
    v.Note = "Urgente";
    v.Pratica = "Lavori - 12";
    v.NumProtocolloSecondario = "A/15";
    v.NoteAnnullamento = "Registrato due volte";
    v.DestinatariVisibili = true;
    // Each recipient is name, address, town, postcode, province, locality, nation. The first
    // repeats the main contact and must get no block of its own.
    v.Destinatari = {{"Comune di Forlì", "Piazza Saffi 8", "Forlì", "47121", "FC", "", "Italia"},
                     {"Mario Rossi", "Via Roma 1", "Cesena", "47521", "FC", "", "Italia"},
                     {"Anna Bianchi", "", "", "", "", "", ""},
                     {"Ditta Verdi", "Via Emilia 3", "Imola", "40026", "BO", "Sasso", "Italia"}};
    // The expected text names the files from last to first: c.txt, b.jpg, a.pdf.
    v.FileDocumenti = {"a.pdf", "b.jpg", "c.txt"};
    // There is no Archivio here to set the switch and reset it, so the test does both.
    Stato().LogOperazioniAttivo = true;
    const RigheLogInSospeso r = SalvaDatiProtocolloInLog(v);
    // Switched off before the checks, because a failed comparison leaves the function at once and
    // would keep the log on for later tests.
    Stato().LogOperazioniAttivo = false;
    QCOMPARE(r.righe.size(), 1);
    QCOMPARE(r.righe.at(0).IDProtocollo, 0);
    QCOMPARE(r.righe.at(0).IDPratica, 0);
    // The new row has no link of its own; this key tells Memorizza which entry's earlier rows to
    // unlink.
    QCOMPARE(r.ScollegaIDProtocollo, 41);

    // Expected block for one recipient, one label and value per line. It ends with a line break,
    // so blocks and the text after them are joined without a separator.
    auto destinatario = [](const QStringList &d) {
        return L("0332") + ":" + d[0] + CRLF + L("0333") + ":" + d[1] + CRLF + L("0350") + ":" + d[2] + CRLF +
               L("0337") + ":" + d[3] + CRLF + L("0339") + ":" + d[4] + CRLF + L("0341") + ":" + d[5] + CRLF +
               L("0343") + ":" + d[6] + CRLF;
    };
    // The main contact has label 0331 because the entry is incoming. Where a recipient's field is
    // blank, its placeholder appears, as in the block with six of them. Some labels, such as 0327
    // and 0305, are followed by the value with no colon added here.
    const QString atteso =
        L("0319") + " " + L("0103") + " " +
        QString(L("0108")).replace("[D]", "05/03/2024").replace("[P]", "7") + "." + CRLF + L("0324") + CRLF +
        L("0637") + ":Raccomandata" + CRLF + L("0326") + ":Lettera" + CRLF + L("0327") +
        "Richiesta contributo" + CRLF + L("0188") + ":01/03/2024" + CRLF + L("0168") +
        ": IV Affari generali" + CRLF + L("0331") + ":Comune di Forlì" + CRLF + L("0333") +
        ":Piazza Saffi 8" + CRLF + L("0335") + ":Forlì" + CRLF + L("0337") + ":47121" + CRLF + L("0339") +
        ":FC" + CRLF + L("0341") + ":Ronco" + CRLF + L("0343") + ":Italia" + CRLF + L("0345") +
        ":protocollo@comune.forli.fc.it" + CRLF +
        destinatario({"Mario Rossi", "Via Roma 1", "Cesena", "47521", "FC", L("0246"), "Italia"}) +
        destinatario({"Anna Bianchi", L("0202"), L("0213"), L("0224"), L("0235"), L("0246"), L("0257")}) +
        destinatario({"Ditta Verdi", "Via Emilia 3", "Imola", "40026", "BO", "Sasso", "Italia"}) + L("0283") +
        ":Urgente" + CRLF + L("0362") + ":Ragioneria" + CRLF + L("0364") + ":Lavori - 12" + CRLF + L("0305") +
        "A/15" + CRLF + L("0368") + "Registrato due volte" + CRLF + L("0369") + "c.txt, b.jpg, a.pdf";
    QCOMPARE(r.righe.at(0).Testo, atteso);
}

void TstProtocolLogSummary::deletionTextWithEmptyFields() {
    ValoriProtocollo v;
    v.IDProtocollo = 8;
    v.NumProtocollo = "3";
    v.DataProtocollo = "02/01/2024";
    v.EntrataUscita = "2";
    v.Oggetto = "Avviso";
    v.MittenteDestinatario = "Mario Rossi";
    v.TipoCorrispondenza = "Posta ordinaria";
    v.TipoDocumento = "Lettera";
    // Blanks alone count as an empty field, here and in the cancellation note.
    v.Indirizzo = "  ";
    v.NoteAnnullamento = " ";
    // Only the main contact is listed: no further lines.
    v.DestinatariVisibili = true;
    v.Destinatari = {{"Mario Rossi", "", "", "", "", "", ""}};
    Stato().LogOperazioniAttivo = true;
    const RigheLogInSospeso r = SalvaDatiProtocolloInLog(v);
    Stato().LogOperazioniAttivo = false;
    // Missing values show as placeholders, but three parts vanish altogether: the classification
    // line, the cancellation note and the list of files. The entry is outgoing, so the contact has
    // label 0332. The text ends without a line break.
    const QString atteso =
        L("0319") + " " + L("0104") + " " +
        QString(L("0108")).replace("[D]", "02/01/2024").replace("[P]", "3") + "." + CRLF + L("0324") + CRLF +
        L("0637") + ":Posta ordinaria" + CRLF + L("0326") + ":Lettera" + CRLF + L("0327") + "Avviso" + CRLF +
        L("0188") + ":" + L("0185") + CRLF + L("0332") + ":Mario Rossi" + CRLF + L("0333") + ":" + L("0202") +
        CRLF + L("0335") + ":" + L("0213") + CRLF + L("0337") + ":" + L("0224") + CRLF + L("0339") + ":" +
        L("0235") + CRLF + L("0341") + ":" + L("0246") + CRLF + L("0343") + ":" + L("0257") + CRLF +
        L("0345") + ":" + L("0268") + CRLF + L("0283") + ":" + L("0280") + CRLF + L("0362") + ":" +
        L("0288") + CRLF + L("0364") + ":" + L("0295") + CRLF + L("0305") + L("0302");
    QCOMPARE(r.righe.at(0).Testo, atteso);
}

void TstProtocolLogSummary::deletionUnlinksEarlierRows() {
    // Unlinking must happen whether or not the log is on; only the extra deletion row depends on
    // the switch.
    for (bool logAttivo : {true, false}) {
        Archivio a;
        QVERIFY(a.ok);
        // Three earlier rows: one for entry 41, one for entry 41 and case 12, and one for entry 42
        // that must stay as it is.
        QVERIFY(a.exec("INSERT INTO LogOperazioni (IDProtocollo, Operazione) VALUES (41, 'mario:created')"));
        QVERIFY(a.exec(
            "INSERT INTO LogOperazioni (IDProtocollo, IDPratica, Operazione) VALUES (41, 12, 'mario:x')"));
        QVERIFY(
            a.exec("INSERT INTO LogOperazioni (IDProtocollo, Operazione) VALUES (42, 'mario:other entry')"));
        Stato().LogOperazioniAttivo = logAttivo;
        const RigheLogInSospeso r = SalvaDatiProtocolloInLog(Archivio::comeMemorizzato());
        // Building the text changes nothing yet: both links are in place until Memorizza runs, so
        // a deletion that is given up leaves the log intact.
        QCOMPARE(a.c.scalar("SELECT COUNT(*) FROM LogOperazioni WHERE IDProtocollo = 41").toInt(), 2);
        r.Memorizza(a.c);
        QCOMPARE(a.c.scalar("SELECT COUNT(*) FROM LogOperazioni WHERE IDProtocollo = 41").toInt(), 0);
        QCOMPARE(a.c.scalar("SELECT COUNT(*) FROM LogOperazioni WHERE IDProtocollo = 42").toInt(), 1);
        // Only the entry's link is removed; the link to the case stays.
        QCOMPARE(a.c.scalar("SELECT IDPratica FROM LogOperazioni WHERE Operazione = 'mario:x'").toInt(), 12);
        const auto log = a.log();
        // No earlier row is deleted: the three stay, and with the log on the deletion row makes
        // four.
        QCOMPARE(log.size(), logAttivo ? 4 : 3);
        if (logAttivo) {
            QVERIFY(log.last().IDProtocollo.isNull() && log.last().IDPratica.isNull());
            QVERIFY(log.last().Operazione.startsWith("mario:" + L("0319")));
        }
    }
}

void TstProtocolLogSummary::detachEntries() {
    for (bool logAttivo : {true, false}) {
        Archivio a;
        QVERIFY(a.ok);
        // Entry 41 belongs to no case; 50 to 52 to case 12, 60 to case 13.
        QVERIFY(a.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (13, 'Altro')"));
        // The three entries of case 12 cover an incoming one, an outgoing one and one with neither
        // number nor date.
        QVERIFY(a.inserisci(50, 1, "2024-01-10 00:00:00", 1, 12));
        QVERIFY(a.inserisci(51, 2, "2024-01-11 00:00:00", 2, 12));
        QVERIFY(a.inserisci(52, QVariant(), QVariant(), 1, 12));
        QVERIFY(a.inserisci(60, 3, "2024-01-12 00:00:00", 1, 13));
        Stato().LogOperazioniAttivo = logAttivo;

        DisassociaProtocolliDaPratica(a.c, 99, "Nessuna"); // a case without entries
        QVERIFY(a.log().isEmpty());

        vlt::dialogs::Script s;
        // The quotes in the title must neither break a statement nor change on their way into the
        // log.
        DisassociaProtocolliDaPratica(a.c, 12, "Lavori 'urgenti'");
        QVERIFY(s.shown().isEmpty());
        // The one entry still linked is 60, which belongs to the other case.
        QCOMPARE(a.c.scalar("SELECT COUNT(*) FROM Protocolli WHERE IDPratica IS NOT NULL").toInt(), 1);
        QCOMPARE(a.c.scalar("SELECT IDPratica FROM Protocolli WHERE IDProtocollo = 60").toInt(), 13);

        const auto log = a.log();
        // With the log off the entries are detached all the same, so only the text checks are
        // skipped.
        if (!logAttivo) {
            QVERIFY(log.isEmpty());
            continue;
        }
        QCOMPARE(log.size(), 3);
        // Expected log text: the case mark becomes the key followed by key and title in brackets,
        // then come direction, date and number. 0095 and 0096 are joined without a blank.
        auto riga = [](const QString &dir, const QString &data, const QString &num) {
            QString t = L("0095") + L("0096") + " " + dir + " " + L("0108");
            return "mario:" +
                   t.replace("[R]", "12 (12 - Lavori 'urgenti')").replace("[D]", data).replace("[P]", num);
        };
        QCOMPARE(log.at(0).Operazione, riga(L("0103"), "10/01/2024", "1"));
        QCOMPARE(log.at(1).Operazione, riga(L("0104"), "11/01/2024", "2"));
        // A missing date and number leave their marks blank; the entry still gets its row.
        QCOMPARE(log.at(2).Operazione, riga(L("0103"), "", ""));
        QCOMPARE(log.at(0).IDProtocollo.toInt(), 50);
        QCOMPARE(log.at(1).IDProtocollo.toInt(), 51);
        QCOMPARE(log.at(2).IDProtocollo.toInt(), 52);
        // The rows point to the entries, but not to the case they have just left.
        for (const auto &r : log)
            QVERIFY(r.IDPratica.isNull());
    }
}

void TstProtocolLogSummary::storedTextsKeepOneDateForm_data() {
    QTest::addColumn<QString>("desktop");
    // Three ways of writing short dates, none of which may reach the stored text.
    QTest::newRow("C") << "C";
    QTest::newRow("month first") << "en_US";
    QTest::newRow("dotted") << "de_DE";
}

// Log lines are data: the dates the program writes into them have one form
// whatever the desktop's locale.
void TstProtocolLogSummary::storedTextsKeepOneDateForm() {
    QFETCH(QString, desktop);
    Archivio a;
    QVERIFY(a.ok);
    QVERIFY(a.inserisci(50, 1, "2024-01-10 00:00:00", 1, 12));
    Stato().LogOperazioniAttivo = true;
    // Set after the fixture is built and before the calls, so it affects just the routines under
    // test.
    QLocale::setDefault(QLocale(desktop));
    ValoriProtocollo v = Archivio::comeMemorizzato();
    // ISO form is read the same in each locale. The day differs from the stored 5 March and the
    // document date is cleared, so both stored dates must appear as old values.
    v.DataProtocollo = "2024-03-06";
    v.DataDocumento.clear();
    vlt::dialogs::Script s;
    const RigheLogInSospeso r = RilevaEMemorizzaModificheProtocollo(a.c, 41, v);
    DisassociaProtocolliDaPratica(a.c, 12, "Lavori");
    const auto log = a.log();
    // Restored before the first check that could leave the function early; later tests expect
    // Italian dates.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    QVERIFY2(s.shown().isEmpty(), qPrintable(s.texts().join("|")));
    QCOMPARE(r.righe.size(), 1);
    // The line breaks on both sides make sure that the date stands alone on its line in exactly
    // this form.
    QVERIFY2(r.righe.at(0).Testo.contains(CRLF + "05/03/2024" + CRLF), qPrintable(r.righe.at(0).Testo));
    QVERIFY2(r.righe.at(0).Testo.contains(CRLF + "01/03/2024" + CRLF), qPrintable(r.righe.at(0).Testo));
    QCOMPARE(log.size(), 1);
    QVERIFY2(log.at(0).Operazione.contains(" 10/01/2024"), qPrintable(log.at(0).Operazione));
}

void TstProtocolLogSummary::detachFailureIsReported() {
    TestWorld w;
    vlt::db::Connection c;
    // Here the connection is open and it is the work on the database that fails, unlike the closed
    // connection tested below.
    QVERIFY(ApriDatabaseVuotaDiProva(c, w.file("vuoto.sqlite")));
    vlt::dialogs::Script s;
    DisassociaProtocolliDaPratica(c, 12, "Lavori");
    // A single box for the whole call: the routine stops at the first error.
    QCOMPARE(s.shown().size(), 1);
    QVERIFY(s.shown().at(0).detail.startsWith("DisassociaProtocolliDaPratica \rErr = "));
    QCOMPARE(s.shown().at(0).text, LeggiStringaLingua(QStringLiteral("AG44")));
    QCOMPARE(s.shown().at(0).title, L("0024"));
}

// No connection open: each routine reports it through the failure box and
// goes no further.
void TstProtocolLogSummary::closedConnectionIsReported() {
    Archivio a;
    QVERIFY(a.ok);
    ValoriProtocollo v = Archivio::comeMemorizzato();
    v.Oggetto = "Nuovo";
    // Both sets of pending rows are made while the connection is open, so that Memorizza has
    // something to write after it is closed.
    const RigheLogInSospeso modifiche = RilevaEMemorizzaModificheProtocollo(a.c, 41, v);
    const RigheLogInSospeso eliminazione = SalvaDatiProtocolloInLog(v);
    a.c.close();
    vlt::dialogs::Script s;
    QVERIFY(RilevaEMemorizzaModificheProtocollo(a.c, 41, v).isEmpty());
    // Pending rows remember which routine made them: a failed write is reported under that name
    // and not under Memorizza.
    modifiche.Memorizza(a.c);
    eliminazione.Memorizza(a.c);
    DisassociaProtocolliDaPratica(a.c, 12, "Lavori");
    // Names in the order of the calls above. The first appears twice: once for the call itself,
    // once for writing the rows it made earlier.
    const QStringList luoghi = {"RilevaEMemorizzaModificheProtocollo", "RilevaEMemorizzaModificheProtocollo",
                                "SalvaDatiProtocolloInLog", "DisassociaProtocolliDaPratica"};
    QCOMPARE(s.shown().size(), luoghi.size());
    for (int i = 0; i < luoghi.size(); ++i) {
        // The whole detail is compared, with its two blanks between number and message.
        QCOMPARE(s.shown().at(i).detail, luoghi[i] + " \rErr = 3704  connection closed");
        QCOMPARE(s.shown().at(i).text, LeggiStringaLingua(QStringLiteral("AG44")));
        QCOMPARE(s.shown().at(i).icon, int(vlt::dialogs::Critical));
    }
}

// Runs without a graphical application object, so no display is needed. The moc file is included
// because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TstProtocolLogSummary)
#include "tst_protocollogsummary.moc"
