/*
 * Checks that installation-wide and per-user options survive being written and read back, and that
 * the numbering choice and the log's date filter follow their rules. Before each test init()
 * resets the global state and creates a new database in a new world, so each test starts from the
 * same contents. The round-trip tests keep a dialog script alive throughout and expect it empty at
 * the end, which shows that no write reported an error. The layout values are the exception: they
 * go to the per-user settings, not to the database.
 */
#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/options/FiltroLogOperazioni.h"
#include "core/options/OpzioniInstallazione.h"
#include "core/options/OpzioniUtente.h"
#include "core/options/SceltaNumerazione.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/startup/RunState.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QtTest>

using vlt::db::Connection;

class TstOptions : public QObject {
    Q_OBJECT
    TestWorld *world = nullptr;
    // Created in init() and deleted in cleanup() before the world that holds its file.
    Connection *db = nullptr;
    // A member, so it is in place before the first init() creates a database and stays until the
    // last test of the class is over.
    CostoHashMinimo costo;

    // Looks up the lowest user number in place of assuming a fixed one. The per-user tests need a
    // row that exists, since writing and reading go by this number.
    int amministratore() { return db->scalar("SELECT MIN(IDUtente) FROM Utenti").toInt(); }

private slots:
    void init() {
        world = new TestWorld;
        Stato() = StatoProgramma();
        db = new Connection;
        QVERIFY(CreaDatabaseDiProva(*db, world->file("VeltronaDB.sqlite")));
    }
    void cleanup() {
        delete db;
        db = nullptr;
        delete world;
    }

    // Every installation-wide option is stored and read back, on and off;
    // the in-memory copies follow; the password is never read back and an
    // empty one leaves the stored one as it was.
    void installationOptionsRoundTrip() {
        vlt::dialogs::Script script;
        // On first, then off: the second pass has to clear what the first one set, so a default
        // value cannot pass for a stored one in both.
        for (bool valore : {true, false}) {
            for (const QString &c : ColonneFlagOpzioni())
                QVERIFY2(ScriviFlagOpzione(*db, c, valore), qPrintable(c));
            // A column absent from the map would read as false through value(), so it is the pass
            // with true that proves each column is really filled.
            const ValoriOpzioni v = LeggiOpzioni(*db);
            for (const QString &c : ColonneFlagOpzioni())
                QVERIFY2(v.flag.value(c) == valore, qPrintable(c));
            // A new structure in each pass, so its fields can come only from this load and not
            // from the pass before.
            OpzioniProgramma m;
            CaricaOpzioniProgramma(*db, m);
            for (bool b :
                 {m.CreaCollegamentoVisibile, m.DataProtocolloNonSequenziale, m.AttivaNumProtocolloSecondario,
                  m.AttivaNumPraticaSecondario, m.VisualizzaUltimoMese, m.RegistrazioneImpronta})
                QCOMPARE(b, valore);
        }
        // Outer blanks are cut off before storing: the text below comes back as smtp.example.org.
        QVERIFY(ScriviTestoOpzione(*db, "SMTP", "  smtp.example.org "));
        // The port is kept as text and not checked for digits, so abc is accepted and comes back
        // unchanged.
        QVERIFY(ScriviTestoOpzione(*db, "PortaSMTP", "abc"));
        // A text of blanks alone is stored as NULL. The check below asks the table itself, because
        // it has to tell NULL from an empty text.
        QVERIFY(ScriviTestoOpzione(*db, "UserNameSMTP", "   "));
        ValoriOpzioni v = LeggiOpzioni(*db);
        QCOMPARE(v.SMTP, QString("smtp.example.org"));
        QCOMPARE(v.PortaSMTP, QString("abc"));
        QVERIFY(db->scalar("SELECT UserNameSMTP FROM Opzioni").isNull());
        QVERIFY(!v.PasswordSMTPPresente);
        QVERIFY(ScriviPasswordSMTP(*db, "s3greta"));
        // The empty password also reports success, yet s3greta stays. The next check reads the
        // column directly, as LeggiOpzioni() tells whether a password is present and not what it
        // is.
        QVERIFY(ScriviPasswordSMTP(*db, ""));
        QCOMPARE(db->scalar("SELECT PasswordSMTP FROM Opzioni").toString(), QString("s3greta"));
        QVERIFY(LeggiOpzioni(*db).PasswordSMTPPresente);
        QVERIFY(script.shown().isEmpty());
    }

