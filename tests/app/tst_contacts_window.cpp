// The contacts section as a user meets it: the list and its three filters,
// the card's save checks, group ticks kept or dropped with the edit, the
// referents tab, and the printed contact list.

#include "ProgramDatabaseTemplate.h"
#include "RiceventeContatto.h"
#include "TestDatabase.h"
#include "TestWorld.h"
#include "app/contacts/FiltroContatti.h"
#include "app/contacts/ReportContatti.h"
#include "app/contacts/dialogs/frmDettagliContatto.h"
#include "app/contacts/dialogs/frmNuovoContatto.h"
#include "app/contacts/frmAnagrafica.h"
#include "app/main-window/Main.h"
#include "app/print/StampantePredefinita.h"
#include "app/print/frmStampaReport.h"
#include "controls/html-report/Quorvel_ML.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/contacts/NuovoContatto.h"
#include "core/contacts/RicercaContatti.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace vlt;

namespace {

// Contacts of the fixture: id, legal status, surname, name, town, nation, e-mail, tax code.
struct Contatto {
    const char *id;
    int stato;
    const char *cognome;
    const char *nome;
    const char *comune;
    // A variant, so that a contact can be without a nation: the empty one is stored as null.
    QVariant nazione;
    const char *email;
    const char *codFiscale;
};

// The rows are chosen against each other. "Acme 100% Srl" and "Acme1000 Spa" show whether a
// percent sign is taken literally, "D'Angelo" tests quoting, and "Senza" has no nation. Several
// tests count on exactly six contacts and on C0000007 being the next free key.
const Contatto kContatti[] = {
    {"C0000001", 1, "Rossi", "Mario", "Bologna", 1, "mario@rossi.it", "RSSMRA85T10A562S"},
    {"C0000002", 1, "D'Angelo", "Anna", "Roma", 1, "", ""},
    {"C0000003", 3, "Acme 100% Srl", "", "Milano", 1, "info@acme.it", ""},
    {"C0000004", 3, "Northwind Ltd", "", "London", 8, "", ""},
    {"C0000005", 1, "Senza", "Nazione", "Roma", QVariant(), "", ""},
    {"C0000006", 1, "Acme1000 Spa", "", "Torino", 1, "", ""},
};

// Runs a query whose first column is the contact's key and collects the keys as a set, so the
// order of the rows plays no part. letterInNameOrder checks the order.
QSet<QString> chiavi(db::Connection &c, const SelectContatti &s) {
    QSet<QString> out;
    db::Recordset rs = c.query(s.sql, s.valori);
    for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext())
        out.insert(rs.value(0).toString());
    return out;
}

// Calls back at each paint of the widget it watches.
class OsservaPittura : public QObject {
public:
    explicit OsservaPittura(std::function<void()> f) : m_f(std::move(f)) {}
    // Called before the widget handles the event. Returning false lets the paint go on, so
    // watching does not change what is shown.
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            m_f();
        return false;
    }

private:
    std::function<void()> m_f;
};

