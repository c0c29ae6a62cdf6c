/*
 * Runs the upgrade into an obstacle (a step made to fail, a name already taken, a write turn held
 * by another connection) and checks what the database holds and which boxes appear afterwards. The
 * tests build a database, often brought to a chosen step first, then run the upgrade while a
 * Script records the boxes. Where a before-and-after dump is taken, the failing step is the first
 * one pending, so the two dumps must match exactly. Several tests then remove the obstacle and run
 * again, since an upgrade that stopped has to resume from the steps still missing.
 */
#include "AggiornamentoDiProva.h"

// An upgrade that cannot go on: what stays and what is told.
class TstUpgradeFailures : public QObject {
    Q_OBJECT
    ProgrammaAggiornamento m_programma;

private slots:
    // Qt Test calls this after each test function and each data row, even when a check returned
    // early. The last two tests set step 117 to fail and never reset it themselves.
    void cleanup() { ProgrammaAggiornamento::annullaPassiDiProva(); }
    void failedStepLeavesDatabaseAsItWas_data();
    void failedStepLeavesDatabaseAsItWas();
    void conflictingObjectStopsUntilRemoved();
    void existingNamesIgnoreCase();
    void tablesWithoutRowsDoNotBlock();
    void busyDatabaseFailsAndChangesNothing();
    void failureBoxLeavesTheUpgradeToOthers();
    void failureIsToldOnTheCallingThreadOnceTheWorkerStopped();
};

// Each row gives a step to fail and something to look for once it has succeeded. For steps 16 and
// 73 the report must name the helper routine doing the work; for the others it names the upgrade
// routine itself.
void TstUpgradeFailures::failedStepLeavesDatabaseAsItWas_data() {
    QTest::addColumn<int>("passo");
    QTest::addColumn<QString>("luogo"); // the routine named in the report
    QTest::addColumn<QString>("tabella");
    QTest::addColumn<QString>("colonna"); // empty: the step makes the table
    QTest::newRow("first step") << 1 << "AggiornaDBAVersioneCorrente"
                                << "Utenti"
                                << "SoloConsultazione";
    QTest::newRow("entries' folders") << 16 << "ImpostaPercorsoFile"
                                      << "Protocolli"
                                      << "IDPratica";
    QTest::newRow("delivery states") << 73 << "RiempiTabellaStatoProtocollo"
                                     << "StatoProtocollo"
                                     << "";
    QTest::newRow("numbering notifications") << 98 << "AggiornaDBAVersioneCorrente"
                                             << "DettaglioProtocolliUtenti"
                                             << "IDDettaglio";
    QTest::newRow("contacts' fax") << 113 << "AggiornaDBAVersioneCorrente"
                                   << "DettaglioProtocolliClienti"
                                   << "Fax";
    QTest::newRow("ledger of issued numbers") << 114 << "AggiornaDBAVersioneCorrente"
                                              << "IssuedNumbers"
                                              << "";
}

void TstUpgradeFailures::failedStepLeavesDatabaseAsItWas() {
    QFETCH(int, passo);
    QFETCH(QString, luogo);
    QFETCH(QString, tabella);
    QFETCH(QString, colonna);
    TestWorld w;
    Connection c;
    QVERIFY(databaseVecchio(c, w.file("f.sqlite")));
    Script s;
    // Stopping at passo - 1 makes the chosen step the first one pending: for 98, steps up to 97
    // are already in place. The row for step 1 asks for no steps at all, and that must count as
    // completed too.
    QVERIFY(EseguiPassiAggiornamento(c, passo - 1).completato);
    // Only the rows for 73 and 98 get this notification. In both, step 98 has yet to run, so the
    // last check of the test, that no IDDettaglio is null, has a row to prove itself on.
    if (passo > 21 && passo <= 98) // an old notification, still without its number
        QVERIFY(c.exec("INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente, DataOraSegnalazione) "
                       "VALUES (?, ?, ?)",
                       {20, 2, "2012-01-01 08:00:00"}));
    const QString prima = dump(c);

    ImpostaPassoFallitoPerProva(passo);
    // Drops any box from the preparation, so that the counts below concern the failing run alone.
    s.clear();
    const bool cambiato = AggiornaDBAVersioneCorrente(c);
    QVERIFY(!cambiato);
    QCOMPARE(dump(c), prima);
    // The critical report, and no update message: nothing changed.
    QCOMPARE(s.shown().size(), 1);
    QCOMPARE(s.shown().at(0).icon, int(vlt::dialogs::Critical));
    QCOMPARE(s.shown().at(0).title, LeggiStringaLingua("0024"));
    QVERIFY2(s.shown().at(0).detail.startsWith(luogo + "\rErr = "), qPrintable(s.shown().at(0).text));
    QCOMPARE(s.shown().at(0).text, LeggiStringaLingua(QStringLiteral("AG44")));

    // Next start: the step and those after it are done, data action included.
    ImpostaPassoFallitoPerProva(0);
    s.clear();
    QVERIFY(AggiornaDBAVersioneCorrente(c));
    // Together with the total of one, this shows that the update message is the only box and the
    // earlier failure is not told again.
    QCOMPARE(boxCon(s, LeggiStringaLingua("0011")), 1);
    QCOMPARE(s.shown().size(), 1);
    if (colonna.isEmpty())
        QVERIFY(VerificaEsistenzaTabella(c, tabella));
    else
        QVERIFY(VerificaEsistenzaCampo(c, tabella, colonna));
    QVERIFY(VerificaEsistenzaCampo(c, "DettaglioProtocolliClienti", "Fax"));
    QCOMPARE(conta(c, "SELECT count(*) FROM Protocolli WHERE FileAssociato = CAST(IDProtocollo AS TEXT)"), 3);
    QCOMPARE(conta(c, "SELECT count(*) FROM StatoProtocollo"), 9);
    QCOMPARE(conta(c, "SELECT count(*) FROM DettaglioProtocolliUtenti WHERE IDDettaglio IS NULL"), 0);
}

