// Case files without a window: the history memo, the number and folder a new
// case takes, the list's and search's conditions with hostile text.

#include "DatabaseDelProgramma.h"
#include "core/cases/Pratiche.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {
using Chiavi = QList<int>;

// The memo's line break is CRLF on every platform, so the expected texts are built with it and not
// with a bare newline.
const QString kCrLf = QStringLiteral("\r\n");
// The rule between two blocks of the memo, exactly 100 dashes; bloccoStoria() compares whole
// strings, so its length matters.
const QString kRiga = QString(100, QLatin1Char('-'));

// Creates a case and returns an empty string on success. On failure a blank is added to the error,
// so that even an empty message differs from success. The number is handed out in both outcomes,
// so check the returned text first.
QString creaPratica(vlt::db::Connection &c, const QString &titolo, int *numero = nullptr) {
    DatiNuovaPratica d;
    d.Titolo = titolo;
    d.DataApertura = QDateTime(QDate(2026, 3, 4), QTime(0, 0));
    // The title is repeated in the description, so a text search finds the case through either
    // field; a test that needs only one of them must clear the other.
    d.Descrizione = QStringLiteral("nota ") + titolo;
    d.IDUtente = 1;
    const EsitoNumeroPratica e = CreaNuovaPratica(c, d, 2000);
    if (numero)
        *numero = e.IDPratica;
    return e.ok ? QString() : e.errore + QStringLiteral(" ");
}