// Expands last digits into keys: "3 6" becomes C0000003 and C0000006, and an empty text becomes
// the empty set. It fits the fixture's keys with a single significant digit.
QSet<QString> insieme(const QString &elenco) {
    QSet<QString> s;
    for (const QString &k : elenco.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        s.insert(QStringLiteral("C000000") + k);
    return s;
}

// The fixture's contacts, referents and groups.
// n contacts "Zeta 0000".. after the base ones, in one statement: on the
// server each is a round trip.
bool altriContatti(db::Connection &conn, int n) {
    // One pair of placeholders per contact and two values bound for each, 600 for n = 300. n must
    // be at least 1, as the statement needs a row after VALUES.
    QStringList righe;
    QVariantList valori;
    for (int i = 0; i < n; ++i) {
        righe << QStringLiteral("(?, ?)");
        valori << QStringLiteral("P%1").arg(i, 7, 10, QLatin1Char('0'))
               << QStringLiteral("Zeta %1").arg(i, 4, 10, QLatin1Char('0'));
    }
    return conn.exec("INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES " + righe.join(", "), valori);
}

// Writes the rows with plain SQL and does not store their search text, so a search has to find
// them without it. Stops at the first statement that fails and returns false.
bool contattiDiBase(db::Connection &conn) {
    for (const Contatto &c : kContatti)
        if (!conn.exec("INSERT INTO Contatti (IDContatto, IDStatoGiuridico, RagioneSociale, Nome, Comune, "
                       "IDCountry, Email, CodFiscale) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       {c.id, c.stato, c.cognome, c.nome, c.comune, c.nazione, c.email, c.codFiscale}))
            return false;
    // The memberships are what the filter tests expect: Fornitori holds contacts 3 and 4, Clienti
    // 3 and 5, L'Aquila only 2. Contact 6 is in no group.
    return conn.exec(
               "INSERT INTO Referenti (IDContatto, Cognome, Nome, Posizione) VALUES ('C0000004', 'Smith', "
               "'John', 'Sales_Manager'), ('C0000004', 'Brown', 'Jane', 'CEO')") &&
           conn.exec("INSERT INTO GruppiContatti (IDGruppo, Gruppo) VALUES (1, 'Fornitori'), (2, 'Clienti'), "
                     "(3, 'L''Aquila')") &&
           conn.exec("INSERT INTO DettaglioGruppiContatti (IDGruppo, IDContatto) VALUES (1, 'C0000003'), "
                     "(2, 'C0000003'), (1, 'C0000004'), (3, 'C0000002'), (2, 'C0000005')");
}

// Eighty contacts: name, town and notes; every fifth with a referent.
struct ContattoIndicizzato {
    // An empty referente means that the contact has none.
    QString id, cognome, nome, note, referente;
};
QList<ContattoIndicizzato> contattiIndicizzati() {
    const QStringList cognomi{"Rossi",      "Rossetti",
                              "Bianchi",    QStringLiteral("Nicolò Srl"),
                              "Zanardelli", QStringLiteral("Perché No"),
                              "Grossi",     "Verdi"};
    // Gives the same list at each call, which matters because the database is filled from one call
    // and the expected results are worked out from another. Contact 35, for instance, is "Nicolò
    // Srl" (35 % 8 = 3), has a quoted note (a multiple of 7) and the referent Neri (a multiple of
    // 5 but not of 10).
    QList<ContattoIndicizzato> out;
    for (int i = 0; i < 80; ++i)
        out << ContattoIndicizzato{QStringLiteral("K%1").arg(i, 7, 10, QLatin1Char('0')), cognomi.at(i % 8),
                                   QStringLiteral("N%1").arg(i),
                                   i % 7 == 0 ? QStringLiteral("Nota \"x\" %1").arg(i)
                                              : QStringLiteral("Nota %1").arg(i),
                                   i % 5 != 0    ? QString()
                                   : i % 10 == 0 ? QStringLiteral("Verdi")
                                                 : QStringLiteral("Neri")};
    return out;
}

// The fixture with the eighty contacts stored as the window stores them,
// their search text included: built once, copied for each test.
ProgramDatabaseTemplate &contattiIndicizzatiDelProgramma() {
    // Static, so the filling happens once in the run and the later rows open a copy. A false from
    // the first function means that the contacts could not be written.
    static ProgramDatabaseTemplate t(
        [](db::Connection &conn) {
            if (!contattiDiBase(conn))
                return false;
            for (const ContattoIndicizzato &k : contattiIndicizzati()) {
                if (!conn.exec("INSERT INTO Contatti (IDContatto, IDStatoGiuridico, RagioneSociale, Nome, "
                               "Comune, IDCountry, Note) VALUES (?, 1, ?, ?, 'Forlì', 1, ?)",
                               {k.id, k.cognome, k.nome, k.note}) ||
                    !AggiornaTestoRicerca(conn, k.id))
                    return false;
                // Written after the contact's text was stored, with no second call: a referent is
                // found without one, as textIndexesFollowEveryWrite checks.
                if (!k.referente.isEmpty() &&
                    !conn.exec("INSERT INTO Referenti (IDContatto, Cognome, Nome, Posizione) VALUES "
                               "(?, ?, 'Luca', 'Direttore')",
                               {k.id, k.referente}))
                    return false;
            }
            return true;
        },
        CreaDatabaseDiProva);
    return t;
}

} // namespace

// The tests work at two levels. Some run the search queries directly on the database, others drive
// the real window through its fields and buttons and then look at the list, the card and the
// stored rows.
class TstContactsWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listFilters_data();
    void listFilters();
    void reportRows_data();
    void reportRows();
    void letterExcludesTextAndGroup();
    void typedKeysReadAtOnce();
    void typedFilterReadAside();
    void typedFilterOnTheIndexes_data();
    void typedFilterOnTheIndexes();
    void textIndexesFollowEveryWrite();
    void droppedReadNeverPaints();
    void contactListPaged();
    void barCountFollowsTheList();
    void trialTypingOnADesktop();
    void searchTextFollowsEveryWrite();
    void letterInNameOrder_data();
    void letterInNameOrder();
    void requiredFields_data();
    void requiredFields();
    void newContactStoredAndListed();
    void rememberedNationShared_data();
    void rememberedNationShared();
    void groupTicksFollowTheEdit_data();
    void groupTicksFollowTheEdit();
    void townPickerFollowsTheEdit_data();
    void townPickerFollowsTheEdit();
    void cardCommandsOnWhereTheyAct();
    void referentsTab();
    void contactListReport();
    void deleteRefusedWhileUsed();
    void similarContactGivenUp();
    void reportUnit_data();
    void reportUnit();

private:
    std::unique_ptr<frmAnagrafica> finestra();
    // The three fields a contact must have to be saved, filled by their shown texts.
    void riempi(frmAnagrafica &f, const QString &stato, const QString &cognome, const QString &nazione);

    QTemporaryDir m_lingua;
    std::unique_ptr<TestWorld> m_mondo;
    db::Connection m_conn;
    // Numbers the database files, so a new one does not meet the file of an earlier test.
    int m_caso = 0;
    QByteArray m_funzioneDelDatabase; // the function whose row made m_conn's database
};

namespace {

// The rows of these functions leave the contacts as they found them: they
// share the database their first row made.
bool righeCondivise() {
    // A function may be added here only if each of its rows works on what the row before left.
    // listFilters does rewrite the search text, but each of its rows begins by clearing it.
    static const QSet<QByteArray> funzioni{"listFilters", "reportRows", "reportUnit"};
    return funzioni.contains(QTest::currentTestFunction());
}

} // namespace

void TstContactsWindow::initTestCase() {
    ImpostaCartellaProgramma(m_lingua.path()); // texts show as their keys
    m_mondo = std::make_unique<TestWorld>();
}

void TstContactsWindow::init() {
    Stato().PermessiUtente = {};
    Stato().IDUtenteCorrente = 1;
    settings::DeleteSetting(kTitoloProgramma, QStringLiteral("Settings"));
    // The database is kept only when three things hold: the function shares it, it is still open,
    // and this same function made it. After a failed row cleanup has closed it, so the next row
    // starts on a new one.
    if (righeCondivise() && m_conn.isOpen() && m_funzioneDelDatabase == QTest::currentTestFunction())
        return;
    m_conn.close();
    // Copied into a byte array, so it can be compared with the name of the function running at the
    // next init.
    m_funzioneDelDatabase = QTest::currentTestFunction();
    const QString file = m_mondo->file(QStringLiteral("db%1.sqlite").arg(++m_caso));
    // Filling eighty contacts and their search text for each row is avoided by opening a copy of
    // the template.
    if (m_funzioneDelDatabase == "typedFilterOnTheIndexes") {
        QVERIFY(contattiIndicizzatiDelProgramma().openCopy(m_conn, file));
        return;
    }
    QVERIFY(CreaDatabaseDiProva(m_conn, file));
    QVERIFY(contattiDiBase(m_conn));
}

void TstContactsWindow::cleanup() {
    // Rows that share a database leave it open for the next one, unless a check failed: what the
    // failed row left behind must not reach the others.
    if (!righeCondivise() || QTest::currentTestFailed())
        m_conn.close();
}

void TstContactsWindow::listFilters_data() {
    // The first three columns are the list's filters, an empty one being off; attesi gives the
    // last digits of the contacts expected, as insieme() reads them.
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("gruppo");
    QTest::addColumn<QString>("lettera");
    QTest::addColumn<QString>("attesi");
    QTest::newRow("no filter: every contact, with a nation or not") << ""
                                                                    << ""
                                                                    << ""
                                                                    << "1 2 3 4 5 6";
    QTest::newRow("text: a contact without a nation") << "senza"
                                                      << ""
                                                      << ""
                                                      << "5";
    // Surname and first name are searched as one text with a blank between them, and case does not
    // count.
    QTest::newRow("name, any case") << "rossi mario"
                                    << ""
                                    << ""
                                    << "1";
    QTest::newRow("apostrophe") << "d'angelo"
                                << ""
                                << ""
                                << "2";
    QTest::newRow("a field after the name") << "ACME.IT"
                                            << ""
                                            << ""
                                            << "3";
    // Contact 1 has the town Bologna and an e-mail that begins with mario. Fields run together
    // with nothing between them would make this text match.
    QTest::newRow("never across two fields") << "bolognamario"
                                             << ""
                                             << ""
                                             << "";
    // The same two fields with the character U+0001 typed between them: it must not bridge them
    // either.
    QTest::newRow("a control character") << QStringLiteral("Bologna%1mario").arg(QChar(1)) << ""
                                         << ""
                                         << "";
    // Taken as a wildcard, the percent sign would also let in contact 6, "Acme1000 Spa".
    QTest::newRow("percent is literal") << "100%"
                                        << ""
                                        << ""
                                        << "3";
    // The underscore stands for itself and not for any one character; it is found in the position
    // Sales_Manager of contact 4's referent.
    QTest::newRow("underscore is literal") << "Sales_"
                                           << ""
                                           << ""
                                           << "4";
    // The blanks are dropped before the search: no stored text holds the town with two blanks on
    // either side.
    QTest::newRow("blanks around the text") << "  Bologna  "
                                            << ""
                                            << ""
                                            << "1";
    QTest::newRow("tax code") << "RSSMRA"
                              << ""
                              << ""
                              << "1";
    QTest::newRow("referent's name, listed once") << "smith john"
                                                  << ""
                                                  << ""
                                                  << "4";
    QTest::newRow("group") << ""
                           << "Fornitori"
                           << ""
                           << "3 4";
    QTest::newRow("group with a quote") << ""
                                        << "L'Aquila"
                                        << ""
                                        << "2";
    QTest::newRow("group with a contact without a nation") << ""
                                                           << "Clienti"
                                                           << ""
                                                           << "3 5";
    // Contacts 3 and 6 match the text, 3 and 4 are in the group; only the one in both is left.
    QTest::newRow("text and group") << "acme"
                                    << "Fornitori"
                                    << ""
                                    << "3";
    // Contact 2 is left out although her first name is Anna, because her surname begins with D.
    QTest::newRow("letter: surname only") << ""
                                          << ""
                                          << "A"
                                          << "3 6";
    QTest::newRow("letter and group") << ""
                                      << "Clienti"
                                      << "A"
                                      << "3";
    // Contact 4 has a referent called Smith, but the letter looks at the contact's own name.
    QTest::newRow("letter: a contact without a nation") << ""
                                                        << ""
                                                        << "S"
                                                        << "5";
}

void TstContactsWindow::listFilters() {
    QFETCH(QString, testo);
    QFETCH(QString, gruppo);
    QFETCH(QString, lettera);
    QFETCH(QString, attesi);
    // Folded on the fly (rows written by another program), then stored.
    QVERIFY(m_conn.exec("UPDATE Contatti SET SearchText = NULL"));
    // With no stored text the query folds the fields itself. The result is the yardstick for the
    // second pass.
    QCOMPARE(chiavi(m_conn, SelectElencoContatti(m_conn.dialect(), {testo, gruppo, lettera})),
             insieme(attesi));
    // Stores the text for the six contacts; the same filters must then find the same keys by the
    // other way.
    for (const Contatto &c : kContatti)
        QVERIFY(AggiornaTestoRicerca(m_conn, c.id));
    QCOMPARE(chiavi(m_conn, SelectElencoContatti(m_conn.dialect(), {testo, gruppo, lettera})),
             insieme(attesi));
}

void TstContactsWindow::reportRows_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("attesi");
    QTest::newRow("name") << "rossi"
                          << "1";
    // The printed list searches fewer fields than the one on screen: this text finds contact 1 in
    // listFilters and nothing here.
    QTest::newRow("tax code is not searched") << "RSSMRA"
                                              << "";
    QTest::newRow("referents are not searched") << "smith"
                                                << "";
    QTest::newRow("percent is literal") << "100%"
                                        << "3";
    QTest::newRow("a contact without a nation") << "senza"
                                                << "5";
}

