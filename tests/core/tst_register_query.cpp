#include "DatabaseDelProgramma.h"
#include "TestServer.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/register/QueryRegistro.h"
#include "core/startup/RunState.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QtTest>

#include <functional>
#include <limits>
#include <sqlite3.h>

namespace {

using Chiavi = QList<int>;

// Sectors 1 (seeded) to 3; users 2 "mario" (sector 1) and 3 "luisa"
// (sectors 2, 3); contacts C1 and C2. Entries:
// 1 2024-01-10 in,  sector 1, Posta ordinaria, Lettera,       mario, C1, title 1, case "Lavori"
// 2 2024-03-05 out, sector 2, Raccomandata,    Comunicazione, luisa, doc date 2024-03-01, secondary AB-7
// 3 2025-02-01 in,  sector 2, Posta ordinaria, Fattura,       mario, C2, C1 a further recipient, class 5
// 4 2025-06-30 23:30 out, sector 1, E-mail,    Lettera,       luisa, cancelled, sub-class 9
// 5 2025-07-01 in,  sector 3, Fax,             Circolare,     luisa, recipient "Verdi Anna" in Ferrara
struct Registro : DatabaseDelProgramma {
    Registro() {
        ok = ok &&
             c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria'), (3, 'Tecnico')") &&
             c.exec("UPDATE Settori SET GestitoDaTuttiGliUtenti = 0") &&
             c.exec("INSERT INTO Utenti (IDUtente, UserID) VALUES (2, 'mario'), (3, 'luisa')") &&
             c.exec(
                 "INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (1, 2), (2, 3), (3, 3)") &&
             c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES ('C1', 'Rossi Mario'), "
                    "('C2', 'O''Brien & Figli')") &&
             c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (1, 'Lavori'), (2, 'Bilancio')") &&
             inserisci(1, "2024-01-10 00:00:00", 1, 1, 1, 1, 2, "C1", "Rossi Mario", "Bologna",
                       "Richiesta contributo per la CITTÀ", {}) &&
             inserisci(2, "2024-03-05 00:00:00", 2, 2, 2, 2, 3, {}, "Ufficio tributi", "Modena",
                       "Risposta: sconto 50% e sconto_speciale", {}) &&
             inserisci(3, "2025-02-01 00:00:00", 1, 2, 1, 3, 2, "C2", "O'Brien & Figli", "Cork",
                       "Fattura C:\\archivio\\2025", "nota breve") &&
             inserisci(4, "2025-06-30 23:30:00", 2, 1, 4, 1, 3, {}, "Παπαδόπουλος", "Αθήνα",
                       "Ελληνικό κείμενο", "Annullato per errore") &&
             inserisci(5, "2025-07-01 00:00:00", 1, 3, 3, 4, 3, {}, "Comune", "Parma", "Circolare ab", {}) &&
             c.exec("UPDATE Protocolli SET IDTitolo = 1, IDPratica = 1 WHERE IDProtocollo = 1") &&
             c.exec("UPDATE Protocolli SET DataDocumento = '2024-03-01 00:00:00', NumProtocolloSecondario = "
                    "'AB-7' "
                    "WHERE IDProtocollo = 2") &&
             c.exec("UPDATE Protocolli SET IDClasse = 5 WHERE IDProtocollo = 3") &&
             c.exec("UPDATE Protocolli SET Annullato = 1, IDSottoClasse = 9 WHERE IDProtocollo = 4") &&
             c.exec("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, IDContatto, MittenteDestinatario, "
                    "Comune) "
                    "VALUES (3, 'C1', 'Rossi Mario', 'Bologna'), (5, NULL, 'Verdi Anna', 'Ferrara')");
    }
    bool inserisci(int id, const char *data, int verso, int settore, int corr, int doc, int utente,
                   const QVariant &contatto, const QString &nome, const QString &comune,
                   const QString &oggetto, const QVariant &note) {
        return c.exec(
            "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, IDSettore, "
            "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDContatto, MittenteDestinatario, Comune, "
            "Oggetto, Note) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id, id, QString::fromLatin1(data), verso, settore, corr, doc, utente,
             contatto.isValid() ? contatto : QVariant(QMetaType::fromType<QString>()), nome, comune, oggetto,
             note.isValid() ? note : QVariant(QMetaType::fromType<QString>())});
    }
    // The user as the register window sees him.
    UtenteRegistro utente(int id) {
        Stato().IDUtenteCorrente = id;
        const UtenteRegistro u{CondizioneBarraProtocolli(c, id), id, false};
        Stato().IDUtenteCorrente = 0;
        return u;
    }
    // Every key of the list, newest first, read in blocks of a few rows.
    static Chiavi lette(vlt::db::PagedQueryModel &m, const vlt::db::SqlCondition &q) {
        m.setBlockSize(4);
        if (!m.setQuery(q.sql, q.values))
            return {-1};
        m.setRowSelect(RigheRegistro());
        m.setSort(-1, Qt::DescendingOrder);
        Chiavi out;
        for (int i = 0; i < m.rowCount(); ++i)
            out << m.data(m.index(i, 0)).toInt();
        return out;
    }
    // The list of the filter's query for the user, as lette reads it.
    Chiavi letteDelFiltro(vlt::db::PagedQueryModel &m, const FiltroProtocolli &f, const UtenteRegistro &u) {
        vlt::db::SqlCondition q;
        if (!QueryRegistro(c.dialect(), f, u, &q))
            return {-2};
        return lette(m, q);
    }
    // The same list read again part after part, newest keys first.
    static Chiavi aPezzi(vlt::db::PagedQueryModel &m, const QList<vlt::db::PagedQueryModel::KeyPart> &parti) {
        if (!m.setKeyParts(parti))
            return {-1};
        Chiavi out;
        for (int i = 0; i < m.rowCount(); ++i)
            out << m.data(m.index(i, 0)).toInt();
        return out;
    }
    Chiavi righe(const FiltroProtocolli &f, const UtenteRegistro &u = {}) {
        vlt::db::SqlCondition q;
        if (!QueryRegistro(c.dialect(), f, u, &q))
            return {-2};
        vlt::db::Recordset rs = c.query("SELECT IDProtocollo FROM (" + q.sql + ") AS r ORDER BY 1", q.values);
        Chiavi out;
        if (!rs.isOpen()) {
            qWarning("%s", qPrintable(c.lastError()));
            return {-1};
        }
        for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
            out << rs.value(0).toInt();
        return out;
    }
};

// The engine's steps a routine takes on the connection (SQLite; none on the
// server).
qint64 passiDi(vlt::db::Connection &c, const std::function<void()> &fai) {
    sqlite3 *db = nullptr;
    if (c.dialect() == vlt::db::Dialect::SQLite) {
        const QVariant h = c.database().driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            db = *static_cast<sqlite3 *const *>(h.constData());
    }
    qint64 n = 0;
    if (db)
        sqlite3_progress_handler(
            db, 1,
            [](void *conta) {
                ++*static_cast<qint64 *>(conta);
                return 0;
            },
            &n);
    fai();
    if (db)
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
    return n;
}

QDate d(const char *iso) {
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// The server's plan of a statement, its values written in (an EXPLAIN
// cannot be prepared), lower case.
QString pianoServer(vlt::db::Connection &c, vlt::db::SqlCondition q) {
    qsizetype da = 0;
    for (const QVariant &v : std::as_const(q.values)) {
        const qsizetype i = q.sql.indexOf(QLatin1Char('?'), da);
        const QString valore = v.typeId() == QMetaType::QString
                                   ? QLatin1Char('\'') +
                                         v.toString().replace(QLatin1Char('\''), QLatin1String("''")) +
                                         QLatin1Char('\'')
                                   : v.toString();
        q.sql.replace(i, 1, valore);
        da = i + valore.size();
    }
    const vlt::db::Recordset r = c.query(QStringLiteral("EXPLAIN ") + q.sql);
    QStringList righe;
    for (int i = 0; i < r.RecordCount(); ++i)
        righe << r.row(i).value(0).toString();
    return righe.join(QLatin1Char('\n')).toLower();
}

// 20,000 more entries: sector 1 holds 16 %, sector 4 one in 2,000, sectors
// 5 to 10 the rest; a word in one subject in five, another in a few.
// "pochi" works in sector 4 and is notified of two entries.
void registroDiSettori(Registro &r) {
    QVERIFY(r.c.exec("INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES "
                     "(4, 'Archivio', 0), (5, 'S5', 0), (6, 'S6', 0), (7, 'S7', 0), (8, 'S8', 0), "
                     "(9, 'S9', 0), (10, 'S10', 0)"));
    QVERIFY(r.c.exec("INSERT INTO Utenti (IDUtente, UserID) VALUES (4, 'pochi')"));
    QVERIFY(r.c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (4, 4)"));
    QVERIFY(r.c.exec("UPDATE Utenti SET VisualizzaSoloPropri = 1 WHERE IDUtente = 3"));
    QVERIFY(r.c.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1001 UNION ALL SELECT i + 1 FROM n WHERE i < 21000) "
        "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, IDSettore, "
        "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto) "
        "SELECT i, i, '2026-06-01 10:00:00', 1, CASE WHEN i % 2000 = 0 THEN 4 WHEN (i * 37) % 100 < 16 "
        "THEN 1 ELSE 5 + i % 6 END, 1, 1, 2 + i % 2, CASE WHEN i % 5 = 0 THEN 'Richiesta n. ' ELSE "
        "'Altro n. ' END || i || CASE WHEN i % 3001 = 0 THEN ' sopralluogo' ELSE '' END FROM n"));
    QVERIFY(r.c.exec(
        "INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) VALUES (5001, 4), (17001, 4)"));
    QVERIFY(r.c.exec("ANALYZE"));
}

} // namespace