// The view takes the name of the table made by step 73. The first run applies the steps up to 72
// and stops, so it returns true and shows both the failure and the update message. The second has
// nothing to apply before the obstacle, so it returns false and shows the failure alone.
void TstUpgradeFailures::conflictingObjectStopsUntilRemoved() {
    TestWorld w;
    Connection c;
    QVERIFY(databaseVecchio(c, w.file("v.sqlite")));
    // Something else already goes by the name of a table the upgrade makes.
    QVERIFY(c.exec("CREATE VIEW StatoProtocollo AS SELECT 1 AS IDStatoProtocollo"));
    for (int avvio = 0; avvio < 2; ++avvio) {
        Script s;
        const bool cambiato = AggiornaDBAVersioneCorrente(c);
        QCOMPARE(cambiato, avvio == 0); // the steps before it were applied the first time
        QCOMPARE(s.shown().at(0).icon, int(vlt::dialogs::Critical));
        QVERIFY(s.shown().at(0).detail.startsWith("AggiornaDBAVersioneCorrente\rErr = "));
        QCOMPARE(s.shown().at(0).text, LeggiStringaLingua(QStringLiteral("AG44")));
        QVERIFY2(s.shown().at(0).detail.contains("StatoProtocollo", Qt::CaseInsensitive),
                 qPrintable(s.shown().at(0).detail));
        QCOMPARE(boxCon(s, LeggiStringaLingua("0011")), avvio == 0 ? 1 : 0);
        QVERIFY(haColonna(c, "Opzioni", "AttivaNumPraticaSecondario")); // step 72
        QVERIFY(!haColonna(c, "Protocolli", "IDStatoProtocollo"));      // step 74
        QVERIFY(!haColonna(c, "DettaglioProtocolliClienti", "Fax"));
    }
    QVERIFY(c.exec("DROP VIEW StatoProtocollo"));
    Script s;
    QVERIFY(EseguiPassiAggiornamento(c).completato);
    QCOMPARE(conta(c, "SELECT count(*) FROM StatoProtocollo"), 9);
    QVERIFY(haColonna(c, "DettaglioProtocolliClienti", "Fax"));
}

// The column and the table made beforehand differ only in capitals from the names the steps use. A
// step that compared names exactly would try to add them again and be refused by the database.
void TstUpgradeFailures::existingNamesIgnoreCase() {
    TestWorld w;
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, w.file("n.sqlite")));
    QVERIFY(CreaDatabaseBase(c));
    const QString flag = columnTypeSql("Bit", c.dialect());
    QVERIFY(c.exec("ALTER TABLE Utenti ADD COLUMN soloconsultazione " + flag));
    QVERIFY(c.exec("CREATE TABLE opzioni (ProtocolloSeparatoEntrataUscita " + flag + ")"));
    // The 1 is read back at the end, which shows that this very row survived, not merely that one
    // row exists.
    QVERIFY(c.exec("INSERT INTO opzioni (ProtocolloSeparatoEntrataUscita) VALUES (?)", {1}));
    Script s;
    const EsitoAggiornamento e = EseguiPassiAggiornamento(c);
    QVERIFY2(e.completato, qPrintable(e.errore));
    QVERIFY(s.shown().isEmpty());
    // The existing options row is kept, not joined by a second one.
    QCOMPARE(conta(c, "SELECT count(*) FROM Opzioni"), 1);
    QCOMPARE(conta(c, "SELECT ProtocolloSeparatoEntrataUscita FROM Opzioni"), 1);
}

// Some steps copy options and rights to the users. With no user there is nothing to update, and
// that must pass as done.
void TstUpgradeFailures::tablesWithoutRowsDoNotBlock() {
    TestWorld w;
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, w.file("e.sqlite")));
    QVERIFY(CreaDatabaseBase(c));
    QVERIFY(c.exec("DELETE FROM Utenti"));
    Script s;
    QVERIFY(AggiornaDBAVersioneCorrente(c));
    QCOMPARE(s.shown().size(), 1); // the update message, no failure report
    QCOMPARE(s.shown().at(0).text, LeggiStringaLingua("0011"));
    QVERIFY(VerificaEsistenzaCampo(c, "DettaglioProtocolliClienti", "Fax"));
}

