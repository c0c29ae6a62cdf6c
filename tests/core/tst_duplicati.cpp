/*
 * Checks the search for duplicates before a register entry or a contact is saved. Each test builds
 * a fresh Archivio, a program database with a few added rows, and asks ProtocolloEsistente or
 * ContattoEsistente for the id of a match; 0 or an empty string means none. A scripted dialog
 * object records messages, because a failed search also returns "none" and only the message tells
 * the two apart. The entry search also depends on the current user in the global state, which its
 * test sets and puts back.
 */
#include "DatabaseDelProgramma.h"
#include "core/register/RicercaDuplicati.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QScopeGuard>
#include <QtTest>

namespace {

// The rows are chosen as pairs of opposites: a person and a body, a contact with a telephone
// number and one whose number is three blanks, and entries dated at midnight, at 10:30 and not at
// all.
struct Archivio : DatabaseDelProgramma {
    Archivio() {
        // The chain stops at the first insert that fails and leaves ok false, which the tests
        // check first. Types and legal statuses come before the contacts, and contacts before the
        // entries, since later rows refer to earlier ones.
        ok = ok &&
             c.exec(
                 "INSERT INTO TipiDocumento (IDTipoDocumento, Descrizione) VALUES (901, 'Lettera di prova'), "
                 "(902, 'Atto d''ufficio')") &&
             c.exec("INSERT INTO StatiGiuridici (IDStatoGiuridico, Descrizione, IDTipoStatoGiuridico) VALUES "
                    "(901, 'Persona di prova', 1), (902, 'Ente di prova', 3)") &&
             c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune, IDStatoGiuridico, "
                    "Telefono, PEC) "
                    "VALUES ('C0000901', 'Rossi', 'Mario', 'Forlì', 901, '0543 1', NULL), "
                    "('C0000902', 'Acme S.r.l.', 'Ugo', 'Forlì', 902, NULL, NULL), "
                    "('C0000903', 'O''Brien', 'Sean', 'Dublino', 901, '   ', 'ob@pec.it')") &&
             c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                    "IDContatto, "
                    "IDTipoDocumento, Oggetto, DataDocumento) VALUES "
                    "(1, 1, '2024-03-06 00:00:00', 1, 'C0000901', 901, 'Richiesta d''accesso', '2024-03-05 "
                    "00:00:00'), "
                    "(2, 2, '2024-03-06 00:00:00', 2, 'C0000902', 902, 'Fattura', NULL), "
                    "(3, 3, '2024-03-07 00:00:00', 1, 'C0000901', 901, 'Sollecito', '2024-03-05 10:30:00')");
    }
};

} // namespace

class TstDuplicati : public QObject {
    Q_OBJECT
private slots:
    void protocollo_data();
    void protocollo();
    void contatto_data();
    void contatto();
    void guasti();
};

