/*
 * Checks how the numbers of a three-level filing scheme (title, class, sub-class) become text, and
 * how its levels are listed, added, changed and deleted. The tests that need a database build
 * their own Schema, so nothing one of them writes reaches the next. They change rows through its
 * helpers, call the functions under test on its connection and compare the returned texts, keys or
 * reasons. Where messages matter, a dialogs Script declared before the calls collects what was
 * shown, and the tests count and read its entries in order.
 */
#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/archives/Titolario.h"
#include "core/archives/TitolarioLivelli.h"
#include "core/register/Classification.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/Dialogs.h"

#include <QtTest>

namespace {

// Looks the expected wording up by key, so the comparisons hold whichever language's text the
// lookup returns.
QString L(const char *key) {
    return LeggiStringaLingua(QString::fromLatin1(key));
}

// A current database with one small scheme: title 2 "Affari", its class 3
// "Personale" and that class's sub-class 2 "Assunzioni".
struct Schema {
    // Declared before the connection whose database path it supplies: members are destroyed in
    // reverse order, so the connection goes first.
    TestWorld w;
    vlt::db::Connection c;
    // A constructor cannot return a result, so the outcome is kept here and a test must check it
    // before using the fixture.
    bool ok = false;

    Schema() {
        // Parents go in before children, and the first failure skips the rest. Keys differ from
        // numbers on purpose: the title has key 1 and number 2, the class key 7 and number 3, the
        // sub-class key 9 and number 2. Code that printed a key in place of a number would
        // therefore fail the comparisons.
        ok = CreaDatabaseDiProva(c, w.file("VeltronaDB.sqlite")) &&
             exec("INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) VALUES (1, 2, 'Affari')") &&
             exec("INSERT INTO Classi (IDClasse, IDTitolo, Classe, Descrizione) VALUES (7, 1, 3, "
                  "'Personale')") &&
             exec("INSERT INTO SottoClassi (IDSottoClasse, IDClasse, SottoClasse, Descrizione) VALUES (9, 7, "
                  "2, "
                  "'Assunzioni')");
    }
    // Logs the statement and the database's error before returning false, because QVERIFY around
    // the call would report only that the expression was false.
    bool exec(const QString &sql, const QVariantList &p = {}) {
        if (c.exec(sql, p))
            return true;
        qWarning("%s: %s", qPrintable(sql), qPrintable(c.lastError()));
        return false;
    }
    // Sets the number style of the three levels in one statement: 0 is Roman, 1 Arabic, 2 a
    // letter, and a Null leaves the choice to the level's default. There is no WHERE, so the whole
    // options table is updated.
    bool stili(const QVariant &t, const QVariant &cl, const QVariant &s) {
        return exec("UPDATE Opzioni SET VisualizzazioneTitoli = ?, VisualizzazioneClassi = ?, "
                    "VisualizzazioneSottoClassi = ?",
                    {t, cl, s});
    }
    // Flattens the tree to one string per node, "parent>key:text", in the order received, so a
    // single list comparison checks nesting, order and wording. A title has an empty parent key
    // and so starts with ">", as in ">_1:II Affari".
    QStringList albero() {
        QStringList r;
        for (const NodoTitolario &n : NodiTitolario(c))
            r << n.chiavePadre + ">" + n.chiave + ":" + n.testo;
        return r;
    }
};

const QVariant Null = QVariant();

} // namespace

class TstSchemeTexts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ImpostaCartellaProgramma(VELTRONA_BIN_DIR); }
    void numbering_data();
    void numbering();
    void romanTooLargeTellsTheUser();
    void classificationPerStyle_data();
    void classificationPerStyle();
    void classificationFailures();
    void templates();
    void treeShapeAndOrphans();
    void treeGoesOnPastNumbersAStyleCannotShow();
    void treeReadsOncePerLevel();
    void levelNumbersAndKeys();
    void deleteRefusedWhileUsed();
};