void TstContactsWindow::reportRows() {
    QFETCH(QString, testo);
    QFETCH(QString, attesi);
    // Only the text is set; the group and the letter are left empty.
    QCOMPARE(chiavi(m_conn, SelectReportContatti(m_conn.dialect(), {testo, {}, {}})), insieme(attesi));
}

std::unique_ptr<frmAnagrafica> TstContactsWindow::finestra() {
    auto f = std::make_unique<frmAnagrafica>(m_conn);
    // With the record bar's own confirmations off, Addnew and Delete go ahead without an answer
    // queued in the script.
    f->BarraNavigazioneAnagrafica->setMessaggioConfermaNuovoDisabilitato(true);
    f->BarraNavigazioneAnagrafica->setMessaggioConfermaEliminaDisabilitato(true);
    f->resize(1000, 700);
    f->show();
    f->frmActivate();
    return f;
}

void TstContactsWindow::riempi(frmAnagrafica &f, const QString &stato, const QString &cognome,
                               const QString &nazione) {
    // Entries are chosen by their shown text. When none matches, findText gives -1 and the box is
    // left with no choice, which is how requiredFields leaves a field out.
    f.cmbStatoGiuridico->setCurrentIndex(f.cmbStatoGiuridico->findText(stato));
    f.ImpostaTesto(1, cognome);
    f.cmbNazione->setCurrentIndex(f.cmbNazione->findText(nazione));
}

// Each typed key reads the list at once, with no pause waited for: the
// read of the last key is under way as soon as it is typed.
void TstContactsWindow::typedKeysReadAtOnce() {
    // Stands in for the message boxes while the test runs. Declared before the window, so it is
    // still there when the window is destroyed.
    dialogs::Script script;
    auto f = finestra();
    QTest::keyClicks(f->txtAnagraficaTesto, QStringLiteral("rossi"));
    // Checked straight after the last key, with no waiting in between: a read put off by a timer
    // would not have begun yet.
    QVERIFY(f->SorvaneClienti->rst()->readingAside());
    // Lets events run until the rows arrive, since a read made aside is delivered through the
    // event loop.
    QTRY_COMPARE(f->SorvaneClienti->RecordCount(), 1);
    QCOMPARE(f->SorvaneClienti->rst()->rowKey(0).toString(), QStringLiteral("C0000001"));
}

// A typed filter's rows are read aside: the window does not wait for them,
// a newer filter drops the read still running, and the list and the card end
// on the newest filter's rows.
void TstContactsWindow::typedFilterReadAside() {
    dialogs::Script script;
    auto f = finestra();
    QTest::keyClicks(f->txtAnagraficaTesto, QStringLiteral("acme"));
    f->cmdVisualizzaClienti_Click();
    QVERIFY(f->SorvaneClienti->rst()->readingAside());
    // While the read is under way the count is zero. What the screen shows in that time is another
    // matter, which droppedReadNeverPaints looks at.
    QCOMPARE(f->SorvaneClienti->RecordCount(), 0);
    // With the old text selected, the next keys replace it instead of adding to it.
    f->txtAnagraficaTesto->selectAll();
    QTest::keyClicks(f->txtAnagraficaTesto, QStringLiteral("smith"));
    f->cmdVisualizzaClienti_Click();
    QTRY_COMPARE(f->SorvaneClienti->RecordCount(), 1);
    QCOMPARE(f->SorvaneClienti->rst()->rowKey(0).toString(), QStringLiteral("C0000004"));
    QCOMPARE(f->Testo(0), QStringLiteral("C0000004"));
    auto *elenco = f->SorvaneClienti->findChild<QTableView *>();
    QVERIFY(elenco);
    // The rows the view draws are asked for apart from the count of the recordset, as the two
    // could differ.
    QCOMPARE(elenco->model()->rowCount(), 1);
    // Gives a late result of the first filter the time to arrive. If it were not dropped, the two
    // "acme" contacts would show up in the repeated checks.
    QTest::qWait(300);
    QCOMPARE(f->SorvaneClienti->RecordCount(), 1);
    QCOMPARE(f->SorvaneClienti->rst()->rowKey(0).toString(), QStringLiteral("C0000004"));
    QCOMPARE(elenco->model()->rowCount(), 1);
}

// A typed text of three letters or more is found through the text indexes:
// what they find is what reading every contact finds (the contact's fields
// folded one by one, and its referents'), whether the stored text is there
// or was forgotten by another program's change.
void TstContactsWindow::typedFilterOnTheIndexes_data() {
    QTest::addColumn<QString>("testo");
    // Found inside words too: Rossi, Rossetti and Grossi, ten contacts each, make 30 of the
    // eighty.
    QTest::newRow("common") << "ross";
    QTest::newRow("rare") << "nota 77";
    QTest::newRow("a name") << "zanardelli";
    QTest::newRow("accented, in every contact") << QStringLiteral("FORLÌ");
    // Needs a folding of case that goes beyond ASCII, which SQLite's own lower() does not do.
    QTest::newRow("accented, other case") << QStringLiteral("NICOLÒ");
    QTest::newRow("accented inside a word") << QStringLiteral("perché");
    // A referent is searched by surname and first name together. Contacts with a number divisible
    // by ten have Verdi Luca, eight in all; those whose own surname is Verdi do not match.
    QTest::newRow("referent's name") << "verdi luca";
    // Every fifth contact has a referent with this position: 16 of the eighty.
    QTest::newRow("referent's position") << "direttore";
    // The quotes are part of the text and must not end or alter the search expression. The notes
    // of 12 contacts hold them, from number 0 to 77 in steps of seven.
    QTest::newRow("a quote") << "\"x\"";
    QTest::newRow("none") << "qwxz";
}

void TstContactsWindow::typedFilterOnTheIndexes() {
    QFETCH(QString, testo);
    // The eighty contacts come with the test's database (init); by key, the
    // texts they are searched by.
    QHash<QString, QStringList> campi;
    // The expected result is worked out in memory from the same list that filled the database,
    // without asking the queries under test. Each field is a text of its own, so a match cannot
    // run from one into the next.
    for (const ContattoIndicizzato &k : contattiIndicizzati()) {
        campi[k.id] << k.cognome + QLatin1Char(' ') + k.nome << QStringLiteral("Forlì") << k.note;
        if (!k.referente.isEmpty())
            campi[k.id] << k.referente + QStringLiteral(" Luca") << QStringLiteral("Direttore");
    }
    QSet<QString> attesi;
    for (auto it = campi.cbegin(); it != campi.cend(); ++it)
        for (const QString &c : it.value())
            if (c.toLower().contains(testo.toLower()))
                attesi.insert(it.key());
    // Drops the keys of the base contacts, which start with C: Rossi among them matches "ross",
    // but the expected set is made of the eighty alone. erase gives back the next position, so the
    // loop steps forward by itself only when a key is kept.
    auto trovati = [&] {
        QSet<QString> k = chiavi(m_conn, SelectElencoContatti(m_conn.dialect(), {testo, {}, {}}));
        for (auto it = k.begin(); it != k.end();)
            it = it->startsWith(QLatin1Char('K')) ? std::next(it) : k.erase(it);
        return k;
    };
    // Makes sure that the text is one for which the dialect has an index condition; otherwise the
    // comparison below would say nothing about the indexes.
    QVERIFY(!CondizioneIndiceTestoContatti(m_conn.dialect(), testo).isEmpty());
    QCOMPARE(trovati(), attesi);
    // Another program changed some contacts: their stored text is forgotten.
    QVERIFY(m_conn.exec("UPDATE Contatti SET Comune = 'Forlì' WHERE IDContatto >= 'K0000040'"));
    // The update wrote the town that was already there, so the expected set is unchanged, while
    // the upper half of the contacts has lost its stored text. The search must join both kinds of
    // row.
    QCOMPARE(trovati(), attesi);
}