Q_DECLARE_METATYPE(FiltroProtocolli)

class TstRegisterQuery : public QObject {
    Q_OBJECT
    // The cases that only read share one register.
    std::unique_ptr<Registro> m_r;
    // The rows of one function share the register its first row made (a new
    // database per row took most of the run on the server).
    QByteArray m_funzione;
    std::unique_ptr<Registro> m_righe;
    // `insieme`: a name shared by the functions that read the same register.
    Registro *registroDelleRighe(const std::function<void(Registro &)> &prepara,
                                 const QByteArray &insieme = {});
    // The windows' cases share theirs, made at the first.
    struct Finestre;
    std::shared_ptr<Finestre> m_finestre;
private slots:
    void initTestCase() { m_r = std::make_unique<Registro>(); }
    void cleanupTestCase() {
        m_r.reset();
        m_righe.reset();
        m_finestre.reset();
    }
    void filtri_data();
    void filtri();
    void filtriConIndicePratica_data() { filtri_data(); }
    void filtriConIndicePratica();
    void testoComeDigitato_data();
    void testoComeDigitato();
    void visibilita_data();
    void visibilita();
    void numeroNonIntero();
    void testoConCaratteriDiControllo();
    void indiceTestoAlPasso();
    void intervalloPerPagine_data();
    void intervalloPerPagine();
    void ricercaDaiPiuRecenti_data();
    void ricercaDaiPiuRecenti();
    void ricercaPerRiga_data();
    void ricercaPerRiga();
    void finestreComeScansione_data();
    void finestreComeScansione();
    void chiaviDateLette_data();
    void chiaviDateLette();
    void chiaviDateDagliEstremi();
    void paginaDaiRecentiNonCresce_data();
    void paginaDaiRecentiNonCresce();
    void settoriLettiPrima_data();
    void settoriLettiPrima();
    void stimaLeggeUnaPagina_data();
    void stimaLeggeUnaPagina();
    void colonne();
};

// prepara adds what every row of the function reads; a row undoes what it
// changes itself. Null (the failure reported) when it could not be made.
Registro *TstRegisterQuery::registroDelleRighe(const std::function<void(Registro &)> &prepara,
                                               const QByteArray &insieme) {
    const QByteArray chi = insieme.isEmpty() ? QByteArray(QTest::currentTestFunction()) : insieme;
    if (m_righe && m_funzione == chi)
        return m_righe.get();
    m_funzione = chi;
    m_righe.reset(); // gone before the next one, so their worlds nest
    m_righe = std::make_unique<Registro>();
    if (m_righe->ok)
        prepara(*m_righe);
    if (!m_righe->ok || QTest::currentTestFailed())
        m_righe.reset();
    return m_righe.get();
}

void TstRegisterQuery::filtri_data() {
    QTest::addColumn<FiltroProtocolli>("filtro");
    QTest::addColumn<Chiavi>("attese");
    auto riga = [](const char *nome, auto imposta, Chiavi attese) {
        FiltroProtocolli f;
        imposta(f);
        QTest::newRow(nome) << f << attese;
    };
    riga("nothing", [](auto &) {}, {1, 2, 3, 4, 5});
    riga("number", [](auto &f) { f.NumProtocollo = " 3 "; }, {3});
    riga("protocol dates",
         [](auto &f) {
             f.DataProtDa = d("2024-03-05");
             f.DataProtA = d("2025-06-30");
         },
         {2, 3, 4});
    riga("protocol date, last day with a time", [](auto &f) { f.DataProtDa = f.DataProtA = d("2025-06-30"); },
         {4});
    riga("protocol date, upper end only", [](auto &f) { f.DataProtA = d("2024-12-31"); }, {1, 2});
    riga("protocol date, lower end only", [](auto &f) { f.DataProtDa = d("2025-06-30"); }, {4, 5});
    riga("document dates",
         [](auto &f) {
             f.DataDocDa = d("2024-01-01");
             f.DataDocA = d("2024-12-31");
         },
         {2});
    riga("correspondence type", [](auto &f) { f.TipoCorrispondenza = "Posta ordinaria"; }, {1, 3});
    riga("document type", [](auto &f) { f.TipoDocumento = "Lettera"; }, {1, 4});
    riga("free text, entry fields", [](auto &f) { f.Testo = "contributo"; }, {1});
    riga("free text, further recipients", [](auto &f) { f.Testo = "ferrara"; }, {5});
    riga("free text, secondary number", [](auto &f) { f.Testo = "AB-7"; }, {2});
    riga("free text, note", [](auto &f) { f.Testo = "NOTA BREVE"; }, {3});
    riga("incoming", [](auto &f) { f.EntrataUscita = 1; }, {1, 3, 5});
    riga("outgoing", [](auto &f) { f.EntrataUscita = 2; }, {2, 4});
    riga("sector", [](auto &f) { f.Settore = "Ragioneria"; }, {2, 3});
    riga("case file", [](auto &f) { f.Pratica = "Lavori"; }, {1});
    riga("title", [](auto &f) { f.IDTitolo = 1; }, {1});
    riga("class", [](auto &f) { f.IDClasse = 5; }, {3});
    riga("sub-class", [](auto &f) { f.IDSottoClasse = 9; }, {4});
    riga("contact, main or further", [](auto &f) { f.IDContatto = "C1"; }, {1, 3});
    riga("one entry", [](auto &f) { f.IDProtocollo = 4; }, {4});
    riga("one user's entries", [](auto &f) { f.IDUtente = 2; }, {1, 3});
    riga("contact and dates: the range holds",
         [](auto &f) {
             f.IDContatto = "C1";
             f.DataProtDa = d("2025-01-01");
         },
         {3});
    riga("contact and text: both hold",
         [](auto &f) {
             f.IDContatto = "C1";
             f.Testo = "fattura";
         },
         {3});
    riga("direction and sector",
         [](auto &f) {
             f.EntrataUscita = 1;
             f.Settore = "Ragioneria";
         },
         {3});
    riga(
        "text and type",
        [](auto &f) {
            f.Testo = "sconto";
            f.TipoCorrispondenza = "Posta ordinaria";
        },
        Chiavi{});
    riga("every filter of entry 3",
         [](auto &f) {
             f.NumProtocollo = "3";
             f.DataProtDa = d("2025-01-01");
             f.DataProtA = d("2025-12-31");
             f.TipoCorrispondenza = "Posta ordinaria";
             f.TipoDocumento = "Fattura";
             f.Testo = "archivio";
             f.EntrataUscita = 1;
             f.Settore = "Ragioneria";
             f.IDClasse = 5;
             f.IDContatto = "C2";
         },
         {3});
}

void TstRegisterQuery::filtri() {
    QFETCH(FiltroProtocolli, filtro);
    QFETCH(Chiavi, attese);
    Registro &r = *m_r;
    QVERIFY(r.ok);
    QCOMPARE(r.righe(filtro), attese);
}

// An index the planner may or may not pick changes no page: with an index
// on the case file and fresh statistics the plain statement and the list,
// page by page, read the same keys as before, for every kind of user.
void TstRegisterQuery::filtriConIndicePratica() {
    QFETCH(FiltroProtocolli, filtro);
    Registro *pr = registroDelleRighe([](Registro &r) {
        QVERIFY(r.c.exec("UPDATE Protocolli SET IDPratica = 2 WHERE IDProtocollo IN (3, 5)"));
    });
    QVERIFY(pr);
    Registro &r = *pr;
    QList<UtenteRegistro> utenti{{}, r.utente(2), r.utente(3)};
    utenti.last().soloPropri = true;
    // The pages without the index by case file, then with it (the upgrade's).
    QVERIFY(r.c.exec("DROP INDEX IF EXISTS IX_Protocolli_Pratica"));
    QList<Chiavi> prima;
    for (const UtenteRegistro &u : utenti)
        prima << r.righe(filtro, u);
    QVERIFY(r.c.exec("CREATE INDEX IX_Protocolli_Pratica ON Protocolli (IDPratica, IDProtocollo)"));
    QVERIFY(r.c.exec("ANALYZE"));
    for (int i = 0; i < utenti.size(); ++i) {
        QCOMPARE(r.righe(filtro, utenti.at(i)), prima.at(i));
        vlt::db::SqlCondition q;
        QVERIFY(QueryRegistro(r.c.dialect(), filtro, utenti.at(i), &q));
        vlt::db::PagedQueryModel m(r.c);
        Chiavi discendenti = prima.at(i);
        std::reverse(discendenti.begin(), discendenti.end());
        QCOMPARE(Registro::lette(m, q), discendenti);
    }
}