void TstSchemeTexts::numbering_data() {
    QTest::addColumn<int>("stile");
    QTest::addColumn<QVariant>("n");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<int>("esito");
    // The column is declared as int, so the enum values are stored as int too; QFETCH needs the
    // exact type.
    const int ok = NumeroTitolario::Scritto;
    QTest::newRow("roman 1") << 0 << QVariant(1) << "I" << ok;
    QTest::newRow("roman 4") << 0 << QVariant(4) << "IV" << ok;
    QTest::newRow("roman 9") << 0 << QVariant(9) << "IX" << ok;
    QTest::newRow("roman 40") << 0 << QVariant(40) << "XL" << ok;
    QTest::newRow("roman 1994") << 0 << QVariant(1994) << "MCMXCIV" << ok;
    QTest::newRow("roman 3999") << 0 << QVariant(3999) << "MMMCMXCIX" << ok;
    // Zero and negative numbers have no Roman form. They give an empty text but still count as
    // written, unlike 4000 below, which gives the same empty text with an error outcome.
    QTest::newRow("roman 0") << 0 << QVariant(0) << "" << ok;
    QTest::newRow("roman negative") << 0 << QVariant(-5) << "" << ok;
    QTest::newRow("roman 4000") << 0 << QVariant(4000) << "" << int(NumeroTitolario::RomanoTroppoGrande);
    QTest::newRow("arabic") << 1 << QVariant(14) << "14" << ok;
    QTest::newRow("arabic 0") << 1 << QVariant(0) << "0" << ok;
    QTest::newRow("arabic negative") << 1 << QVariant(-3) << "-3" << ok;
    QTest::newRow("arabic large") << 1 << QVariant(2147483647) << "2147483647" << ok;
    QTest::newRow("letter 1") << 2 << QVariant(1) << "a" << ok;
    QTest::newRow("letter 26") << 2 << QVariant(26) << "z" << ok;
    // The letter is the character with code 96 + n: 1 gives 97, "a", and 27 gives 123, "{".
    // Nothing wraps round to "aa" after "z".
    QTest::newRow("letter 27 brace") << 2 << QVariant(27) << "{" << ok;
    QTest::newRow("letter 0 grave") << 2 << QVariant(0) << "`" << ok;
    // 96 + 32 is 128, which is the euro sign in Windows-1252, not U+0080. The next row reaches the
    // last single-byte code, 96 + 159 = 255.
    QTest::newRow("letter 32 euro") << 2 << QVariant(32) << QString(QChar(0x20AC)) << ok;
    QTest::newRow("letter 159") << 2 << QVariant(159) << QString(QChar(0xFF)) << ok;
    // 96 + 160 is 256, one past a single byte, and -97 in the next row gives -1, one below it;
    // both are refused.
    QTest::newRow("letter 160") << 2 << QVariant(160) << "" << int(NumeroTitolario::LetteraImpossibile);
    QTest::newRow("letter -97") << 2 << QVariant(-97) << "" << int(NumeroTitolario::LetteraImpossibile);
    QTest::newRow("unknown style") << 3 << QVariant(2) << "" << int(NumeroTitolario::StileSconosciuto);
    // A value that does not convert to a number is told apart from 0, which the same style writes
    // as "0".
    QTest::newRow("no number") << 1 << QVariant("x") << "" << int(NumeroTitolario::NumeroMancante);
}

void TstSchemeTexts::numbering() {
    QFETCH(int, stile);
    QFETCH(QVariant, n);
    QFETCH(QString, testo);
    QFETCH(int, esito);
    const NumeroTitolario r = ScriviNumeroTitolario(stile, n);
    // Both parts are compared because an empty text alone does not tell a valid Roman 0 from a
    // refusal.
    QCOMPARE(r.testo, testo);
    QCOMPARE(int(r.esito), esito);
}

void TstSchemeTexts::romanTooLargeTellsTheUser() {
    vlt::dialogs::Script s;
    QCOMPARE(NumRoman(3999), QString("MMMCMXCIX"));
    // Nothing may be shown for 3999, the largest Roman number; this also ensures that entry 0
    // below belongs to the 4000 call.
    QVERIFY(s.shown().isEmpty());
    QCOMPARE(NumRoman(4000), QString());
    QCOMPARE(s.shown().size(), 1);
    QCOMPARE(s.shown().at(0).text, L("0436"));
    QCOMPARE(s.shown().at(0).title, L("0014"));
    QCOMPARE(s.shown().at(0).icon, int(vlt::dialogs::Information));
}

