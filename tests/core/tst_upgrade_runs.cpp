#include "AggiornamentoDiProva.h"
#include "core/register/QueryRegistro.h"

// The upgrade as it runs: progress, analysis, another computer's, a killed one.
class TstUpgradeRuns : public QObject {
    Q_OBJECT
    ProgrammaAggiornamento m_programma;

private slots:
    void cleanup() { ProgrammaAggiornamento::annullaPassiDiProva(); }
    void progressNamesEachStepThenTheAnalysis();
    void changedTablesAreAnalysed();
    void anotherComputersUpgradeIsWaitedFor();
    void killedUpgradeResumes_data();
    void killedUpgradeResumes();
    void eventsRunDuringALongStep();
};

namespace {
// The steps after 115 the backend makes (the day index is SQLite's alone,
// the month index the server's).
QList<int> passiDopo115(Connection &c) {
    QList<int> passi;
    for (int p = 116; p <= kNumeroPassiAggiornamento; ++p)
        if (!(p == 127 && IstruzioniIndiceGiornoRegistro(c.dialect()).isEmpty()) &&
            !(p == 128 && IstruzioniIndiceMeseRegistro(c.dialect()).isEmpty()))
            passi << p;
    return passi;
}
} // namespace

void TstUpgradeRuns::progressNamesEachStepThenTheAnalysis() {
    TestWorld w;
    Connection c;
    QVERIFY(databaseAlPasso(c, w.file("p.sqlite"), 116));
    QList<AvanzamentoAggiornamento> visti;
    QStringList testi;
    Script s;
    QVERIFY(AggiornaDBAVersioneCorrente(c, [&](const AvanzamentoAggiornamento &a) {
        visti << a;
        testi << TestoAvanzamento(a);
    }));
    const QList<int> passi = passiDopo115(c);
    const int totale = int(passi.size());
    QCOMPARE(visti.size(), totale + 1);
    for (int i = 0; i < totale; ++i) {
        QCOMPARE(visti.at(i).passo, passi.at(i));
        QCOMPARE(visti.at(i).fatti, i);
        QCOMPARE(visti.at(i).totale, totale);
        QVERIFY(!visti.at(i).altroComputer);
    }
    QCOMPARE(testi.first(),
             LeggiStringaLingua("AU01").replace("[N]", "1").replace("[T]", QString::number(totale)));
    // Last, the tables are analysed.
    QCOMPARE(visti.last().passo, 0);
    QCOMPARE(visti.last().fatti, totale);
    QCOMPARE(testi.last(), LeggiStringaLingua("AU03"));

    // A current database says nothing.
    visti.clear();
    QVERIFY(!AggiornaDBAVersioneCorrente(c, [&](const AvanzamentoAggiornamento &a) { visti << a; }));
    QVERIFY(visti.isEmpty());
}

void TstUpgradeRuns::changedTablesAreAnalysed() {
    TestWorld w;
    Connection c;
    // Entries come after the steps to 114, which found the tables empty.
    QVERIFY(ApriDatabaseVuotaDiProva(c, w.file("a.sqlite")));
    QVERIFY(CreaDatabaseBase(c));
    {
        Script muto;
        QVERIFY(EseguiPassiAggiornamento(c, kPassoNumeriEmessi).completato);
    }
    // As many as an office's first weeks: a file leaves a table of fewer
    // rows to the planner's defaults.
    QVERIFY(c.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
                   "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                   "Oggetto, IDUtente) SELECT i, i, '2009-03-01 10:00:00', 1, 'Richiesta', 1 FROM n"));
    QCOMPARE(statistiche(c, "Protocolli"), 0);
    QVERIFY(EseguiPassiAggiornamento(c).completato);
    // The entries got new indexes; the recipients' table got some too but is
    // empty, and so is left to the planner's defaults.
    QVERIFY(statistiche(c, "Protocolli") > 0);
    QCOMPARE(statistiche(c, "DettaglioProtocolliClienti"), 0);
}

void TstUpgradeRuns::anotherComputersUpgradeIsWaitedFor() {
    if (!DatabaseDiProvaSuServer())
        QSKIP("a file's writer lock keeps two upgrades apart");
    TestWorld w;
    Connection c;
    QVERIFY(databaseAlPasso(c, w.file("s.sqlite"), 116));
    // The other computer is upgrading: it holds the upgrade lock.
    Connection altro;
    QVERIFY(ApriDatabaseDiProva(altro, IndirizzoDatabaseDiProva(c)));
    QVERIFY(altro.scalar("SELECT pg_try_advisory_lock(1447842818)").toBool());
    int attese = 0, passi = 0;
    bool stepsBeforeOther = false;
    Script s;
    const bool cambiato = AggiornaDBAVersioneCorrente(c, [&](const AvanzamentoAggiornamento &a) {
        if (!a.altroComputer) {
            ++passi;
            return;
        }
        stepsBeforeOther |= passi > 0;
        QCOMPARE(TestoAvanzamento(a), LeggiStringaLingua("AU02"));
        if (++attese == 2) {
            // It finishes its upgrade and lets go.
            QVERIFY(!VerificaEsistenzaTabella(c, "IX_Contatti_Iniziale"));
            QVERIFY(EseguiPassiAggiornamento(altro).completato);
            QVERIFY(altro.scalar("SELECT pg_advisory_unlock(1447842818)").toBool());
        }
    });
    QVERIFY(!stepsBeforeOther);
    QCOMPARE(attese, 2);
    // Nothing was left to do, nor reported.
    QVERIFY(!cambiato);
    QCOMPARE(passi, 0);
    QVERIFY(s.shown().isEmpty());
    QVERIFY(VerificaEsistenzaCampo(c, "Contatti", "SearchText"));
    // The lock is free again for the next upgrade.
    QVERIFY(altro.scalar("SELECT pg_try_advisory_lock(1447842818)").toBool());
}