// Every box takes hostile text as plain text: found as typed, never as SQL
// or as a wildcard.
void TstRegisterQuery::testoComeDigitato_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<Chiavi>("attese");
    const QString lungo = QString(5000, QLatin1Char('x')) + "'%_\\";
    for (const char *campo :
         {"Testo", "Settore", "Pratica", "TipoCorrispondenza", "TipoDocumento", "IDContatto"}) {
        const QByteArray n(campo);
        QTest::newRow(n + ": quote") << campo << "O'Brien' OR '1'='1" << Chiavi{};
        QTest::newRow(n + ": percent") << campo << "%" << (n == "Testo" ? Chiavi{2} : Chiavi{});
        QTest::newRow(n + ": underscore") << campo << "_" << (n == "Testo" ? Chiavi{2} : Chiavi{});
        QTest::newRow(n + ": backslash") << campo << "\\" << (n == "Testo" ? Chiavi{3} : Chiavi{});
        QTest::newRow(n + ": very long") << campo << lungo << Chiavi{};
    }
    QTest::newRow("Testo: quote found") << "Testo"
                                        << "o'brien" << Chiavi{3};
    QTest::newRow("Testo: percent in a word") << "Testo"
                                              << "50%" << Chiavi{2};
    QTest::newRow("Testo: underscore in a word") << "Testo"
                                                 << "sconto_s" << Chiavi{2};
    QTest::newRow("Testo: underscore is no wildcard") << "Testo"
                                                      << "sconto s" << Chiavi{};
    QTest::newRow("Testo: backslashes") << "Testo"
                                        << "c:\\archivio\\" << Chiavi{3};
    QTest::newRow("Testo: accented, other case") << "Testo"
                                                 << "città" << Chiavi{1};
    QTest::newRow("Testo: Greek, other case") << "Testo"
                                              << "ΕΛΛΗΝΙΚΌ" << Chiavi{4};
    QTest::newRow("Testo: Greek, short") << "Testo"
                                         << "αθ" << Chiavi{4};
    QTest::newRow("Testo: two letters") << "Testo"
                                        << "AB" << Chiavi{5};
    QTest::newRow("Testo: FTS syntax") << "Testo"
                                       << "\"fattura\" OR ric*" << Chiavi{};
    QTest::newRow("Testo: double quote") << "Testo"
                                         << "\"" << Chiavi{};
    QTest::newRow("Settore: quote, whole name") << "Settore"
                                                << "Ragioneria'" << Chiavi{};
    QTest::newRow("IDContatto: C2") << "IDContatto"
                                    << "C2" << Chiavi{3};
}

void TstRegisterQuery::testoComeDigitato() {
    QFETCH(QString, campo);
    QFETCH(QString, testo);
    QFETCH(Chiavi, attese);
    Registro &r = *m_r;
    QVERIFY(r.ok);
    FiltroProtocolli f;
    if (campo == "Testo")
        f.Testo = testo;
    else if (campo == "Settore")
        f.Settore = testo;
    else if (campo == "Pratica")
        f.Pratica = testo;
    else if (campo == "TipoCorrispondenza")
        f.TipoCorrispondenza = testo;
    else if (campo == "TipoDocumento")
        f.TipoDocumento = testo;
    else
        f.IDContatto = testo;
    QCOMPARE(r.righe(f), attese);
    QCOMPARE(r.c.scalar("SELECT count(*) FROM Protocolli").toInt(), 5);
}

void TstRegisterQuery::visibilita_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<bool>("soloPropri");
    QTest::addColumn<Chiavi>("notificati");
    QTest::addColumn<Chiavi>("attese");
    // Entry 6 has no sector: only the administrator sees it.
    QTest::newRow("administrator") << 1 << false << Chiavi{} << Chiavi{1, 2, 3, 4, 5, 6};
    QTest::newRow("administrator, own entries only") << 1 << true << Chiavi{} << Chiavi{};
    QTest::newRow("one sector") << 2 << false << Chiavi{} << Chiavi{1, 4};
    QTest::newRow("one sector, notified entry") << 2 << false << Chiavi{5} << Chiavi{1, 4, 5};
    QTest::newRow("one sector, own entries") << 2 << true << Chiavi{} << Chiavi{1};
    QTest::newRow("two sectors") << 3 << false << Chiavi{} << Chiavi{2, 3, 5};
    QTest::newRow("two sectors, own entries") << 3 << true << Chiavi{} << Chiavi{2, 5};
}

void TstRegisterQuery::visibilita() {
    QFETCH(int, utente);
    QFETCH(bool, soloPropri);
    QFETCH(Chiavi, notificati);
    QFETCH(Chiavi, attese);
    Registro *pr = registroDelleRighe([](Registro &r) {
        QVERIFY(r.inserisci(6, "2025-08-01 00:00:00", 1, 1, 1, 1, 2, {}, "Bianchi", "Lodi", "Senza settore",
                            {}) &&
                r.c.exec("UPDATE Protocolli SET IDSettore = NULL WHERE IDProtocollo = 6"));
    });
    QVERIFY(pr);
    Registro &r = *pr;
    QVERIFY(r.c.exec("DELETE FROM DettaglioProtocolliUtenti")); // an earlier row's notifications
    QVERIFY(r.c.exec("UPDATE Utenti SET VisualizzaSoloPropri = ? WHERE IDUtente = ?",
                     {soloPropri ? 1 : 0, utente}));
    for (int id : notificati)
        QVERIFY(r.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) VALUES (?, ?)",
                         {id, utente}));
    Stato().IDUtenteCorrente = utente;
    UtenteRegistro u{CondizioneBarraProtocolli(r.c, utente), utente, soloPropri};
    Stato().IDUtenteCorrente = 0;
    QCOMPARE(r.righe({}, u), attese);
    // A condition that could not be built shows nothing.
    QCOMPARE(r.righe({}, UtenteRegistro{CondizioneNessunaRiga(), utente, soloPropri}), Chiavi{});
}

void TstRegisterQuery::numeroNonIntero() {
    for (const char *n : {"12a", "1e3", "3 OR 1=1", "0x1F"}) {
        FiltroProtocolli f;
        f.NumProtocollo = n;
        vlt::db::SqlCondition q;
        QVERIFY2(!QueryRegistro(vlt::db::Dialect::SQLite, f, {}, &q), n);
    }
}

// Control characters in the free text are refused before a search, the same
// on both engines (the server refuses a NUL, SQLite would search for it).
void TstRegisterQuery::testoConCaratteriDiControllo() {
    FiltroProtocolli f;
    for (const QString &testo : {QString("sconto") + QChar(0), QString("a") + QChar(0x1b)}) {
        const EsitoVerificaFiltro e = VerificaFiltro({{}, {}, {}, {}, {}, testo}, &f);
        QCOMPARE(e.chiaveMessaggio, QString("DE06"));
        QCOMPARE(e.casella, QString("txtTesto"));
    }
    QVERIFY(VerificaFiltro({{}, {}, {}, {}, {}, "sconto 50%"}, &f).chiaveMessaggio.isEmpty());
}

// The text index follows every write to the entries and their recipients.
void TstRegisterQuery::indiceTestoAlPasso() {
    Registro r;
    QVERIFY(r.ok);
    FiltroProtocolli f;
    f.Testo = "zanzibar";
    QCOMPARE(r.righe(f), Chiavi{});
    QVERIFY(r.c.exec("UPDATE Protocolli SET Oggetto = 'Viaggio a Zanzibar' WHERE IDProtocollo = 2"));
    QCOMPARE(r.righe(f), Chiavi{2});
    QVERIFY(r.c.exec("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, MittenteDestinatario) VALUES (4, "
                     "'Hotel Zanzibar')"));
    QCOMPARE(r.righe(f), (Chiavi{2, 4}));
    QVERIFY(r.c.exec(
        "UPDATE DettaglioProtocolliClienti SET MittenteDestinatario = 'Hotel Roma' WHERE IDProtocollo = 4"));
    QCOMPARE(r.righe(f), Chiavi{2});
    QVERIFY(r.c.exec("UPDATE Protocolli SET Oggetto = 'altro' WHERE IDProtocollo = 2"));
    QCOMPARE(r.righe(f), Chiavi{});
    f.Testo = "Roma";
    QCOMPARE(r.righe(f), Chiavi{4});
    QVERIFY(r.c.exec("DELETE FROM DettaglioProtocolliClienti WHERE IDProtocollo = 4"));
    QCOMPARE(r.righe(f), Chiavi{});
    f.Testo = "Ferrara";
    QVERIFY(r.c.exec("DELETE FROM DettaglioProtocolliClienti WHERE IDProtocollo = 5"));
    QVERIFY(r.c.exec("DELETE FROM Protocolli WHERE IDProtocollo = 5"));
    QCOMPARE(r.righe(f), Chiavi{});
    f.Testo = "circolare";
    QCOMPARE(r.righe(f), Chiavi{});
}

