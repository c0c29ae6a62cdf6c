/*
 * Checks the rules by which an entry's form reacts to the chosen classification, correspondence
 * type and direction. A tree node key is turned into title, class and sub-class ids; from these
 * come the level's subject, the composed number and the classification text. Tests that look
 * levels up build a fresh Mondo database for every data row and must check its ok flag first. The
 * remaining ones pass plain values to functions that need no database.
 */
#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/register/CampiProtocollo.h"
#include "core/register/ClassificazioneProtocollo.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/Dialogs.h"

#include <QtTest>

namespace {

// Expected texts are fetched by key, so the tests hold no wording of their own and a reworded
// language text does not break them.
QString L(const char *key) {
    return LeggiStringaLingua(QString::fromLatin1(key));
}

// Title 2 "Affari" (subject "Affari generali"), its class 3 "Personale" (no
// subject) and the class's sub-class 2 "Assunzioni" (subject "Assunzione");
// entry 5 holds number 42.
struct Mondo {
    // Declared before the connection so that it is destroyed after it, since the database file
    // lies in this world.
    TestWorld w;
    vlt::db::Connection c;
    // A failed QVERIFY inside the constructor would leave only the constructor, so the outcome is
    // kept here for the test to verify.
    bool ok = false;
    Mondo() {
        // The chain stops at the first failing statement, so lastError() is read right after it.
        // Row ids differ from the visible numbers (title id 1 is number 2, class id 7 is number
        // 3), so a mix-up of the two changes the results.
        ok =
            CreaDatabaseDiProva(c, w.file("VeltronaDB.sqlite")) &&
            c.exec("INSERT INTO Titoli (IDTitolo, Titolo, Descrizione, Oggetto) VALUES (1, 2, 'Affari', "
                   "'Affari generali')") &&
            c.exec("INSERT INTO Classi (IDClasse, IDTitolo, Classe, Descrizione) VALUES (7, 1, 3, "
                   "'Personale')") &&
            c.exec(
                "INSERT INTO SottoClassi (IDSottoClasse, IDClasse, SottoClasse, Descrizione, Oggetto) VALUES "
                "(9, 7, 2, 'Assunzioni', 'Assunzione')") &&
            c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo) VALUES (5, 42)");
        if (!ok)
            qWarning("%s", qPrintable(c.lastError()));
    }
};

} // namespace

class TstEntryClass : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the tests and their data functions, which already fetch language texts.
    void initTestCase() { ImpostaCartellaProgramma(VELTRONA_BIN_DIR); }
    void nodeFillsTheLevels_data();
    void nodeFillsTheLevels();
    void levelSubject_data();
    void levelSubject();
    void classifiedNumber_data();
    void classifiedNumber();
    void questionShowsBothSubjects();
    void followingFields_data();
    void followingFields();
};

// The first character of a key gives the level, "_" for a title, "c" for a class and "s" for a
// sub-class, and the rest is the row id. Node s9 under c7 under _1 therefore gives the ids 1, 7
// and 9.
void TstEntryClass::nodeFillsTheLevels_data() {
    QTest::addColumn<QString>("nodo");
    QTest::addColumn<QString>("padre");
    QTest::addColumn<QString>("nonno");
    QTest::addColumn<QStringList>("livelli"); // title, class, sub-class
    QTest::addColumn<QString>("oggetto");
    QTest::newRow("sub-class") << "s9"
                               << "c7"
                               << "_1" << QStringList{"1", "7", "9"} << "Assunzione";
    // The class has no subject of its own, and the title's "Affari generali" is not taken in its
    // place.
    QTest::newRow("class after a sub-class") << "c7"
                                             << "_1"
                                             << "" << QStringList{"1", "7", ""} << "";
    QTest::newRow("title") << "_1"
                           << ""
                           << "" << QStringList{"1", "", ""} << "Affari generali";
    // An unknown first letter clears all three levels, even though the parent key is a valid
    // title.
    QTest::newRow("unknown key") << "x3"
                                 << "_1"
                                 << "" << QStringList{"", "", ""} << "";
    // The id is taken from the key without looking for its row; only the subject lookup finds
    // nothing.
    QTest::newRow("key of no row") << "_99"
                                   << ""
                                   << "" << QStringList{"99", "", ""} << "";
    // The id must reach the database as a value. Pasted into the SQL text, the condition would
    // hold for the existing title and bring back its subject.
    QTest::newRow("key that is no number") << "_1 OR 1=1"
                                           << ""
                                           << "" << QStringList{"1 OR 1=1", "", ""} << "";
}