// Returns the first column of every row, sorted, because the lists promise no order here. A query
// that fails to open adds -1, so a broken statement cannot pass for an expected empty list.
Chiavi righe(vlt::db::Connection &c, const vlt::db::SqlCondition &s) {
    vlt::db::Recordset rs = c.query(s.sql, s.values);
    Chiavi out;
    if (!rs.isOpen())
        out << -1;
    for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
        out << rs.value(0).toInt();
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

// Each test builds its own database, so the cases and numbers of one never reach another. What
// they do share is the program state behind Stato(), which has to be put back after use.
class TstCases : public QObject {
    Q_OBJECT
private slots:
    // Runs before every function and every data row, so the program folder is set whichever test
    // is run alone.
    void init() { ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share")); }
    void bloccoStoria_data();
    void bloccoStoria();
    void numerazione_data();
    void numerazione();
    void numeroPresoNelFrattempo();
    void cartellaDellaPratica();
    void cartellaNonSpostataNonResta();
    void testoOstileTrovatoComeScritto_data();
    void testoOstileTrovatoComeScritto();
    void numeroNonNumericoRifiutato_data();
    void numeroNonNumericoRifiutato();
    void filtroNonAllargaLaVisibilita();
    void visibilitaDellUtenteChiesto_data();
    void visibilitaDellUtenteChiesto();
    void filtriDellaLista();
    void contattoDellaPratica_data();
    void contattoDellaPratica();
};

void TstCases::bloccoStoria_data() {
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("nota");
    QTest::addColumn<QString>("automatiche");
    QTest::addColumn<QString>("atteso");
    // The heading of a block: the two last arguments of the call joined by " - ", then a line
    // break.
    const QString t = QStringLiteral("D - u") + kCrLf;
    // An empty memo always gets its heading, even with no note. The automatic line "x" is dropped,
    // since a first block has nothing to report as changed.
    QTest::newRow("first block, empty note") << ""
                                             << ""
                                             << "x" << t;
    // A memo of blanks counts as empty and is replaced, not extended, so no rule precedes the
    // heading. The note keeps its own blanks.
    QTest::newRow("first block on blanks keeps the note as typed") << "  "
                                                                   << " a "
                                                                   << "" << t + " a ";
    // A note of blanks counts as no note; with no automatic lines either, the memo comes back
    // untouched, without an empty block.
    QTest::newRow("nothing new leaves the memo") << "m"
                                                 << "   "
                                                 << ""
                                                 << "m";
    // A later block goes after the old text: line break, rule, line break, heading, note.
    QTest::newRow("note") << "m"
                          << "n"
                          << ""
                          << "m" + kCrLf + kRiga + kCrLf + t + "n";
    QTest::newRow("automatic lines only") << "m"
                                          << ""
                                          << "s"
                                          << "m" + kCrLf + kRiga + kCrLf + t + "s";
    // Automatic lines come first and the typed note last, with one line break between them.
    QTest::newRow("both") << "m"
                          << "n"
                          << "s"
                          << "m" + kCrLf + kRiga + kCrLf + t + "s" + kCrLf + "n";
}

void TstCases::bloccoStoria() {
    QFETCH(QString, memo);
    QFETCH(QString, nota);
    QFETCH(QString, automatiche);
    QFETCH(QString, atteso);
    QCOMPARE(AggiungiBloccoStoria(memo, nota, automatiche, QStringLiteral("D"), QStringLiteral("u")), atteso);
}

// The next number is the highest one plus 1: {1, 5} gives 6, not 2. An empty table starts at 1.
void TstCases::numerazione_data() {
    QTest::addColumn<Chiavi>("esistenti");
    QTest::addColumn<int>("atteso");
    QTest::newRow("empty table") << Chiavi{} << 1;
    QTest::newRow("gaps are not filled") << Chiavi{1, 5} << 6;
    QTest::newRow("in a row") << Chiavi{1, 2, 3} << 4;
}

void TstCases::numerazione() {
    QFETCH(Chiavi, esistenti);
    QFETCH(int, atteso);
    DatabaseDelProgramma r;
    QVERIFY(r.ok);
    // The rows are inserted directly, because creaPratica() would pick its own numbers and could
    // not leave a gap.
    for (int k : esistenti)
        QVERIFY(r.c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (?, 'x')", {k}));
    int n = 0;
    QCOMPARE(creaPratica(r.c, "nuova", &n), QString());
    QCOMPARE(n, atteso);
    // A duplicate of it is one more case, numbered after it.
    QCOMPARE(creaPratica(r.c, "nuova", &n), QString());
    QCOMPARE(n, atteso + 1);
    // Creating a case must leave no row with a negative number behind.
    QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM Pratiche WHERE IDPratica < 0").toInt(), 0);
    // n now holds the second case's number, so this reads the description of the duplicate.
    QCOMPARE(r.c.scalar("SELECT Descrizione FROM Pratiche WHERE IDPratica = ?", {n}).toString(),
             QStringLiteral("nota nuova"));
}

// Asking for the next number reserves nothing: it is worked out from the rows stored at that
// moment. Whoever shows a number early must ask again just before storing, as done here, where 2
// turns into 3.
void TstCases::numeroPresoNelFrattempo() {
    DatabaseDelProgramma r;
    QVERIFY(r.ok);
    QVERIFY(r.c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (1, 'x')"));
    const QString dossiers = r.w.file("Dossiers");
    QVERIFY(QDir().mkpath(dossiers));
    // The number shown was 2; meanwhile another program stored case 2.
    const int mostrato = ProssimoNumeroPratica(r.c);
    QCOMPARE(mostrato, 2);
    QVERIFY(r.c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (2, 'other')"));
    const int numero = ProssimoNumeroPratica(r.c);
    QCOMPARE(numero, 3);
    QVERIFY(r.c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (?, 'mine')", {numero}));
    // The row must already exist: this step gives it a folder and records the folder's name.
    // Dossiers is empty, so the plain number "3" is free and needs no suffix.
    const EsitoNumeroPratica e = CompletaNuovaPratica(r.c, numero, dossiers, true);
    QVERIFY(e.ok);
    QCOMPARE(e.CartellaFile, QStringLiteral("3"));
    QCOMPARE(r.c.scalar("SELECT CartellaFile FROM Pratiche WHERE Titolo = 'mine'").toString(),
             QStringLiteral("3"));
}

void TstCases::cartellaDellaPratica() {
    DatabaseDelProgramma r;
    QVERIFY(r.ok);
    const QString dossiers = r.w.file("Dossiers");
    // Both "1" and "1(1)" are taken, so the search for a free name has to go past the first suffix
    // and stop at "1(2)".
    QVERIFY(QDir().mkpath(dossiers + "/1"));
    QVERIFY(QDir().mkpath(dossiers + "/1(1)"));
    const QString staging = r.w.file("staging/1");
    QVERIFY(QDir().mkpath(staging));
    // A dot file is easily missed by a directory listing. It has to count as a document and travel
    // with the folder, or it would be lost when the staging folder goes.
    QFile f(staging + "/.nascosto");
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
    // Closed before the move, so that the content is flushed and no open handle holds the file.
    f.close();
    QVERIFY(CartellaConDocumenti(staging));
    QVERIFY(r.c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (1, 'a')"));
    const EsitoNumeroPratica e = CompletaNuovaPratica(r.c, 1, dossiers, true);
    QVERIFY(e.ok);
    QCOMPARE(e.IDPratica, 1);
    // Folders left by earlier cases of that number are not taken over.
    QCOMPARE(e.CartellaFile, QStringLiteral("1(2)"));
    // The move takes the name chosen by the step before, so the two calls must run in this order.
    // Afterwards the staging folder itself is gone, not just emptied.
    QVERIFY(SpostaDocumentiPratica(r.c, e.IDPratica, staging, dossiers, e.CartellaFile));
    QVERIFY(QFile::exists(dossiers + "/1(2)/.nascosto"));
    QVERIFY(!QFile::exists(staging));
}

void TstCases::cartellaNonSpostataNonResta() {
    DatabaseDelProgramma r;
    QVERIFY(r.ok);
    const QString dossiers = r.w.file("Dossiers");
    const QString staging = r.w.file("staging/4");
    QVERIFY(QDir().mkpath(staging));
    QFile f(staging + "/a.txt");
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
    f.close();
    // The row already names folder 4, as it would after the case was stored and before its
    // documents are moved.
    QVERIFY(r.c.exec("INSERT INTO Pratiche (IDPratica, Titolo, CartellaFile) VALUES (4, 'a', '4')"));
    // Something took the name between the commit and the move.
    QVERIFY(QDir().mkpath(dossiers));
    // A plain file, not a folder, holds the name "4", so the move cannot succeed.
    QFile occupante(dossiers + "/4");
    QVERIFY(occupante.open(QIODevice::WriteOnly));
    occupante.close();
    // On failure nothing is lost and nothing false is recorded: the document stays in staging, and
    // the folder name is set back to NULL so the case does not point to a folder it never got.
    QVERIFY(!SpostaDocumentiPratica(r.c, 4, staging, dossiers, "4"));
    QVERIFY(QFile::exists(staging + "/a.txt"));
    QVERIFY(r.c.scalar("SELECT CartellaFile FROM Pratiche WHERE IDPratica = 4").isNull());
    QVERIFY(!QFileInfo(dossiers + "/4").isDir());
}

// Each text holds something that SQL or LIKE could read as syntax: a quote ends a literal, % and _
// are wildcards, a backslash may act as an escape, and brackets are a character set in some
// dialects.
void TstCases::testoOstileTrovatoComeScritto_data() {
    QTest::addColumn<QString>("testo");
    QTest::newRow("quote") << "l'atto";
    QTest::newRow("percent") << "50%";
    QTest::newRow("underscore") << "a_b";
    QTest::newRow("backslash") << "c:\\x";
    QTest::newRow("sql") << "x') OR (1=1 --";
    QTest::newRow("brackets") << "[ab]";
    QTest::newRow("accents") << "Perché ÀÈ";
}

void TstCases::testoOstileTrovatoComeScritto() {
    QFETCH(QString, testo);
    DatabaseDelProgramma r;
    QVERIFY(r.ok);
    int mio = 0;
    // The text sits in the middle of the title, so the search must match a part and not only the
    // whole or the beginning.
    QCOMPARE(creaPratica(r.c, QStringLiteral("prima ") + testo + QStringLiteral(" dopo"), &mio), QString());
    // Cases the pattern would match if its characters acted as wildcards.
    for (const char *altro : {"50x", "aXb", "c:x", "a", "b", "perche ae", "xyz"})
        QCOMPARE(creaPratica(r.c, QString::fromUtf8(altro)), QString());
    // The secondary number gets the same text and is read by the last search below. The title is
    // then read back to show that it was stored exactly as typed.
    QVERIFY(r.c.exec("UPDATE Pratiche SET NumPraticaSecondario = ? WHERE IDPratica = ?", {testo, mio}));
    QCOMPARE(r.c.scalar("SELECT Titolo FROM Pratiche WHERE IDPratica = ?", {mio}).toString(),
             QStringLiteral("prima ") + testo + QStringLiteral(" dopo"));

    // Searched as typed and in capitals, since letter case must not matter, accented letters
    // included: "PERCHÉ ÀÈ" finds "Perché ÀÈ", while the decoy "perche ae" must stay out.
    for (const QString &cercato : {testo, testo.toUpper()}) {
        FiltroPratiche f;
        f.Testo = cercato;
        vlt::db::SqlCondition k;
        QString chiave;
        QVERIFY(CondizioneFiltroPratiche(f, &k, &chiave));
        // Exactly one row is expected. With "50%" the decoy "50x" would join it if the percent
        // sign worked as a wildcard, and with "a_b" so would "aXb".
        QCOMPARE(righe(r.c, SelectListaPratiche(r.c.dialect(), {}, k, false)), Chiavi{mio});
        QCOMPARE(righe(r.c, SelectCercaPratica({}, k, "Sì", "No")), Chiavi{mio});
    }
    // A whole secondary number.
    FiltroPratiche f;
    f.Testo = testo;
    // Title and description no longer contain the text, so a match can only come from the
    // secondary number.
    QVERIFY(r.c.exec("UPDATE Pratiche SET Titolo = 'z', Descrizione = NULL WHERE IDPratica = ?", {mio}));
    vlt::db::SqlCondition k;
    QString chiave;
    QVERIFY(CondizioneFiltroPratiche(f, &k, &chiave));
    QCOMPARE(righe(r.c, SelectListaPratiche(r.c.dialect(), {}, k, true)), Chiavi{mio});
}

// The key names the field at fault: both bad numbers give 0524, the impossible date 0530.
// 31/02/2024 has the right shape but is no day of the calendar.
void TstCases::numeroNonNumericoRifiutato_data() {
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("chiave");
    QTest::newRow("condition") << "0) OR (1=1"
                               << ""
                               << "0524";
    QTest::newRow("decimal") << "1,5"
                             << ""
                             << "0524";
    QTest::newRow("not a date") << ""
                                << "31/02/2024"
                                << "0530";
}

void TstCases::numeroNonNumericoRifiutato() {
    QFETCH(QString, numero);
    QFETCH(QString, data);
    QFETCH(QString, chiave);
    FiltroPratiche f;
    f.Numero = numero;
    f.DataDa = data;
    vlt::db::SqlCondition k;
    QString rifiuto;
    // An empty field is no filter and is not refused, so in each row only the field that is filled
    // in can cause the refusal.
    QVERIFY(!CondizioneFiltroPratiche(f, &k, &rifiuto));
    QCOMPARE(rifiuto, chiave);
}

void TstCases::filtroNonAllargaLaVisibilita() {
    DatabaseDelProgramma r;
    QVERIFY(r.ok);
    QVERIFY(r.c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria')"));
    // Without a WHERE this closes every sector to general use, so only the link of user 2 to
    // sector 2 opens one.
    QVERIFY(r.c.exec("UPDATE Settori SET GestitoDaTuttiGliUtenti = 0"));
    QVERIFY(r.c.exec("INSERT INTO Utenti (IDUtente, UserID) VALUES (2, 'mario')"));
    QVERIFY(r.c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (2, 2)"));
    // One case in a hidden sector, one in the user's own and one without a sector, all titled "a",
    // so only visibility can tell them apart.
    QVERIFY(r.c.exec("INSERT INTO Pratiche (IDPratica, Titolo, IDSettore) VALUES (1, 'a', 1), (2, 'a', 2), "
                     "(3, 'a', NULL)"));
    // The signed-in user is program-wide state. It is set just for this call and put back to 0 at
    // once, before any check can leave the function early.
    Stato().IDUtenteCorrente = 2;
    const CondizioneSQL vis = CondizioneBarraPratiche(r.c, 2);
    Stato().IDUtenteCorrente = 0;
    FiltroPratiche f;
    // Pasted into the statement, this text would close the parenthesis and add a condition that is
    // always true. Handled as a value it is just a title nobody has, so nothing is found.
    f.Testo = "a') OR (1=1";
    vlt::db::SqlCondition k;
    QString chiave;
    QVERIFY(CondizioneFiltroPratiche(f, &k, &chiave));
    QCOMPARE(righe(r.c, SelectListaPratiche(r.c.dialect(), vis, k, false)), Chiavi{});
    f.Testo = "a";
    QVERIFY(CondizioneFiltroPratiche(f, &k, &chiave));
    // All three titles match, yet case 1 stays out: the filter is joined to the visibility
    // condition and can only narrow it. Case 3 shows although it has no sector.
    QCOMPARE(righe(r.c, SelectListaPratiche(r.c.dialect(), vis, k, false)), (Chiavi{2, 3}));
    QCOMPARE(righe(r.c, SelectCercaPratica(vis, k, "Sì", "No")), (Chiavi{2, 3}));
    // The closed column is read in words.
    QVERIFY(r.c.exec("UPDATE Pratiche SET Chiusa = 1 WHERE IDPratica = 3"));
    // The two words are passed in and come back in the Chiusa column in place of the stored value.
    const vlt::db::SqlCondition cerca =
        SelectCercaPratica(vis, k, QStringLiteral("Sì"), QStringLiteral("No"));
    QStringList chiuse;
    vlt::db::Recordset rs =
        r.c.query(cerca.sql + QStringLiteral(" ORDER BY Pratiche.IDPratica"), cerca.values);
    for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
        chiuse << rs.value(QStringLiteral("Chiusa")).toString();
    // Ordered by number, so the first word belongs to case 2, never marked closed, and the second
    // to case 3.
    QCOMPARE(chiuse, (QStringList{QStringLiteral("No"), QStringLiteral("Sì")}));
    // A condition that cannot be built shows nothing.
    QCOMPARE(righe(r.c, SelectListaPratiche(r.c.dialect(), CondizioneNessunaRiga(), {}, false)), Chiavi{});
}

// The cases user 2 (sector 2 of 1 and 2) may see, whoever is signed in: his
// own notifications widen them, the signed-in user's do not, and being in
// charge of a case in a hidden sector shows nothing more.
void TstCases::visibilitaDellUtenteChiesto_data() {
    QTest::addColumn<int>("firmato");          // the user signed in
    QTest::addColumn<Chiavi>("notificateLui"); // cases notified to user 2
    QTest::addColumn<Chiavi>("notificateAltro");
    // 0 stands for none of them: then every case is in the charge of user 3.
    QTest::addColumn<int>("inCarico"); // case whose user in charge is user 2
    QTest::addColumn<Chiavi>("viste");
    // Cases 2 and 3 are seen in every row, one through the user's sector and one for having none.
    // Case 1 is the one that varies, and only a notification to user 2 brings it in.
    QTest::newRow("signed in himself, notified") << 2 << Chiavi{1} << Chiavi{} << 0 << (Chiavi{1, 2, 3});
    QTest::newRow("another signed in, notified to him")
        << 3 << Chiavi{1} << Chiavi{} << 0 << (Chiavi{1, 2, 3});
    QTest::newRow("notified only to the one signed in") << 3 << Chiavi{} << Chiavi{1} << 0 << (Chiavi{2, 3});
    QTest::newRow("nobody signed in, notified to him")
        << 0 << Chiavi{1} << Chiavi{} << 0 << (Chiavi{1, 2, 3});
    QTest::newRow("in charge in a hidden sector") << 2 << Chiavi{} << Chiavi{} << 1 << (Chiavi{2, 3});
}

void TstCases::visibilitaDellUtenteChiesto() {
    QFETCH(int, firmato);
    QFETCH(Chiavi, notificateLui);
    QFETCH(Chiavi, notificateAltro);
    QFETCH(int, inCarico);
    QFETCH(Chiavi, viste);
    DatabaseDelProgramma r;
    QVERIFY(r.ok);
    QVERIFY(r.c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria')"));
    QVERIFY(r.c.exec("UPDATE Settori SET GestitoDaTuttiGliUtenti = 0"));
    QVERIFY(r.c.exec("INSERT INTO Utenti (IDUtente, UserID) VALUES (2, 'mario'), (3, 'luisa')"));
    // User 3 belongs to sector 1 and not 2, so a condition built by mistake for the signed-in user
    // would show case 1 and hide case 2.
    QVERIFY(r.c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (2, 2), (1, 3)"));
    // Case 1 goes to user 2 only when inCarico is 1; the other two are always in the charge of
    // user 3.
    QVERIFY(r.c.exec("INSERT INTO Pratiche (IDPratica, Titolo, IDSettore, IDUtente) VALUES (1, 'a', 1, ?), "
                     "(2, 'b', 2, 3), (3, 'c', NULL, 3)",
                     {inCarico == 1 ? 2 : 3}));
    for (int p : notificateLui)
        QVERIFY(r.c.exec("INSERT INTO DettaglioPraticheUtenti (IDPratica, IDUtente) VALUES (?, 2)", {p}));
    for (int p : notificateAltro)
        QVERIFY(r.c.exec("INSERT INTO DettaglioPraticheUtenti (IDPratica, IDUtente) VALUES (?, 3)", {p}));
    Stato().IDUtenteCorrente = firmato;
    // Records the message boxes that would be shown, so the check below proves that the condition
    // is built without any error message.
    vlt::dialogs::Script script;
    const CondizioneSQL vis = CondizioneBarraPratiche(r.c, 2);
    // Reset before the first check, because a failing QCOMPARE returns at once and would leave the
    // user signed in for later tests.
    Stato().IDUtenteCorrente = 0;
    QCOMPARE(script.shown().size(), 0);
    QCOMPARE(righe(r.c, SelectListaPratiche(r.c.dialect(), vis, {}, true)), viste);
}

void TstCases::filtriDellaLista() {
    DatabaseDelProgramma r;
    QVERIFY(r.ok);
    QVERIFY(r.c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria')"));
    QVERIFY(r.c.exec(
        "INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDSettore, IDContatto) VALUES "
        "(1, 'a', '2026-01-10 00:00:00', 0, 2, 'C1'), (2, 'b', '2026-01-20 15:00:00', 1, NULL, NULL), "
        "(3, 'c', '2026-02-01 00:00:00', 0, NULL, 'C2')"));
    // Gives -2 for a filter that is refused, which differs both from the -1 of righe() for a
    // failed query and from an empty list.
    auto lista = [&](const FiltroPratiche &f) {
        vlt::db::SqlCondition k;
        QString chiave;
        return CondizioneFiltroPratiche(f, &k, &chiave)
                   ? righe(r.c, SelectListaPratiche(r.c.dialect(), {}, k, false))
                   : Chiavi{-2};
    };
    // A filter with nothing filled in restricts nothing.
    FiltroPratiche f;
    QCOMPARE(lista(f), (Chiavi{1, 2, 3}));
    // 1 keeps the open cases and 2 the closed ones; the default keeps both.
    f.ApertaChiusa = 1;
    QCOMPARE(lista(f), (Chiavi{1, 3}));
    f.ApertaChiusa = 2;
    QCOMPARE(lista(f), Chiavi{2});
    f = {};
    // Blanks around the number are ignored, not refused.
    f.Numero = " 3 ";
    QCOMPARE(lista(f), Chiavi{3});
    f = {};
    // The sector is matched by name, whatever the letter case; a case without a sector drops out.
    f.Settore = "ragioneria";
    QCOMPARE(lista(f), Chiavi{1});
    f = {};
    // Case 2 was opened on the 20th at 15:00. A comparison with midnight of that day would lose
    // it, so the limit has to cover the day to its end.
    f.DataA = "20/01/2026"; // the whole upper day
    QCOMPARE(lista(f), (Chiavi{1, 2}));
    // The upper date is still set, which makes the range 11 to 20 January: case 1, of the 10th,
    // falls out.
    f.DataDa = "11/01/2026";
    QCOMPARE(lista(f), Chiavi{2});
    f = {};
    f.IDContatto = "C2";
    QCOMPARE(lista(f), Chiavi{3});
    // The contact with a date range: both must hold.
    f.DataDa = "01/02/2026";
    QCOMPARE(lista(f), Chiavi{3});
    // Case 1 is of C1 but opened on 10 January, before the lower date, and case 3 has the date but
    // not the contact.
    f.IDContatto = "C1";
    QCOMPARE(lista(f), Chiavi{});
    // The same day at both ends is a range of one whole day, and case 1, opened at its midnight,
    // is inside.
    f.DataDa = "10/01/2026";
    f.DataA = "10/01/2026";
    QCOMPARE(lista(f), Chiavi{1});
}

void TstCases::contattoDellaPratica_data() {
    QTest::addColumn<QString>("contatto");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("trovato");
    // Neither contact has a nation: it is still found.
    QTest::newRow("company") << "C1"
                             << "Rossi & Figli 'srl'" << true;
    // The company field comes first, then Nome, with one blank between them.
    QTest::newRow("person") << "C2"
                            << "Bianchi Anna" << true;
    QTest::newRow("no contact") << ""
                                << "" << false;
    QTest::newRow("contact gone") << "C9"
                                  << "" << false;
}

// A case saved with its contact shows that contact's name in its picker.
void TstCases::contattoDellaPratica() {
    QFETCH(QString, contatto);
    QFETCH(QString, nome);
    QFETCH(bool, trovato);
    DatabaseDelProgramma r;
    QVERIFY(r.ok);
    QVERIFY(r.c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome) VALUES "
                     "('C1', 'Rossi & Figli ''srl''', NULL), ('C2', 'Bianchi', 'Anna')"));
    // No contact is stored as NULL, not as an empty string, as the picker would meet it in a real
    // row.
    QVERIFY(r.c.exec("INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDContatto) VALUES "
                     "(1, 'a', '2026-01-10 00:00:00', 0, ?)",
                     {contatto.isEmpty() ? QVariant() : QVariant(contatto)}));
    vlt::db::Recordset rs = r.c.query("SELECT IDContatto FROM Pratiche WHERE IDPratica = 1");
    QVERIFY(rs.hasCurrent());
    // A NULL contact reaches the function as an empty string. It answers with no value, the same
    // as for a contact since deleted, so the caller can tell "not found" from an empty name.
    const std::optional<QString> n = NomeContattoPratica(r.c, rs.value(0).toString());
    QCOMPARE(n.has_value(), trovato);
    QCOMPARE(n.value_or(QString()), nome);
}

// Needs no windows, so only a core application is created and the tests run without a display.
QTEST_GUILESS_MAIN(TstCases)
#include "tst_cases.moc"