// The text indexes follow the referents' and the contacts' changes and
// deletions, whoever makes them.
void TstContactsWindow::textIndexesFollowEveryWrite() {
    // Asks the window's own list query, so the checks cover what a user would find and not the
    // index tables themselves.
    auto trovati = [this](const QString &testo) {
        return chiavi(m_conn, SelectElencoContatti(m_conn.dialect(), {testo, {}, {}}));
    };
    QVERIFY(m_conn.exec("INSERT INTO Referenti (IDContatto, Cognome, Nome) VALUES ('C0000002', 'Fumagalli', "
                        "'Ugo')"));
    // The referent was added with plain SQL and no further call, and must be found at once.
    QCOMPARE(trovati("fumagalli ugo"), insieme("2"));
    QVERIFY(m_conn.exec("UPDATE Referenti SET Cognome = 'Brambilla' WHERE Cognome = 'Fumagalli'"));
    // After a change the old surname must be gone, as well as the new one found: an entry left
    // behind would still list contact 2.
    QCOMPARE(trovati("fumagalli"), insieme(""));
    QCOMPARE(trovati("brambilla"), insieme("2"));
    QVERIFY(m_conn.exec("DELETE FROM Referenti WHERE Cognome = 'Brambilla'"));
    QCOMPARE(trovati("brambilla"), insieme(""));
    QVERIFY(m_conn.exec("UPDATE Contatti SET RagioneSociale = 'Giallo' WHERE IDContatto = 'C0000001'"));
    // Stores the text of the changed contact, so the next two checks are made on a stored text and
    // not on one folded during the search.
    QVERIFY(AggiornaTestoRicerca(m_conn, "C0000001"));
    QCOMPARE(trovati("giallo"), insieme("1"));
    QCOMPARE(trovati("rossi mario"), insieme(""));
    QVERIFY(m_conn.exec("DELETE FROM Contatti WHERE IDContatto = 'C0000001'"));
    // A deleted contact must take its search entries with it.
    QCOMPARE(trovati("giallo"), insieme(""));
    // A short key is followed as well.
    QVERIFY(m_conn.exec("INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES ('K1', 'Corto')"));
    QVERIFY(AggiornaTestoRicerca(m_conn, "K1"));
    // Counted and not compared through insieme(), which builds long keys and cannot express "K1".
    QCOMPARE(trovati("corto").size(), 1);
    QVERIFY(m_conn.exec("DELETE FROM Contatti WHERE IDContatto = 'K1'"));
    QCOMPARE(trovati("corto").size(), 0);
}

// Each key reads the list at once and drops the read of the key before:
// a dropped read never reaches the screen, and the rows shown stay until
// the newest key's rows replace them (the list never shows empty between).
void TstContactsWindow::droppedReadNeverPaints() {
    dialogs::Script script;
    auto f = finestra();
    auto *elenco = f->SorvaneClienti->findChild<QTableView *>();
    QVERIFY(elenco);
    QTest::keyClicks(f->txtAnagraficaTesto, QStringLiteral("rossi"));
    // The test starts from a settled list, with contact 1 on screen. That row is what may stay
    // visible while the later reads run.
    QTRY_COMPARE(f->SorvaneClienti->RecordCount(), 1);
    // What each paint of the list shows.
    QList<QSet<QString>> mostrati;
    // Reads the keys from the view's model at the moment of each paint, one set per paint, so a
    // state that lasted for a single paint is caught too.
    OsservaPittura pittura([&] {
        QSet<QString> k;
        for (int r = 0; r < elenco->model()->rowCount(); ++r)
            k.insert(elenco->model()->index(r, 0).data(sorvane::TagRole).toString());
        mostrati << k;
    });
    // A table view draws its rows on the viewport, so the paint events have to be watched there.
    elenco->viewport()->installEventFilter(&pittura);
    f->txtAnagraficaTesto->selectAll();
    // Would find contacts 3 and 6. Neither may turn up in any of the sets collected.
    QTest::keyClicks(f->txtAnagraficaTesto, QStringLiteral("acme"));
    QVERIFY(f->SorvaneClienti->rst()->readingAside());
    f->txtAnagraficaTesto->selectAll();
    QTest::keyClicks(f->txtAnagraficaTesto, QStringLiteral("senza"));
    QTRY_COMPARE(f->SorvaneClienti->RecordCount(), 1);
    // The count is ready before the rows are drawn, so the paint has to be waited for on its own.
    QTRY_VERIFY(!mostrati.isEmpty() && mostrati.last() == insieme("5"));
    QTest::qWait(200);
    // Each paint shows either the row from before or the final one. An empty set fails as well,
    // which is how a list that went blank in between is noticed.
    for (const QSet<QString> &k : std::as_const(mostrati)) {
        QVERIFY2(k == insieme("1") || k == insieme("5"), qPrintable(QStringList(k.values()).join(' ')));
    }
    QCOMPARE(mostrati.last(), insieme("5"));
    QCOMPARE(f->Testo(0), QStringLiteral("C0000005"));
}

// The list shows a page of the contacts that fit, the rest a click away:
// opening reads the first page, not every contact.
void TstContactsWindow::contactListPaged() {
    dialogs::Script script;
    // With the six base contacts this makes 306, the number the cached rows are held against
    // below.
    QVERIFY(altriContatti(m_conn, 300));
    auto f = finestra();
    auto *elenco = f->SorvaneClienti->findChild<QTableView *>();
    QVERIFY(elenco);
    QVERIFY(f->SorvaneClienti->Paged());
    const int pagina = elenco->model()->rowCount();
    // A range, because the number of rows that fit depends on the row height and the font of the
    // machine.
    QVERIFY2(pagina > 1 && pagina < 100, qPrintable(QString::number(pagina)));
    // Fewer rows in memory than contacts stored: the window opened without reading them all.
    QVERIFY(f->SorvaneClienti->rst()->cachedRows() < 306);
    const QString primo = elenco->model()->index(0, 0).data(sorvane::TagRole).toString();
    f->SorvaneClienti->MoveToNextPage();
    // The second page is full too: a page is under 100 rows and there are 306.
    QCOMPARE(elenco->model()->rowCount(), pagina);
    QVERIFY(elenco->model()->index(0, 0).data(sorvane::TagRole).toString() != primo);
    QCOMPARE(script.unexpected(), 0);
}