void TstSchemeTexts::classificationPerStyle_data() {
    QTest::addColumn<QVariant>("t");
    QTest::addColumn<QVariant>("cl");
    QTest::addColumn<QVariant>("s");
    QTest::addColumn<QString>("testo");
    QTest::newRow("roman arabic letter")
        << QVariant(0) << QVariant(1) << QVariant(2) << "II Affari; 3 Personale; b Assunzioni";
    // The defaults are Roman for titles, Arabic for classes and letters for sub-classes, hence the
    // same text as the row above.
    QTest::newRow("Null: level defaults") << Null << Null << Null << "II Affari; 3 Personale; b Assunzioni";
    QTest::newRow("all arabic") << QVariant(1) << QVariant(1) << QVariant(1)
                                << "2 Affari; 3 Personale; 2 Assunzioni";
    QTest::newRow("all letters") << QVariant(2) << QVariant(2) << QVariant(2)
                                 << "b Affari; c Personale; b Assunzioni";
    QTest::newRow("all roman") << QVariant(0) << QVariant(0) << QVariant(0)
                               << "II Affari; III Personale; II Assunzioni";
    // Only the number is dropped. The space that separates it from the description stays, so the
    // text begins with a blank.
    QTest::newRow("unknown code leaves the number out")
        << QVariant(3) << QVariant(1) << QVariant(2) << " Affari; 3 Personale; b Assunzioni";
}

void TstSchemeTexts::classificationPerStyle() {
    QFETCH(QVariant, t);
    QFETCH(QVariant, cl);
    QFETCH(QVariant, s);
    QFETCH(QString, testo);
    // Built anew for every data row, so the styles set for one row cannot affect another.
    Schema a;
    QVERIFY(a.ok);
    QVERIFY(a.stili(t, cl, s));
    vlt::dialogs::Script script;
    QCOMPARE(ClassificazioneDaIDSottoClasse(a.c, "9"), testo);
    // The full text also serves the shorter calls: sections 0 to 1 give "II Affari; 3 Personale",
    // and section 0 alone gives "II Affari".
    QCOMPARE(ClassificazioneDaIDClasse(a.c, "7"), testo.section("; ", 0, 1));
    QCOMPARE(ClassificazioneDaIDTitolo(a.c, "1"), testo.section("; ", 0, 0));
    QVERIFY(script.shown().isEmpty());
}

void TstSchemeTexts::classificationFailures() {
    Schema a;
    QVERIFY(a.ok);
    // A missing description must read as empty text, leaving "II " with its separator below.
    QVERIFY(a.exec("UPDATE Titoli SET Descrizione = NULL"));
    QVERIFY(a.stili(0, 1, 2));
    vlt::dialogs::Script s;
    // An unclassified entry: number 0, which Roman writes as nothing.
    QCOMPARE(ClassificazioneDaIDTitolo(a.c, "  "), QString(" "));
    QCOMPARE(ClassificazioneDaIDTitolo(a.c, "1"), QString("II "));
    QVERIFY(s.shown().isEmpty());
    // A key no row has, or a text that is no number (never pasted into SQL).
    QVERIFY(ClassificazioneDaIDClasse(a.c, "99").isEmpty());
    QVERIFY(ClassificazioneDaIDSottoClasse(a.c, "9 OR 1=1").isEmpty());
    QVERIFY(ClassificazioneDaIDClasse(a.c, "").isEmpty());
    // One message for each of the three failed lookups, so entry 1 below is the sub-class call
    // with "9 OR 1=1".
    QCOMPARE(s.shown().size(), 3);
    // The program's words; the routine and the fault only behind the details.
    QVERIFY(!s.shown().at(1).text.contains("Err ="));
    QVERIFY2(s.shown().at(1).detail.contains("ClassificazioneDaIDSottoClasse"),
             qPrintable(s.shown().at(1).detail));
    QCOMPARE(s.shown().at(1).title, L("DE07"));
    // A letter the code page cannot give is an error, not a wrong text.
    s.clear();
    // 96 + 160 = 256 lies outside the code page. The whole classification comes back empty, not
    // just the sub-class part, and one critical message is shown.
    QVERIFY(a.exec("UPDATE SottoClassi SET SottoClasse = 160"));
    QVERIFY(ClassificazioneDaIDSottoClasse(a.c, "9").isEmpty());
    QCOMPARE(s.shown().size(), 1);
    QCOMPARE(s.shown().at(0).icon, int(vlt::dialogs::Critical));
}

