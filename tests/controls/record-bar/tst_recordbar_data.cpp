// What the record bar writes: only the row being edited and the columns its
// controls carry; a failed save loses nothing typed and leaves nothing
// half-written; rows added elsewhere show up without reading every key at
// every move.

#include "RecordBarHost.h"
#include "platform/db/QueuedWriteTransaction.h"

#include "controls/record-bar/TableChangeProbe.h"

using namespace host;
using vlt::dialogs::Script;
namespace dlg = vlt::dialogs;

class TstRecordBarData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }

    // Editing changes the current row's carried columns and nothing else,
    // whatever the key box holds.
    void editTouchesOnlyItsRowAndColumns() {
        Script script;
        Host h;
        QVERIFY(h.openContatti());
        h.bar.MoveTo("C0000002");
        QStringList before = h.rows("Contatti");
        h.bar.Edit();
        QVERIFY(h.txtID->isReadOnly());
        h.txtID->setText("C0000001"); // forced past the read-only box
        h.txtNome->setText("D'Amico Srl");
        h.bar.Update();
        QVERIFY(script.shown().isEmpty());
        const QStringList after = h.rows("Contatti");
        QCOMPARE(after.at(0), before.at(0));
        QCOMPARE(after.at(2), before.at(2));
        QCOMPARE(after.at(1), QString(before.at(1)).replace("D'Amico|", "D'Amico Srl|"));
        QVERIFY(after.at(1).endsWith("|r2")); // Riservato: no control carries it
        QCOMPARE(h.txtID->text(), QStringLiteral("C0000002"));
        QCOMPARE(h.rows("Voci").size(), 5);
    }

    // A new row gets the database's defaults for the columns no control carries.
    void insertLeavesDefaults() {
        Script script;
        Host h;
        h.bar.setMessaggioConfermaNuovoDisabilitato(true);
        QVERIFY(h.openContatti());
        h.bar.Addnew();
        h.txtID->setText("C0000009");
        h.txtNome->setText("Neri");
        h.cboCategoria->setCurrentIndex(h.cboCategoria->findText("Fornitori"));
        h.bar.Update();
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join('\n')));
        QCOMPARE(h.rows("Contatti").last(),
                 QStringLiteral("C0000009|Neri|<null>|2|<null>|<null>|0|<null>|interno"));
        QCOMPARE(h.bar.State(), int(Intermedio)); // Neri sorts between D'Amico and Rossi
        QVERIFY(h.txtNome->isReadOnly());
    }

    // The host's hook writes with the row, in the same transaction.
    void hookWritesWithTheRow() {
        Script script;
        Host h;
        h.bar.setMessaggioConfermaNuovoDisabilitato(true);
        QVERIFY(h.openVoci());
        QList<vlt::rekalon::SaveContext> seen;
        h.bar.setSaveHook([&](vlt::db::Connection &c, const SaveContext &ctx, QString *) {
            seen << ctx;
            return c.inTransaction() &&
                   c.exec("INSERT INTO Registro (Tabella, Chiave, Nota) VALUES (?, ?, ?)",
                          {ctx.table, ctx.key, ctx.inserting ? "nuovo" : "modificato"});
        });
        h.bar.Addnew();
        h.txtTitolo->setText("Timbri"); // no key typed: the database gives it
        h.bar.Update();
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join('\n')));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.at(0).key.toInt(), 6);
        // Column names compare without case (the server gives them in lower case).
        auto field = [&seen](const QString &name) {
            for (auto it = seen.at(0).values.begin(); it != seen.at(0).values.end(); ++it)
                if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                    return it.value();
            return QVariant();
        };
        QCOMPARE(field("Titolo").toString(), QStringLiteral("Timbri"));
        QVERIFY(field("IDCategoria").isNull());
        QCOMPARE(h.txtIDVoce->text(), QStringLiteral("6"));
        h.bar.Edit();
        h.txtQuantita->setText("3");
        h.bar.Update();
        QCOMPARE(h.rows("Registro").join('\n').toLower(),
                 QStringLiteral("1|voci|6|nuovo\n2|voci|6|modificato"));
    }

    // A failed write rolls everything back and leaves the bar editing with
    // every typed value in place.
    void failedSaveLosesNothing_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("inserting");
        QTest::newRow("hook fails, new row") << "hook" << true;
        QTest::newRow("hook fails, edit") << "hook" << false;
        QTest::newRow("duplicate key") << "duplicate" << true;
        QTest::newRow("not null refused") << "notnull" << false;
        QTest::newRow("foreign key refused") << "foreignkey" << false;
        QTest::newRow("database locked by another program") << "locked" << false;
    }
    void failedSaveLosesNothing() {
        QFETCH(QString, cause);
        QFETCH(bool, inserting);
        Script script;
        Host h;
        h.bar.setMessaggioConfermaNuovoDisabilitato(true);
        QVERIFY(h.openContatti());
        QString hookMessage = QStringLiteral("numero di protocollo non disponibile");
        h.bar.setSaveHook([&](vlt::db::Connection &c, const SaveContext &ctx, QString *error) {
            c.exec("INSERT INTO Registro (Tabella, Chiave) VALUES (?, ?)", {ctx.table, ctx.key});
            if (cause != "hook")
                return true;
            *error = hookMessage;
            return false;
        });
        const QStringList before = h.rows("Contatti");
        if (inserting) {
            h.bar.Addnew();
            h.txtID->setText(cause == "duplicate" ? "C0000001" : "C0000010");
        } else {
            h.bar.Edit();
        }
        h.txtNome->setText(cause == "notnull" ? "   " : "Nuovo nome");
        h.txtNote->setPlainText("una nota\nsu due righe");
        h.txtImporto->setText("7,25");
        h.chkAttivo->setChecked(true);
        h.cboPaese->setCurrentIndex(h.cboPaese->findText("Francia - FR"));
        if (cause == "foreignkey") {
            h.cboCategoria->addItem("fantasma", 42); // a key the table lacks
            h.cboCategoria->setCurrentIndex(h.cboCategoria->count() - 1);
        }
        vlt::db::Connection other;
        std::unique_ptr<vlt::db::QueuedWriteTransaction> lock;
        if (cause == "locked") {
            h.bar.setSaveWaitMs(300);
            QVERIFY(h.conn.exec(h.conn.dialect() == vlt::db::Dialect::SQLite ? "PRAGMA busy_timeout = 100"
                                                                             : "SET lock_timeout = 100"));
            QVERIFY(h.openOther(other, 50));
            lock = std::make_unique<vlt::db::QueuedWriteTransaction>(other);
            QVERIFY(lock->active());
        }
        const int state = h.bar.State();
        h.bar.Update();

        QCOMPARE(h.bar.State(), state);
        QCOMPARE(script.shown().size(), 1);
        // Titled by the failure's kind: held past the wait, a choice deleted
        // meanwhile, or the database's own failure.
        QCOMPARE(script.shown().at(0).title, testo(cause == "locked"       ? "CZ11"
                                                   : cause == "foreignkey" ? "CZ10"
                                                                           : "DE07"));
        // Past the wait for its turn the busy message; otherwise the program's
        // words, the driver's in the details. Never the driver's text itself.
        if (cause == "locked") {
            QCOMPARE(script.shown().at(0).text, testo("DB07"));
        } else if (cause == "foreignkey") {
            // A key naming no row is refused before the statement, by the
            // field (here the column, as the box has no caption of its own).
            const QString atteso = testo("AG43") + "\n" + testo("CZ04").replace("[F]", "IDCategoria");
            QVERIFY2(script.shown().at(0).text.compare(atteso, Qt::CaseInsensitive) == 0,
                     qPrintable(script.shown().at(0).text));
        } else {
            const QString why = cause == "hook" ? hookMessage : testo("AG44");
            QCOMPARE(script.shown().at(0).text, testo("AG43") + "\n" + why);
            QCOMPARE(script.shown().at(0).detail.isEmpty(), cause == "hook");
        }
        lock.reset();
        QCOMPARE(h.rows("Contatti"), before);
        QCOMPARE(h.rows("Registro"), QStringList());
        QCOMPARE(h.txtNome->text(),
                 cause == "notnull" ? QStringLiteral("   ") : QStringLiteral("Nuovo nome"));
        QCOMPARE(h.txtNote->toPlainText(), QStringLiteral("una nota\nsu due righe"));
        QCOMPARE(h.txtImporto->text(), QStringLiteral("7,25"));
        QVERIFY(h.chkAttivo->isChecked());
        QCOMPARE(h.cboPaese->currentText(), QStringLiteral("Francia - FR"));
        QVERIFY(!h.txtNome->isReadOnly());
        QCOMPARE(h.bar.button(Pulsante::Salva)->isEnabled(), true);

        // Mended, it saves.
        cause = "none";
        h.txtNome->setText("Corretto");
        if (inserting)
            h.txtID->setText("C0000011");
        h.cboCategoria->setCurrentIndex(h.cboCategoria->findText("Enti"));
        script.clear();
        h.bar.Update();
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join('\n')));
        QCOMPARE(h.value("SELECT Importo FROM Contatti WHERE Nome = 'Corretto'").toDouble(), 7.25);
        QCOMPARE(h.rows("Registro").size(), 1);
    }

    // An edit starts from the row as it stands, not as it was shown.
    void editStartsFromTheStoredRow() {
        Script script;
        Host h;
        QVERIFY(h.openVoci());
        vlt::db::Connection other;
        QVERIFY(h.openOther(other));
        QVERIFY(other.exec("UPDATE Voci SET Quantita = 99 WHERE IDVoce = 5"));
        QCOMPARE(h.txtQuantita->text(), QStringLiteral("20"));
        h.bar.Edit();
        QCOMPARE(h.txtQuantita->text(), QStringLiteral("99"));
        h.txtTitolo->setText("Cartelle grandi");
        h.bar.Update();
        QCOMPARE(h.rows("Voci").last(), QStringLiteral("5|Cartelle grandi|99|1"));
    }

    // A session the server ended (on SQLite: a closed connection) is opened
    // again by the next action, on the same backend and database; a live one
    // costs the check a single round trip.
    void lostSessionReopened() {
        Script script;
        Host h;
        QVERIFY(h.openVoci());
        const qint64 prima = h.conn.statementsRun();
        QVERIFY(h.bar.FonteDati()->ConnessioneAttiva());
        QCOMPARE(h.conn.statementsRun() - prima, 1);
        const QString where = h.conn.fileName();
        const vlt::db::Dialect dialect = h.conn.dialect();
        QVERIFY(PerdiSessioneDiProva(h.conn));
        h.bar.MoveTo("1");
        QCOMPARE(h.txtTitolo->text(), QStringLiteral("Carta"));
        h.bar.Edit();
        h.txtTitolo->setText("Carta riciclata");
        QVERIFY(PerdiSessioneDiProva(h.conn));
        h.bar.Update();
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join('\n')));
        QCOMPARE(h.conn.dialect(), dialect);
        QCOMPARE(h.conn.fileName(), where);
        QCOMPARE(h.rows("Voci").first(), QStringLiteral("1|Carta riciclata|10|1"));
    }

    // A row deleted by someone else while it was being edited is not recreated.
    void editOfARowDeletedMeanwhile() {
        Script script;
        Host h;
        QVERIFY(h.openVoci());
        h.bar.Edit();
        h.txtTitolo->setText("fantasma");
        vlt::db::Connection other;
        QVERIFY(h.openOther(other));
        QVERIFY(other.exec("DELETE FROM Voci WHERE IDVoce = 5"));
        h.bar.Update();
        // Said once; the edit ends and the window leaves the row that is gone.
        QCOMPARE(script.texts(), QStringList{testo("TS04")});
        QVERIFY(h.bar.State() != int(Modifica));
        QVERIFY(h.txtTitolo->text() != QStringLiteral("fantasma"));
        QCOMPARE(h.value("SELECT count(*) FROM Voci WHERE Titolo = 'fantasma'").toInt(), 0);
        QCOMPARE(h.value("SELECT count(*) FROM Voci WHERE IDVoce = 5").toInt(), 0);
    }

    // Delete goes by the navigator's key, also for a key with an apostrophe.
    void deleteByTheCurrentKey() {
        Script script;
        answerYes(script);
        Host h;
        QVERIFY(h.conn.exec("INSERT INTO Contatti (IDContatto, Nome) VALUES ('D''X', 'Apice')"));
        QVERIFY(h.openContatti());
        h.bar.MoveTo("D'X");
        QCOMPARE(h.txtNome->text(), QStringLiteral("Apice"));
        h.txtID->setText("C0000001"); // what a box shows decides nothing
        h.bar.Delete();
        QCOMPARE(h.value("SELECT count(*) FROM Contatti").toInt(), 3);
        QCOMPARE(h.value("SELECT count(*) FROM Contatti WHERE IDContatto = 'D''X'").toInt(), 0);
        QCOMPARE(h.txtNome->text(), QStringLiteral("Bianchi"));
        QCOMPARE(h.bar.State(), int(PrimoRecord));
    }

    // Both backends' probes can tell "unchanged" (a server once answered
    // "changed" at every look, so each move read every key again), and a
    // commit by another computer or by this connection always shows.
    void probeTellsUnchangedAndEveryCommit() {
        Host h;
        QVERIFY(h.openVoci());
        auto probe = TableChangeProbe::forConnection(h.conn);
        // A shared server's other databases may commit between two looks.
        bool equal = false;
        for (int i = 0; i < 20 && !equal; ++i)
            equal = !TableChangeProbe::changed(probe->stamp(h.conn, "Voci"), probe->stamp(h.conn, "Voci"));
        QVERIFY(equal);
        vlt::db::Connection other;
        QVERIFY(h.openOther(other));
        QVariant before = probe->stamp(h.conn, "Voci");
        QVERIFY(other.exec("INSERT INTO Voci (IDVoce, Titolo) VALUES (9, 'Righello')"));
        QVERIFY(TableChangeProbe::changed(before, probe->stamp(h.conn, "Voci")));
        before = probe->stamp(h.conn, "Voci");
        QVERIFY(h.conn.exec("DELETE FROM Voci WHERE IDVoce = 9"));
        QVERIFY(TableChangeProbe::changed(before, probe->stamp(h.conn, "Voci")));
    }

    // Keys are read again only when the table changed, and then rows added by
    // another computer appear.
    void keysReadAgainOnlyAfterAChange() {
        Script script;
        Host h;
        QVERIFY(h.openVoci());
        auto engine = h.bar.FonteDati();
        // A shared server's other databases may commit between two looks:
        // there only what must be seen is checked.
        const bool probed = h.conn.dialect() == vlt::db::Dialect::SQLite;
        const int reads = engine->keyReads();
        h.click(Pulsante::Primo);
        h.click(Pulsante::Successivo);
        h.click(Pulsante::Ultimo);
        if (probed)
            QCOMPARE(engine->keyReads(), reads);

        vlt::db::Connection other;
        QVERIFY(h.openOther(other));
        QVERIFY(other.exec("INSERT INTO Voci (IDVoce, Titolo) VALUES (8, 'Colla')"));
        h.click(Pulsante::Primo);
        if (probed)
            QCOMPARE(engine->keyReads(), reads + 1);
        QCOMPARE(engine->RecordCount().toInt(), 6);
        h.click(Pulsante::Ultimo);
        QCOMPARE(h.txtTitolo->text(), QStringLiteral("Colla"));
        if (probed)
            QCOMPARE(engine->keyReads(), reads + 1);

        // A change through this very connection counts too.
        QVERIFY(h.conn.exec("DELETE FROM Voci WHERE IDVoce = 1"));
        h.click(Pulsante::Primo);
        QCOMPARE(h.txtTitolo->text(), QStringLiteral("Penne"));
        QCOMPARE(engine->RecordCount().toInt(), 5);
        QCOMPARE(h.bar.recordBox()->text(), QStringLiteral("1 di 5"));

        // A driver that cannot tell reads every time.
        engine->setChangeProbe(std::make_unique<AlwaysChangedProbe>());
        const int now = engine->keyReads();
        h.click(Pulsante::Successivo);
        h.click(Pulsante::Successivo);
        QCOMPARE(engine->keyReads(), now + 2);
    }

    // A row the bar inserts at the end of the list joins it without reading
    // every key again, unless something else changed the filtered table too.
    void ownInsertJoinsTheList_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("hookAdds");
        QTest::addColumn<bool>("otherAdds");
        QTest::addColumn<bool>("appended");
        QTest::addColumn<int>("count");
        QTest::newRow("alone") << QString() << false << false << true << 6;
        QTest::newRow("outside the filter") << "Quantita IS NOT NULL" << false << false << false << 5;
        QTest::newRow("hook adds a row") << QString() << true << false << false << 7;
        QTest::newRow("another computer added one") << QString() << false << true << false << 7;
    }
    void ownInsertJoinsTheList() {
        QFETCH(QString, filter);
        QFETCH(bool, hookAdds);
        QFETCH(bool, otherAdds);
        QFETCH(bool, appended);
        QFETCH(int, count);
        Script script;
        Host h;
        h.bar.setMessaggioConfermaNuovoDisabilitato(true);
        QVERIFY(h.openVoci({filter, {}}));
        if (hookAdds)
            h.bar.setSaveHook([](vlt::db::Connection &c, const SaveContext &, QString *) {
                return c.exec("INSERT INTO Voci (IDVoce, Titolo) VALUES (3000, 'Copia')");
            });
        auto engine = h.bar.FonteDati();
        const int reads = engine->keyReads();
        h.bar.Addnew();
        h.txtTitolo->setText("Timbri");
        if (otherAdds) {
            vlt::db::Connection other;
            QVERIFY(h.openOther(other));
            QVERIFY(other.exec("INSERT INTO Voci (IDVoce, Titolo) VALUES (2000, 'Colla')"));
        }
        h.bar.Update();
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join('\n')));
        const bool sqlite = h.conn.dialect() == vlt::db::Dialect::SQLite;
        if (sqlite) // the server's driver cannot tell a change: it reads the keys every time
            QCOMPARE(engine->keyReads() == reads, appended);
        QCOMPARE(engine->RecordCount().toInt(), count);
        h.click(Pulsante::Primo);
        h.click(Pulsante::Ultimo);
        QCOMPARE(engine->RecordCount().toInt(), count);
        // SQLite gives the key after the highest, the server the next of its own sequence.
        const int afterOther = sqlite ? 2001 : 2000;
        QCOMPARE(h.txtIDVoce->text(), QString::number(hookAdds    ? 3000
                                                      : otherAdds ? afterOther
                                                      : appended  ? 6
                                                                  : 5));
    }

    // The row being shown vanishes elsewhere: the next move stays in the list.
    void currentRowDeletedElsewhere() {
        Script script;
        Host h;
        QVERIFY(h.openVoci());
        h.bar.MoveTo("3");
        vlt::db::Connection other;
        QVERIFY(h.openOther(other));
        QVERIFY(other.exec("DELETE FROM Voci WHERE IDVoce = 3"));
        h.click(Pulsante::Successivo);
        QCOMPARE(h.txtIDVoce->text(), QStringLiteral("4"));
        QVERIFY(script.shown().isEmpty());
    }

    // The connection keeps what it read of the tables between openings: a
    // column an upgrade adds while the program runs is still bound.
    void columnAddedDuringTheRunIsBound() {
        Script script;
        Host h;
        QVERIFY(h.openVoci());
        QVERIFY2(h.conn.exec("ALTER TABLE Voci ADD COLUMN Scaffale VARCHAR(20)"),
                 qPrintable(h.conn.lastError()));
        QVERIFY(h.conn.exec("UPDATE Voci SET Scaffale = 'B4'"));
        auto *txtScaffale = bound<QLineEdit>(&h.frmVoci, "txtScaffale", "Scaffale");
        QVERIFY(h.bar.AddFonteDati(h.conn, "Voci", &h.frmVoci, "IDVoce", {}, "b"));
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join('\n')));
        QCOMPARE(txtScaffale->text(), QStringLiteral("B4"));
    }

    // Names reach SQL only from the schema, and quoted.
    void namesOnlyFromTheSchema() {
        Script script;
        Host h;
        QVERIFY(!h.bar.AddFonteDati(h.conn, "Voci; DROP TABLE Contatti", &h.frmVoci, "IDVoce"));
        QVERIFY(!h.bar.AddFonteDati(h.conn, "Voci", &h.frmVoci, "IDVoce DESC; DROP TABLE Contatti", {}, "b"));
        h.txtTitolo->setProperty("Tag", "Titolo) FROM Voci; DROP TABLE Contatti; --");
        QVERIFY(!h.bar.AddFonteDati(h.conn, "Voci", &h.frmVoci, "IDVoce", {}, "c"));
        QCOMPARE(h.value("SELECT count(*) FROM Contatti").toInt(), 3);
        QCOMPARE(script.shown().size(), 3);
        for (const auto &b : script.shown())
            QCOMPARE(b.title, QStringLiteral("Errore interno!"));
    }
};

QTEST_MAIN(TstRecordBarData)
#include "tst_recordbar_data.moc"