// A protocol-date range bounds the keys read (and the text index's): every
// entry of the range is still found, newest key first, page after page,
// also when the dates do not follow the keys.
void TstRegisterQuery::intervalloPerPagine_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<QString>("testo");
    QTest::newRow("administrator, every entry") << 1 << QString();
    QTest::newRow("administrator, a word") << 1 << "sopralluogo";
    QTest::newRow("one sector, a word") << 2 << "SOPRALLUOGO";
}

void TstRegisterQuery::intervalloPerPagine() {
    QFETCH(int, utente);
    QFETCH(QString, testo);
    // Entries 6 to 60 of 2026, dates out of key order; the word in the
    // subject of every third, in a further recipient of every fifth.
    auto giornoDi = [](int i) { return QDate(2026, 1, 1).addDays((i * 47) % 365); };
    Registro *pr = registroDelleRighe([&](Registro &r) {
        for (int i = 60; i >= 6; --i) {
            QVERIFY(r.inserisci(
                i, qPrintable(giornoDi(i).toString("yyyy-MM-dd 10:00:00")), 1, 1 + i % 3, 1, 1, 2, {}, "Nome",
                "Comune", i % 3 == 0 ? QStringLiteral("Sopralluogo %1").arg(i) : QStringLiteral("Altro"),
                {}));
            if (i % 5 == 0)
                QVERIFY(
                    r.c.exec("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, MittenteDestinatario) "
                             "VALUES (?, 'Ufficio sopralluogo tecnico')",
                             {i}));
        }
    });
    QVERIFY(pr);
    Registro &r = *pr;
    const QDate da(2026, 3, 1), a(2026, 8, 31);
    Chiavi attese;
    for (int i = 60; i >= 6; --i) {
        const QDate giorno = giornoDi(i);
        const int settore = 1 + i % 3;
        const bool parola = i % 3 == 0 || i % 5 == 0;
        if (giorno >= da && giorno <= a && (utente == 1 || settore == 1) && (testo.isEmpty() || parola))
            attese << i;
    }
    QVERIFY(attese.size() > 8);
    FiltroProtocolli f;
    f.DataProtDa = da;
    f.DataProtA = a;
    f.Testo = testo;
    const UtenteRegistro u = r.utente(utente);
    vlt::db::SqlCondition q;
    QVERIFY(QueryRegistro(r.c.dialect(), f, u, &q));
    vlt::db::PagedQueryModel m(r.c);
    QCOMPARE(Registro::lette(m, q), attese);
}

// A text search over every year: on SQLite a text the index holds is one
// part reading its matches from the newest keys, a shorter one is read
// window by window from the newest keys (each window's query holding only
// its own keys' matches); page after page the list is the whole query's,
// newest first.
void TstRegisterQuery::ricercaDaiPiuRecenti_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<QString>("testo");
    QTest::newRow("administrator, a word") << 1 << "sopralluogo";
    QTest::newRow("one sector, a word") << 2 << "Sopralluogo";
    QTest::newRow("administrator, two letters") << 1 << "so";
    QTest::newRow("one sector, as many visible as matches") << 2 << "altro";
    QTest::newRow("own entries, notified ones only") << 3 << "sopralluogo";
}

void TstRegisterQuery::ricercaDaiPiuRecenti() {
    QFETCH(int, utente);
    QFETCH(QString, testo);
    // Keys at the windows' edges (the newest 50,000, 200,000, 800,000, the
    // rest; or 50,000, 100,000, 200,000, 400,000, 800,000, the rest).
    const Chiavi chiavi{6,      100000, 200000, 200001, 200002, 500000, 600000, 600001, 800000, 800001,
                        800002, 900000, 900001, 949999, 950000, 950001, 950002, 999999, 1000000};
    // The own-entries user registered none of them: he sees those notified.
    const Chiavi notificati{6, 600001, 800001, 900000, 1000000};
    auto oggettoDi = [&](int j) {
        return j % 3 != 1 ? QStringLiteral("Sopralluogo %1").arg(chiavi.at(j)) : QStringLiteral("Altro");
    };
    Registro *pr = registroDelleRighe([&](Registro &r) {
        QVERIFY(r.c.exec("UPDATE Utenti SET VisualizzaSoloPropri = 1 WHERE IDUtente = 3"));
        for (int j = 0; j < chiavi.size(); ++j) {
            const int i = chiavi.at(j);
            QVERIFY(r.inserisci(i, "2026-01-01 10:00:00", 1, 1 + j % 3, 1, 1, 2, {}, "Nome", "Comune",
                                oggettoDi(j), {}));
            if (j % 4 == 1)
                QVERIFY(
                    r.c.exec("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, MittenteDestinatario) "
                             "VALUES (?, 'Ufficio sopralluogo')",
                             {i}));
            if (notificati.contains(i))
                QVERIFY(r.c.exec(
                    "INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) VALUES (?, 3)", {i}));
        }
    });
    QVERIFY(pr);
    Registro &r = *pr;
    Chiavi attese;
    for (int j = 0; j < chiavi.size(); ++j) {
        const int i = chiavi.at(j);
        const int settore = 1 + j % 3;
        const bool destinatario = j % 4 == 1;
        const QString oggetto = oggettoDi(j);
        const bool trovata =
            oggetto.contains(testo, Qt::CaseInsensitive) ||
            (destinatario && QStringLiteral("Ufficio sopralluogo").contains(testo, Qt::CaseInsensitive));
        const bool vista =
            utente == 1 || (utente == 2 && settore == 1) || (utente == 3 && notificati.contains(i));
        if (trovata && vista)
            attese.prepend(i);
    }
    // The matches of the text indexes, whoever sees them.
    int trovate = 0;
    if (testo.size() >= kMinimoIndiceTesto) {
        const QString modello = ModelloLikeContiene(testo);
        trovate =
            r.c.scalar("SELECT COUNT(*) FROM Protocolli WHERE LOWER(Oggetto) LIKE ? ESCAPE '\\'", {modello})
                .toInt() +
            r.c.scalar("SELECT COUNT(*) FROM DettaglioProtocolliClienti WHERE LOWER(MittenteDestinatario) "
                       "LIKE ? ESCAPE '\\'",
                       {modello})
                .toInt();
    }
    FiltroProtocolli f;
    f.Testo = testo;
    const UtenteRegistro u = r.utente(utente);
    vlt::db::SqlCondition q;
    QVERIFY(QueryRegistro(r.c.dialect(), f, u, &q));
    const bool server = r.c.dialect() == vlt::db::Dialect::PostgreSQL;
    // SQLite: as many matches as the limit over every key, so that they are
    // read window by window.
    const auto parti = PartiRicercaRegistro(r.c, f, u, 1000000, false,
                                            server ? kLimiteCandidatiTesto : std::max(trovate, 1));
    // PostgreSQL: few matches are read through the text indexes in one part;
    // SQLite: one part over every key for a text the index holds, else
    // windows of the newest keys.
    const bool indice = testo.size() >= kMinimoIndiceTesto;
    QCOMPARE(parti.size(), server ? (indice ? 1 : 0) : indice ? 1 : 4);
    if (server) {
        // As many matches as the limit: the plain query's walk, unless
        // the user sees few entries (all but the administrator here), each
        // of them tested instead.
        QCOMPARE(PartiRicercaRegistro(r.c, f, u, 1000000, false, trovate).isEmpty(), utente == 1);
        QCOMPARE(PartiRicercaRegistro(r.c, f, u, 1000000, false, trovate + 1).size(), parti.size());
        // The administrator's few matches are read on their own before the
        // register, as one array, which the planner cannot take for many
        // and merge with a walk of the keys down to the oldest match.
        if (indice && utente == 1) {
            const QString piano = pianoServer(r.c, {parti.first().select, parti.first().values});
            QVERIFY2(piano.contains(QLatin1String("initplan")) &&
                         piano.contains(QLatin1String("idprotocollo = any ($")),
                     qPrintable(piano));
        }
    } else if (indice) {
        QVERIFY(parti.last().keys.from.isNull() && parti.last().keys.to.isNull());
    } else {
        QCOMPARE(parti.last().keys.from.toInt(), 950001);
    }
    vlt::db::PagedQueryModel m(r.c);
    QCOMPARE(Registro::lette(m, q), attese); // the plain query's order
    if (!parti.isEmpty()) {
        QCOMPARE(Registro::aPezzi(m, parti), attese);
        QVERIFY(!m.hadError());
    }
    if (!server && !parti.isEmpty()) {
        // Each window read by its keys, however few its matches.
        QCOMPARE(Registro::aPezzi(m, PartiRicercaRegistro(r.c, f, u, 1000000, false, 0)), attese);
        // Fewer matches than the limit over every key: one part reads them.
        if (testo.size() >= kMinimoIndiceTesto) {
            const auto una = PartiRicercaRegistro(r.c, f, u, 1000000, false, trovate + 1);
            QCOMPARE(una.size(), 1);
            QCOMPARE(Registro::aPezzi(m, una), attese);
        }
    }
    // With a date range, on SQLite one part that reads the matches from the
    // range's newest key; on the server a text of few matches reads them
    // through the text indexes: the plain query's rows.
    f.DataProtDa = QDate(2026, 1, 1);
    const auto conData = PartiRicercaRegistro(r.c, f, u, 1000000);
    if (testo.size() < kMinimoIndiceTesto) {
        QVERIFY(conData.isEmpty());
    } else if (!conData.isEmpty() || !server) {
        QCOMPARE(conData.size(), 1);
        const Chiavi pianeConData = r.letteDelFiltro(m, f, u);
        QCOMPARE(Registro::aPezzi(m, conData), pianeConData);
    }
    // None without a text.
    f = {};
    QVERIFY(PartiRicercaRegistro(r.c, f, u, 1000000).isEmpty());
}