void TstSchemeTexts::templates() {
    Schema a;
    QVERIFY(a.ok);
    vlt::dialogs::Script s;
    // Placeholders are built from the language texts, in double square brackets, because the
    // template stored in the options uses those same words.
    const QString T = "[[" + L("T043") + "]]", C = "[[" + L("T044") + "]]", S = "[[" + L("T045") + "]]";
    const QString P = ModelloTitolarioPredefinito();
    QCOMPARE(P, "[[" + L("T003") + "]]");
    // Null template: the protocol number's placeholder alone, untouched.
    QCOMPARE(TitolarioDaIDSottoClasse(a.c, "9"), P);
    QVERIFY(a.exec("UPDATE Opzioni SET VisualizzazioneTitolario = ?",
                   {T + "." + C + "." + S + "/" + T + "-" + P}));
    // The title's placeholder stands twice in the template and both are replaced. The protocol
    // number's placeholder is left in place.
    QCOMPARE(TitolarioDaIDSottoClasse(a.c, "9"), "II.3.b/II-" + P);
    // Levels below the requested one become empty, but the template's own punctuation stays:
    // "II.3./II-" for a class and "II../II-" for a title.
    QCOMPARE(TitolarioDaIDClasse(a.c, "7"), "II.3./II-" + P);
    QCOMPARE(TitolarioDaIDTitolo(a.c, "1"), "II../II-" + P);
    // Placeholders match exactly: another letter case stays.
    QVERIFY(a.exec("UPDATE Opzioni SET VisualizzazioneTitolario = ?", {T.toLower() + T}));
    QCOMPARE(TitolarioDaIDTitolo(a.c, "1"), T.toLower() + "II");
    // An empty title key writes number 0: nothing, "0" or the grave accent.
    QVERIFY(a.exec("UPDATE Opzioni SET VisualizzazioneTitolario = ?", {T}));
    // The styles are still Null here, so the title is written in Roman, which has nothing for 0.
    QCOMPARE(TitolarioDaIDTitolo(a.c, ""), QString());
    QVERIFY(a.stili(1, 1, 2));
    QCOMPARE(TitolarioDaIDTitolo(a.c, ""), QString("0"));
    QVERIFY(a.stili(2, 1, 2));
    QCOMPARE(TitolarioDaIDTitolo(a.c, ""), QString("`"));
    // An unknown code leaves the level's placeholder; an empty template stays empty.
    QVERIFY(a.stili(3, 1, 2));
    // This differs from the classification text, where an unknown code removes the number and
    // keeps the description.
    QCOMPARE(TitolarioDaIDTitolo(a.c, "1"), T);
    QVERIFY(a.exec("UPDATE Opzioni SET VisualizzazioneTitolario = ''"));
    QCOMPARE(TitolarioDaIDSottoClasse(a.c, "9"), QString());
    QVERIFY(s.shown().isEmpty());
    // An empty key is accepted for a title but is a failure for a class. The check just above
    // shows that the earlier calls gave no message, so the two counted next come from this call
    // and the one after it.
    QVERIFY(TitolarioDaIDClasse(a.c, "").isEmpty());
    QVERIFY(TitolarioDaIDSottoClasse(a.c, "12").isEmpty());
    QCOMPARE(s.shown().size(), 2);
    QVERIFY(!s.shown().at(0).text.contains("Err ="));
    QVERIFY2(s.shown().at(0).detail.contains("TitolarioDaIDClasse"), qPrintable(s.shown().at(0).detail));
}

