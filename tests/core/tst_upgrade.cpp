#include "AggiornamentoDiProva.h"

// What the upgrade makes of a database.
class TstUpgrade : public QObject {
    Q_OBJECT
    ProgrammaAggiornamento m_programma;

private slots:
    void cleanup() { ProgrammaAggiornamento::annullaPassiDiProva(); }
    void newDatabaseReportsOnceThenNothing();
    void oldRowsAreMigrated();
    void certifiedMailType_data();
    void certifiedMailType();
    void nonSequentialDateSetting_data();
    void nonSequentialDateSetting();
    void deletedCasesKeepTheirSector();
    void keysFreedBeforeTheUpgradeStayRetired();
};

void TstUpgrade::newDatabaseReportsOnceThenNothing() {
    TestWorld w;
    const QString path = w.file("db.sqlite");
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, path));
    QVERIFY(CreaDatabaseBase(c));
    {
        Script s;
        QVERIFY(AggiornaDBAVersioneCorrente(c));
        QCOMPARE(s.shown().size(), 1);
        QCOMPARE(s.shown().at(0).text, LeggiStringaLingua("0011"));
        QCOMPARE(s.shown().at(0).icon, int(vlt::dialogs::Information));
        QCOMPARE(s.shown().at(0).title, kTitoloProgramma);
    }
    QVERIFY(VerificaEsistenzaCampo(c, "DettaglioProtocolliClienti", "Fax"));
    QVERIFY(VerificaEsistenzaTabella(c, "statoprotocollo"));
    QVERIFY(!VerificaEsistenzaCampo(c, "Utenti", "Nessuna"));
    QCOMPARE(conta(c, "SELECT count(*) FROM Opzioni"), 1);

    // Next start: another program holds the write lock, so any attempt to
    // write would fail; the check must not need it, nor say anything.
    const QString prima = dump(c);
    const bool suFile = c.dialect() == Dialect::SQLite;
    const int versione = suFile ? conta(c, "PRAGMA schema_version") : 0;
    Connection altro;
    QVERIFY(ApriDatabaseDiProva(altro, IndirizzoDatabaseDiProva(c), 100));
    std::optional<vlt::db::QueuedWriteTransaction> turno;
    QVERIFY(turno.emplace(altro).active());
    for (int avvio = 0; avvio < 2; ++avvio) {
        Connection c2;
        QVERIFY(ApriDatabaseDiProva(c2, IndirizzoDatabaseDiProva(c), 100));
        const qint64 istruzioni = c2.statementsRun();
        Script s;
        QVERIFY(!AggiornaDBAVersioneCorrente(c2));
        QVERIFY(s.shown().isEmpty());
        QCOMPARE(c2.statementsRun() - istruzioni, qint64(1)); // the one read of the schema
    }
    turno->rollback();
    if (suFile)
        QCOMPARE(conta(c, "PRAGMA schema_version"), versione);
    QCOMPARE(dump(c), prima);
}

