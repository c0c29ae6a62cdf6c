#include "RegistroDiProva.h"
#include "platform/db/QueuedWriteTransaction.h"

#include <QRegularExpression>

#include <limits>

class TstRegisterGrown : public QObject {
    Q_OBJECT
    RegistroDelleRighe m_righe;
    // A period's register as the window finds it, and the same grown.
    struct RegistriPagina {
        bool questAnno = false;
        std::unique_ptr<Registro> piccolo, cresciuto;
    };
    std::unique_ptr<RegistriPagina> m_pagine;
    // The few-entries user's register and the same grown, shared by the rows.
    std::unique_ptr<Registro> m_pochiPiccolo, m_pochiCresciuto;
    // The range shapes' register and the same with more entries of others.
    std::unique_ptr<Registro> m_intervalliPiccolo, m_intervalliCresciuto;
    Registro *registroDelleRighe(const std::function<void(Registro &)> &prepara,
                                 const QByteArray &insieme = {}) {
        return m_righe.per(prepara, insieme);
    }
    Registro *settoriPer(int utente, UtenteRegistro *u, void (*prepara)(Registro &) = nullptr,
                         const QByteArray &insieme = "settori");
private slots:
    void cleanupTestCase() {
        m_righe.reset();
        m_pagine.reset();
        m_pochiPiccolo.reset();
        m_pochiCresciuto.reset();
        m_intervalliPiccolo.reset();
        m_intervalliCresciuto.reset();
    }
    void chiaviDateLette_data();
    void chiaviDateLette();
    void chiaviDateDagliEstremi();
    void chiaviDellAnnoCercate_data();
    void chiaviDellAnnoCercate();
    void chiaviDellAnnoPerGiorni();
    void paginaDaiRecentiNonCresce_data();
    void paginaDaiRecentiNonCresce();
    void settoriLettiPrima_data();
    void settoriLettiPrima();
    void stimaLeggeUnaPagina_data();
    void stimaLeggeUnaPagina();
    void pocheTrovateSenzaLavoratori_data();
    void pocheTrovateSenzaLavoratori();
    void raraLettaUnaVolta_data();
    void raraLettaUnaVolta();
    void notificateSenzaRileggerle();
    void ownKeysSoughtPerMatch_data();
    void ownKeysSoughtPerMatch();
    void destinatariDellaFinestra_data();
    void destinatariDellaFinestra();
    void othersMatchesLeftOnIndex_data();
    void othersMatchesLeftOnIndex();
    void fewUsersPageByHisKeys_data();
    void fewUsersPageByHisKeys();
    void wordRareAmongHisEntries_data();
    void wordRareAmongHisEntries();
    void rangeShapesDontGrow_data();
    void rangeShapesDontGrow();
};

namespace {

// The numbers from `da`, `passo` apart, while under `a` (and the one that
// reaches it), as n(i) for the statement that follows.
QString serie(int da, int a, int passo = 1) {
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + %3 FROM n WHERE i < %2) ")
        .arg(da)
        .arg(a)
        .arg(passo);
}

// Entries with keys and numbers from `da` to `a`, incoming, of the first
// type and kind; their date, sector, user and subject are SQL expressions
// of i.
bool aggiungiVoci(Registro &r, int da, int a, const QString &data, const QString &settore,
                  const QString &utente, const QString &oggetto) {
    return r.c.exec(
        serie(da, a) +
        QStringLiteral("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, "
                       "EntrataUscita, IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, "
                       "Oggetto) SELECT i, i, %1, 1, %2, 1, 1, %3, %4 FROM n")
            .arg(data, settore, utente, oggetto));
}

const QString kGiugno = QStringLiteral("'2026-06-01 10:00:00'");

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
    QVERIFY(aggiungiVoci(r, 1001, 21000, kGiugno,
                         "CASE WHEN i % 2000 = 0 THEN 4 WHEN (i * 37) % 100 < 16 THEN 1 ELSE 5 + i % 6 END",
                         "2 + i % 2",
                         "CASE WHEN i % 5 = 0 THEN 'Richiesta n. ' ELSE 'Altro n. ' END || i || "
                         "CASE WHEN i % 3001 = 0 THEN ' sopralluogo' ELSE '' END"));
    QVERIFY(r.c.exec(
        "INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) VALUES (5001, 4), (17001, 4)"));
    QVERIFY(r.c.exec("ANALYZE"));
}

// 20,000 entries this year: sector 1 ("mario") one in four, sector 2 one in
// four (one in eight "luisa"'s own), sector 5 the rest; a word in every entry
// of sector 5 and in one in twenty of the others; "mario" notified of one
// entry of sector 5 in a hundred.
void registroDiVerifiche(Registro &r) {
    QVERIFY(r.c.exec("INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES "
                     "(5, 'S5', 0)"));
    QVERIFY(r.c.exec("UPDATE Utenti SET VisualizzaSoloPropri = 1 WHERE IDUtente = 3"));
    QVERIFY(aggiungiVoci(
        r, 1001, 21000, kGiugno, "CASE i % 4 WHEN 0 THEN 1 WHEN 1 THEN 2 ELSE 5 END",
        "CASE WHEN i % 8 = 1 THEN 3 ELSE 2 END",
        "CASE WHEN i % 4 >= 2 OR i % 20 IN (0, 1) THEN 'Verifica n. ' ELSE 'Altro n. ' END || i"));
    QVERIFY(r.c.exec(serie(1002, 20900, 100) +
                     "INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) SELECT i, 2 FROM n"));
    QVERIFY(r.c.exec("ANALYZE"));
}

// The parts as the window makes them, then the first page and a row more,
// as the list reads them; its keys and the engine's steps (on the server,
// with `pagine`, the pages it reads).
Chiavi primaPagina(Registro &r, const FiltroProtocolli &f, const UtenteRegistro &u, qint64 chiaveMassima,
                   qint64 *passi, bool pagine = false) {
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
    const auto leggi = [&] {
        const auto parti = PartiRicercaUtente(r.c, f, u, chiaveMassima, &letti);
        if (!parti.isEmpty())
            m.setKeyParts(parti);
        for (int i = 0; i < std::min(51, m.rowCount()); ++i)
            out << m.data(m.index(i, 0)).toInt();
    };
    *passi =
        pagine && r.c.dialect() == vlt::db::Dialect::PostgreSQL ? pagineDi(r.c, leggi) : passiDi(r.c, leggi);
    return out;
}

// The plain query's newest 51.
Chiavi piuRecenti(Registro &r, const FiltroProtocolli &f, const UtenteRegistro &u) {
    vlt::db::SqlCondition q;
    if (!QueryRegistro(r.c.dialect(), f, u, &q))
        return Chiavi{-2};
    const vlt::db::Recordset rs =
        r.c.query("SELECT IDProtocollo FROM (" + q.sql + ") AS r ORDER BY 1 DESC LIMIT 51", q.values);
    Chiavi out;
    for (int i = 0; i < rs.RecordCount(); ++i)
        out << rs.row(i).value(0).toInt();
    return out;
}

} // namespace