void TstUpgradeRuns::killedUpgradeResumes_data() {
    QTest::addColumn<int>("passo");
    QTest::addColumn<QString>("oggetto"); // what the step makes
    QTest::addColumn<QString>("tabella"); // what the step before makes: a table,
    QTest::addColumn<QString>("colonna"); // or a column of it
    QTest::addColumn<bool>("inDisparte"); // the steps on a thread of their own, as at a start
    QTest::newRow("ledger of issued numbers") << kPassoNumeriEmessi << "IssuedNumbers"
                                              << "DettaglioProtocolliClienti"
                                              << "Fax" << false;
    QTest::newRow("text index") << 116 << "DettaglioProtocolliClientiTesto"
                                << "IX_Protocolli_Secondario"
                                << "" << false;
    QTest::newRow("text index, off the calling thread") << 116 << "DettaglioProtocolliClientiTesto"
                                                        << "IX_Protocolli_Secondario"
                                                        << "" << true;
}

void TstUpgradeRuns::killedUpgradeResumes() {
    QFETCH(int, passo);
    QFETCH(QString, oggetto);
    QFETCH(QString, tabella);
    QFETCH(QString, colonna);
    QFETCH(bool, inDisparte);
    TestWorld w;
    // The same old database twice: one killed and resumed, one upgraded at once.
    Connection c, gemello;
    QVERIFY(databaseAlPasso(c, w.file("k.sqlite"), passo - 2));
    QVERIFY(databaseAlPasso(gemello, w.file("g.sqlite"), passo - 2));
    const QString indirizzo = IndirizzoDatabaseDiProva(c);
    c.close();

    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList argomenti{indirizzo, QString::number(passo)};
    if (inDisparte)
        argomenti << QStringLiteral("disparte");
    p.start(QStringLiteral(VELTRONA_BIN_DIR) + "/upgrade_worker", argomenti);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);

    QVERIFY(ApriDatabaseDiProva(c, indirizzo));
    // The step before the killed one stays; the killed one left nothing.
    QVERIFY(colonna.isEmpty() ? VerificaEsistenzaTabella(c, tabella)
                              : VerificaEsistenzaCampo(c, tabella, colonna));
    QVERIFY(!VerificaEsistenzaTabella(c, oggetto));
    Script s;
    const EsitoAggiornamento e = EseguiPassiAggiornamento(c);
    QVERIFY(e.completato);
    QVERIFY(e.modificato);
    QVERIFY(s.shown().isEmpty());
    QVERIFY(VerificaEsistenzaTabella(c, oggetto));
    QVERIFY(EseguiPassiAggiornamento(gemello).completato);
    QCOMPARE(dump(c), dump(gemello));
}

void TstUpgradeRuns::eventsRunDuringALongStep() {
    TestWorld w;
    Connection c;
    QVERIFY(databaseAlPasso(c, w.file("l.sqlite"), 116));
    // Step 117 takes a while; the calling thread's timer counts its ticks meanwhile.
    std::atomic<bool> dentro{false};
    ImpostaDentroPassoPerProva([&](int passo) {
        if (passo != 117)
            return;
        dentro = true;
        QThread::msleep(600);
        dentro = false;
    });
    int battiti = 0;
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, [&] { battiti += dentro ? 1 : 0; });
    timer.start();
    QList<AvanzamentoAggiornamento> visti;
    bool altroFilo = false;
    Script s;
    QVERIFY(AggiornaDBAVersioneCorrente(c, [&](const AvanzamentoAggiornamento &a) {
        visti << a;
        altroFilo |= QThread::currentThread() != thread();
    }));
    QVERIFY2(battiti >= 5, qPrintable(QString::number(battiti)));
    QVERIFY(!altroFilo);
    // Every step was told, in order, then the analysis.
    const QList<int> passi = passiDopo115(c);
    QCOMPARE(visti.size(), passi.size() + 1);
    for (int i = 0; i < passi.size(); ++i)
        QCOMPARE(visti.at(i).passo, passi.at(i));
    QCOMPARE(visti.last().passo, 0);
    QCOMPARE(s.shown().size(), 1);
    QCOMPARE(s.shown().at(0).text, LeggiStringaLingua("0011"));
    QVERIFY(VerificaEsistenzaTabella(c, "DettaglioProtocolliClientiTesto"));
}

QTEST_MAIN(TstUpgradeRuns)
#include "tst_upgrade_runs.moc"
