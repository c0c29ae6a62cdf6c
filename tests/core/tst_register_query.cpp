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