void TstEntryClass::nodeFillsTheLevels() {
    QFETCH(QString, nodo);
    QFETCH(QString, padre);
    QFETCH(QString, nonno);
    QFETCH(QStringList, livelli);
    QFETCH(QString, oggetto);
    Mondo m;
    QVERIFY(m.ok);
    const SceltaTitolario s = SceltaDaNodoTitolario(nodo, padre, nonno);
    // The outer parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE((QStringList{s.IDTitolo, s.IDClasse, s.IDSottoClasse}), livelli);
    QCOMPARE(OggettoLivelloTitolario(m.c, s), oggetto);
}

// A level without a subject changes nothing, whatever the entry holds. Otherwise an empty or blank
// entry subject is filled, an equal one is left, and a different one leads to a question.
void TstEntryClass::levelSubject_data() {
    QTest::addColumn<QString>("protocollo");
    QTest::addColumn<QString>("livello");
    QTest::addColumn<int>("azione");
    QTest::newRow("empty subject takes it") << ""
                                            << "Assunzione" << int(AzioneOggettoTitolario::Copia);
    QTest::newRow("blank subject takes it") << "   "
                                            << "Assunzione" << int(AzioneOggettoTitolario::Copia);
    QTest::newRow("same subject, no question") << "Assunzione"
                                               << "Assunzione" << int(AzioneOggettoTitolario::Lascia);
    QTest::newRow("typed subject asks") << "Nomina"
                                        << "Assunzione" << int(AzioneOggettoTitolario::Chiedi);
    QTest::newRow("level without subject") << "Nomina"
                                           << "" << int(AzioneOggettoTitolario::Lascia);
    // Both conditions meet here, and the missing level subject wins over the empty entry subject:
    // there is nothing to copy.
    QTest::newRow("both empty") << ""
                                << "" << int(AzioneOggettoTitolario::Lascia);
}

void TstEntryClass::levelSubject() {
    QFETCH(QString, protocollo);
    QFETCH(QString, livello);
    QFETCH(int, azione);
    QCOMPARE(int(OggettoDaTitolario(protocollo, livello)), azione);
}

void TstEntryClass::classifiedNumber_data() {
    QTest::addColumn<QStringList>("livelli"); // title, class, sub-class
    QTest::addColumn<QString>("num");
    QTest::addColumn<bool>("modificabile");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("classificazione");
    const QStringList sub{"1", "7", "9"};
    // Each level has its own notation: title 2 is the Roman "II", class 3 stays a figure and
    // sub-class 2 is the letter "b".
    const QString tutta = "II Affari; 3 Personale; b Assunzioni";
    QTest::newRow("stored entry, sub-class") << sub << "42" << true << "II.3.b/42" << tutta;
    // The separators belong to the pattern and stay when a level is empty, hence the dot before
    // the slash.
    QTest::newRow("class") << QStringList{"1", "7", ""} << "42" << true << "II.3./42"
                           << "II Affari; 3 Personale";
    // An entry without a number yet gets its classification text but no composed number.
    QTest::newRow("new entry: text, no number") << sub << "" << true << "" << tutta;
    // With modificabile false it is the other way round: the number is composed and the text stays
    // empty.
    QTest::newRow("browsing: number, no text") << sub << "42" << false << "II.3.b/42"
                                               << "";
    QTest::newRow("no level: title 0") << QStringList{"", "", ""} << "42" << true << "../42"
                                       << " ";
}