// The sectors' register (or the one `prepara` makes) and the user as the
// window reads him: his sectors bound as values. Null when either could not
// be made.
Registro *TstRegisterGrown::settoriPer(int utente, UtenteRegistro *u, void (*prepara)(Registro &),
                                       const QByteArray &insieme) {
    Registro *r = registroDelleRighe(prepara ? prepara : registroDiSettori, insieme);
    if (!r)
        return nullptr;
    *u = r->utente(utente);
    u->soloPropri = utente == 3;
    return LeggiSettoriVisibili(r->c, u) ? r : nullptr;
}

void TstRegisterGrown::chiaviDateLette_data() {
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
void TstRegisterGrown::chiaviDateLette() {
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
void TstRegisterGrown::chiaviDateDagliEstremi() {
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
    QVERIFY(aggiungiVoci(r, 6, 3005, "'2025-03-01 10:00:00'", "1", "2", "'Altro'"));
    const qint64 dopo = passi(&k);
    QVERIFY2(prima > 0 && dopo <= prima + 10,
             qPrintable(QStringLiteral("%1 steps, then %2").arg(prima).arg(dopo)));
    QCOMPARE(k.basso.toInt(), 1);
}

void TstRegisterGrown::chiaviDellAnnoCercate_data() {
    QTest::addColumn<QString>("registrata"); // the date of an entry 1000, none when empty
    QTest::addColumn<int>("basso");
    QTest::addColumn<bool>("cercate"); // read by seeks alone
    QTest::newRow("this year") << QString() << 1001 << true;
    QTest::newRow("an entry dated before the others, registered first")
        << "2026-03-01 09:00:00" << 1000 << true;
    QTest::newRow("an entry registered ahead, dated after the next ones")
        << "2026-07-01 09:00:00" << 1000 << false;
}

// This year's key bounds are sought at the range's first and last dates on
// the date index, and the server reads no entry of the year for them (it
// read them all, from the table: a heap read of the whole year). An entry
// registered out of date order still falls within them.
void TstRegisterGrown::chiaviDellAnnoCercate() {
    QFETCH(QString, registrata);
    QFETCH(int, basso);
    QFETCH(bool, cercate);
    Registro *pr = registroDelleRighe(registroDiSettori, "settori");
    QVERIFY(pr);
    Registro &r = *pr;
    if (!registrata.isEmpty())
        QVERIFY(r.inserisci(1000, qPrintable(registrata), 1, 1, 1, 1, 2, {}, "Nome", "Comune", "Altro", {}));
    FiltroProtocolli f;
    f.DataProtDa = QDate(2026, 1, 1);
    f.DataProtA = QDate(2026, 12, 31);
    QList<vlt::db::SqlCondition> inviate;
    r.c.setStatementObserver([&](const QString &sql, const QVariantList &valori, qint64) {
        QVariantList scritti;
        for (const QVariant &v : valori)
            scritti << (v.typeId() == QMetaType::QDateTime
                            ? QVariant(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                            : v);
        inviate << vlt::db::SqlCondition{sql, scritti};
    });
    const ChiaviDateRegistro k = LeggiChiaviDate(r.c, f);
    r.c.setStatementObserver({});
    const bool tolta = registrata.isEmpty() || r.c.exec("DELETE FROM Protocolli WHERE IDProtocollo = 1000");
    QVERIFY(tolta);
    QCOMPARE(k.date.size(), 2);
    QCOMPARE(k.basso.toInt(), basso);
    QCOMPARE(k.alto.toLongLong(), qint64(std::numeric_limits<qint32>::max()));
    if (r.c.dialect() != vlt::db::Dialect::PostgreSQL || !cercate)
        return;
    QVERIFY(!inviate.isEmpty());
    const QRegularExpression letta(QStringLiteral("(seq|bitmap heap) scan on protocolli(\\s|$)"),
                                   QRegularExpression::MultilineOption);
    for (const vlt::db::SqlCondition &q : std::as_const(inviate)) {
        const QString piano = pianoServer(r.c, q);
        QVERIFY2(!letta.match(piano).hasMatch(), qPrintable(q.sql + QLatin1Char('\n') + piano));
    }
}

// Entries registered out of date order are sought day by day (SQLite) or
// month by month (the server): once the year holds twenty thousand more
// entries on its days, the bounds cost the same (the date index's read of
// the range read each of them), and an entry registered out of order is
// still found.
void TstRegisterGrown::chiaviDellAnnoPerGiorni() {
    Registro r;
    QVERIFY(r.ok);
    // A hundred entries on each of thirty days, in key and date order.
    auto aggiungi = [&](int da, int a, const QDate &giorno, const char *ora) {
        return aggiungiVoci(
            r, da, a,
            QStringLiteral("'%1 %2'").arg(giorno.toString(QStringLiteral("yyyy-MM-dd")), QLatin1String(ora)),
            "1", "2", "'Altro'");
    };
    for (int g = 0; g < 30; ++g)
        QVERIFY(aggiungi(1001 + g * 100, 1000 + (g + 1) * 100, QDate(2026, 1, 1).addDays(g * 7), "10:00:00"));
    FiltroProtocolli f;
    f.DataProtDa = QDate(2026, 1, 1);
    f.DataProtA = QDate(2026, 12, 31);
    ChiaviDateRegistro k;
    const bool server = r.c.dialect() == vlt::db::Dialect::PostgreSQL;
    // The engine's steps on SQLite, the pages read on the server.
    const auto costo = [&] {
        const auto leggi = [&] { k = LeggiChiaviDate(r.c, f); };
        return server ? pagineDi(r.c, leggi) : passiDi(r.c, leggi);
    };
    const qint64 prima = costo();
    QCOMPARE(k.basso.toInt(), 1001);
    QCOMPARE(k.alto.toLongLong(), qint64(std::numeric_limits<qint32>::max()));
    // Later the same last day.
    QVERIFY(aggiungi(4001, 24000, QDate(2026, 1, 1).addDays(29 * 7), "11:00:00"));
    if (server)
        QVERIFY(r.c.exec("VACUUM ANALYZE Protocolli")); // as the server's autovacuum leaves it
    const qint64 dopo = costo();
    QCOMPARE(k.basso.toInt(), 1001);
    // The server's seeks may each take a page more, as its indexes grow a
    // level (its read of the range took 31, then 114 pages).
    QVERIFY2(prima > 0 && dopo <= prima + (server ? 25 : 100),
             qPrintable(QStringLiteral("%1, then %2").arg(prima).arg(dopo)));
    // Registered before the year's first entry, dated within it.
    QVERIFY(r.inserisci(900, "2026-03-03 09:00:00", 1, 1, 1, 1, 2, {}, "Nome", "Comune", "Altro", {}));
    QCOMPARE(LeggiChiaviDate(r.c, f).basso.toInt(), 900);
}

void TstRegisterGrown::paginaDaiRecentiNonCresce_data() {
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
void TstRegisterGrown::paginaDaiRecentiNonCresce() {
    QFETCH(int, utente);
    QFETCH(QString, testo);
    QFETCH(bool, questAnno);
    // The server reads a date range's text its own way (ricercaDaiPiuRecenti).
    if (questAnno && DatabaseDiProvaSuServer())
        QSKIP("SQLite's reading of a date range's text");
    // A word in one entry in four, sectors 1 to 3 in turn.
    auto aggiungi = [](Registro &r, int da, int a, const char *data) {
        return aggiungiVoci(r, da, a, QStringLiteral("'%1'").arg(QLatin1String(data)), "1 + i % 3", "2",
                            "CASE WHEN i % 4 = 0 THEN 'Richiesta n. ' ELSE 'Altro n. ' END || i");
    };
    // The rows of one period share its register and the same grown tenfold
    // with older entries, made at its first row.
    if (!m_pagine || m_pagine->questAnno != questAnno) {
        m_righe.reset(); // an earlier function's, so that the worlds nest
        m_pagine.reset();
        auto p = std::make_unique<RegistriPagina>();
        p->questAnno = questAnno;
        p->piccolo = std::make_unique<Registro>();
        p->cresciuto = std::make_unique<Registro>();
        const char *piu = questAnno ? "2026-01-15 10:00:00" : "2025-02-01 10:00:00";
        QVERIFY(p->piccolo->ok && p->cresciuto->ok);
        QVERIFY(aggiungi(*p->piccolo, 100001, 106000, "2026-02-01 10:00:00"));
        QVERIFY(aggiungi(*p->cresciuto, 100001, 106000, "2026-02-01 10:00:00") &&
                aggiungi(*p->cresciuto, 1001, 61000, piu));
        m_pagine = std::move(p);
    }
    Registro &piccolo = *m_pagine->piccolo, &cresciuto = *m_pagine->cresciuto;
    FiltroProtocolli f;
    f.Testo = testo;
    if (questAnno) {
        f.DataProtDa = QDate(2026, 1, 1);
        f.DataProtA = QDate(2026, 12, 31);
    }
    const UtenteRegistro u = piccolo.utente(utente);
    const bool sqlite = piccolo.c.dialect() == vlt::db::Dialect::SQLite;
    auto prima = [&](Registro &r, qint64 *passi) { return primaPagina(r, f, u, 106000, passi); };
    auto attese = [&](Registro &r) { return piuRecenti(r, f, u); };
    qint64 passiPrima = 0, passiDopo = 0;
    const Chiavi pagina = prima(piccolo, &passiPrima);
    QCOMPARE(pagina.size(), 51);
    QCOMPARE(pagina, attese(piccolo));
    QCOMPARE(prima(cresciuto, &passiDopo), pagina);
    QCOMPARE(pagina, attese(cresciuto));
    if (sqlite)
        QVERIFY2(passiDopo <= passiPrima + passiPrima / 10,
                 qPrintable(QStringLiteral("%1 steps, then %2").arg(passiPrima).arg(passiDopo)));
}

void TstRegisterGrown::settoriLettiPrima_data() {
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
void TstRegisterGrown::settoriLettiPrima() {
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
    // The window's page statements: its parts, else the query itself, with
    // the date range's key bounds read first as it reads them.
    const ChiaviDateRegistro letti = LeggiChiaviDate(r.c, f);
    auto pagine = [&](const UtenteRegistro &chi) {
        QList<vlt::db::SqlCondition> out;
        vlt::db::SqlCondition q;
        if (!QueryRegistro(r.c.dialect(), f, chi, letti, &q))
            return out;
        const auto parti = PartiRicercaUtente(r.c, f, chi, 21000, &letti);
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
        QVERIFY2(!piano.isEmpty(), qPrintable(r.c.lastError()));
        QVERIFY2(!QRegularExpression(QStringLiteral("seq scan on protocolli(\\s|$)"),
                                     QRegularExpression::MultilineOption)
                      .match(piano)
                      .hasMatch(),
                 qPrintable(piano));
    }
}

QTEST_GUILESS_MAIN(TstRegisterGrown)
void TstRegisterGrown::stimaLeggeUnaPagina_data() {
    QTest::addColumn<int>("utente");
    QTest::newRow("one sector") << 2;
    QTest::newRow("two sectors, own entries") << 3;
    QTest::newRow("few entries, notified ones too") << 4;
}

// Whether a user sees few entries is told, before his first page of a
// search over every year, by counts that on the server read each counted
// row from the table: they read no more than a page's worth, however many
// entries he sees and however large the register; his page is the query's.
void TstRegisterGrown::stimaLeggeUnaPagina() {
    QFETCH(int, utente);
    UtenteRegistro u;
    Registro *pr = settoriPer(utente, &u);
    QVERIFY(pr);
    Registro &r = *pr;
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

void TstRegisterGrown::pocheTrovateSenzaLavoratori_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<bool>("questAnno");
    for (int utente : {1, 2, 3, 4}) {
        const QByteArray chi = utente == 1   ? "administrator, "
                               : utente == 2 ? "one sector, "
                               : utente == 4 ? "few entries, notified ones too, "
                                             : "two sectors, own entries, ";
        QTest::newRow(chi + "every year") << utente << false;
        QTest::newRow(chi + "this year") << utente << true;
    }
}

// A rare word's few matches, read through the text indexes, make a page
// the server reads without parallel workers, even where it judges them
// cheap (as it does at a million entries, where starting them took longer
// than the page); the page holds the plain query's rows.
void TstRegisterGrown::pocheTrovateSenzaLavoratori() {
    QFETCH(int, utente);
    QFETCH(bool, questAnno);
    UtenteRegistro u;
    Registro *pr = settoriPer(utente, &u);
    QVERIFY(pr);
    Registro &r = *pr;
    FiltroProtocolli f;
    f.Testo = QStringLiteral("sopralluogo");
    if (questAnno) {
        f.DataProtDa = QDate(2026, 1, 1);
        f.DataProtA = QDate(2026, 12, 31);
    }
    const bool server = r.c.dialect() == vlt::db::Dialect::PostgreSQL;
    // Parallel workers priced as free: the planner weighs them wherever it may.
    const QStringList costi{QStringLiteral("parallel_setup_cost"), QStringLiteral("parallel_tuple_cost")};
    if (server)
        for (const QString &costo : costi)
            QVERIFY(r.c.exec(QStringLiteral("SET %1 = 0").arg(costo)));
    const auto parti = PartiRicercaUtente(r.c, f, u, 21000);
    vlt::db::SqlCondition piano;
    QVERIFY(QueryRegistro(r.c.dialect(), f, u, &piano));
    const vlt::db::Recordset attese =
        r.c.query("SELECT IDProtocollo FROM (" + piano.sql + ") AS vlt_r ORDER BY 1 DESC", piano.values);
    QVERIFY(attese.isOpen());
    // The other two see none of its entries.
    QVERIFY(attese.RecordCount() > 0 || utente >= 3);
    QCOMPARE(parti.size(), 1);
    const vlt::db::SqlCondition pagina{QStringLiteral("SELECT IDProtocollo FROM (") +
                                           parti.at(0).made().select +
                                           QStringLiteral(") AS vlt_r ORDER BY 1 DESC LIMIT 51"),
                                       parti.at(0).made().values};
    const vlt::db::Recordset lette = r.c.query(pagina.sql, pagina.values);
    QVERIFY2(lette.isOpen(), qPrintable(r.c.lastError()));
    QCOMPARE(lette.RecordCount(), attese.RecordCount());
    for (int j = 0; j < lette.RecordCount(); ++j)
        QCOMPARE(lette.row(j).value(0).toInt(), attese.row(j).value(0).toInt());
    if (!server)
        return;
    const QString letto = pianoServer(r.c, pagina);
    for (const QString &costo : costi)
        QVERIFY(r.c.exec(QStringLiteral("RESET %1").arg(costo)));
    QVERIFY2(!letto.contains(QLatin1String("gather")) && !letto.contains(QLatin1String("parallel")),
             qPrintable(letto));
}

void TstRegisterGrown::raraLettaUnaVolta_data() {
    QTest::addColumn<int>("utente");
    QTest::newRow("administrator") << 1;
    QTest::newRow("one sector") << 2;
    QTest::newRow("two sectors, own entries") << 3;
    QTest::newRow("few entries, notified ones too") << 4;
}

// A rare word over every year on SQLite: its trigram lists are read by the
// count that finds its few matches, and by nothing after it: the page, the
// rows past it and the list's count seek the keys that count found (a cold
// file read the lists from disk twice). The list holds the plain query's
// rows, with its count.
void TstRegisterGrown::raraLettaUnaVolta() {
    QFETCH(int, utente);
    UtenteRegistro u;
    Registro *pr = settoriPer(utente, &u);
    QVERIFY(pr);
    Registro &r = *pr;
    if (r.c.dialect() != vlt::db::Dialect::SQLite)
        QSKIP("SQLite's text indexes only: the server plans its count and page of a rare word itself");
    FiltroProtocolli f;
    f.Testo = QStringLiteral("sopralluogo");
    vlt::db::SqlCondition q;
    QVERIFY(QueryRegistro(r.c.dialect(), f, u, &q));
    // Statements that read the text index (a read of the columns alone reads none).
    QStringList letture;
    r.c.setStatementObserver([&](const QString &sql, const QVariantList &, qint64) {
        if (sql.contains(QLatin1String(" MATCH ")) && !sql.endsWith(QLatin1String(" LIMIT 0")))
            letture << sql;
    });
    // As the register's list reads it.
    vlt::db::PagedQueryModel m(r.c);
    m.setCountLaterFrom(1000);
    m.setCountCap(1000);
    m.setBlockSize(2);
    m.setQuery(q.sql, q.values);
    m.setRowSelect(RigheRegistro());
    m.setSort(-1, Qt::DescendingOrder);
    const auto parti = PartiRicercaUtente(r.c, f, u, 21000);
    const int sonde = int(letture.size());
    QVERIFY(m.setKeyParts(parti));
    QVERIFY(m.rowCount() > 0 || utente >= 3);
    QVERIFY(m.ensureCount());
    Chiavi lette;
    for (int i = 0; i < m.rowCount(); ++i)
        lette << m.rowKey(i).toInt();
    r.c.setStatementObserver({});
    std::sort(lette.begin(), lette.end());
    QCOMPARE(lette, r.righe(f, u));
    QCOMPARE(m.rowCount(), int(lette.size()));
    // The newest keys' sample of a common word, then the count of its matches.
    QVERIFY2(sonde <= 2 && letture.size() == sonde, qPrintable(letture.join(QStringLiteral("\n"))));
}

// A user who sees his own entries and is notified of many others: his
// notifications are not each sought for the word in the register (SQLite:
// their keys come from their own index alone) or in their recipients (the
// server: met with the recipients' matches on the text index). The list is
// the plain query's, an entry both his and notified listed once.
void TstRegisterGrown::notificateSenzaRileggerle() {
    Registro r;
    QVERIFY(r.ok);
    // 4,000 entries of sector 1, each with a recipient, the word in one
    // subject in 25; "luisa" (sectors 2 and 3, own entries only) notified of
    // one in five, 4500 also his own.
    QVERIFY(r.c.exec("UPDATE Utenti SET VisualizzaSoloPropri = 1 WHERE IDUtente = 3"));
    QVERIFY(aggiungiVoci(r, 1001, 5000, kGiugno, "CASE WHEN i % 1000 = 7 OR i = 4500 THEN 2 ELSE 1 END",
                         "CASE WHEN i % 1000 = 7 OR i = 4500 THEN 3 ELSE 2 END",
                         "CASE WHEN i % 25 = 0 THEN 'Verifica n. ' ELSE 'Altro n. ' END || i"));
    QVERIFY(r.c.exec(serie(1001, 5000) +
                     "INSERT INTO DettaglioProtocolliClienti (IDProtocollo, "
                     "MittenteDestinatario, Comune) SELECT i, 'Destinatario ' || i, 'Parma' FROM n"));
    QVERIFY(r.c.exec(serie(1005, 5000, 5) +
                     "INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) SELECT i, 3 FROM n"));
    QVERIFY(r.c.exec("ANALYZE"));
    Stato().IDUtenteCorrente = 3;
    UtenteRegistro u{CondizioneBarraProtocolli(r.c, 3), 3, true};
    Stato().IDUtenteCorrente = 0;
    QVERIFY(LeggiSettoriVisibili(r.c, &u));
    FiltroProtocolli f;
    f.Testo = QStringLiteral("verifica");
    // Bound under the word's 160 matches: not read whole as a rare word's.
    const auto parti = PartiRicercaRegistro(r.c, f, u, 5000, false, 100);
    QCOMPARE(parti.size(), 1);
    vlt::db::SqlCondition piano;
    QVERIFY(QueryRegistro(r.c.dialect(), f, u, &piano));
    vlt::db::PagedQueryModel m(r.c);
    const Chiavi attese = Registro::lette(m, piano);
    QCOMPARE(attese.size(), 160);
    QCOMPARE(Registro::aPezzi(m, parti), attese);
    const vlt::db::SqlCondition pagina{QStringLiteral("SELECT IDProtocollo FROM (") +
                                           parti.at(0).made().select +
                                           QStringLiteral(") AS vlt_r ORDER BY 1 DESC LIMIT 51"),
                                       parti.at(0).made().values};
    if (r.c.dialect() == vlt::db::Dialect::SQLite) {
        // Each entry sought by key is one the word's index found.
        const vlt::db::Recordset piano =
            r.c.query(QStringLiteral("EXPLAIN QUERY PLAN ") + pagina.sql, pagina.values);
        QVERIFY(piano.isOpen());
        QStringList righe;
        for (int i = 0; i < piano.RecordCount(); ++i)
            righe << piano.row(i).value(3).toString();
        QVERIFY2(
            righe.filter(QRegularExpression(QStringLiteral("^SEARCH Protocolli USING INTEGER PRIMARY KEY")))
                    .size() == 1,
            qPrintable(righe.join(QLatin1Char('\n'))));
        return;
    }
    // Recipients sought by entry: his own few, not the 800 notified.
    const QString letto = pianoServer(
        r.c, {QStringLiteral("(ANALYZE, COSTS OFF, TIMING OFF, SUMMARY OFF) ") + pagina.sql, pagina.values});
    int cercati = 0;
    auto seek = QRegularExpression(QStringLiteral("scan using ix_dettaglioprotocolliclienti_protocollo "
                                                  "[^\\n]*actual rows=\\d+ loops=(\\d+)"))
                    .globalMatch(letto);
    while (seek.hasNext())
        cercati += seek.next().captured(1).toInt();
    QVERIFY2(cercati < 100, qPrintable(letto));
}

void TstRegisterGrown::ownKeysSoughtPerMatch_data() {
    QTest::addColumn<bool>("notificato");
    QTest::newRow("own entries") << false;
    QTest::newRow("own entries, notified of others holding the word") << true;
}

// A user who sees his own entries, a word neither rare nor common: each of
// its matches is sought among his keys on his index, so that the page costs
// as much once he has registered 20,000 more entries without the word
// (SQLite counts its steps: his keys were all listed first). The list is
// the plain query's.
void TstRegisterGrown::ownKeysSoughtPerMatch() {
    QFETCH(bool, notificato);
    Registro r;
    QVERIFY(r.ok);
    // 4,000 entries of sector 2 ("luisa", sectors 2 and 3, own entries
    // only): the word in one subject in ten, one in four hers.
    QVERIFY(r.c.exec("UPDATE Utenti SET VisualizzaSoloPropri = 1 WHERE IDUtente = 3"));
    auto aggiungi = [&r](int da, int a, const char *oggetto) {
        return aggiungiVoci(r, da, a, kGiugno, "2", "CASE WHEN i % 4 = 0 THEN 3 ELSE 2 END",
                            QLatin1String(oggetto));
    };
    QVERIFY(aggiungi(1001, 5000, "CASE WHEN i % 10 = 0 THEN 'Verifica n. ' ELSE 'Altro n. ' END || i"));
    if (notificato)
        QVERIFY(
            r.c.exec(serie(1010, 4900, 100) +
                     "INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) SELECT i, 3 FROM n"));
    QVERIFY(r.c.exec("ANALYZE"));
    FiltroProtocolli f;
    f.Testo = QStringLiteral("verifica");
    // The page of the search's one part, its steps, and the list read part
    // after part against the plain query's.
    auto pagina = [&](qint64 chiaveMassima, qint64 *passi) {
        Stato().IDUtenteCorrente = 3;
        UtenteRegistro u{CondizioneBarraProtocolli(r.c, 3), 3, true};
        Stato().IDUtenteCorrente = 0;
        QVERIFY(LeggiSettoriVisibili(r.c, &u));
        // Bound under the word's 400 matches: not read whole as a rare word's.
        const auto parti = PartiRicercaRegistro(r.c, f, u, chiaveMassima, false, 100);
        vlt::db::SqlCondition piano;
        QVERIFY(QueryRegistro(r.c.dialect(), f, u, &piano));
        vlt::db::PagedQueryModel m(r.c);
        const Chiavi attese = Registro::lette(m, piano);
        QCOMPARE(attese.size(), notificato ? 240 : 200);
        if (r.c.dialect() == vlt::db::Dialect::SQLite)
            QCOMPARE(parti.size(), 1);
        if (!parti.isEmpty())
            QCOMPARE(Registro::aPezzi(m, parti), attese);
        // The server reads its own way (notificateSenzaRileggerle).
        if (r.c.dialect() != vlt::db::Dialect::SQLite)
            return;
        const vlt::db::SqlCondition q{QStringLiteral("SELECT IDProtocollo FROM (") +
                                          parti.at(0).made().select +
                                          QStringLiteral(") AS vlt_r ORDER BY 1 DESC LIMIT 51"),
                                      parti.at(0).made().values};
        Chiavi lette;
        *passi = passiDi(r.c, [&] {
            const vlt::db::Recordset rs = r.c.query(q.sql, q.values);
            for (int i = 0; i < rs.RecordCount(); ++i)
                lette << rs.row(i).value(0).toInt();
        });
        QCOMPARE(lette, attese.mid(0, 51));
    };
    qint64 prima = 0, dopo = 0;
    pagina(5000, &prima);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(aggiungi(10001, 30000, "'Altro n. ' || i"));
    QVERIFY(r.c.exec("UPDATE Protocolli SET IDUtente = 3 WHERE IDProtocollo > 10000"));
    QVERIFY(r.c.exec("ANALYZE"));
    pagina(30000, &dopo);
    if (r.c.dialect() == vlt::db::Dialect::SQLite)
        QVERIFY2(dopo < prima + 10000, qPrintable(QStringLiteral("%1 steps, then %2").arg(prima).arg(dopo)));
}

void TstRegisterGrown::destinatariDellaFinestra_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<QString>("testo");
    QTest::newRow("administrator, common word") << 1 << "richiesta";
    QTest::newRow("one sector, common word") << 2 << "richiesta";
    QTest::newRow("one sector, two letters") << 2 << "ri";
}

// This year's first page of a text found in many entries: on the server its
// recipients are read for the newest keys it needs, not for the whole year
// (they were all read and hashed: a year of 12,000 entries read 12,000
// recipients for a page, and a larger year more). The list read part after
// part is the plain query's.
void TstRegisterGrown::destinatariDellaFinestra() {
    QFETCH(int, utente);
    QFETCH(QString, testo);
    // 12,000 entries this year, each with a recipient, sectors 1 and 2 in
    // turn, the word in one subject in five.
    Registro *pr = registroDelleRighe([](Registro &r) {
        QVERIFY(aggiungiVoci(r, 1001, 13000, kGiugno, "1 + i % 2", "2",
                             "CASE WHEN i % 5 = 0 THEN 'Richiesta n. ' ELSE 'Altro n. ' END || i"));
        QVERIFY(r.c.exec(serie(1001, 13000) + "INSERT INTO DettaglioProtocolliClienti (IDProtocollo, "
                                              "MittenteDestinatario, Comune) SELECT i, 'Destinatario ' || i, "
                                              "'Parma' FROM n"));
        QVERIFY(r.c.exec("ANALYZE"));
    });
    QVERIFY(pr);
    Registro &r = *pr;
    const UtenteRegistro u = r.utente(utente);
    FiltroProtocolli f;
    f.Testo = testo;
    f.DataProtDa = QDate(2026, 1, 1);
    f.DataProtA = QDate(2026, 12, 31);
    const ChiaviDateRegistro letti = LeggiChiaviDate(r.c, f);
    vlt::db::SqlCondition q;
    QVERIFY(QueryRegistro(r.c.dialect(), f, u, letti, &q));
    const auto parti = PartiRicercaUtente(r.c, f, u, 13000, &letti);
    // The plain query's keys, and the list's read part after part.
    const vlt::db::Recordset piano = r.c.query(QStringLiteral("SELECT IDProtocollo FROM (") + q.sql +
                                                   QStringLiteral(") AS vlt_r ORDER BY 1 DESC"),
                                               q.values);
    QVERIFY2(piano.isOpen(), qPrintable(r.c.lastError()));
    Chiavi attese;
    for (int i = 0; i < piano.RecordCount(); ++i)
        attese << piano.row(i).value(0).toInt();
    QVERIFY(attese.size() > 1000);
    if (!parti.isEmpty()) {
        vlt::db::PagedQueryModel m(r.c);
        m.setBlockSize(500);
        m.setQuery(q.sql, q.values);
        m.setRowSelect(RigheRegistro());
        m.setSort(-1, Qt::DescendingOrder);
        QVERIFY(m.setKeyParts(parti));
        Chiavi lista;
        for (int i = 0; i < m.rowCount(); ++i)
            lista << m.data(m.index(i, 0)).toInt();
        QCOMPARE(lista, attese);
    }
    if (r.c.dialect() != vlt::db::Dialect::PostgreSQL)
        return;
    // The first page as the list reads it: from the newest part, else the
    // query itself; the recipients it reads, in this transaction.
    const vlt::db::SqlCondition prima =
        parti.isEmpty() ? q : vlt::db::SqlCondition{parti.last().made().select, parti.last().made().values};
    vlt::db::QueuedWriteTransaction tx(r.c);
    auto destinatariLetti = [&r] {
        return r.c
            .scalar("SELECT seq_tup_read + COALESCE(idx_tup_fetch, 0) FROM pg_stat_xact_user_tables "
                    "WHERE relname = 'dettaglioprotocolliclienti'")
            .toLongLong();
    };
    const qint64 prime = destinatariLetti();
    const vlt::db::Recordset pagina = r.c.query(QStringLiteral("SELECT IDProtocollo FROM (") + prima.sql +
                                                    QStringLiteral(") AS vlt_r ORDER BY 1 DESC LIMIT 51"),
                                                prima.values);
    const qint64 lette = destinatariLetti() - prime;
    tx.rollback();
    QVERIFY2(pagina.isOpen(), qPrintable(r.c.lastError()));
    QCOMPARE(pagina.RecordCount(), 51);
    for (int i = 0; i < 51; ++i)
        QCOMPARE(pagina.row(i).value(0).toInt(), attese.at(i));
    QVERIFY2(lette <= 6000, qPrintable(QStringLiteral("%1 recipients read").arg(lette)));
}

void TstRegisterGrown::othersMatchesLeftOnIndex_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<bool>("questAnno");
    QTest::addColumn<QString>("indice"); // where a match is sought among his keys
    QTest::newRow("one sector, notified of others' entries, every year")
        << 2 << false << "IX_Protocolli_Settore";
    QTest::newRow("one sector, notified of others' entries, this year")
        << 2 << true << "IX_Protocolli_Settore";
    QTest::newRow("two sectors, own entries, every year") << 3 << false << "IX_Protocolli_Utente";
}

// A word common in the sectors a user does not see and scarce in his: its
// matches are read from the newest, and each one outside his entries is
// left on the index of his sectors (or of his own keys, or of the keys
// notified to him) before its entry is read (SQLite: the entry was read
// for each, a table page apiece, so that the page cost more the more
// others' matches lay between his). The list read part after part is the
// plain query's on both backends.
void TstRegisterGrown::othersMatchesLeftOnIndex() {
    QFETCH(int, utente);
    QFETCH(bool, questAnno);
    QFETCH(QString, indice);
    UtenteRegistro u;
    Registro *pr = settoriPer(utente, &u, registroDiVerifiche, "verifiche");
    QVERIFY(pr);
    Registro &r = *pr;
    FiltroProtocolli f;
    f.Testo = QStringLiteral("verifica");
    f.DataProtDa = questAnno ? QDate(2026, 1, 1) : QDate();
    f.DataProtA = questAnno ? QDate(2026, 12, 31) : QDate();
    const ChiaviDateRegistro letti = LeggiChiaviDate(r.c, f);
    vlt::db::SqlCondition q;
    QVERIFY(QueryRegistro(r.c.dialect(), f, u, letti, &q));
    const auto parti = PartiRicercaUtente(r.c, f, u, 21000, &letti);
    vlt::db::PagedQueryModel m(r.c);
    const Chiavi attese = Registro::lette(m, q);
    QCOMPARE(attese.size(), utente == 3 ? 500 : 1200);
    if (!parti.isEmpty())
        QCOMPARE(Registro::aPezzi(m, parti), attese);
    if (r.c.dialect() != vlt::db::Dialect::SQLite)
        return;
    QCOMPARE(parti.size(), 1);
    // The plan as SQLite codes it: within each text index's loop, what is
    // coded before its entry is sought is tested on the match alone.
    const vlt::db::Recordset plan = r.c.query(
        QStringLiteral("EXPLAIN QUERY PLAN ") + parti.at(0).made().select, parti.at(0).made().values);
    QVERIFY2(plan.isOpen(), qPrintable(r.c.lastError()));
    QStringList righe;
    for (int i = 0; i < plan.RecordCount(); ++i)
        righe << plan.row(i).value(3).toString();
    const QString tutto = righe.join(QLatin1Char('\n'));
    int rami = 0;
    for (int i = 0; i < righe.size(); ++i) {
        // A text index that drives (a key sought in it is tested there).
        if (!righe.at(i).contains(QLatin1String("Testo VIRTUAL TABLE")) ||
            righe.at(i).contains(QLatin1String(":=")))
            continue;
        ++rami;
        const QLatin1String entrySought("SEARCH Protocolli USING INTEGER PRIMARY KEY");
        bool cercata = false;
        for (int j = i + 1; j < righe.size() && !righe.at(j).startsWith(entrySought); ++j)
            cercata = cercata || righe.at(j).contains(QStringLiteral("USING COVERING INDEX %1 ").arg(indice));
        QVERIFY2(cercata, qPrintable(tutto));
    }
    QCOMPARE(rami, 2);
}

void TstRegisterGrown::fewUsersPageByHisKeys_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<bool>("questAnno");
    QTest::addColumn<bool>("pochi");
    QTest::newRow("few entries, this year") << 4 << true << true;
    QTest::newRow("few entries, every year") << 4 << false << true;
    QTest::newRow("one sector of three, this year") << 2 << true << false;
}

// The page without a text of a user who sees few entries: the same rows as
// the plain query on both backends, and on SQLite the same cost once the
// period holds ten times as many entries of others (his keys are read first,
// not every key of the period walked for them).
void TstRegisterGrown::fewUsersPageByHisKeys() {
    QFETCH(int, utente);
    QFETCH(bool, questAnno);
    QFETCH(bool, pochi);
    // Sector 4 ("pochi"'s) one entry in 500, notified of one more; grown by
    // 60,000 entries of others earlier this year.
    auto prepara = [](Registro &r, bool cresciuto) {
        auto aggiungi = [&r](int da, int a, const char *data, const char *settore) {
            return aggiungiVoci(r, da, a, QStringLiteral("'%1'").arg(QLatin1String(data)),
                                QLatin1String(settore), "2", "'Altro n. ' || i");
        };
        return r.ok &&
               r.c.exec("INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES "
                        "(4, 'Archivio', 0)") &&
               r.c.exec("INSERT INTO Utenti (IDUtente, UserID) VALUES (4, 'pochi')") &&
               r.c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (4, 4)") &&
               aggiungi(100001, 106000, "2026-02-01 10:00:00",
                        "CASE WHEN i % 500 = 0 THEN 4 ELSE 1 + i % 3 END") &&
               r.c.exec(
                   "INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) VALUES (100007, 4)") &&
               (!cresciuto || aggiungi(1001, 61000, "2026-01-15 10:00:00", "1 + i % 3")) &&
               r.c.exec("ANALYZE");
    };
    if (!m_pochiPiccolo) {
        m_righe.reset(); // an earlier function's, so that the worlds nest
        m_pagine.reset();
        m_pochiPiccolo = std::make_unique<Registro>();
        m_pochiCresciuto = std::make_unique<Registro>();
        QVERIFY(prepara(*m_pochiPiccolo, false) && prepara(*m_pochiCresciuto, true));
    }
    Registro &piccolo = *m_pochiPiccolo, &cresciuto = *m_pochiCresciuto;
    FiltroProtocolli f;
    if (questAnno) {
        f.DataProtDa = QDate(2026, 1, 1);
        f.DataProtA = QDate(2026, 12, 31);
    }
    // The user as the window reads him (on the server his sectors as values).
    auto lui = [&](Registro &r) {
        UtenteRegistro u = r.utente(utente);
        return LeggiSettoriVisibili(r.c, &u) ? u : UtenteRegistro{CondizioneNessunaRiga()};
    };
    auto prima = [&](Registro &r, qint64 *passi) { return primaPagina(r, f, lui(r), 0, passi); };
    auto attese = [&](Registro &r) { return piuRecenti(r, f, lui(r)); };
    qint64 passiPrima = 0, passiDopo = 0;
    const Chiavi pagina = prima(piccolo, &passiPrima);
    QCOMPARE(pagina.size(), pochi ? 13 : 51);
    QCOMPARE(pagina, attese(piccolo));
    QCOMPARE(prima(cresciuto, &passiDopo), pagina);
    QCOMPARE(pagina, attese(cresciuto));
    if (!pochi)
        return;
    if (piccolo.c.dialect() == vlt::db::Dialect::SQLite) {
        QVERIFY2(passiDopo <= passiPrima + passiPrima / 10,
                 qPrintable(QStringLiteral("%1 steps, then %2").arg(passiPrima).arg(passiDopo)));
        return;
    }
    // The server: the statement the list reads its page by passes over few
    // entries of others (the walk of the keys passed the period's 60,000).
    const UtenteRegistro u = lui(cresciuto);
    const ChiaviDateRegistro letti = LeggiChiaviDate(cresciuto.c, f);
    vlt::db::SqlCondition q;
    QVERIFY(QueryRegistro(cresciuto.c.dialect(), f, u, letti, &q));
    const auto parti = PartiRicercaUtente(cresciuto.c, f, u, 0, &letti);
    const vlt::db::SqlCondition letta =
        parti.isEmpty() ? q : vlt::db::SqlCondition{parti.first().select, parti.first().values};
    const QString piano = pianoServer(cresciuto.c, {"(ANALYZE, COSTS OFF) SELECT IDProtocollo FROM (" +
                                                        letta.sql + ") AS r ORDER BY 1 DESC LIMIT 51",
                                                    letta.values});
    qint64 scartate = 0;
    const QRegularExpression filtrate(QStringLiteral("rows removed by filter: (\\d+)"));
    for (auto m = filtrate.globalMatch(piano); m.hasNext();)
        scartate += m.next().captured(1).toLongLong();
    QVERIFY2(!piano.isEmpty(), "no plan");
    QVERIFY2(scartate < 1000, qPrintable(QStringLiteral("%1 rows passed over").arg(scartate)));
}

#include "tst_register_grown.moc"

// 20,000 entries as registroDiSettori's; "attività" in one subject in 25 of
// the other sectors' entries, in sector 1 ("mario"'s, 16 %) only in one in 97
// of its oldest 4,000 keys; "mario" notified of one entry in a thousand (five
// of them holding the word); "pochi" (sector 4) notified of two.
void registroDiParolaAltrui(Registro &r) {
    registroDiSettori(r);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(r.c.exec(
        "UPDATE Protocolli SET Oggetto = 'Attività n. ' || IDProtocollo WHERE IDProtocollo > 1000 "
        "AND ((IDSettore <> 1 AND IDProtocollo % 25 = 0) OR (IDSettore = 1 AND IDProtocollo % 97 = 0 "
        "AND IDProtocollo < 5000))"));
    QVERIFY(r.c.exec(serie(1003, 20003, 1000) +
                     "INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) SELECT i, 2 FROM n"));
    QVERIFY(r.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) VALUES (2025, 2), "
                     "(6050, 2), (11075, 2), (15100, 2), (20125, 2)"));
    QVERIFY(r.c.exec("ANALYZE"));
}