void TstSchemeTexts::treeShapeAndOrphans() {
    Schema a;
    QVERIFY(a.ok);
    // Key 7 is also the key of a class, and number 1 sorts this title before the one with key 1
    // and number 2. Its Null description must leave "I " with an empty text.
    QVERIFY(a.exec("INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) VALUES (7, 1, NULL)"));
    // A class without a title and one whose title is gone, with sub-classes.
    QVERIFY(
        a.exec("INSERT INTO Classi (IDClasse, IDTitolo, Classe, Descrizione) VALUES (8, NULL, 1, 'Orfana')"));
    // Hangs below the class that has no title. Neither row may appear among the six expected
    // nodes.
    QVERIFY(a.exec(
        "INSERT INTO SottoClassi (IDSottoClasse, IDClasse, SottoClasse, Descrizione) VALUES (3, 8, 1, 'x')"));
    QVERIFY(a.exec("INSERT INTO Classi (IDClasse, IDTitolo, Classe, Descrizione) VALUES (1, 7, 1, 'Prima')"));
    // Number 27 is past "z" and is expected as "{", since 96 + 27 = 123.
    QVERIFY(a.exec("INSERT INTO SottoClassi (IDSottoClasse, IDClasse, SottoClasse, Descrizione) VALUES (7, "
                   "1, 27, 'y')"));
    vlt::dialogs::Script s;
    // Titles first in number order, then classes, then sub-classes; title 7
    // and class 7 keep apart by their prefixes; Null styles give the defaults.
    QCOMPARE(a.albero(), QStringList({">_7:I ", ">_1:II Affari", "_7>c1:1 Prima", "_1>c7:3 Personale",
                                      "c7>s9:b Assunzioni", "c1>s7:{ y"}));
    // In the tree an unknown code falls back to the level's default style, whereas the
    // classification text leaves the number out.
    QVERIFY(a.stili(3, 3, 3));
    QCOMPARE(a.albero().at(1), QString(">_1:II Affari"));
    QCOMPARE(a.albero().at(3), QString("_1>c7:3 Personale"));
    // No title: no node at all, whatever the other levels hold.
    QVERIFY(a.exec("UPDATE Classi SET IDTitolo = NULL") && a.exec("DELETE FROM Titoli"));
    QVERIFY(a.albero().isEmpty());
    QVERIFY(s.shown().isEmpty());
}

void TstSchemeTexts::treeGoesOnPastNumbersAStyleCannotShow() {
    Schema a;
    QVERIFY(a.ok);
    // Two titles beyond 3999 and, below, two sub-classes beyond 159: with a pair of each kind, a
    // message per node would give four messages, not two.
    QVERIFY(a.exec("INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) VALUES (2, 4000, 'Grande'), (3, 4001, "
                   "'Enorme')"));
    QVERIFY(a.exec("INSERT INTO SottoClassi (IDSottoClasse, IDClasse, SottoClasse, Descrizione) VALUES "
                   "(10, 7, 160, 'Oltre'), (11, 7, 161, 'Ancora')"));
    vlt::dialogs::Script s;
    const QStringList t = a.albero();
    // Three titles, one class and three sub-classes: a number that cannot be shown drops out of
    // the text, but its node stays.
    QCOMPARE(t.size(), 7);
    QVERIFY(t.contains(">_2: Grande"));
    QVERIFY(t.contains("c7>s10: Oltre"));
    QVERIFY(t.contains("c7>s11: Ancora"));
    // Told once per kind and reading, not once per node.
    QCOMPARE(s.shown().size(), 2);
    QCOMPARE(s.shown().at(0).text, L("0436"));
    QVERIFY(s.shown().at(1).detail.startsWith("CaricaTitolario \r"));
    QCOMPARE(s.shown().at(1).text, L("AG44"));
}

