#include "RegistroDiProva.h"

#include <algorithm>

class TstRegisterQuery : public QObject {
    Q_OBJECT
    // The cases that only read share one register.
    std::unique_ptr<Registro> m_r;
    RegistroDelleRighe m_righe;
    Registro *registroDelleRighe(const std::function<void(Registro &)> &prepara) {
        return m_righe.per(prepara);
    }
private slots:
    void initTestCase() { m_r = std::make_unique<Registro>(); }
    void cleanupTestCase() {
        m_r.reset();
        m_righe.reset();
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
    void colonne();
};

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
        QVERIFY(r.c.exec("ANALYZE"));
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
    // The rows change no data: only the new index wants its statistics again.
    QVERIFY(r.c.exec("ANALYZE Protocolli"));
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