void TstRegisterGrown::wordRareAmongHisEntries_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<bool>("questAnno");
    QTest::newRow("one sector, notified entries, every year") << 2 << "attività" << false;
    QTest::newRow("one sector, notified entries, this year") << 2 << "attività" << true;
    QTest::newRow("few entries, every year") << 4 << "attività" << false;
    QTest::newRow("few entries, this year") << 4 << "attività" << true;
    QTest::newRow("one sector, common word, every year") << 2 << "richiesta" << false;
}

// A word common in the register but rare among the entries the user sees:
// the first page the window reads holds the plain query's newest rows, and
// costs half the plain query's page at most (pages the server reads,
// SQLite's steps), which walks the keys from the newest through every
// entry of others for his few; this year, for a user who sees few entries,
// his entries tested each, not the year's in windows. A word common among
// his own entries too: the walk, as before.
void TstRegisterGrown::wordRareAmongHisEntries() {
    QFETCH(int, utente);
    QFETCH(QString, testo);
    QFETCH(bool, questAnno);
    UtenteRegistro u;
    Registro *pr = settoriPer(utente, &u, registroDiParolaAltrui, "parola altrui");
    QVERIFY(pr);
    Registro &r = *pr;
    FiltroProtocolli f;
    f.Testo = testo;
    if (questAnno) {
        f.DataProtDa = QDate(2026, 1, 1);
        f.DataProtA = QDate(2026, 12, 31);
    }
    const bool server = r.c.dialect() == vlt::db::Dialect::PostgreSQL;
    const ChiaviDateRegistro letti = LeggiChiaviDate(r.c, f);
    vlt::db::SqlCondition q;
    QVERIFY(QueryRegistro(r.c.dialect(), f, u, letti, &q));
    // The first page and a row more, with the parts the window makes or
    // without (the plain query's), and what it cost.
    auto pagina = [&](bool conParti, qint64 *costo) {
        vlt::db::PagedQueryModel m(r.c);
        m.setCountLaterFrom(1000);
        m.setBlockSize(50);
        m.setQuery(q.sql, q.values);
        m.setRowSelect(RigheRegistro());
        m.setSort(-1, Qt::DescendingOrder);
        Chiavi out;
        auto leggi = [&] {
            if (conParti) {
                const auto parti = PartiRicercaUtente(r.c, f, u, 21000, &letti);
                if (!parti.isEmpty())
                    m.setKeyParts(parti);
            }
            for (int i = 0; i < std::min(51, m.rowCount()); ++i)
                out << m.data(m.index(i, 0)).toInt();
        };
        *costo = server ? pagineDi(r.c, leggi) : passiDi(r.c, leggi);
        return out;
    };
    qint64 costoParti = 0, costoPiano = 0;
    const Chiavi attese = piuRecenti(r, f, u);
    QVERIFY(!attese.isEmpty());
    QCOMPARE(pagina(true, &costoParti), attese);
    QCOMPARE(pagina(false, &costoPiano), attese);
    const QString detto =
        QStringLiteral("%1 with the parts, %2 the plain query's").arg(costoParti).arg(costoPiano);
    if (testo == QLatin1String("richiesta") && !questAnno) {
        // A page fills among the newest entries: no more than the walk.
        QVERIFY2(costoParti <= costoPiano + costoPiano / 2 + 200, qPrintable(detto));
        return;
    }
    QVERIFY2(costoParti * 2 <= costoPiano, qPrintable(detto));
}

