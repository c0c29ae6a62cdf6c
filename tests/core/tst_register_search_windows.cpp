#include "RegistroDiProva.h"
#include "platform/db/QueuedWriteTransaction.h"

class TstRegisterSearchWindows : public QObject {
    Q_OBJECT
    RegistroDelleRighe m_righe;
    Registro *registroDelleRighe(const std::function<void(Registro &)> &prepara) {
        return m_righe.per(prepara);
    }
    // The windows' cases share theirs, made at the first.
    struct Finestre;
    std::shared_ptr<Finestre> m_finestre;
private slots:
    void cleanupTestCase() {
        m_righe.reset();
        m_finestre.reset();
    }
    void intervalloPerPagine_data();
    void intervalloPerPagine();
    void ricercaDaiPiuRecenti_data();
    void ricercaDaiPiuRecenti();
    void ricercaPerRiga_data();
    void ricercaPerRiga();
    void finestreComeScansione_data();
    void finestreComeScansione();
};

// A protocol-date range bounds the keys read (and the text index's): every
// entry of the range is still found, newest key first, page after page,
// also when the dates do not follow the keys.
void TstRegisterSearchWindows::intervalloPerPagine_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<QString>("testo");
    QTest::newRow("administrator, every entry") << 1 << QString();
    QTest::newRow("administrator, a word") << 1 << "sopralluogo";
    QTest::newRow("one sector, a word") << 2 << "SOPRALLUOGO";
}

void TstRegisterSearchWindows::intervalloPerPagine() {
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
void TstRegisterSearchWindows::ricercaDaiPiuRecenti_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<QString>("testo");
    QTest::newRow("administrator, a word") << 1 << "sopralluogo";
    QTest::newRow("one sector, a word") << 2 << "Sopralluogo";
    QTest::newRow("administrator, two letters") << 1 << "so";
    QTest::newRow("one sector, as many visible as matches") << 2 << "altro";
    QTest::newRow("own entries, notified ones only") << 3 << "sopralluogo";
}

void TstRegisterSearchWindows::ricercaDaiPiuRecenti() {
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
void TstRegisterSearchWindows::ricercaPerRiga_data() {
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

void TstRegisterSearchWindows::ricercaPerRiga() {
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
void TstRegisterSearchWindows::finestreComeScansione_data() {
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
struct TstRegisterSearchWindows::Finestre {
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

void TstRegisterSearchWindows::finestreComeScansione() {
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

QTEST_GUILESS_MAIN(TstRegisterSearchWindows)
#include "tst_register_search_windows.moc"