    // The list-layout values the options store in the per-user settings.
    void layoutValues_data() {
        QTest::addColumn<QString>("colonna");
        QTest::addColumn<QString>("sezione");
        QTest::addColumn<QString>("chiave");
        QTest::addColumn<QString>("acceso");
        // The value for "on" differs between columns, while "off" is 0 for all four, so the table
        // lists just the first.
        QTest::newRow("secondary entry number") << "AttivaNumProtocolloSecondario"
                                                << "sorvaneProtocolli"
                                                << "11"
                                                << "1000";
        QTest::newRow("cost") << "AttivaCostoProtocollo"
                              << "sorvaneProtocolli"
                              << "14"
                              << "1450";
        QTest::newRow("secondary case number") << "AttivaNumPraticaSecondario"
                                               << "sorvanePratiche"
                                               << "9"
                                               << "1000";
        QTest::newRow("notes") << "NoteInListaProtocolli"
                               << "sorvaneProtocolli"
                               << "12"
                               << "2000";
    }
    void layoutValues() {
        QFETCH(QString, colonna);
        QFETCH(QString, sezione);
        QFETCH(QString, chiave);
        QFETCH(QString, acceso);
        // Switched on before off, so that the 0 below has to replace a value already stored under
        // the same section and key.
        MemorizzaLayoutOpzione(colonna, true);
        QCOMPARE(vlt::settings::GetSetting(kTitoloProgramma, sezione, chiave), acceso);
        MemorizzaLayoutOpzione(colonna, false);
        QCOMPARE(vlt::settings::GetSetting(kTitoloProgramma, sezione, chiave), QString("0"));
    }

    // Every per-user option is stored in the user's row and read back.
    void userOptionsRoundTrip() {
        vlt::dialogs::Script script;
        const int id = amministratore();
        // Texts, flags and a number all pass through the same QVariant parameter. The margins are
        // free text: neither the decimal comma with its unit nor abc is converted or refused.
        const QVariantMap valori{{"StampanteEtichette", "Etichette 1"},
                                 {"MargineSinistroEtichetta", "1,5 mm"},
                                 {"MargineSuperioreEtichetta", "abc"},
                                 {"StampaCodBarre", true},
                                 {"DopoAssociazioneFile", 2},
                                 {"EstraiAllegatiDaEmail", true},
                                 {"NoteInListaProtocolli", true},
                                 {"OrdinamentoProtocolliCrescente", true},
                                 {"OrdinamentoPraticheCrescente", true},
                                 {"NumProtocolloInEmail", true}};
        for (auto it = valori.cbegin(); it != valori.cend(); ++it)
            QVERIFY2(ScriviOpzioneUtente(*db, id, it.key(), it.value()), qPrintable(it.key()));
        // SMTP comes again at the end, so the list also covers going back to a mode used before.
        // Reading after each write shows that the new mode replaces the former one.
        for (int modo : {InvioSMTP, InvioOutlook, InvioClientPredefinito, InvioSMTP}) {
            QVERIFY(ScriviModoInvioEmail(*db, id, modo));
            // Dereferenced without a check because the user is known to exist; for an unknown
            // number the result is empty, as tested further down.
            QCOMPARE(LeggiOpzioniUtente(*db, id)->ModoInvio, modo);
        }
        const ValoriOpzioniUtente v = *LeggiOpzioniUtente(*db, id);
        QCOMPARE(v.StampanteEtichette, QString("Etichette 1"));
        QCOMPARE(v.MargineSinistroEtichetta, QString("1,5 mm"));
        QCOMPARE(v.MargineSuperioreEtichetta, QString("abc"));
        QCOMPARE(v.DopoAssociazioneFile, 2);
        QVERIFY(v.StampaCodBarre && v.EstraiAllegatiDaEmail && v.NoteInListaProtocolli &&
                v.OrdinamentoProtocolliCrescente && v.OrdinamentoPraticheCrescente && v.NumProtocolloInEmail);
        // No user has this number. The answer is an empty result and not a set of defaults, and it
        // raises no dialog.
        QVERIFY(!LeggiOpzioniUtente(*db, 99999));
        QVERIFY(script.shown().isEmpty());
    }