void TstUpgrade::oldRowsAreMigrated() {
    TestWorld w;
    using namespace vlt::settings;
    QVERIFY(setMachineValue("Opzioni", "MargineSinistroEtichetta", "1234567890abcdefghijKLMN"));
    QVERIFY(SaveSetting(kTitoloProgramma, "sorvaneProtocolliNotificati", "Paged", "1"));
    QVERIFY(SaveSetting(kTitoloProgramma, "sorvaneProtocolli", "Paged", "1"));
    CartellaDocumentiDiProva documenti(w.file("documenti"));
    QDir().mkpath(w.file("documenti"));

    Connection c;
    QVERIFY(databaseVecchio(c, w.file("old.sqlite")));
    Script s;
    // A file of the time before the barcode option went to each user.
    EsitoAggiornamento e = EseguiPassiAggiornamento(c, 25);
    QVERIFY(e.completato && e.modificato);
    QVERIFY(!haColonna(c, "Utenti", "StampaCodBarre"));
    QCOMPARE(conta(c, "SELECT count(*) FROM Protocolli WHERE IDSettore = ?", {1}), 3);
    QCOMPARE(c.scalar("SELECT Settore FROM Settori WHERE IDSettore = ?", {1}).toString(),
             QString("Azienda principale"));
    QVERIFY(c.exec("UPDATE Opzioni SET StampaCodBarre = ?", {1}));

    // ... and of the time before notifications were numbered.
    QVERIFY(EseguiPassiAggiornamento(c, 52).completato);
    QVERIFY(c.exec("UPDATE Utenti SET SoloConsultazione = ? WHERE IDUtente = ?", {1, 3}));
    const QStringList ore = {"2010-05-03 09:00:00", "2010-05-01 09:00:00", "2010-05-02 12:00:00",
                             "2010-05-02 08:00:00", "2010-05-04 10:00:00", "2010-05-02 12:00:00",
                             "2010-05-09 09:00:00", "2010-05-07 09:00:00", "2010-05-05 09:00:00",
                             "2010-05-06 09:00:00"};
    for (int i = 0; i < ore.size(); ++i)
        QVERIFY(c.exec("INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente, IDUtenteSegnalante, "
                       "DataOraSegnalazione) VALUES (?, ?, ?, ?)",
                       {10, 2, 1 + i, ore.at(i)}));
    QVERIFY(c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (?, ?)", {1, "Appalto"}));
    for (const char *ora : {"2011-01-03 09:00:00", "2011-01-01 09:00:00", "2011-01-02 09:00:00"})
        QVERIFY(c.exec("INSERT INTO DettaglioPraticheUtenti (IDPratica, IDUtente, DataOraSegnalazione) "
                       "VALUES (?, ?, ?)",
                       {1, 3, ora}));
    const int primaDelResto = s.shown().size();
    s.answer(vlt::dialogs::OK);
    QVERIFY(AggiornaDBAVersioneCorrente(c));
    QCOMPARE(s.shown().size(), primaDelResto + 1); // only the update message
    QCOMPARE(s.unexpected(), 0);

    // Notifications numbered 1..n by the time they were made, each kind on its own;
    // of the two made at the same time, the older row comes first.
    Recordset n = c.query("SELECT IDUtenteSegnalante, IDDettaglio FROM DettaglioProtocolliUtenti "
                          "ORDER BY IDDettaglio");
    QList<int> ordine;
    for (n.MoveFirst(); !n.isEOF(); n.MoveNext()) {
        QCOMPARE(n.value(1).toInt(), ordine.size() + 1);
        ordine << n.value(0).toInt();
    }
    QCOMPARE(ordine, QList<int>({2, 4, 3, 6, 1, 5, 9, 10, 8, 7}));
    QCOMPARE(elenco(c, "SELECT IDDettaglio FROM DettaglioPraticheUtenti ORDER BY DataOraSegnalazione"),
             QString("1,2,3"));

    // Users: the old read-only flag became the three record rights; options copied.
    Recordset u = c.query("SELECT * FROM Utenti ORDER BY IDUtente");
    QCOMPARE(u.RecordCount(), 3);
    for (u.MoveFirst(); !u.isEOF(); u.MoveNext()) {
        const int id = u.value("IDUtente").toInt();
        const QByteArray chi = QByteArray::number(id);
        const int soloLettura = id == 3 ? 1 : 0;
        for (const char *f : {"NuovoDisabilitato", "ModificaDisabilitato", "EliminaDisabilitato"})
            QVERIFY2(u.value(f).toInt() == soloLettura, chi + f);
        for (const char *f :
             {"GestioneUtenti", "GestioneTipiDocumenti", "GestioneTipiCorrispondenza", "StampaCodBarre",
              "FormattazioneAutomatica", "GestioneOpzioniUtility", "OrdinamentoPraticheCrescente"})
            QVERIFY2(u.value(f).toInt() == 1, chi + f);
        for (const char *f : {"VisualizzaSoloPropri", "Disabilitato"})
            QVERIFY2(u.value(f).toInt() == 0, chi + f);
        // Rights of the administrator alone.
        for (const char *f : {"GestioneSettori", "GestionePratiche", "GestioneTitolario"})
            QVERIFY2(u.value(f).toInt() == (id == 1 ? 1 : 0), chi + f);
        QCOMPARE(u.value("MargineSinistroEtichetta").toString(), QString("1234567890abcdefghij"));
        QVERIFY(!u.value("MargineSuperioreEtichetta").isNull()); // empty text, not Null
        QCOMPARE(u.value("MargineSuperioreEtichetta").toString(), QString());
    }
    // Entries: each folder named after its key; all in the main sector.
    QCOMPARE(conta(c, "SELECT count(*) FROM Protocolli WHERE FileAssociato = CAST(IDProtocollo AS TEXT)"), 3);
    QCOMPARE(conta(c, "SELECT count(*) FROM Protocolli WHERE FileAssociato = ?", {"10"}), 1);
    QCOMPARE(conta(c, "SELECT count(*) FROM Settori WHERE GestitoDaTuttiGliUtenti = ?", {1}), 1);
    QCOMPARE(conta(c, "SELECT count(*) FROM Opzioni"), 1);
    QCOMPARE(conta(c, "SELECT DataProtocolloNonSequenziale FROM Opzioni"), 0);
    // Delivery states, flags stored as 0/1.
    QCOMPARE(elenco(c, "SELECT IDStatoProtocollo || ':' || ChiudeProtocollo FROM StatoProtocollo "
                       "ORDER BY IDStatoProtocollo"),
             QString("1:0,2:1,3:1,4:0,5:0,6:0,7:0,8:0,9:1"));
    QCOMPARE(
        c.scalar("SELECT StatoProtocollo FROM StatoProtocollo WHERE IDStatoProtocollo = ?", {4}).toString(),
        QString("Preavviso errore consegna"));
    // Outside the database: the case folders' root, and the forgotten list layout.
    QVERIFY(QFileInfo(w.file("documenti/Dossiers")).isDir());
    QVERIFY(settingKeys(kTitoloProgramma, "sorvaneProtocolliNotificati").isEmpty());
    QCOMPARE(GetSetting(kTitoloProgramma, "sorvaneProtocolli", "Paged"), QString("1"));
}

void TstUpgrade::certifiedMailType_data() {
    QTest::addColumn<QString>("descrizione"); // a type the office added
    QTest::addColumn<int>("nuovaChiave");     // key of the "PEC" type made, 0 for none
    QTest::newRow("only ordinary types") << QString() << 6;
    QTest::newRow("one more ordinary type") << "Corriere" << 10;
    QTest::newRow("pec") << "pec" << 0;
    QTest::newRow("certified mail, capitals mixed") << "Posta Certificata" << 0;
    QTest::newRow("certified e-mail") << "POSTA ELETTRONICA CERTIFICATA" << 0;
}

void TstUpgrade::certifiedMailType() {
    QFETCH(QString, descrizione);
    QFETCH(int, nuovaChiave);
    TestWorld w;
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, w.file("t.sqlite")));
    QVERIFY(CreaDatabaseBase(c));
    if (!descrizione.isEmpty())
        QVERIFY(c.exec("INSERT INTO TipiCorrispondenza (IDTipoCorrispondenza, Descrizione) VALUES (?, ?)",
                       {9, descrizione}));
    const int prima = conta(c, "SELECT count(*) FROM TipiCorrispondenza");
    Script s;
    QVERIFY(EseguiPassiAggiornamento(c).completato);
    QCOMPARE(conta(c, "SELECT count(*) FROM TipiCorrispondenza"), prima + (nuovaChiave ? 1 : 0));
    if (nuovaChiave)
        QCOMPARE(c.scalar("SELECT Descrizione FROM TipiCorrispondenza WHERE IDTipoCorrispondenza = ?",
                          {nuovaChiave})
                     .toString(),
                 QString("PEC"));
}