// A user who sees few entries has each of them tested for the text: the
// same rows, in the same order, as the plain statement, whatever the text.
void TstRegisterQuery::ricercaPerRiga_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<QString>("testo");
    for (int utente : {2, 3}) {
        const QByteArray chi = utente == 2 ? "one sector, " : "two sectors, own entries, ";
        QTest::newRow(chi + "subject") << utente << "SOPRALLUOGO";
        QTest::newRow(chi + "further recipient") << utente << "Ferrara";
        QTest::newRow(chi + "accented, other case") << utente << "città";
        QTest::newRow(chi + "Greek") << utente << "ΕΛΛΗΝΙΚΌ";
        QTest::newRow(chi + "secondary number") << utente << "AB-7";
        QTest::newRow(chi + "wildcards as typed") << utente << "50%";
        QTest::newRow(chi + "quote") << utente << "o'brien";
        QTest::newRow(chi + "no entry") << utente << "inesistente";
        QTest::newRow(chi + "two letters") << utente << "ro";
    }
    QTest::newRow("no sector, notified entries, subject") << 4 << "sopralluogo";
    QTest::newRow("no sector, notified entries, further recipient") << 4 << "Ferrara";
    QTest::newRow("no sector, notified entries, two letters") << 4 << "ro";
    QTest::newRow("no sector, notified entries, no entry") << 4 << "inesistente";
}

void TstRegisterQuery::ricercaPerRiga() {
    QFETCH(int, utente);
    QFETCH(QString, testo);
    // More entries in every sector, a word in the subject of some, one
    // entry of another sector notified to each user; "anna" works in no
    // sector and sees only the three notified to her.
    Registro *pr = registroDelleRighe([](Registro &r) {
        for (int i = 6; i <= 40; ++i)
            QVERIFY(r.inserisci(
                i, "2026-01-01 10:00:00", 1, 1 + i % 3, 1, 1, 2 + i % 2, {}, "Nome", "Comune",
                i % 4 == 0 ? QStringLiteral("Sopralluogo %1").arg(i) : QStringLiteral("Altro"), {}));
        QVERIFY(
            r.c.exec("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, MittenteDestinatario, Comune) "
                     "VALUES (12, 'Bianchi', 'Ferrara'), (13, 'Neri', 'Ferrara')"));
        QVERIFY(r.c.exec("INSERT INTO Utenti (IDUtente, UserID) VALUES (4, 'anna')"));
        QVERIFY(
            r.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) VALUES (2, 2), (4, 3), "
                     "(12, 4), (3, 4), (24, 4)"));
        QVERIFY(r.c.exec("UPDATE Utenti SET VisualizzaSoloPropri = 1 WHERE IDUtente = 3"));
    });
    QVERIFY(pr);
    Registro &r = *pr;
    UtenteRegistro u = r.utente(utente);
    u.soloPropri = utente == 3;
    FiltroProtocolli f;
    f.Testo = testo;
    vlt::db::SqlCondition q;
    QVERIFY(QueryRegistro(r.c.dialect(), f, u, &q));
    vlt::db::PagedQueryModel piano(r.c);
    const Chiavi attese = Registro::lette(piano, q);
    const bool sqlite = r.c.dialect() == vlt::db::Dialect::SQLite;
    // Few entries out of a million keys; every entry is no longer few.
    QCOMPARE(VisibilitaRistretta(r.c, u, 1000000), sqlite);
    QVERIFY(!VisibilitaRistretta(r.c, u, 100));
    QVERIFY(!VisibilitaRistretta(r.c, r.utente(1), 1000000));
    vlt::db::PagedQueryModel m(r.c);
    QCOMPARE(Registro::lette(m, q), attese);
    // Few matches are read first; with none few, each visible entry is tested.
    for (int limite : {kLimiteCandidatiTesto, 0}) {
        const auto parti = PartiRicercaRegistro(r.c, f, u, 1000000, true, limite);
        QVERIFY(!parti.isEmpty());
        if (!parti.isEmpty()) {
            QCOMPARE(Registro::aPezzi(m, parti), attese);
            QVERIFY(!m.hadError());
        }
    }
    // The window's routine tells it before any window is made: his visible
    // entries in one part.
    const auto daFinestra = PartiRicercaUtente(r.c, f, u, 1000000);
    if (sqlite || !daFinestra.isEmpty()) {
        QCOMPARE(daFinestra.size(), 1);
        QCOMPARE(Registro::aPezzi(m, daFinestra), attese);
    }
    if (!sqlite) {
        // The server tells a user who sees few entries itself, however
        // many the text's matches; among fewer keys he no longer does,
        // unless he sees his own entries: his matches are then found through
        // his keys' index and the text's together, however many the keys.
        const auto tutte = PartiRicercaRegistro(r.c, f, u, 1000000, false, 0);
        QCOMPARE(tutte.size(), 1);
        QCOMPARE(Registro::aPezzi(m, tutte), attese);
        const auto traPoche = PartiRicercaRegistro(r.c, f, u, 100, false, 0);
        QCOMPARE(traPoche.size(), u.soloPropri && testo.size() >= kMinimoIndiceTesto ? 1 : 0);
        if (!traPoche.isEmpty())
            QCOMPARE(Registro::aPezzi(m, traPoche), attese);
    }
}

// Every year's text search read window by window, each window's matches
// either found first through the text indexes (fewer than the limit) or by
// its keys walked, and a date range's on the server through the text
// indexes or its keys: page after page the same rows as a plain scan of the
// entries, each once, whichever way each is read.
void TstRegisterQuery::finestreComeScansione_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<int>("limite"); // matches a window may hold to be read through them
    QTest::addColumn<QDate>("da");   // the protocol-date range, if any
    QTest::addColumn<QDate>("a");
    const struct {
        const char *nome;
        const char *testo;
    } testi[] = {{"subject and recipient", "sopralluogo"},
                 {"recipient only", "ravenna"},
                 {"accented, other case", "attività"},
                 {"secondary number", "SEC-12"},
                 {"no entry", "inesistente"},
                 {"common word", "istanza"}};
    const struct {
        const char *nome;
        int limite;
    } limiti[] = {{"matches first", kLimiteCandidatiTesto}, {"keys walked", 0}, {"mixed", 3}};
    // Entries of 2026 and of December 2025 interleaved in key order.
    const struct {
        const char *nome;
        QDate da, a;
    } intervalli[] = {{"every year", {}, {}},
                      {"2026", d("2026-01-01"), d("2026-12-31")},
                      {"December 2025", d("2025-12-01"), d("2025-12-31")},
                      {"from 2026-01-10", d("2026-01-10"), {}},
                      {"a year of no entry", d("2020-01-01"), d("2020-12-31")}};
    const char *const chi[] = {"", "administrator", "one sector", "own entries"};
    for (int utente : {1, 2, 3})
        for (const auto &t : testi)
            for (const auto &l : limiti)
                for (const auto &i : intervalli)
                    if (qstrcmp(t.nome, "common word") != 0 || l.limite != 3)
                        QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3, %4")
                                                     .arg(QLatin1String(chi[utente]), QLatin1String(t.nome),
                                                          QLatin1String(l.nome), QLatin1String(i.nome))))
                            << utente << QString::fromUtf8(t.testo) << l.limite << i.da << i.a;
}