    void emailRoute_data() {
        QTest::addColumn<bool>("cdo");
        QTest::addColumn<bool>("outlook");
        QTest::addColumn<int>("modo");
        QTest::newRow("neither") << false << false << int(InvioClientPredefinito);
        QTest::newRow("SMTP") << true << false << int(InvioSMTP);
        QTest::newRow("Outlook") << false << true << int(InvioOutlook);
        // The two flags can both be set in stored data, and Outlook then takes precedence over
        // SMTP.
        QTest::newRow("both count as Outlook") << true << true << int(InvioOutlook);
    }
    void emailRoute() {
        QFETCH(bool, cdo);
        QFETCH(bool, outlook);
        QFETCH(int, modo);
        QCOMPARE(ModoInvioEmailDa(cdo, outlook), modo);
    }

    // Due on a new installation; once answered, never again, also for a
    // second program on the same database; an installation with entries
    // already has its numbering.
    void numberingChoiceAskedOnce() {
        QVERIFY(SceltaNumerazioneDovuta(*db));
        QVERIFY(MemorizzaSceltaNumerazione(*db, true));
        QCOMPARE(db->scalar("SELECT ProtocolloSeparatoEntrataUscita FROM Opzioni").toInt(), 1);
        QVERIFY(!SceltaNumerazioneDovuta(*db));
        // Plays the second program: a separate connection to the same file, which must see the
        // answer already given.
        Connection altro;
        // With SQLite the second connection has to open. Under another dialect a failure is
        // accepted, and the check after it is then left out.
        QVERIFY(altro.openSqlite(world->file("VeltronaDB.sqlite")) ||
                db->dialect() != vlt::db::Dialect::SQLite);
        if (altro.isOpen())
            QVERIFY(!SceltaNumerazioneDovuta(altro));
        // Storing a choice again is allowed: the option changes from 1 to 0, while
        // SceltaNumerazione keeps its single row.
        QVERIFY(MemorizzaSceltaNumerazione(*db, false));
        QCOMPARE(db->scalar("SELECT ProtocolloSeparatoEntrataUscita FROM Opzioni").toInt(), 0);
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM SceltaNumerazione").toInt(), 1);
    }

    // The log's filters: each table row gives the typed filters and the
    // first failing check.
    void logDateChecks_data() {
        QTest::addColumn<QString>("da");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("chiave");
        QTest::newRow("none") << ""
                              << ""
                              << "";
        // Blanks count as no filter, so they are not reported as wrong dates. An empty key means
        // that every check passed.
        QTest::newRow("blanks") << "  "
                                << " "
                                << "";
        // Equal bounds are valid and ask for a single day.
        QTest::newRow("same day") << "05/03/2024"
                                  << "05/03/2024"
                                  << "";
        // Each bound is checked by itself, even when the other is left empty, and each has its own
        // message key.
        QTest::newRow("lower not a date") << "32/13/2024"
                                          << ""
                                          << "0838";
        QTest::newRow("upper not a date") << ""
                                          << "x"
                                          << "0840";
        // Both dates are valid on their own, so what fails is the comparison between them.
        QTest::newRow("upper before lower") << "06/03/2024"
                                            << "05/03/2024"
                                            << "0842";
    }
    void logDateChecks() {
        QFETCH(QString, da);
        QFETCH(QString, a);
        QFETCH(QString, chiave);
        FiltroLog f;
        f.dataDa = da;
        f.dataA = a;
        QCOMPARE(ControllaDateLog(f), chiave);
    }
};

QTEST_GUILESS_MAIN(TstOptions)
#include "tst_options.moc"