void TstUpgrade::nonSequentialDateSetting_data() {
    QTest::addColumn<QString>("valore"); // the machine value; "-" when there is none
    QTest::addColumn<int>("atteso");
    QTest::newRow("True") << "True" << 1;
    QTest::newRow("true") << "true" << 0;
    QTest::newRow("TRUE") << "TRUE" << 0;
    QTest::newRow("False") << "False" << 0;
    QTest::newRow("missing") << "-" << 0;
}

void TstUpgrade::nonSequentialDateSetting() {
    QFETCH(QString, valore);
    QFETCH(int, atteso);
    TestWorld w;
    if (valore != "-")
        QVERIFY(vlt::settings::setMachineValue("Opzioni", "DataProtocolloNonSequenziale", valore));
    Connection c;
    QVERIFY(CreaDatabaseDiProva(c, w.file("d.sqlite")));
    QCOMPARE(conta(c, "SELECT DataProtocolloNonSequenziale FROM Opzioni"), atteso);
}

// A deleted case keeps its title and sector for the log rows that name it:
// one deleted before the upgrade is known by its retired key alone (sector
// 0: no sector anyone but who sees every case sees), one deleted after it
// by its row.
void TstUpgrade::deletedCasesKeepTheirSector() {
    TestWorld w;
    Connection c;
    QVERIFY(databaseAlPasso(c, w.file("old.sqlite"), 126));
    QVERIFY(c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Riservato')"));
    QVERIFY(
        c.exec("INSERT INTO Pratiche (IDPratica, Titolo, IDSettore) VALUES (5, 'Prima', 2), (6, 'Dopo', 2), "
               "(7, 'Resta', 2)"));
    QVERIFY(c.exec("DELETE FROM Pratiche WHERE IDPratica = 5"));
    Script s;
    QVERIFY(EseguiPassiAggiornamento(c).completato);
    QVERIFY(c.exec("DELETE FROM Pratiche WHERE IDPratica = 6"));
    vlt::db::Recordset rs =
        c.query("SELECT IDPratica, Titolo, IDSettore FROM PraticheEliminate ORDER BY IDPratica");
    QVERIFY(rs.isOpen());
    QStringList righe;
    for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
        righe << QStringLiteral("%1|%2|%3")
                     .arg(rs.value(0).toInt())
                     .arg(rs.value(1).toString())
                     .arg(rs.value(2).toInt());
    QCOMPARE(righe, (QStringList{"5||0", "6|Dopo|2"}));
}

// A register saved before deletes were recorded holds rows naming keys no row
// holds any more (a contact deleted while an entry naming it was saved, an
// entry's log rows, a level an entry was filed under): after the upgrade no
// such key is handed to a new record.
void TstUpgrade::keysFreedBeforeTheUpgradeStayRetired() {
    TestWorld w;
    Connection c;
    QVERIFY(databaseAlPasso(c, w.file("k.sqlite"), 124));
    QVERIFY(!VerificaEsistenzaTabella(c, "RetiredKeys"));
    for (int i = 1; i <= 5; ++i)
        QVERIFY(c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES (?, 'Ditta')",
                       {QStringLiteral("C%1").arg(i, 7, 10, QChar('0'))}));
    QVERIFY(c.exec("INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) VALUES (1, 1, 'Affari')"));
    QVERIFY(c.exec("INSERT INTO Classi (IDClasse, IDTitolo, Classe, Descrizione) VALUES (1, 1, 1, 'Atti')"));
    QVERIFY(c.exec("INSERT INTO SottoClassi (IDSottoClasse, IDClasse, SottoClasse, Descrizione) VALUES (1, "
                   "1, 1, 'Copie')"));
    QVERIFY(c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                   "IDContatto, IDTitolo, IDClasse, IDSottoClasse) VALUES (31, 4, '2009-03-05 10:00:00', 1, "
                   "'C0000006', 3, 4, 5)"));
    QVERIFY(c.exec("INSERT INTO LogOperazioni (IDUtente, IDProtocollo, IDPratica, Operazione) VALUES (1, 40, "
                   "7, 'Cancellato')"));
    Script s;
    s.answer(vlt::dialogs::OK);
    QVERIFY(AggiornaDBAVersioneCorrente(c));
    QCOMPARE(s.unexpected(), 0);
    QCOMPARE(GeneraID(c, "Contatti", "IDContatto", "C", 1, 8), QString("C0000007"));
    QCOMPARE(GeneraIDNumerico(c, "Protocolli", "IDProtocollo", QString(), 1, 18), 41);
    QCOMPARE(ProssimoNumeroPratica(c), 8);
    LivelloAggiunto titolo, classe, sottoClasse;
    QString errore;
    QVERIFY2(AggiungiLivelloTitolario(c, LivelloTitolario::Titolo, 0, "Contratti", {}, &titolo, &errore),
             qPrintable(errore));
    QVERIFY(AggiungiLivelloTitolario(c, LivelloTitolario::Classe, 1, "Bandi", {}, &classe, &errore));
    QVERIFY(
        AggiungiLivelloTitolario(c, LivelloTitolario::SottoClasse, 1, "Esiti", {}, &sottoClasse, &errore));
    QCOMPARE(titolo.id, 4);
    QCOMPARE(classe.id, 5);
    QCOMPARE(sottoClasse.id, 6);
    // Deletes from now on are recorded for the levels too.
    QVERIFY(c.exec("DELETE FROM SottoClassi WHERE IDSottoClasse = 6"));
    QVERIFY(
        AggiungiLivelloTitolario(c, LivelloTitolario::SottoClasse, 1, "Altro", {}, &sottoClasse, &errore));
    QCOMPARE(sottoClasse.id, 7);
}

QTEST_MAIN(TstUpgrade)
#include "tst_upgrade.moc"
