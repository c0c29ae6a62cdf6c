/*
 * Checks the operation log: how an adapter address becomes text, which adapter is picked, and what
 * one logging call leaves in LogOperazioni. Before each test init() sets a known signed-in user
 * and a fake adapter list, and cleanup() takes both down again. Tests that write rows call
 * apriDatabase() first; the others run without a database. The fake list counts its reads in
 * letture, so a test can tell whether a call looked at the adapters at all.
 */
#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/signin/LogOperazioni.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QtTest>

using vlt::db::Connection;

namespace {
SchedaRete scheda(const char *nome, bool ethernet, bool virtuale, const QByteArray &indirizzo) {
    SchedaRete s;
    s.nome = QString::fromLatin1(nome);
    s.ethernet = ethernet;
    s.virtuale = virtuale;
    s.indirizzo = indirizzo;
    return s;
}
} // namespace

// QFETCH takes the adapter lists back out of a QVariant, which needs the element type known to
// Qt's meta-type system.
Q_DECLARE_METATYPE(SchedaRete)

class TstOpLog : public QObject {
    Q_OBJECT
private:
    TestWorld *world = nullptr;
    // Null until apriDatabase() has run. righe() dereferences it unchecked, so a test must open
    // the database before it reads rows.
    Connection *db = nullptr;
    Connection nessuna; // stands in while a test opened no database

    Connection &conn() { return db ? *db : nessuna; }
    int letture = 0; // how often the adapter list was read

    vlt::db::Recordset righe() {
        return db->query("SELECT IDUtente, DataOra, MACaddress, IDProtocollo, IDPratica, Operazione "
                         "FROM LogOperazioni ORDER BY IDOperazione");
    }

    // A database for the tests that write rows.
    void apriDatabase() {
        // Assigned before the check below, so that cleanup() frees the connection even when
        // creating the tables fails.
        db = new Connection;
        QVERIFY(CreaDatabaseDiProva(*db, world->file("VeltronaDB.sqlite")));
    }

private slots:
    void init() {
        world = new TestWorld;
        // The state is shared by the whole process, so it is reset to defaults before the few
        // fields the log uses are set.
        Stato() = StatoProgramma();
        Stato().IDUtenteCorrente = 7;
        Stato().UserIDCorrente = "mario";
        Stato().LogOperazioniAttivo = true;
        letture = 0;
        // The lambda holds a pointer to this object and bumps letture on each call. Its single
        // wired card makes the expected address 001A2B3C4D5E.
        ImpostaElencoSchedeRete([this] {
            ++letture;
            return QList<SchedaRete>{scheda("eth0", true, false, QByteArray::fromHex("001a2b3c4d5e"))};
        });
    }
    void cleanup() {
        // Takes out the counting lambda, so that nothing set up for one test is left for later
        // ones.
        ImpostaElencoSchedeRete({});
        Stato() = StatoProgramma();
        // Null here when the test opened no database, which delete accepts. The connection goes
        // before the world, because its database file was made inside that world.
        delete db;
        db = nullptr;
        delete world;
    }