// A list longer than its first read shows its first rows and counts the
// rest in the background: when the count lands, the record bar beside it
// says the same count, never the first rows' with a "+".
void TstContactsWindow::barCountFollowsTheList() {
    dialogs::Script script;
    QVERIFY(altriContatti(m_conn, 1200));
    auto f = finestra();
    sorvane::Sorvane8_ML *lista = f->SorvaneClienti;
    // Two waits one after the other: first for the rows being read aside, then for the count,
    // which is made apart and may arrive later.
    QTRY_VERIFY_WITH_TIMEOUT(lista->rst() && !lista->rst()->readingAside(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(lista->rst()->countKnown(), 10000);
    const int tutte = lista->RecordCount();
    // 1206 are expected, the 1200 added and the six of the fixture. A count that stopped at the
    // first rows read would fall short.
    QVERIFY2(tutte > 1200, qPrintable(QString::number(tutte)));
    // "1 di N" (the bar's words show as nothing here): N with no "+".
    const QLineEdit *casella = f->BarraNavigazioneAnagrafica->recordBox();
    // Takes what follows the last blank of the box. A count still open would read as a number with
    // a plus sign and differ from the list's.
    QTRY_COMPARE(casella->text().section(QLatin1Char(' '), -1), QString::number(tutte));
    // The arrival of the count must not move the card off the first contact.
    QCOMPARE(casella->text().section(QLatin1Char(' '), 0, 0), QStringLiteral("1"));
    QCOMPARE(script.unexpected(), 0);
}

// The window on 100,000 contacts for a trial on a desktop
// (tests/trials/contacts_typing_wm.sh types into it); the contacts are made
// once into VELTRONA_TRIAL_DB and used again.
void TstContactsWindow::trialTypingOnADesktop() {
    // A variable that is not set reads as zero, so an ordinary run of the tests skips this one.
    const int secondi = qEnvironmentVariableIntValue("VELTRONA_TRIAL_SECONDS");
    const QString file = qEnvironmentVariable("VELTRONA_TRIAL_DB");
    if (secondi <= 0 || file.isEmpty() || m_conn.dialect() != db::Dialect::SQLite)
        QSKIP("a trial on a desktop, run by tests/trials/contacts_typing_wm.sh");
    // The database made by init is let go before the same connection is opened on the trial's
    // file.
    m_conn.close();
    if (!QFile::exists(file)) {
        QVERIFY(CreaDatabaseDiProva(m_conn, file));
        // Makes all the rows in one statement from a counter. Number 5 becomes T0000005, "Rossi
        // 000005", in "Comune 5". Five surnames and 800 towns give texts that match many contacts
        // as well as few.
        QVERIFY(m_conn.exec(
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000) "
            "INSERT INTO Contatti (IDContatto, IDStatoGiuridico, RagioneSociale, Nome, Indirizzo, Comune, "
            "IDCountry) SELECT printf('T%07d', x), 1, CASE x % 5 WHEN 0 THEN 'Rossi' WHEN 1 THEN 'Bianchi' "
            "WHEN 2 THEN 'Verdi' WHEN 3 THEN 'Neri' ELSE 'Gialli' END || printf(' %06d', x), 'Nome' || x, "
            "'Via Roma ' || x, 'Comune ' || (x % 800), 1 FROM c"));
        QVERIFY(m_conn.exec(IstruzioniTestoRicerca(m_conn.dialect()).last()));
        m_conn.close();
    }
    QVERIFY(m_conn.openSqlite(file, false));
    auto f = std::make_unique<frmAnagrafica>(m_conn);
    f->resize(1200, 900);
    f->show();
    f->frmActivate();
    f->txtAnagraficaTesto->setFocus();
    // Waits with the event loop running, so keys typed from outside are handled during this time.
    QTest::qWait(secondi * 1000);
}

// The folded text a contact is searched by is stored with it and follows
// every way a contact is written: the window's save (new and changed), the
// quick new contact, and another program's change (then folded on the fly).
void TstContactsWindow::searchTextFollowsEveryWrite() {
    dialogs::Script script;
    auto trovati = [this](const QString &testo) {
        return chiavi(m_conn, SelectElencoContatti(m_conn.dialect(), {testo, {}, {}}));
    };
    // Reads the stored text as it is in the row. A null comes back as an empty string, so empty
    // means that nothing is stored.
    auto memorizzato = [this](const QString &id) {
        return m_conn.scalar("SELECT SearchText FROM Contatti WHERE IDContatto = ?", {id}).toString();
    };
    // The rows the window's fixture wrote directly are found all the same.
    QCOMPARE(trovati("rossi mario"), insieme("1"));

    auto f = finestra();
    f->BarraNavigazioneAnagrafica->Addnew();
    riempi(*f, QStringLiteral("Società"), QStringLiteral("Ölwerke Ünion"), QStringLiteral("GERMANY"));
    f->BarraNavigazioneAnagrafica->Update();
    // A save that is refused leaves the bar in the insert state. The message then lists the texts
    // of the boxes shown, which tell why.
    QVERIFY2(f->BarraNavigazioneAnagrafica->State() != rekalon::Inserimento,
             qPrintable(script.texts().join('|')));
    // The key is the one after the six of the fixture. The stored text begins with the name in
    // small letters, the accented ones included.
    QVERIFY(memorizzato("C0000007").startsWith(QStringLiteral("ölwerke ünion")));
    QCOMPARE(trovati("ÖLWERKE ünion"), insieme("7"));

    // The card is still on the contact just saved, so the edit applies to C0000007.
    f->BarraNavigazioneAnagrafica->Edit();
    f->ImpostaTesto(frmAnagrafica::CasellaComune, QStringLiteral("Düsseldorf"));
    f->BarraNavigazioneAnagrafica->Update();
    QVERIFY2(f->BarraNavigazioneAnagrafica->State() != rekalon::Modifica,
             qPrintable(script.texts().join('|')));
    QCOMPARE(trovati("DÜSSELDORF"), insieme("7"));
    // The name ends where the town begins only if the fields are joined; typing U+0001 between
    // them must not find the contact.
    QCOMPARE(trovati("ünion" + QString(QChar(1)) + "düsseldorf"), insieme(""));
    QCOMPARE(trovati("uniondüsseldorf"), insieme(""));

    DatiNuovoContatto d;
    d.IDStatoGiuridico = 1;
    d.RagioneSociale = QStringLiteral("Èlite");
    d.IDCountry = 1;
    d.Note = QStringLiteral("Fornitore di CAFFÈ");
    // The quick way of writing a contact returns the new key and has to store the search text by
    // itself, without the window.
    const QString nuovo = SalvaNuovoContatto(m_conn, d);
    QCOMPARE(nuovo, QStringLiteral("C0000008"));
    QVERIFY(!memorizzato(nuovo).isEmpty());
    QCOMPARE(trovati("di caffè"), insieme("8"));

    // Another program changes a field: the stored text is forgotten.
    QVERIFY(m_conn.exec("UPDATE Contatti SET Note = ? WHERE IDContatto = ?", {"Torrefazione", nuovo}));
    // The word that was replaced must not be found through the old stored text, and the new one
    // must be found without a call to store it.
    QCOMPARE(trovati("caffè"), insieme(""));
    QCOMPARE(trovati("TORREFAZIONE"), insieme("8"));
}

void TstContactsWindow::letterExcludesTextAndGroup() {
    dialogs::Script script;
    auto f = finestra();
    f->txtAnagraficaTesto->setText(QStringLiteral("acme"));
    f->cmbGruppiContatti->setCurrentIndex(f->cmbGruppiContatti->findText(QStringLiteral("Fornitori")));
    // Contact 6 matches the text too, but only contact 3 is in the group. The text is set and not
    // typed here, and the count is right without waiting.
    QCOMPARE(f->SorvaneClienti->RecordCount(), 1);

    // Choosing a letter empties the text and the group, so the count that follows is the letter's
    // alone: contacts 3 and 6.
    f->cmdLettera_Click('A');
    QVERIFY(f->txtAnagraficaTesto->text().isEmpty());
    QVERIFY(f->cmbGruppiContatti->currentText().isEmpty());
    QCOMPARE(f->LetteraScelta(), QStringLiteral("A"));
    QCOMPARE(f->SorvaneClienti->RecordCount(), 2);
    QCOMPARE(f->Testo(0), QStringLiteral("C0000003")); // the card moves to the first row

    f->txtAnagraficaTesto->setText(QStringLiteral("rossi")); // typing clears the letter
    QVERIFY(f->LetteraScelta().isEmpty());
    QCOMPARE(f->SorvaneClienti->RecordCount(), 1);

    // Pressed twice, the letter is switched on and then off again, and all six contacts are back.
    f->cmdLettera_Click('R');
    f->cmdLettera_Click('R'); // the chosen letter again: no letter
    QVERIFY(f->LetteraScelta().isEmpty());
    QCOMPARE(f->SorvaneClienti->RecordCount(), 6);

    f->cmdLettera_Click('N');
    // Clearing the filter asks first. Answered No, the letter must stay as it is; answered Yes, it
    // goes.
    script.answer(dialogs::No);
    f->cmdResettaFiltro_Click();
    QCOMPARE(f->LetteraScelta(), QStringLiteral("N"));
    script.answer(dialogs::Yes);
    f->cmdResettaFiltro_Click();
    QVERIFY(f->LetteraScelta().isEmpty());
    QCOMPARE(f->SorvaneClienti->RecordCount(), 6);
}

void TstContactsWindow::letterInNameOrder_data() {
    QTest::addColumn<char>("lettera");
    QTest::addColumn<QStringList>("attesi");
    // Code point order of the shown name: capitals, small letters, then past ASCII.
    QTest::newRow("either case, not accented") << 'A' << QStringList{"3", "6", "7"};
    QTest::newRow("a capital past ASCII folds to the letter") << 'I' << QStringList{"9"};
    QTest::newRow("no name") << 'Z' << QStringList{};
}

// The letter's list read through the window's model, in the order it shows.
void TstContactsWindow::letterInNameOrder() {
    QFETCH(char, lettera);
    QFETCH(QStringList, attesi);
    QVERIFY(
        m_conn.exec("INSERT INTO Contatti (IDContatto, IDStatoGiuridico, RagioneSociale, Nome) VALUES "
                    "('C0000007', 1, 'acme basso', ''), ('C0000008', 1, ?, 'Agata'), ('C0000009', 1, ?, '')",
                    {QStringLiteral("Àrea"), QStringLiteral("İnci")}));
    dialogs::Script script;
    auto f = finestra();
    f->cmdLettera_Click(lettera);
    db::PagedQueryModel *m = f->SorvaneClienti->rst();
    // The rows are walked by their number, so the count has to be complete before the loop.
    QVERIFY(m->ensureCount());
    QStringList chiavi;
    for (int i = 0; i < m->rowCount(); ++i)
        chiavi << m->rowKey(i).toString().right(1);
    // For the letter A the order is 3, 6, 7: "Acme 100% Srl" comes before "Acme1000 Spa" because a
    // blank sorts before a digit, and "acme basso" is last because small letters follow capitals.
    QCOMPARE(chiavi, attesi);
}

void TstContactsWindow::requiredFields_data() {
    QTest::addColumn<QString>("stato");
    QTest::addColumn<QString>("cognome");
    QTest::addColumn<QString>("nazione");
    // The key of the message expected, since texts show as their keys.
    QTest::addColumn<QString>("messaggio");
    QTest::newRow("no legal status") << ""
                                     << "Verdi"
                                     << "ITALY"
                                     << "0454";
    // The same empty box gives one message for a person and another for an organisation, so the
    // two rows cannot be merged.
    QTest::newRow("person without surname") << "Persona fisica"
                                            << ""
                                            << "ITALY"
                                            << "0456";
    QTest::newRow("organisation without name, abroad") << "Società"
                                                       << ""
                                                       << "FRANCE"
                                                       << "0458";
    QTest::newRow("no nation") << "Persona fisica"
                               << "Verdi"
                               << ""
                               << "0460";
}

void TstContactsWindow::requiredFields() {
    QFETCH(QString, stato);
    QFETCH(QString, cognome);
    QFETCH(QString, nazione);
    QFETCH(QString, messaggio);
    dialogs::Script script;
    auto f = finestra();
    f->BarraNavigazioneAnagrafica->Addnew();
    QCOMPARE(f->BarraNavigazioneAnagrafica->State(), int(rekalon::Inserimento));
    riempi(*f, stato, cognome, nazione);
    f->BarraNavigazioneAnagrafica->Update();
    QVERIFY(script.texts().contains(messaggio));
    // The refused card must stay open in the insert state, so the user can complete it, and
    // nothing may have been written.
    QCOMPARE(f->BarraNavigazioneAnagrafica->State(), int(rekalon::Inserimento));
    QCOMPARE(m_conn.scalar("SELECT COUNT(*) FROM Contatti").toInt(), 6);
    // The refused legal status's list is opened, heard by its caption with
    // how to choose or leave it.
    if (messaggio == QLatin1String("0454")) {
        QAbstractItemView *elenco = f->cmbStatoGiuridico->view();
        // Waited for, because the list may open only after the refused save has returned to the
        // event loop.
        QTRY_VERIFY(elenco->isVisible());
        QVERIFY(!elenco->accessibleName().isEmpty());
        // The list has to be announced under the same name as the box it belongs to.
        QCOMPARE(elenco->accessibleName(),
                 QAccessible::queryAccessibleInterface(f->cmbStatoGiuridico)->text(QAccessible::Name));
        QCOMPARE(elenco->accessibleDescription(), LeggiStringaLingua("KF01"));
        f->cmbStatoGiuridico->hidePopup();
    }
}

void TstContactsWindow::newContactStoredAndListed() {
    dialogs::Script script;
    auto f = finestra();
    f->BarraNavigazioneAnagrafica->Addnew();
    // The key is proposed as soon as the insert starts: the one after C0000006.
    QCOMPARE(f->Testo(0), QStringLiteral("C0000007"));
    QVERIFY(!f->SorvaneClienti->isVisible()); // the hint takes the list's place
    QVERIFY(f->pctSuggerimentoNuovoContatto->isVisible());
    riempi(*f, QStringLiteral("Società"), QStringLiteral("Globex"), QStringLiteral("GERMANY"));
    QVERIFY(!f->txtCasellaInserimento(2)->isVisible()); // an organisation has one name
    f->BarraNavigazioneAnagrafica->Update();
    QVERIFY2(f->BarraNavigazioneAnagrafica->State() != rekalon::Inserimento,
             qPrintable(script.texts().join('|')));
    QCOMPARE(m_conn.scalar("SELECT RagioneSociale FROM Contatti WHERE IDContatto = 'C0000007'").toString(),
             QStringLiteral("Globex"));
    QVERIFY(f->SorvaneClienti->isVisible());
    // The new contact has to be in the list without reopening the window.
    QCOMPARE(f->SorvaneClienti->RecordCount(), 7);

    // The next new contact starts on the remembered nation.
    f->BarraNavigazioneAnagrafica->Addnew();
    QCOMPARE(f->cmbNazione->currentText(), QStringLiteral("GERMANY"));
    // Gives up the card opened only to read the proposed nation.
    f->BarraNavigazioneAnagrafica->Annulla();
}

// The card lists the nations by name and the quick dialog by key: the nation
// saved in one is the one the other proposes.
void TstContactsWindow::rememberedNationShared_data() {
    // Says which of the two windows saves first; the other must then propose the nation.
    QTest::addColumn<bool>("schedaPrima");
    QTest::addColumn<QString>("nazione");
    QTest::newRow("card, then quick dialog") << true << "ITALY";
    // The two lists are in different orders, so a remembered position instead of the nation itself
    // would bring up another name in the dialog.
    QTest::newRow("card, then quick dialog, first by name") << true << "AUSTRIA";
    QTest::newRow("quick dialog, then card") << false << "ITALY";
}

void TstContactsWindow::rememberedNationShared() {
    QFETCH(bool, schedaPrima);
    QFETCH(QString, nazione);
    dialogs::Script script;
    RiceventeContatto dest(QStringLiteral("Protocollo"));
    auto f = finestra();
    if (schedaPrima) {
        f->BarraNavigazioneAnagrafica->Addnew();
        riempi(*f, QStringLiteral("Società"), QStringLiteral("Globex"), nazione);
        f->BarraNavigazioneAnagrafica->Update();
        QVERIFY2(f->BarraNavigazioneAnagrafica->State() != rekalon::Inserimento,
                 qPrintable(script.texts().join('|')));
        // Built only after the card was saved: the proposal is read when the dialog is made, and
        // is checked before anything is typed.
        frmNuovoContatto nuovo(m_conn, &dest);
        QCOMPARE(nuovo.cmbNazione->currentText(), nazione);
    } else {
        // The contacts window is already open when the dialog saves, so its next new card must
        // pick up the nation at that moment and not the one known when it opened.
        frmNuovoContatto nuovo(m_conn, &dest);
        nuovo.cmbStatoGiuridico->setCurrentIndex(
            nuovo.cmbStatoGiuridico->findText(QStringLiteral("Società")));
        nuovo.cmbNazione->setCurrentIndex(nuovo.cmbNazione->findText(nazione));
        nuovo.txtCognome->setText(QStringLiteral("Globex"));
        nuovo.cmdSalva_Click();
        QCOMPARE(nuovo.result(), int(QDialog::Accepted));
        f->BarraNavigazioneAnagrafica->Addnew();
        QCOMPARE(f->cmbNazione->currentText(), nazione);
        f->BarraNavigazioneAnagrafica->Annulla();
    }
    // Neither way of saving may have brought up a message box.
    QCOMPARE(script.shown().size(), 0);
}

void TstContactsWindow::groupTicksFollowTheEdit_data() {
    QTest::addColumn<bool>("salva");
    QTest::newRow("saved") << true;
    QTest::newRow("cancelled") << false;
}

void TstContactsWindow::groupTicksFollowTheEdit() {
    QFETCH(bool, salva);
    dialogs::Script script;
    auto f = finestra();
    f->BarraNavigazioneAnagrafica->MoveTo(QStringLiteral("C0000003"));
    // Looks the row up again at each use, because saving or cancelling may fill the list anew and
    // a kept pointer would then be stale.
    auto riga = [&](const QString &nome) {
        return f->lstvGruppiUtenti->findItems(nome, Qt::MatchExactly).value(0);
    };
    // The starting point set by the fixture: contact 3 belongs to Fornitori and not to L'Aquila.
    QCOMPARE(riga("Fornitori")->checkState(0), Qt::Checked);
    QCOMPARE(riga("L'Aquila")->checkState(0), Qt::Unchecked);

    riga("L'Aquila")->setCheckState(0, Qt::Checked); // browsing: goes back
    QCOMPARE(riga("L'Aquila")->checkState(0), Qt::Unchecked);

    f->BarraNavigazioneAnagrafica->Edit();
    QCOMPARE(f->BarraNavigazioneAnagrafica->State(), int(rekalon::Modifica));
    // One tick is set and one removed, so both adding and dropping a membership are tried in the
    // same edit.
    riga("L'Aquila")->setCheckState(0, Qt::Checked);
    riga("Fornitori")->setCheckState(0, Qt::Unchecked);
    if (salva)
        f->BarraNavigazioneAnagrafica->Update();
    else
        f->BarraNavigazioneAnagrafica->Annulla();
    const QString membri =
        "SELECT COUNT(*) FROM DettaglioGruppiContatti WHERE IDContatto = 'C0000003' AND IDGruppo = ?";
    // Group 3 is L'Aquila and group 1 Fornitori. Saved, the row moves from the second to the
    // first; cancelled, the memberships are as before the edit.
    QCOMPARE(m_conn.scalar(membri, {3}).toInt(), salva ? 1 : 0);
    QCOMPARE(m_conn.scalar(membri, {1}).toInt(), salva ? 0 : 1);
    // The ticks must agree with the stored rows after either ending.
    QCOMPARE(riga("L'Aquila")->checkState(0), salva ? Qt::Checked : Qt::Unchecked);
    QCOMPARE(riga("Fornitori")->checkState(0), salva ? Qt::Unchecked : Qt::Checked);
}

void TstContactsWindow::townPickerFollowsTheEdit_data() {
    QTest::addColumn<bool>("salva");
    QTest::newRow("saved") << true;
    QTest::newRow("cancelled") << false;
}

// An Italian contact picks its town while it is edited, and shows the
// stored town again once the edit ends.
void TstContactsWindow::townPickerFollowsTheEdit() {
    QFETCH(bool, salva);
    dialogs::Script script;
    auto f = finestra();
    // Contact 1 has nation 1, Italy, for which the picker replaces the plain town box.
    f->BarraNavigazioneAnagrafica->MoveTo(QStringLiteral("C0000001"));
    // isVisibleTo asks whether the widget would show within the window, so the answer does not
    // hang on the window itself being on screen.
    QVERIFY(!f->miravexComuni->isVisibleTo(f.get()));
    f->BarraNavigazioneAnagrafica->Edit();
    QVERIFY(f->miravexComuni->isVisibleTo(f.get()));
    QVERIFY(!f->txtCasellaInserimento(frmAnagrafica::CasellaComune)->isVisibleTo(f.get()));
    if (salva)
        f->BarraNavigazioneAnagrafica->Update();
    else
        f->BarraNavigazioneAnagrafica->Annulla();
    // Saving and cancelling must both bring the plain box back; the town itself was not changed in
    // either row.
    QVERIFY(!f->miravexComuni->isVisibleTo(f.get()));
    QVERIFY(f->txtCasellaInserimento(frmAnagrafica::CasellaComune)->isVisibleTo(f.get()));
    QCOMPARE(script.unexpected(), 0);
}

// The copy into the tax code is on only while the card is typed; the site
// opens only when there is one.
void TstContactsWindow::cardCommandsOnWhereTheyAct() {
    dialogs::Script script;
    // With no site stored, the button that opens it has to be off even while browsing.
    QVERIFY(m_conn.exec("UPDATE Contatti SET SitoWeb = NULL WHERE IDContatto = 'C0000001'"));
    auto f = finestra();
    f->BarraNavigazioneAnagrafica->MoveTo(QStringLiteral("C0000001"));
    QVERIFY(!f->cmdCopiaCodFiscale->isEnabled());
    QVERIFY(!f->cmdApriSito->isEnabled());
    f->BarraNavigazioneAnagrafica->Edit();
    QVERIFY(f->cmdCopiaCodFiscale->isEnabled());
    QVERIFY(!f->cmdApriSito->isEnabled());
    // Typing the site switches the button on at once, before the card is saved.
    f->ImpostaTesto(frmAnagrafica::CasellaSitoWeb, QStringLiteral("https://example.org"));
    QVERIFY(f->cmdApriSito->isEnabled());
    f->BarraNavigazioneAnagrafica->Update();
    // After the save the two commands part: the copy goes off with the edit, the site stays on
    // because there now is one.
    QVERIFY(!f->cmdCopiaCodFiscale->isEnabled());
    QVERIFY(f->cmdApriSito->isEnabled());
    f->BarraNavigazioneAnagrafica->Edit();
    // An edit that is given up has to switch the copy off just as a saved one does.
    f->BarraNavigazioneAnagrafica->Annulla();
    QVERIFY(!f->cmdCopiaCodFiscale->isEnabled());
    QCOMPARE(script.unexpected(), 0);
}

void TstContactsWindow::referentsTab() {
    dialogs::Script script;
    auto f = finestra();
    f->BarraNavigazioneAnagrafica->MoveTo(QStringLiteral("C0000004"));
    f->tbsReferenti->setCurrentIndex(1);
    QCOMPARE(f->lstvReferenti->topLevelItemCount(), 2);
    // Smith was stored before Brown, so the first one shown follows the order of entry and not the
    // alphabet.
    QCOMPARE(f->Testo(102), QStringLiteral("Smith")); // the first one is shown

    // The buttons are reached by index: 0 starts a new referent, 1 modifies, 2 saves and 3
    // deletes. Button 4 shows up while one is being typed.
    f->cmd_Click(0); // new
    QVERIFY(!f->cmd[0]->isEnabled());
    QVERIFY(f->cmd[4]->isVisibleTo(f.get()));
    f->cmd_Click(2); // no surname and no first name
    QVERIFY(script.texts().contains("0467"));
    QCOMPARE(f->Testo(108), QStringLiteral("Nuovo"));
    // A first name alone is enough to save; the refusal above came with both names empty.
    f->ImpostaTesto(103, QStringLiteral("Luca"));
    f->ImpostaTesto(106, QStringLiteral("   "));
    f->cmd_Click(2);
    QCOMPARE(f->lstvReferenti->topLevelItemCount(), 3);
    // Once saved, the box holds the key the database gave, which the next queries use.
    const QString nuovo = f->Testo(100);
    QVERIFY(!nuovo.isEmpty());
    // An empty surname and an e-mail made of blanks must both be stored as null, not as empty
    // text.
    QVERIFY(m_conn
                .scalar("SELECT Cognome IS NULL AND Email IS NULL FROM Referenti WHERE IDReferente = ?",
                        {nuovo.toInt()})
                .toBool());

    f->cmd_Click(1); // modify the one just stored
    f->ImpostaTesto(102, QStringLiteral("Bianchi"));
    f->cmd_Click(2);
    QCOMPARE(m_conn.scalar("SELECT Cognome FROM Referenti WHERE IDReferente = ?", {nuovo.toInt()}).toString(),
             QStringLiteral("Bianchi"));

    // Deleting a referent asks first, so the answer has to be queued before the click.
    script.answer(dialogs::Yes);
    f->cmd_Click(3);
    // Back to the two of the fixture, with the card showing the first one again.
    QCOMPARE(m_conn.scalar("SELECT COUNT(*) FROM Referenti WHERE IDContatto = 'C0000004'").toInt(), 2);
    QCOMPARE(f->Testo(102), QStringLiteral("Smith"));

    // Deleting the contact takes its referents with it.
    f->tbsReferenti->setCurrentIndex(0);
    f->BarraNavigazioneAnagrafica->Delete();
    QCOMPARE(m_conn.scalar("SELECT COUNT(*) FROM Contatti WHERE IDContatto = 'C0000004'").toInt(), 0);
    QCOMPARE(m_conn.scalar("SELECT COUNT(*) FROM Referenti WHERE IDContatto = 'C0000004'").toInt(), 0);
    // The group memberships must go as well: contact 4 was in Fornitori.
    QCOMPARE(
        m_conn.scalar("SELECT COUNT(*) FROM DettaglioGruppiContatti WHERE IDContatto = 'C0000004'").toInt(),
        0);
}

void TstContactsWindow::contactListReport() {
    dialogs::Script script;
    auto f = finestra();
    print::StampantePredefinita stampanti({}, QString());
    print::frmStampaReport report(stampanti);
    // The window hands its rows to this report, whose page can then be examined without printing.
    f->setFinestraReport(&report);
    f->txtAnagraficaTesto->setText(QStringLiteral("acme"));
    QVERIFY(f->PassaHTMLAnagraficaAStampa(true));
    // Both contacts with "acme" in the name, 3 and 6, make a row each.
    QCOMPARE(report.Quorvel1->NumRecordAggiunti(), 2);
    // The window must be usable again once the rows are handed over.
    QVERIFY(f->isEnabled());

    f->txtAnagraficaTesto->setText(QStringLiteral("smith")); // on screen only: referents are not printed
    QCOMPARE(f->SorvaneClienti->RecordCount(), 1);
    // The list shows a contact that the report does not find, so nothing is left to print: the
    // call returns false and the user is told.
    QVERIFY(!f->PassaHTMLAnagraficaAStampa(true));
    QVERIFY(script.texts().contains("0487"));
}

void TstContactsWindow::deleteRefusedWhileUsed() {
    dialogs::Script script;
    // A protocol that refers to contact 1 is what must keep it from being deleted.
    QVERIFY(m_conn.exec("INSERT INTO Protocolli (IDProtocollo, IDContatto) VALUES (1, 'C0000001')"));
    auto f = finestra();
    f->BarraNavigazioneAnagrafica->MoveTo(QStringLiteral("C0000001"));
    f->BarraNavigazioneAnagrafica->Delete();
    QCOMPARE(m_conn.scalar("SELECT COUNT(*) FROM Contatti WHERE IDContatto = 'C0000001'").toInt(), 1);
    // After the refusal the card and the list have to be as they were, with nothing removed on
    // screen either.
    QCOMPARE(f->Testo(0), QStringLiteral("C0000001"));
    QCOMPARE(f->SorvaneClienti->RecordCount(), 6);
}

void TstContactsWindow::similarContactGivenUp() {
    dialogs::Script script;
    auto f = finestra();
    QStringList mostrati;
    // Kept so it can be put back as soon as the save returns, before the checks that could end the
    // test.
    const auto prima = MostraFinestraModale;
    MostraFinestraModale = [&](QDialog &d) {
        // Notes the contact shown in the notice and gives up the insert from there. Any other
        // window leaves an empty entry, which makes the comparison below fail.
        auto *avviso = qobject_cast<frmDettagliContatto *>(&d);
        mostrati << (avviso ? avviso->txtIDContatto->text() : QString());
        if (avviso)
            avviso->pctAnnullaInserimento_Click();
        return int(QDialog::Rejected);
    };
    f->BarraNavigazioneAnagrafica->Addnew();
    riempi(*f, QStringLiteral("Persona fisica"), QStringLiteral("Rossi"), QStringLiteral("ITALY"));
    // Name, first name and town are those of contact 1, so the save has to stop at the notice.
    f->ImpostaTesto(2, QStringLiteral("Mario"));
    f->ImpostaTesto(34, QStringLiteral("Bologna"));
    f->BarraNavigazioneAnagrafica->Update();
    MostraFinestraModale = prima;
    // One notice, about the contact already stored.
    QCOMPARE(mostrati, QStringList{"C0000001"});
    QVERIFY(!f->SchedaInModifica());
    // Giving up the insert leads to the contact that was found, and the six stored contacts stay
    // six.
    QCOMPARE(f->Testo(0), QStringLiteral("C0000001"));
    QCOMPARE(m_conn.scalar("SELECT COUNT(*) FROM Contatti").toInt(), 6);
}

void TstContactsWindow::reportUnit_data() {
    QTest::addColumn<QStringList>("campi"); // Frazione, Provincia, Telefono, Fax, Email, PEC
    // The expected pieces for phones and mail begin with the end of the cell's opening tag and
    // stop at the next tag, so they cover the whole content of a cell and not just part of it.
    QTest::addColumn<QString>("luogo");
    QTest::addColumn<QString>("telefoni");
    QTest::addColumn<QString>("posta");
    QTest::newRow("town and province")
        << QStringList{"", "BO", "051", "", "a@b.it", ""} << "40100 Bologna (BO) ITALY"
        << "> 1276 051<"
        << ">a@b.it<";
    // The hamlet takes the place of the town, and a missing province leaves its two blanks before
    // the nation. Only the fax is given, so the phone line starts with key 1277 instead of 1276.
    QTest::newRow("hamlet, no province")
        << QStringList{"Borgo", "", "", "052", "", "p@pec.it"} << "40100 Borgo  ITALY"
        << "> 1277 052<"
        << ">FA34: p@pec.it<";
    // An empty cell gets a non-breaking space, in the phones as in the mail.
    QTest::newRow("nothing to reach") << QStringList{"", "", "", "", "", ""} << "40100 Bologna  ITALY"
                                      << "> &nbsp;<"
                                      << ">&nbsp;<";
    // Phone and fax share a cell with a line break between them. Markup characters in the values
    // come out escaped, while the break stays a real tag.
    QTest::newRow("both phones, markup kept out")
        << QStringList{"", "", "<1>", "2", "x&y", ""} << "40100 Bologna  ITALY"
        << "> 1276 &lt;1&gt;<br>1277 2<"
        << ">x&amp;y<";
}

void TstContactsWindow::reportUnit() {
    QFETCH(QStringList, campi);
    QFETCH(QString, luogo);
    QFETCH(QString, telefoni);
    QFETCH(QString, posta);
    // Filled by hand, as the unit is built from the row alone and needs neither window nor
    // database query.
    RigaContatto r;
    r.Contatto = "Rossi Mario";
    r.Indirizzo = "Via Roma 1";
    r.CAP = "40100";
    r.Comune = "Bologna";
    r.Nazione = "ITALY";
    r.Frazione = campi[0];
    r.Provincia = campi[1];
    r.Telefono = campi[2];
    r.Fax = campi[3];
    r.Email = campi[4];
    r.PEC = campi[5];
    const QString u = UnitaReportContatto(r);
    QVERIFY2(u.contains("Via Roma 1<br>" + luogo + "</td>"), qPrintable(u));
    // The expected text ends at the opening bracket of the closing tag, and the rest of that tag
    // is added here.
    QVERIFY2(u.contains(telefoni + "/td>"), qPrintable(u));
    QVERIFY2(u.contains(posta + "/td>"), qPrintable(u));
}

QTEST_MAIN(TstContactsWindow)
#include "tst_contacts_window.moc"