void TstUpgradeFailures::busyDatabaseFailsAndChangesNothing() {
    TestWorld w;
    // Only the address outlives the block below: the connection that made the database is closed
    // before the write turn is taken.
    QString indirizzo;
    {
        Connection make;
        QVERIFY(ApriDatabaseVuotaDiProva(make, w.file("b.sqlite")));
        QVERIFY(CreaDatabaseBase(make));
        indirizzo = IndirizzoDatabaseDiProva(make);
    }
    Connection altro;
    QVERIFY(ApriDatabaseDiProva(altro, indirizzo));
    // Declared after its connection, so it is destroyed first if a check ends the test early.
    std::optional<vlt::db::QueuedWriteTransaction> turno;
    QVERIFY(turno.emplace(altro).active());
    Connection c;
    QVERIFY(ApriDatabaseDiProva(c, indirizzo, 100));
    // A short wait makes the upgrade give up after about a tenth of a second.
    c.setWriteWaitMs(100);
    const QString prima = dump(c);
    {
        Script s;
        QVERIFY(!AggiornaDBAVersioneCorrente(c));
        QCOMPARE(s.shown().size(), 1);
        // Told as the database held by another past the wait.
        QCOMPARE(s.shown().at(0).icon, int(vlt::dialogs::Exclamation));
        QCOMPARE(s.shown().at(0).title, LeggiStringaLingua("CZ11"));
    }
    turno->rollback();
    QCOMPARE(dump(c), prima);
    Script s;
    // The same connection is used again: having failed once on a busy database must not prevent it
    // from upgrading.
    QVERIFY(AggiornaDBAVersioneCorrente(c));
    QCOMPARE(s.shown().size(), 1);
}

void TstUpgradeFailures::failureBoxLeavesTheUpgradeToOthers() {
    if (!DatabaseDiProvaSuServer())
        QSKIP("the upgrade lock is the server's");
    TestWorld w;
    Connection c;
    QVERIFY(databaseAlPasso(c, w.file("f.sqlite"), 116));
    Connection altro;
    QVERIFY(ApriDatabaseDiProva(altro, IndirizzoDatabaseDiProva(c)));
    ImpostaPassoFallitoPerProva(117);
    bool liberoAlBox = false;
    Script s;
    // The handler runs while the box is up. pg_try_advisory_lock answers at once, and gives false
    // if another session holds the key, so true means the upgrade had already let go of its lock.
    s.handler = [&](const vlt::dialogs::ShownBox &, int *, QString *) {
        // While the box waits for its answer, another computer may upgrade.
        liberoAlBox = altro.scalar("SELECT pg_try_advisory_lock(1447842818)").toBool();
        return false;
    };
    QVERIFY(!EseguiPassiAggiornamento(c).completato);
    QCOMPARE(s.shown().size(), 1);
    QVERIFY(liberoAlBox);
}

void TstUpgradeFailures::failureIsToldOnTheCallingThreadOnceTheWorkerStopped() {
    TestWorld w;
    Connection c;
    QVERIFY(databaseAlPasso(c, w.file("t.sqlite"), 116));
    Connection altro;
    QVERIFY(ApriDatabaseDiProva(altro, IndirizzoDatabaseDiProva(c), 100));
    ImpostaPassoFallitoPerProva(117);
    // Both start at the value that fails the test, so a handler that never ran cannot pass for a
    // good result.
    bool altroFilo = true, libero = false;
    Script s;
    s.handler = [&](const vlt::dialogs::ShownBox &, int *, QString *) {
        // thread() is the thread the test object lives in, the one that calls the upgrade.
        altroFilo = QThread::currentThread() != thread();
        // The worker's connection is gone: nothing holds the file or the server's lock.
        libero = altro.dialect() == Dialect::SQLite
                     ? vlt::db::QueuedWriteTransaction(altro, 100).active()
                     : altro.scalar("SELECT pg_try_advisory_lock(1447842818)").toBool();
        return false;
    };
    // The steps run on a thread and connection of their own, yet the outcome, with the number of
    // the failed step, comes back to the caller here.
    const EsitoAggiornamento e = EseguiPassiAggiornamentoInDisparte(c);
    QVERIFY(!e.completato);
    QCOMPARE(e.passoFallito, 117);
    QCOMPARE(s.shown().size(), 1);
    QCOMPARE(s.shown().at(0).icon, int(vlt::dialogs::Critical));
    QVERIFY(!altroFilo);
    QVERIFY(libero);
    // Step 116 was kept.
    QVERIFY(VerificaEsistenzaTabella(c, "DettaglioProtocolliClientiTesto"));
}

QTEST_MAIN(TstUpgradeFailures)
#include "tst_upgrade_failures.moc"