    void formatsSixBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("testo");
        QTest::newRow("ordinary") << QByteArray::fromHex("001a2b3c4d5e") << "001A2B3C4D5E";
        QTest::newRow("padded digits") << QByteArray::fromHex("0a0b0c0d0e0f") << "0A0B0C0D0E0F";
        // Missing bytes count as zero and are added at the end: ff ee gives FFEE and then four
        // times 00.
        QTest::newRow("short array") << QByteArray::fromHex("ffee") << "FFEE00000000";
        // Bytes after the sixth are dropped, here 07 and 08.
        QTest::newRow("eight bytes") << QByteArray::fromHex("0102030405060708") << "010203040506";
        // No bytes at all still give twelve zeros and not an empty text.
        QTest::newRow("empty") << QByteArray() << "000000000000";
    }
    void formatsSixBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, testo);
        QCOMPARE(FormattaIndirizzoMAC(bytes), testo);
    }

    void picksLastWiredCard_data() {
        QTest::addColumn<QList<SchedaRete>>("schede");
        QTest::addColumn<QString>("mac");
        const QByteArray a = QByteArray::fromHex("001a2b3c4d5e"), b = QByteArray::fromHex("0a0b0c0d0e0f");
        QTest::newRow("none") << QList<SchedaRete>{} << "";
        // Neither entry qualifies: lo is virtual, and wlan0 has a usable address but is not marked
        // as ethernet.
        QTest::newRow("wireless and loopback only")
            << QList<SchedaRete>{scheda("lo", false, true, QByteArray(6, '\0')),
                                 scheda("wlan0", false, false, a)}
            << "";
        QTest::newRow("two cards: the last wins")
            << QList<SchedaRete>{scheda("eth0", true, false, a), scheda("eth1", true, false, b)}
            << "0A0B0C0D0E0F";
        // Both later entries are marked as ethernet, so the virtual flag alone keeps address b
        // from winning as the last one.
        QTest::newRow("virtual ones after the card are skipped")
            << QList<SchedaRete>{scheda("eth0", true, false, a), scheda("ifb0", true, true, b),
                                 scheda("docker0", true, true, b)}
            << "001A2B3C4D5E";
        // By order eth1 would win. Its zero address is passed over, so the result stays with eth0
        // and is not twelve zeros.
        QTest::newRow("all-zero address names no card")
            << QList<SchedaRete>{scheda("eth0", true, false, a),
                                 scheda("eth1", true, false, QByteArray(6, '\0'))}
            << "001A2B3C4D5E";
    }
    void picksLastWiredCard() {
        QFETCH(QList<SchedaRete>, schede);
        QFETCH(QString, mac);
        QCOMPARE(IndirizzoMACDa(schede), mac);
    }

    void realAdaptersGiveTwelveDigitsOrNothing() {
        ImpostaElencoSchedeRete({});
        const QString mac = LeggiIndirizzoMAC();
        // The address depends on the machine that runs the test, so just its form can be checked;
        // no wired card gives an empty text.
        QVERIFY2(mac.isEmpty() || QRegularExpression("^[0-9A-F]{12}$").match(mac).hasMatch(),
                 qPrintable(mac));
        for (const SchedaRete &s : ElencoSchedeRete())
            if (s.nome == "lo")
                QVERIFY(s.virtuale);
    }

    void writesOneRowPerOperation() {
        apriDatabase();
        // Year-first text with fixed widths sorts in time order, so the plain string comparison
        // below is enough. Taking the time before and after the writes allows for a second that
        // ticks over in between.
        const QString prima = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
        // The numbers are the entry and the case. Zero stands for none and is stored as NULL, so
        // this row gets IDProtocollo 12 and no IDPratica.
        MemorizzaOperazione(conn(), "Protocollo salvato", 12, 0);
        MemorizzaOperazione(conn(), "", 0, 0);
        // The quotes and the semicolon have to arrive in the column as plain text, not as SQL.
        MemorizzaOperazione(conn(), "Nota con 'apici'; DROP TABLE Utenti; --", 0, 3);
        const QString dopo = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");

        vlt::db::Recordset rs = righe();
        QCOMPARE(rs.RecordCount(), 3);
        QCOMPARE(letture, 3); // read anew for each row
        rs.MoveFirst();
        QCOMPARE(rs["IDUtente"].toInt(), 7);
        const QString quando = rs["DataOra"].toString();
        QVERIFY2(quando >= prima && quando <= dopo, qPrintable(quando));
        QCOMPARE(rs["MACaddress"].toString(), QString("001A2B3C4D5E"));
        QCOMPARE(rs["IDProtocollo"].toInt(), 12);
        QVERIFY(rs["IDPratica"].isNull());
        QCOMPARE(rs["Operazione"].toString(), QString("mario:Protocollo salvato"));
        rs.MoveNext();
        QVERIFY(rs["IDProtocollo"].isNull());
        QVERIFY(rs["IDPratica"].isNull());
        // An empty operation text still leaves the user name and the colon.
        QCOMPARE(rs["Operazione"].toString(), QString("mario:"));
        rs.MoveNext();
        QCOMPARE(rs["IDPratica"].toInt(), 3);
        QCOMPARE(rs["Operazione"].toString(), QString("mario:Nota con 'apici'; DROP TABLE Utenti; --"));
        // The users are still there, so the DROP TABLE inside the text above was not run.
        QVERIFY(db->scalar("SELECT COUNT(*) FROM Utenti").toInt() > 0);
    }

    void noCardStillWritesTheRow() {
        apriDatabase();
        ImpostaElencoSchedeRete([] { return QList<SchedaRete>{}; });
        MemorizzaOperazione(conn(), "x", 0, 0);
        vlt::db::Recordset rs = righe();
        QCOMPARE(rs.RecordCount(), 1);
        rs.MoveFirst();
        // Holds for NULL as well as for an empty text, since Qt treats a null and an empty QString
        // as equal.
        QCOMPARE(rs["MACaddress"].toString(), QString());
    }

    void switchedOffWritesNothing() {
        apriDatabase();
        Stato().LogOperazioniAttivo = false;
        vlt::dialogs::Script script;
        MemorizzaOperazione(conn(), "x", 1, 1);
        QCOMPARE(righe().RecordCount(), 0);
        // No read of the adapter list either: with the log off, the call returns before it gathers
        // anything for the row.
        QCOMPARE(letture, 0);
        QVERIFY(script.shown().isEmpty());
    }

    void failureIsShownOnceAndTheCallerGoesOn() {
        apriDatabase();
        vlt::dialogs::Script script;
        // The tables exist but the connection is closed, so the write fails. The call must come
        // back normally and report through one dialog.
        db->close();
        MemorizzaOperazione(conn(), "x", 0, 0);
        QCOMPARE(script.shown().size(), 1);
        QVERIFY(script.shown().first().detail.startsWith("MemorizzaOperazione \rErr = "));
        QCOMPARE(script.shown().first().text, LeggiStringaLingua(QStringLiteral("AG44")));
        QCOMPARE(script.shown().first().icon, int(vlt::dialogs::Critical));

        // Emptied so that the count of one below belongs to the second case alone, a connection
        // that was never opened.
        script.clear();
        Connection maiAperta;
        MemorizzaOperazione(maiAperta, "x", 0, 0);
        QCOMPARE(script.shown().size(), 1);
        QVERIFY(script.shown().first().detail.startsWith("MemorizzaOperazione "));
    }
};

QTEST_GUILESS_MAIN(TstOpLog)
#include "tst_oplog.moc"