void TstRegisterGrown::rangeShapesDontGrow_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<QDate>("da");
    QTest::addColumn<QDate>("a");
    const struct {
        const char *nome;
        int id;
    } utenti[] = {{"administrator", 1}, {"one sector", 2}, {"own entries", 3}, {"few entries", 4}};
    const struct {
        const char *nome;
        QDate da, a;
    } forme[] = {{"every year", {}, {}},
                 {"from a date", QDate(2025, 7, 1), {}},
                 {"up to a date", {}, QDate(2026, 12, 31)},
                 {"between two dates", QDate(2025, 7, 1), QDate(2026, 12, 31)}};
    for (const auto &u : utenti)
        for (const auto &f : forme)
            QTest::addRow("%s, %s", u.nome, f.nome) << u.id << f.da << f.a;
}

// A common word over a range open at either end, both or neither: the first
// page holds the plain query's newest rows and costs the same once the range
// holds 60,000 more entries of others under its newest (pages the server
// reads, SQLite's steps). The few-entries user sees more entries of the
// range than are counted as few, yet few of the newest: his keys are tested
// each, as over every year, not the range read in windows for them.
void TstRegisterGrown::rangeShapesDontGrow() {
    QFETCH(int, utente);
    QFETCH(QDate, da);
    QFETCH(QDate, a);
    // 20,000 entries in September 2025, sector 4 ("pochi"'s) one in 50,
    // 10,000 in 2026, sector 4 one in 2,000; sector 1 16 %, sector 2
    // ("luisa"'s, own entries only) 16 %, half of them hers; the word in one
    // subject in five. "pochi" notified of two entries. Grown: 60,000
    // entries of others between them, in October 2025, with the word as often.
    auto prepara = [](Registro &r, bool cresciuto) {
        const QString oggetto =
            QStringLiteral("CASE WHEN i % 5 = 0 THEN 'Richiesta n. ' ELSE 'Altro n. ' END || i");
        auto aggiungi = [&](int da, int a, const char *data, int quota) {
            return aggiungiVoci(r, da, a, QStringLiteral("'%1'").arg(QLatin1String(data)),
                                QStringLiteral("CASE WHEN i % %1 = 0 THEN 4 WHEN (i * 37) % 100 < 16 THEN 1 "
                                               "WHEN (i * 37) % 100 < 32 THEN 2 ELSE 5 + i % 6 END")
                                    .arg(quota),
                                "2 + i % 2", oggetto);
        };
        return r.ok &&
               r.c.exec("INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES "
                        "(4, 'Archivio', 0), (5, 'S5', 0), (6, 'S6', 0), (7, 'S7', 0), (8, 'S8', 0), "
                        "(9, 'S9', 0), (10, 'S10', 0)") &&
               r.c.exec("INSERT INTO Utenti (IDUtente, UserID) VALUES (4, 'pochi')") &&
               r.c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (4, 4)") &&
               r.c.exec("UPDATE Utenti SET VisualizzaSoloPropri = 1 WHERE IDUtente = 3") &&
               aggiungi(100001, 120000, "2025-09-01 10:00:00", 50) &&
               (!cresciuto || aggiungiVoci(r, 120001, 180000, QStringLiteral("'2025-10-01 10:00:00'"),
                                           "5 + i % 6", "2", oggetto)) &&
               aggiungi(200001, 210000, "2026-06-01 10:00:00", 2000) &&
               r.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) VALUES (105001, 4), "
                        "(205001, 4)") &&
               // As the server's autovacuum leaves it, in both registers alike:
               // else an index read fetches from the table whichever pages
               // it has not reached yet.
               r.c.exec(r.c.dialect() == vlt::db::Dialect::PostgreSQL ? "VACUUM ANALYZE" : "ANALYZE");
    };
    if (!m_intervalliPiccolo) {
        m_righe.reset(); // an earlier function's, so that the worlds nest
        m_pagine.reset();
        m_pochiPiccolo.reset();
        m_pochiCresciuto.reset();
        m_intervalliPiccolo = std::make_unique<Registro>();
        m_intervalliCresciuto = std::make_unique<Registro>();
        QVERIFY(prepara(*m_intervalliPiccolo, false) && prepara(*m_intervalliCresciuto, true));
    }
    Registro &piccolo = *m_intervalliPiccolo, &cresciuto = *m_intervalliCresciuto;
    FiltroProtocolli f;
    f.Testo = QStringLiteral("richiesta");
    f.DataProtDa = da;
    f.DataProtA = a;
    // The user as the window reads him (on the server his sectors as values).
    auto lui = [&](Registro &r) {
        UtenteRegistro u = r.utente(utente);
        u.soloPropri = utente == 3;
        return LeggiSettoriVisibili(r.c, &u) ? u : UtenteRegistro{CondizioneNessunaRiga()};
    };
    const bool server = piccolo.c.dialect() == vlt::db::Dialect::PostgreSQL;
    auto prima = [&](Registro &r, qint64 *costo) { return primaPagina(r, f, lui(r), 210000, costo, true); };
    qint64 costoPrima = 0, costoDopo = 0;
    const Chiavi pagina = prima(piccolo, &costoPrima);
    QCOMPARE(pagina.size(), 51);
    QCOMPARE(pagina, piuRecenti(piccolo, f, lui(piccolo)));
    QCOMPARE(prima(cresciuto, &costoDopo), pagina);
    QCOMPARE(pagina, piuRecenti(cresciuto, f, lui(cresciuto)));
    // On the server a window's own plan may change with the statistics (its
    // 5,000 keys walked instead of a sector's index read): some 200 pages,
    // where the 60,000 entries read for a page cost over 1,000.
    const qint64 margine = server ? 200 : 50;
    QVERIFY2(costoDopo <= costoPrima + costoPrima / 10 + margine,
             qPrintable(QStringLiteral("%1, then %2").arg(costoPrima).arg(costoDopo)));
}