// Contact, type, subject and date must all agree for a match. "atteso" is the id of the entry
// found, or 0.
void TstDuplicati::protocollo_data() {
    QTest::addColumn<QString>("contatto");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("oggetto");
    QTest::addColumn<QString>("verso");
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("atteso");
    QTest::newRow("same entry") << "C0000901"
                                << "Lettera di prova"
                                << "Richiesta d'accesso"
                                << "1"
                                << "05/03/2024" << 1;
    // Entry 1 is stored with direction 1 and is still found when 2 is asked for.
    QTest::newRow("direction plays no part") << "C0000901"
                                             << "Lettera di prova"
                                             << "Richiesta d'accesso"
                                             << "2"
                                             << "05/03/2024" << 1;
    // The date may come in the Italian form or in the stored form; both mean 5 March 2024.
    QTest::newRow("stored form of the date") << "C0000901"
                                             << "Lettera di prova"
                                             << "Richiesta d'accesso"
                                             << "1"
                                             << "2024-03-05" << 1;
    QTest::newRow("other date") << "C0000901"
                                << "Lettera di prova"
                                << "Richiesta d'accesso"
                                << "1"
                                << "06/03/2024" << 0;
    // An empty date is a value to compare, not a missing condition: entry 1 agrees in the rest but
    // has a date, so it is no match.
    QTest::newRow("no date finds only dateless") << "C0000901"
                                                 << "Lettera di prova"
                                                 << "Richiesta d'accesso"
                                                 << "1"
                                                 << "" << 0;
    QTest::newRow("both dates empty") << "C0000902"
                                      << "Atto d'ufficio"
                                      << "Fattura"
                                      << "2"
                                      << "" << 2;
    QTest::newRow("a date never finds dateless") << "C0000902"
                                                 << "Atto d'ufficio"
                                                 << "Fattura"
                                                 << "2"
                                                 << "05/03/2024" << 0;
    QTest::newRow("time of day counts") << "C0000901"
                                        << "Lettera di prova"
                                        << "Sollecito"
                                        << "1"
                                        << "05/03/2024 10:30:00" << 3;
    // A date without a time means midnight. Entry 3 is stored at 10:30 on that day, so it is not
    // found, while the row above gives the time and finds it.
    QTest::newRow("midnight is another time") << "C0000901"
                                              << "Lettera di prova"
                                              << "Sollecito"
                                              << "1"
                                              << "05/03/2024" << 0;
    QTest::newRow("other type") << "C0000901"
                                << "Atto d'ufficio"
                                << "Richiesta d'accesso"
                                << "1"
                                << "05/03/2024" << 0;
    QTest::newRow("other contact") << "C0000902"
                                   << "Lettera di prova"
                                   << "Richiesta d'accesso"
                                   << "1"
                                   << "05/03/2024" << 0;
    QTest::newRow("letter case plays no part") << "C0000901"
                                               << "LETTERA DI PROVA"
                                               << "richiesta D'ACCESSO"
                                               << "1"
                                               << "05/03/2024" << 1;
    // Quotes in the contact and the subject are compared as text. Read as SQL, they would change
    // the condition.
    QTest::newRow("quotes stay text") << "C0000901' OR '1'='1"
                                      << "Lettera di prova"
                                      << "x' OR '1'='1"
                                      << "1"
                                      << "" << 0;
}

void TstDuplicati::protocollo() {
    QFETCH(QString, contatto);
    QFETCH(QString, tipo);
    QFETCH(QString, oggetto);
    QFETCH(QString, verso);
    QFETCH(QString, data);
    QFETCH(int, atteso);
    Archivio a;
    QVERIFY(a.ok);
    // The administrator searches: he sees entries of no sector too.
    Stato().IDUtenteCorrente = 1;
    // The user is global and would carry over to later tests. The guard resets it even when a
    // failed check leaves the function early.
    const auto nessuno = qScopeGuard([] { Stato().IDUtenteCorrente = 0; });
    // Must exist before the search, so that a message is recorded here.
    vlt::dialogs::Script script;
    QCOMPARE(ProtocolloEsistente(a.c, contatto, tipo, oggetto, verso, data), atteso);
    // A search that failed would also return 0, so the rows expecting 0 prove something only if no
    // message appeared.
    QCOMPARE(script.shown().size(), 0);
}