void TstSchemeTexts::treeReadsOncePerLevel() {
    Schema a;
    QVERIFY(a.ok);
    // Empties the tables from the lowest level up, so no row is left pointing to a deleted parent
    // along the way.
    QVERIFY(a.exec("DELETE FROM SottoClassi") && a.exec("DELETE FROM Classi") &&
            a.exec("DELETE FROM Titoli"));
    QVERIFY(a.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                   "INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) SELECT i, i, 'Titolo ' || i FROM n "
                   "WHERE i <= 20"));
    // Integer division spreads the rows evenly: i from 0 to 9 gives title 1 with classes 1 to 10,
    // and i = 199 gives key 200, title 20, number 10.
    QVERIFY(a.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199) "
                   "INSERT INTO Classi (IDClasse, IDTitolo, Classe, Descrizione) "
                   "SELECT i + 1, i / 10 + 1, i % 10 + 1, 'Classe ' || i FROM n"));
    // Ten sub-classes per class in the same way: i = 1999 gives key 2000, class 200 and number 10,
    // the last node checked below, whose letter is 96 + 10 = 106, "j".
    QVERIFY(a.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999) "
                   "INSERT INTO SottoClassi (IDSottoClasse, IDClasse, SottoClasse, Descrizione) "
                   "SELECT i + 1, i / 10 + 1, i % 10 + 1, 'Sottoclasse ' || i FROM n"));
    // Taken after the inserts, so the difference counts only the statements run by the tree
    // reading.
    const qint64 prima = a.c.statementsRun();
    bool ok = false;
    const QList<NodoTitolario> nodi = NodiTitolario(a.c, &ok);
    QVERIFY(ok);
    QCOMPARE(a.c.statementsRun() - prima, qint64(4)); // the options, then one per level
    QCOMPARE(nodi.size(), 20 + 200 + 2000);
    QCOMPARE(nodi.at(0).testo, QString("I Titolo 1"));
    // The 20 titles fill positions 0 to 19, so position 20 is the first class, whose parent is
    // title 1.
    QCOMPARE(nodi.at(20).chiavePadre, QString("_1"));
    QCOMPARE(nodi.last().testo, QString("j Sottoclasse 1999"));
}

void TstSchemeTexts::levelNumbersAndKeys() {
    Schema a;
    QVERIFY(a.ok);
    LivelloAggiunto n;
    QString err;
    // Numbers count within the parent, keys over the whole table.
    QVERIFY(AggiungiLivelloTitolario(a.c, LivelloTitolario::Titolo, 0, "  Nuovo titolo ", "", &n, &err));
    QCOMPARE(n.id, qint64(2));
    // The new number follows the highest in use, 2, and does not fill the free number 1.
    QCOMPARE(n.numero, qint64(3));
    // The class table's highest key is 7, so the key is 8, but title 2 has no classes yet and
    // numbering starts at 1. The quotes in the second text must come back unchanged when read
    // below.
    QVERIFY(AggiungiLivelloTitolario(a.c, LivelloTitolario::Classe, 2, "Prima", "Oggetto ' \"", &n, &err));
    QCOMPARE(n.id, qint64(8));
    QCOMPARE(n.numero, qint64(1));
    // Title 1 already has class 3, so this one gets 4; its key is 9, the one deleted further down.
    QVERIFY(AggiungiLivelloTitolario(a.c, LivelloTitolario::Classe, 1, "Dopo la 3", "", &n, &err));
    QCOMPARE(n.numero, qint64(4));
    QVERIFY(AggiungiLivelloTitolario(a.c, LivelloTitolario::SottoClasse, 7, "Terza", "", &n, &err));
    QCOMPARE(n.numero, qint64(3));
    QString d, o;
    QVERIFY(LeggiTestiLivelloTitolario(a.c, LivelloTitolario::Titolo, 2, &d, &o));
    // The blanks round the text given at the insertion are gone from the stored one.
    QCOMPARE(d, QString("Nuovo titolo"));
    QVERIFY(LeggiTestiLivelloTitolario(a.c, LivelloTitolario::Classe, 8, &d, &o));
    QCOMPARE(o, QString("Oggetto ' \""));
    // A parent that is not there: nothing written, and it says why.
    QVERIFY(!AggiungiLivelloTitolario(a.c, LivelloTitolario::SottoClasse, 99, "X", "", &n, &err));
    QCOMPARE(err, L("TS03"));
    // Only the fixture's sub-class and "Terza" are there, so the refused insertion left no row.
    QCOMPARE(a.c.scalar("SELECT COUNT(*) FROM SottoClassi").toInt(), 2);
    // Deleting the last class and adding one gives its number again.
    QVERIFY(EliminaLivelloTitolario(a.c, LivelloTitolario::Classe, 9, 1, &err));
    QVERIFY(AggiungiLivelloTitolario(a.c, LivelloTitolario::Classe, 1, "Di nuovo", "", &n, &err));
    QCOMPARE(n.numero, qint64(4));
    // The texts just read are handed to the change below together with the new ones.
    QVERIFY(LeggiTestiLivelloTitolario(a.c, LivelloTitolario::SottoClasse, 9, &d, &o));
    QVERIFY(ModificaLivelloTitolario(a.c, LivelloTitolario::SottoClasse, 9, " Assunzioni 2 ", "",
                                     {d, o, {}, {}}, &err));
    QVERIFY(!ModificaLivelloTitolario(a.c, LivelloTitolario::SottoClasse, 99, "x", "", {}, &err));
    QCOMPARE(err, L("TS04"));
}