// Keys on both sides of every window's edge; the word in the subject, in a
// further recipient or both, one secondary number. Among the newest keys a
// block of 600 where a word is common (in seven subjects of eight): mario
// (one sector) sees seven in eight of them, luisa (her own entries of
// sectors 2 and 3, and those notified to her) few, so that her visible
// entries drive the windows.
struct TstRegisterQuery::Finestre {
    struct Voce {
        QString oggetto, destinatario, secondario;
        int settore;
        QDate data;
        int utente = 2;
        bool notificata = false;
    };
    Registro r;
    QMap<int, Voce> voci;
    bool ok = r.ok;
    // Whom the entry is shown to, as the visibility reads it.
    bool vista(int utente, const Voce &v) const {
        return utente == 1 || (utente == 2 && v.settore == 1) ||
               (utente == 3 && ((v.settore != 1 && v.utente == 3) || v.notificata));
    }
    Finestre() {
        ok = ok && r.c.exec("UPDATE Utenti SET VisualizzaSoloPropri = 1 WHERE IDUtente = 3");
        vlt::db::QueuedWriteTransaction tx(r.c);
        for (int j = 0; ok && j < 600; ++j) {
            const int i = 990001 + j;
            Voce v;
            v.data = QDate(2026, 1, 1);
            v.settore = j % 8 == 7 ? 2 + j % 16 / 8 : 1;
            v.utente = 2 + j % 2;
            v.notificata = j % 50 == 8;
            v.oggetto =
                j % 8 == 0 ? QStringLiteral("Altro %1").arg(i) : QStringLiteral("Istanza n. %1").arg(i);
            ok = r.inserisci(i, "2026-01-01 10:00:00", 1, v.settore, 1, 1, v.utente, {}, "Nome", "Comune",
                             v.oggetto, {}) &&
                 (!v.notificata ||
                  r.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) VALUES (?, 3)",
                           {i}));
            voci.insert(i, v);
        }
        ok = ok && tx.commit();
        const Chiavi chiavi{6,      7,      100000, 199999, 200000, 200001, 200002, 500000, 799999, 800000,
                            800001, 800002, 900000, 949999, 950000, 950001, 950002, 999998, 999999, 1000000};
        for (int j = 0; ok && j < chiavi.size(); ++j) {
            const int i = chiavi.at(j);
            Voce v;
            v.settore = 1 + j % 3;
            v.oggetto = j % 3 == 0   ? QStringLiteral("Sopralluogo n. %1").arg(i)
                        : j % 3 == 1 ? QStringLiteral("ATTIVITÀ produttiva %1").arg(i)
                                     : QStringLiteral("Altro");
            if (j % 4 == 0)
                v.destinatario = QStringLiteral("Ufficio sopralluogo, Ravenna");
            if (j == 12)
                v.secondario = QStringLiteral("SEC-12");
            v.data = QDate(2026, 1, 1).addDays(j % 2 == 0 ? j : -j);
            v.utente = 2 + j % 2;
            v.notificata = j % 5 == 2;
            ok = r.inserisci(i, qPrintable(v.data.toString("yyyy-MM-dd 10:00:00")), 1, v.settore, 1, 1,
                             v.utente, {}, "Nome", "Comune", v.oggetto, {}) &&
                 (!v.notificata ||
                  r.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) VALUES (?, 3)",
                           {i})) &&
                 (v.destinatario.isEmpty() ||
                  r.c.exec("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, MittenteDestinatario) "
                           "VALUES (?, ?)",
                           {i, v.destinatario})) &&
                 (v.secondario.isEmpty() ||
                  r.c.exec("UPDATE Protocolli SET NumProtocolloSecondario = ? WHERE IDProtocollo = ?",
                           {v.secondario, i}));
            voci.insert(i, v);
        }
    }
};

void TstRegisterQuery::finestreComeScansione() {
    QFETCH(int, utente);
    QFETCH(QString, testo);
    QFETCH(int, limite);
    QFETCH(QDate, da);
    QFETCH(QDate, a);
    if (!m_finestre)
        m_finestre = std::make_shared<Finestre>();
    QVERIFY(m_finestre->ok);
    Registro &r = m_finestre->r;
    const auto &voci = m_finestre->voci;
    // The plain scan: every entry tested on its own fields, newest first.
    Chiavi attese;
    for (auto it = voci.cend(); it != voci.cbegin();) {
        --it;
        const Finestre::Voce &v = it.value();
        const bool trovata = v.oggetto.contains(testo, Qt::CaseInsensitive) ||
                             v.destinatario.contains(testo, Qt::CaseInsensitive) ||
                             (!v.secondario.isEmpty() && v.secondario == testo);
        const bool nelleDate = (!da.isValid() || v.data >= da) && (!a.isValid() || v.data <= a);
        if (trovata && nelleDate && m_finestre->vista(utente, v))
            attese << it.key();
    }
    FiltroProtocolli f;
    f.Testo = testo;
    f.DataProtDa = da;
    f.DataProtA = a;
    UtenteRegistro u = r.utente(utente);
    u.soloPropri = utente == 3; // as the window tells it from his rights
    vlt::db::PagedQueryModel m(r.c);
    QCOMPARE(r.letteDelFiltro(m, f, u), attese);
    const auto parti = PartiRicercaRegistro(r.c, f, u, 1000000, false, limite);
    // Over every year the own-entries user's matches of a word not common
    // among the newest entries are kept to his keys first: one part.
    if (u.soloPropri && !da.isValid() && testo.size() >= kMinimoIndiceTesto &&
        testo != QLatin1String("istanza"))
        QCOMPARE(parti.size(), 1);
    // On the server a range's text of few matches is read through them.
    if (r.c.dialect() == vlt::db::Dialect::PostgreSQL && da.isValid() && testo.size() >= kMinimoIndiceTesto)
        if (limite == 0 || limite == kLimiteCandidatiTesto)
            QCOMPARE(parti.size(), limite == 0 ? 0 : 1);
    // SQLite: over every year one part; matches never few (no limit) are
    // read from the newest, each place the text may be on its own (the
    // own-entries user's only for the common word).
    if (r.c.dialect() == vlt::db::Dialect::SQLite && !da.isValid() && testo.size() >= kMinimoIndiceTesto) {
        QCOMPARE(parti.size(), 1);
        if (limite == 0 && (!u.soloPropri || testo == QLatin1String("istanza")))
            QCOMPARE(parti.last().select.count(QLatin1String(" UNION ALL ")), 2);
    }
    if (!parti.isEmpty()) {
        QCOMPARE(Registro::aPezzi(m, parti), attese);
        QVERIFY(!m.hadError());
    }
    // Each window alone holds its own matches.
    for (const auto &parte : parti) {
        const auto p = parte.made();
        const vlt::db::Recordset rs =
            r.c.query("SELECT IDProtocollo FROM (" + p.select + ") AS p ORDER BY 1 DESC", p.values);
        QVERIFY2(rs.isOpen(), qPrintable(r.c.lastError()));
        Chiavi nella;
        for (int i = 0; i < rs.RecordCount(); ++i)
            nella << rs.row(i).value(0).toInt();
        Chiavi attesaNella;
        for (int k : attese)
            if ((p.keys.from.isNull() || k >= p.keys.from.toInt()) &&
                (p.keys.to.isNull() || k < p.keys.to.toInt()))
                attesaNella << k;
        QCOMPARE(nella, attesaNella);
    }
}

void TstRegisterQuery::chiaviDateLette_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<QDate>("da");
    QTest::addColumn<QDate>("a");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<bool>("nuovaInclusa"); // an entry saved later in the range is listed
    const QDate nessuna;
    // The newest keys are the older entries typed last (dated 2024).
    QTest::newRow("the newest year, older entries typed after it")
        << 1 << d("2026-01-01") << d("2026-12-31") << QString() << false;
    QTest::newRow("the newest year, one sector, two letters")
        << 2 << d("2026-01-01") << d("2026-12-31") << "so" << false;
    QTest::newRow("a past year holding the newest key")
        << 1 << d("2024-01-01") << d("2024-12-31") << QString() << true;
    QTest::newRow("a past year, one sector, a word")
        << 2 << d("2024-01-01") << d("2024-12-31") << "sopralluogo" << true;
    QTest::newRow("lower end only") << 1 << d("2025-06-01") << nessuna << QString() << false;
    QTest::newRow("upper end only") << 1 << nessuna << d("2025-05-31") << QString() << true;
    QTest::newRow("every year, one sector, a word")
        << 2 << nessuna << d("2026-12-31") << "sopralluogo" << true;
    QTest::newRow("a range holding no entry")
        << 1 << d("2020-01-01") << d("2020-12-31") << QString() << false;
}