// A contact matches in one of two ways: by legal status, name and town, with the first name for
// persons, or by a single equal detail such as the telephone number.
void TstDuplicati::contatto_data() {
    QTest::addColumn<QStringList>("valori"); // status, name, first name, town, then the six details
    QTest::addColumn<QString>("atteso");
    // Fills the list up to ten values, since the test reads indexes 0 to 9 and the rows give only
    // what matters to them.
    auto v = [](QStringList l) {
        while (l.size() < 10)
            l << QString();
        return l;
    };
    QTest::newRow("same person") << v({"Persona di prova", "Rossi", "Mario", "Forlì"}) << "C0000901";
    // The accented letter must be folded too: "FORLÌ" has to match "Forlì", which a comparison
    // limited to ASCII letters would miss.
    QTest::newRow("letter case, accents too")
        << v({"PERSONA DI PROVA", "rossi", "MARIO", "FORLÌ"}) << "C0000901";
    QTest::newRow("person, other first name") << v({"Persona di prova", "Rossi", "Maria", "Forlì"}) << "";
    // For a body the first name is left out: Ada is given, Ugo is stored, and C0000902 is still
    // found. The row above shows that for a person the same difference prevents the match.
    QTest::newRow("body: first name ignored")
        << v({"Ente di prova", "Acme S.r.l.", "Ada", "Forlì"}) << "C0000902";
    QTest::newRow("other town") << v({"Ente di prova", "Acme S.r.l.", "", "Cesena"}) << "";
    QTest::newRow("quote in the name") << v({"Persona di prova", "O'Brien", "Sean", "Dublino"}) << "C0000903";
    QTest::newRow("unknown status") << v({"Nessuno", "Rossi", "Mario", "Forlì"}) << "";
    // The unknown status rules out the match by name, as in the row above, but the equal telephone
    // number is enough.
    QTest::newRow("unknown status, same telephone")
        << v({"Nessuno", "Rossi", "Mario", "Forlì", "0543 1"}) << "C0000901";
    QTest::newRow("other name, same certified mail")
        << v({"Ente di prova", "Bianchi", "", "Roma", "", "", "", "ob@pec.it"}) << "C0000903";
    QTest::newRow("mail address in capitals")
        << v({"Ente di prova", "Bianchi", "", "Roma", "", "", "", "OB@PEC.IT"}) << "C0000903";
    // Three blanks equal the three blanks stored for C0000903. An empty detail, by contrast,
    // matches nothing: the row "other town" leaves all six empty and finds no contact.
    QTest::newRow("blanks are a value") << v({"Ente di prova", "Bianchi", "", "Roma", "   "}) << "C0000903";
    // All six details are filled in and none equals a stored one, so neither way leads to a match.
    QTest::newRow("details differ") << v({"Ente di prova", "Bianchi", "", "Roma", "1", "2", "e@x.it",
                                          "p@x.it", "BNCLRA80A01H501U", "01234567890"})
                                    << "";
}

void TstDuplicati::contatto() {
    QFETCH(QStringList, valori);
    QFETCH(QString, atteso);
    Archivio a;
    QVERIFY(a.ok);
    vlt::dialogs::Script script;
    QCOMPARE(ContattoEsistente(a.c, valori[0], valori[1], valori[2], valori[3], valori[4], valori[5],
                               valori[6], valori[7], valori[8], valori[9]),
             atteso);
    QCOMPARE(script.shown().size(), 0);
}

// Both searches report a failure in one dialog and return the value for "no duplicate". The caller
// can therefore go on, and the message is the only sign that nothing was compared.
void TstDuplicati::guasti() {
    Archivio a;
    QVERIFY(a.ok);
    vlt::dialogs::Script script;
    // A date that is no date: reported, and no duplicate.
    QCOMPARE(
        ProtocolloEsistente(a.c, "C0000901", "Lettera di prova", "Richiesta d'accesso", "1", "31/02/2024"),
        0);
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(script.shown()[0].detail.startsWith("ProtocolloEsistente \rErr = 13"));
    // The expected texts are read through the same lookup as the program's own, so rewording them
    // does not break the test.
    QCOMPARE(script.shown()[0].text, LeggiStringaLingua(QStringLiteral("AG44")));
    QCOMPARE(script.shown()[0].title, LeggiStringaLingua("0024"));

    // Closing the connection makes the next search fail. It is not opened again, so this part has
    // to stay last.
    a.c.close();
    // Drops the message of the first failure, so that the count of 1 below belongs to the second
    // alone.
    script.clear();
    QCOMPARE(ContattoEsistente(a.c, "Persona di prova", "Rossi", "Mario", "Forlì", "", "", "", "", "", ""),
             QString());
    QCOMPARE(script.shown().size(), 1);
    // Only the start is compared here. The error number is left open, unlike the 13 expected for
    // the bad date.
    QVERIFY(script.shown()[0].detail.startsWith("ContattoEsistente \rErr = "));
    QCOMPARE(script.shown()[0].text, LeggiStringaLingua(QStringLiteral("AG44")));
}

QTEST_GUILESS_MAIN(TstDuplicati)
#include "tst_duplicati.moc"