void TstSchemeTexts::deleteRefusedWhileUsed() {
    Schema a;
    QVERIFY(a.ok);
    // Entry 1 uses all three levels and entry 2 only title and class, so the sub-class has one
    // user and the class two.
    QVERIFY(a.exec(
        "INSERT INTO Protocolli (IDProtocollo, IDTitolo, IDClasse, IDSottoClasse) VALUES (1, 1, 7, 9), "
        "(2, 1, 7, NULL)"));
    QString motivo;
    // The sub-class: one entry uses it.
    QVERIFY(!EliminaLivelloTitolario(a.c, LivelloTitolario::SottoClasse, 9, 1, &motivo));
    QCOMPARE(motivo, L("TS02") + "\n" + L("TS07"));
    // The class: two entries and a sub-class.
    QVERIFY(!EliminaLivelloTitolario(a.c, LivelloTitolario::Classe, 7, 1, &motivo));
    // The reasons follow the opening line one per line: first the entries, with their number put
    // in place of [N], then the sub-class. A single entry has its own wording, TS07, without a
    // number.
    QCOMPARE(motivo, L("TS02") + "\n" + L("TS01").replace("[N]", "2") + "\n" + L("TS09"));
    // The title, too: its key would go to the next new title.
    QVERIFY(a.exec("DELETE FROM Protocolli") && a.exec("DELETE FROM SottoClassi") &&
            a.exec("DELETE FROM Classi"));
    // With classes and sub-classes gone, this entry is the only thing that still holds the title,
    // so only its reason may appear.
    QVERIFY(a.exec("INSERT INTO Protocolli (IDProtocollo, IDTitolo) VALUES (3, 1)"));
    QVERIFY(!EliminaLivelloTitolario(a.c, LivelloTitolario::Titolo, 1, 1, &motivo));
    QCOMPARE(motivo, L("TS02") + "\n" + L("TS07"));
    QCOMPARE(a.c.scalar("SELECT COUNT(*) FROM Titoli").toInt(), 1);
    QVERIFY(a.exec("DELETE FROM Protocolli"));
    // The same call succeeds once the entry is gone, so the entry alone caused the refusal.
    QVERIFY(EliminaLivelloTitolario(a.c, LivelloTitolario::Titolo, 1, 1, &motivo));
    QCOMPARE(a.c.scalar("SELECT COUNT(*) FROM Titoli").toInt(), 0);
}

// The tests open no windows, so a QCoreApplication is enough. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstSchemeTexts)
#include "tst_scheme_texts.moc"