// The key bounds read once for a refresh change no page: the list through
// them equals the plain statement's, the older entries typed after newer
// ones included; an entry saved afterwards is listed through the same
// statement while the range holds the newest key (else at most that entry
// is missing until the next refresh reads the bounds again); bounds read
// for another range are not used.
void TstRegisterQuery::chiaviDateLette() {
    QFETCH(int, utente);
    QFETCH(QDate, da);
    QFETCH(QDate, a);
    QFETCH(QString, testo);
    QFETCH(bool, nuovaInclusa);
    // Entries 6 to 40 through 2024-2026 in key order, then 41 to 45 typed
    // with dates of 2024; the word in the subject of every third.
    Registro *pr = registroDelleRighe([](Registro &r) {
        for (int i = 6; i <= 45; ++i) {
            const QDate giorno =
                i <= 40 ? QDate(2024, 1, 1).addDays(i * 27) : QDate(2024, 2, 1).addDays(i * 5);
            QVERIFY(r.inserisci(
                i, qPrintable(giorno.toString("yyyy-MM-dd 10:00:00")), 1, 1 + i % 2, 1, 1, 2, {}, "Nome",
                "Comune", i % 3 == 0 ? QStringLiteral("Sopralluogo %1").arg(i) : QStringLiteral("Altro"),
                {}));
        }
    });
    QVERIFY(pr);
    Registro &r = *pr;
    QVERIFY(r.c.exec("DELETE FROM Protocolli WHERE IDProtocollo = 46")); // an earlier row's new entry
    const UtenteRegistro u = r.utente(utente);
    FiltroProtocolli f;
    f.DataProtDa = da;
    f.DataProtA = a;
    f.Testo = testo;
    const ChiaviDateRegistro k = LeggiChiaviDate(r.c, f);
    QCOMPARE(k.date.size(), 2);
    vlt::db::SqlCondition piano, letto;
    QVERIFY(QueryRegistro(r.c.dialect(), f, u, &piano));
    QVERIFY(QueryRegistro(r.c.dialect(), f, u, k, &letto));
    QVERIFY(letto.sql != piano.sql);
    vlt::db::PagedQueryModel m(r.c);
    const Chiavi attese = Registro::lette(m, piano);
    QCOMPARE(Registro::lette(m, letto), attese);
    QVERIFY(!attese.isEmpty() || da.year() == 2020);

    // A new entry dated within the range.
    const QDate giorno = a.isValid() ? a : da;
    QVERIFY(r.inserisci(46, qPrintable(giorno.toString("yyyy-MM-dd 10:00:00")), 1, 1, 1, 1, 2, {}, "Nome",
                        "Comune", "Sopralluogo nuovo", {}));
    const Chiavi dopo = Registro::lette(m, piano);
    QCOMPARE(dopo.value(0), 46);
    const Chiavi conLette = Registro::lette(m, letto);
    if (nuovaInclusa)
        QCOMPARE(conLette, dopo);
    else
        QVERIFY(conLette == dopo || conLette == dopo.mid(1));
    // Read again, the bounds take it.
    vlt::db::SqlCondition riletto;
    QVERIFY(QueryRegistro(r.c.dialect(), f, u, LeggiChiaviDate(r.c, f), &riletto));
    QCOMPARE(Registro::lette(m, riletto), Registro::lette(m, piano));

    // Bounds of another range: the plain statement.
    FiltroProtocolli altro = f;
    altro.DataProtDa = QDate(2019, 1, 1);
    vlt::db::SqlCondition conAltre;
    QVERIFY(QueryRegistro(r.c.dialect(), altro, u, k, &conAltre));
    vlt::db::SqlCondition altroPiano;
    QVERIFY(QueryRegistro(r.c.dialect(), altro, u, &altroPiano));
    QCOMPARE(conAltre.sql, altroPiano.sql);
    QCOMPARE(conAltre.values, altroPiano.values);
}

// A range from before the register's first date to past its last one
// (every year) takes its bounds from the table's ends: the list through
// them is the plain statement's, and reading them costs as much in a
// larger register (SQLite counts its steps: the range's scan read every
// entry).
void TstRegisterQuery::chiaviDateDagliEstremi() {
    Registro r;
    QVERIFY(r.ok);
    const UtenteRegistro u = r.utente(2);
    FiltroProtocolli f;
    f.DataProtA = d("2025-12-31");
    const bool sqlite = r.c.dialect() == vlt::db::Dialect::SQLite;
    auto passi = [&](ChiaviDateRegistro *k) { return passiDi(r.c, [&] { *k = LeggiChiaviDate(r.c, f); }); };
    ChiaviDateRegistro k;
    const qint64 prima = passi(&k);
    QCOMPARE(k.basso.toInt(), 1);
    QCOMPARE(k.alto.toLongLong(), qint64(std::numeric_limits<qint32>::max()));
    vlt::db::SqlCondition piano, letto;
    QVERIFY(QueryRegistro(r.c.dialect(), f, u, &piano));
    QVERIFY(QueryRegistro(r.c.dialect(), f, u, k, &letto));
    vlt::db::PagedQueryModel m(r.c);
    QCOMPARE(Registro::lette(m, letto), Registro::lette(m, piano));
    if (!sqlite)
        return;
    QVERIFY(r.c.exec("WITH RECURSIVE n(i) AS (SELECT 6 UNION ALL SELECT i + 1 FROM n WHERE i < 3005) "
                     "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                     "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto) "
                     "SELECT i, i, '2025-03-01 10:00:00', 1, 1, 1, 1, 2, 'Altro' FROM n"));
    const qint64 dopo = passi(&k);
    QVERIFY2(prima > 0 && dopo <= prima + 10,
             qPrintable(QStringLiteral("%1 steps, then %2").arg(prima).arg(dopo)));
    QCOMPARE(k.basso.toInt(), 1);
}

void TstRegisterQuery::paginaDaiRecentiNonCresce_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<bool>("questAnno");
    QTest::newRow("administrator, common word") << 1 << "richiesta" << false;
    QTest::newRow("one sector, common word") << 2 << "richiesta" << false;
    QTest::newRow("administrator, common word, this year") << 1 << "richiesta" << true;
    QTest::newRow("one sector, common word, this year") << 2 << "richiesta" << true;
}

// The first page of a text over every year costs the same once the register
// holds ten times as many older entries (a text of more matches than a
// rare one's limit): the text's matches are read from
// the newest and the page stops once full (SQLite, counted in the engine's
// steps); on both backends the page holds the plain query's newest rows.
// So does this year's page once the year holds ten times as many.
void TstRegisterQuery::paginaDaiRecentiNonCresce() {
    QFETCH(int, utente);
    QFETCH(QString, testo);
    QFETCH(bool, questAnno);
    // The server reads a date range's text its own way (ricercaDaiPiuRecenti).
    if (questAnno && DatabaseDiProvaSuServer())
        QSKIP("SQLite's reading of a date range's text");
    Registro r;
    QVERIFY(r.ok);
    // A word in one entry in four, sectors 1 to 3 in turn.
    auto aggiungi = [&](int da, int a, const char *data) {
        return r.c.exec(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto) "
                "SELECT i, i, '%3', 1, 1 + i % 3, 1, 1, 2, CASE WHEN i % 4 = 0 THEN 'Richiesta n. ' "
                "ELSE 'Altro n. ' END || i FROM n")
                .arg(da)
                .arg(a)
                .arg(QLatin1String(data)));
    };
    QVERIFY(aggiungi(100001, 106000, "2026-02-01 10:00:00"));
    FiltroProtocolli f;
    f.Testo = testo;
    if (questAnno) {
        f.DataProtDa = QDate(2026, 1, 1);
        f.DataProtA = QDate(2026, 12, 31);
    }
    const UtenteRegistro u = r.utente(utente);
    const bool sqlite = r.c.dialect() == vlt::db::Dialect::SQLite;
    // The parts as the window makes them, then the first page and a row
    // more, as the list reads them; its keys and the engine's steps.
    auto prima = [&](qint64 *passi) {
        vlt::db::SqlCondition q;
        // A date range's key bounds, read once for a refresh.
        const ChiaviDateRegistro letti = LeggiChiaviDate(r.c, f);
        if (!QueryRegistro(r.c.dialect(), f, u, letti, &q))
            return Chiavi{-2};
        vlt::db::PagedQueryModel m(r.c);
        m.setCountLaterFrom(1000);
        m.setBlockSize(50);
        m.setQuery(q.sql, q.values);
        m.setRowSelect(RigheRegistro());
        m.setSort(-1, Qt::DescendingOrder);
        Chiavi out;
        *passi = passiDi(r.c, [&] {
            const auto parti = PartiRicercaUtente(r.c, f, u, 106000, &letti);
            if (!parti.isEmpty())
                m.setKeyParts(parti);
            for (int i = 0; i < std::min(51, m.rowCount()); ++i)
                out << m.data(m.index(i, 0)).toInt();
        });
        return out;
    };
    // The plain query's newest 51.
    auto attese = [&] {
        vlt::db::SqlCondition q;
        if (!QueryRegistro(r.c.dialect(), f, u, &q))
            return Chiavi{-2};
        const vlt::db::Recordset rs =
            r.c.query("SELECT IDProtocollo FROM (" + q.sql + ") AS r ORDER BY 1 DESC LIMIT 51", q.values);
        Chiavi out;
        for (int i = 0; i < rs.RecordCount(); ++i)
            out << rs.row(i).value(0).toInt();
        return out;
    };
    qint64 passiPrima = 0, passiDopo = 0;
    const Chiavi pagina = prima(&passiPrima);
    QCOMPARE(pagina.size(), 51);
    QCOMPARE(pagina, attese());
    QVERIFY(aggiungi(1001, 61000, questAnno ? "2026-01-15 10:00:00" : "2025-02-01 10:00:00"));
    QCOMPARE(prima(&passiDopo), pagina);
    QCOMPARE(pagina, attese());
    if (sqlite)
        QVERIFY2(passiDopo <= passiPrima + passiPrima / 10,
                 qPrintable(QStringLiteral("%1 steps, then %2").arg(passiPrima).arg(passiDopo)));
}