void TstEntryClass::classifiedNumber() {
    QFETCH(QStringList, livelli);
    QFETCH(QString, num);
    QFETCH(bool, modificabile);
    QFETCH(QString, numero);
    QFETCH(QString, classificazione);
    Mondo m;
    QVERIFY(m.ok);
    const QString P = "[[" + L("T003") + "]]";
    // The pattern is stored before composing, with placeholders named by the language texts. For
    // the full levels, "title.class.sub-class/number" comes out as "II.3.b/42".
    QVERIFY(m.c.exec("UPDATE Opzioni SET VisualizzazioneTitolario = ?",
                     {"[[" + L("T043") + "]].[[" + L("T044") + "]].[[" + L("T045") + "]]/" + P}));
    vlt::dialogs::Script s;
    const NumeroTitolarioComposto n =
        ComponiNumeroTitolario(m.c, livelli[0], livelli[1], livelli[2], num, "5", modificabile);
    QCOMPARE(n.numero, numero);
    QCOMPARE(n.mostraNumero, !num.isEmpty());
    QCOMPARE(n.classificazione, classificazione);
    // This function gets only the entry's id, 5, and finds the stored number 42 itself. So it has
    // a number even in the row where none was passed and the composed one is empty.
    QCOMPARE(NumeroTitolarioProtocollo(m.c, livelli[0], livelli[1], livelli[2], "5"),
             QString(numero.isEmpty() ? "II.3.b/42" : numero));
    // Composing a number must not raise a dialog, not even with empty levels.
    QVERIFY(s.shown().isEmpty());
}

void TstEntryClass::questionShowsBothSubjects() {
    // The entry's present subject comes first and the level's last, each on a line of its own, so
    // swapped arguments would fail the checks below.
    const QString q = DomandaOggettoTitolario("Nomina", "Assunzione");
    QVERIFY(q.startsWith(L("1454") + "\r\n\r\n" + L("1455") + "\r\nNomina\r\n\r\n" + L("1456")));
    QVERIFY(q.endsWith("\r\nAssunzione"));
}

// The fax box and the delivery state follow the type and the direction.
void TstEntryClass::followingFields_data() {
    // The type must equal "fax" apart from case: "Telefax" and "fax " with a blank do not count.
    // For the state, direction 2 turns "Ricevuto" into "Inviato" and direction 1 does the reverse;
    // an empty result means there is no new state.
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<bool>("fax");
    QTest::addColumn<QString>("verso");
    QTest::addColumn<QString>("stato");
    QTest::addColumn<QString>("nuovoStato");
    QTest::newRow("fax, outgoing received") << "Fax" << true << "2"
                                            << "Ricevuto"
                                            << "Inviato";
    QTest::newRow("FAX, incoming sent") << "FAX" << true << "1"
                                        << "Inviato"
                                        << "Ricevuto";
    QTest::newRow("telefax, outgoing sent") << "Telefax" << false << "2"
                                            << "Inviato"
                                            << "";
    QTest::newRow("e-mail, incoming received") << "E-mail" << false << "1"
                                               << "Ricevuto"
                                               << "";
    QTest::newRow("fax with blank, other state") << "fax " << false << "2"
                                                 << "Consegnato"
                                                 << "";
    QTest::newRow("no direction") << "" << false << ""
                                  << "Ricevuto"
                                  << "";
    // Unlike the type, the state is compared with case, so "ricevuto" is not recognised.
    QTest::newRow("state in other case") << "fax" << true << "2"
                                         << "ricevuto"
                                         << "";
}

void TstEntryClass::followingFields() {
    QFETCH(QString, tipo);
    QFETCH(bool, fax);
    QFETCH(QString, verso);
    QFETCH(QString, stato);
    QFETCH(QString, nuovoStato);
    QCOMPARE(TipoCorrispondenzaFax(tipo), fax);
    QCOMPARE(StatoDopoDirezione(verso, stato), nuovoStato);
}

QTEST_GUILESS_MAIN(TstEntryClass)
#include "tst_entry_class.moc"