void TstRegisterQuery::settoriLettiPrima_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<bool>("questAnno");
    for (int utente : {2, 4, 3}) {
        const QByteArray chi = utente == 2   ? "one sector, "
                               : utente == 4 ? "few entries, notified ones too, "
                                             : "two sectors, own entries, ";
        QTest::newRow(chi + "this year") << utente << QString() << true;
        QTest::newRow(chi + "common word, this year") << utente << "richiesta" << true;
        QTest::newRow(chi + "common word, every year") << utente << "richiesta" << false;
        QTest::newRow(chi + "rare word, every year") << utente << "sopralluogo" << false;
    }
}

// The user's sectors read first and bound as values: the page the window
// reads holds the same rows, and the server's planner, told which sectors,
// reads a sector of few entries on its index, never the whole register (an
// array of the sectors' subquery it took for most of the register).
void TstRegisterQuery::settoriLettiPrima() {
    QFETCH(int, utente);
    QFETCH(QString, testo);
    QFETCH(bool, questAnno);
    Registro *pr = registroDelleRighe(registroDiSettori, "settori");
    QVERIFY(pr);
    Registro &r = *pr;
    const UtenteRegistro comeScritta = r.utente(utente);
    UtenteRegistro u = comeScritta;
    u.soloPropri = utente == 3;
    QVERIFY(LeggiSettoriVisibili(r.c, &u));
    FiltroProtocolli f;
    f.Testo = testo;
    if (questAnno) {
        f.DataProtDa = QDate(2026, 1, 1);
        f.DataProtA = QDate(2026, 12, 31);
    }
    const bool server = r.c.dialect() == vlt::db::Dialect::PostgreSQL;
    // The window's page statements: its parts, else the query itself.
    auto pagine = [&](const UtenteRegistro &chi) {
        QList<vlt::db::SqlCondition> out;
        vlt::db::SqlCondition q;
        if (!QueryRegistro(r.c.dialect(), f, chi, &q))
            return out;
        const auto parti = PartiRicercaUtente(r.c, f, chi, 21000);
        if (parti.isEmpty())
            out << q;
        for (const auto &p : parti)
            out << vlt::db::SqlCondition{p.made().select, p.made().values};
        return out;
    };
    auto lettura = [&](const vlt::db::SqlCondition &q) {
        return vlt::db::SqlCondition{QStringLiteral("SELECT IDProtocollo FROM (") + q.sql +
                                         QStringLiteral(") AS vlt_r ORDER BY 1 DESC LIMIT 51"),
                                     q.values};
    };
    const auto conValori = pagine(u), comePrima = pagine(comeScritta);
    QVERIFY(!conValori.isEmpty());
    QCOMPARE(conValori.size(), comePrima.size());
    QVERIFY(!u.visibilita.sql.contains(QLatin1String("Settori")) || !server);
    // The values' sectors are those of the subquery: the same page.
    for (int i = 0; i < conValori.size() && i < comePrima.size(); ++i) {
        const vlt::db::SqlCondition a = lettura(conValori.at(i)), b = lettura(comePrima.at(i));
        const vlt::db::Recordset ra = r.c.query(a.sql, a.values), rb = r.c.query(b.sql, b.values);
        QVERIFY2(ra.isOpen() && rb.isOpen(), qPrintable(r.c.lastError()));
        QCOMPARE(ra.RecordCount(), rb.RecordCount());
        for (int j = 0; j < ra.RecordCount(); ++j)
            QCOMPARE(ra.row(j).value(0).toInt(), rb.row(j).value(0).toInt());
        if (!server)
            continue;
        const QString piano = pianoServer(r.c, a);
        QVERIFY2(!QRegularExpression(QStringLiteral("seq scan on protocolli(\\s|$)"),
                                     QRegularExpression::MultilineOption)
                      .match(piano)
                      .hasMatch(),
                 qPrintable(piano));
    }
}

void TstRegisterQuery::stimaLeggeUnaPagina_data() {
    QTest::addColumn<int>("utente");
    QTest::newRow("one sector") << 2;
    QTest::newRow("two sectors, own entries") << 3;
    QTest::newRow("few entries, notified ones too") << 4;
}

// Whether a user sees few entries is told, before his first page of a
// search over every year, by counts that on the server read each counted row from the
// table: they read no more than a page's worth, however many entries he
// sees and however large the register; his page is the query's.
void TstRegisterQuery::stimaLeggeUnaPagina() {
    QFETCH(int, utente);
    Registro *pr = registroDelleRighe(registroDiSettori, "settori");
    QVERIFY(pr);
    Registro &r = *pr;
    UtenteRegistro u = r.utente(utente);
    u.soloPropri = utente == 3;
    QVERIFY(LeggiSettoriVisibili(r.c, &u));
    const bool server = r.c.dialect() == vlt::db::Dialect::PostgreSQL;
    // This transaction's own reads of the register.
    auto letteRighe = [&r] {
        return r.c
            .scalar("SELECT seq_tup_read + COALESCE(idx_tup_fetch, 0) FROM pg_stat_xact_user_tables "
                    "WHERE relname = 'protocolli'")
            .toLongLong();
    };
    // A text too short for the text indexes: the counts alone come first.
    FiltroProtocolli ogniAnno;
    ogniAnno.Testo = QStringLiteral("n.");
    // The rows the probe reads, for a register of its true size and for
    // one of a million keys: a page's worth of the newest either way.
    QList<vlt::db::PagedQueryModel::KeyPart> parti;
    auto letteDallaStima = [&](qint64 chiaveMassima) {
        vlt::db::QueuedWriteTransaction tx(r.c);
        const qint64 prima = server ? letteRighe() : 0;
        parti = PartiRicercaRegistro(r.c, ogniAnno, u, chiaveMassima);
        const qint64 lette = server ? letteRighe() - prima : 0;
        tx.rollback();
        return lette;
    };
    const qint64 grande = letteDallaStima(1000000), vero = letteDallaStima(21000);
    QVERIFY2(std::max(grande, vero) < kQuotaVisibilitaRistretta * 10,
             qPrintable(QStringLiteral("%1 rows read, %2 at a million keys").arg(vero).arg(grande)));
    vlt::db::SqlCondition q;
    QVERIFY(QueryRegistro(r.c.dialect(), ogniAnno, u, &q));
    vlt::db::PagedQueryModel m(r.c);
    const Chiavi attese = Registro::lette(m, q);
    if (!parti.isEmpty())
        QCOMPARE(Registro::aPezzi(m, parti), attese);
}

void TstRegisterQuery::colonne() {
    Registro &r = *m_r;
    QVERIFY(r.ok);
    vlt::db::SqlCondition q;
    FiltroProtocolli f;
    f.IDProtocollo = 4;
    QVERIFY(QueryRegistro(r.c.dialect(), f, {}, &q));
    vlt::db::Recordset rs = r.c.query(q.sql, q.values);
    QVERIFY(rs.isOpen());
    QCOMPARE(rs.RecordCount(), 1);
    QStringList nomi, attesi;
    for (int i = 0; i < rs.fieldCount(); ++i)
        nomi << rs.fieldName(i).toLower(); // the server folds unquoted names
    for (const QString &n : CampiRegistro())
        attesi << n.toLower();
    QCOMPARE(nomi, attesi);
    QCOMPARE(rs.value("NumeroProtocollo").toString(), QString("4"));
    QCOMPARE(rs.value("Contatto").toString(), QString("Παπαδόπουλος - Αθήνα"));
    QCOMPARE(rs.value("Annullato").toString(), QString("Si"));
    QCOMPARE(rs.value("CopiaCartacea").toString(), QString("No"));
    QCOMPARE(rs.value("Costo").toDouble(), 0.0);
    QCOMPARE(rs.value("Note").toString(), QString("Annullato per errore"));
}

QTEST_GUILESS_MAIN(TstRegisterQuery)
#include "tst_register_query.moc"
