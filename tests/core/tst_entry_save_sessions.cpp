// A session killed in the middle of an entry's save or delete: the other
// program's, which held the database, or on the server the program's own.

#include "DetentoreDatabase.h"
#include "RegistroDaSalvare.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QProcess>
#include <QtTest>
#include <atomic>
#include <csignal>
#include <thread>

namespace {

const QString kWorker = QStringLiteral(VELTRONA_BIN_DIR "/entry_documents_worker");

// Another program holding the whole database until it is killed.
struct ProgrammaCheTiene {
    QProcess p;
    bool tiene(const QString &database) {
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(kWorker, {QStringLiteral("hold"), database});
        return p.waitForReadyRead(30000) && p.readLine().trimmed() == "held";
    }
    ~ProgrammaCheTiene() {
        p.kill();
        p.waitForFinished();
    }
};

// Ends the server session `pid` once it is inside the save (waiting for a
// lock, or between its statements), from a connection of its own, as an
// administrator or a dropped network would.
class FineSessione {
public:
    FineSessione(const QString &database, qint64 pid)
        : m_thread([this, database, pid] {
              vlt::db::Connection admin;
              if (!ApriDatabaseDiProva(admin, database))
                  return;
              QElapsedTimer t;
              t.start();
              while (t.elapsed() < 20000) {
                  const QVariantList r =
                      admin.query("SELECT state, wait_event_type FROM pg_stat_activity WHERE pid = ?", {pid})
                          .row(0);
                  if (r.value(1).toString() == QLatin1String("Lock") ||
                      r.value(0).toString().startsWith(QLatin1String("idle in transaction"))) {
                      m_fatto = admin.scalar("SELECT pg_terminate_backend(?)", {pid}).toBool();
                      return;
                  }
                  QThread::msleep(2);
              }
          }) {}
    ~FineSessione() { join(); }
    bool fatto() {
        join();
        return m_fatto;
    }

private:
    void join() {
        if (m_thread.joinable())
            m_thread.join();
    }
    std::atomic<bool> m_fatto{false};
    std::thread m_thread;
};

} // namespace

class TstEntrySaveSessions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }

    void sessioneTerminata_data() {
        QTest::addColumn<QString>("operazione");
        QTest::addColumn<bool>("propria");
        for (const char *op : {"new", "edit", "delete"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, the holding program killed").arg(op)))
                << QString(op) << false;
            // A file has no session of its own to end.
            if (DatabaseDiProvaSuServer())
                QTest::newRow(qPrintable(QStringLiteral("%1, own session ended while waiting").arg(op)))
                    << QString(op) << true;
        }
    }
    // A session killed at the moment of the save: the other program's, which
    // held the database (its lock goes with it and the save goes through
    // once), or on the server the program's own, waiting for its turn (the
    // save is refused whole and the next one, on a new session, is stored).
    // Never a row without a real key, another entry changed, or a box.
    void sessioneTerminata() {
        QFETCH(QString, operazione);
        QFETCH(bool, propria);
        vlt::dialogs::Script script;
        RegistroDaSalvare r;
        QVERIFY(r.ok);
        const QString database = IndirizzoDatabaseDiProva(r.c);
        auto esegui = [&](bool *occupato) {
            if (operazione == "delete") {
                const EsitoEliminazione e = EliminaProtocollo(r.conn, 1, 15000);
                *occupato = e.occupato;
                return e.ok;
            }
            const EsitoRegistrazione e =
                RegistraProtocollo(r.conn, operazione == "new" ? r.nuova() : r.modifica(), 15000);
            *occupato = e.occupato;
            if (e.ok && operazione == "new")
                return e.IDProtocollo == 2 && e.NumProtocollo == 2;
            return e.ok;
        };
        bool ok = false, occupato = false;
        if (propria) {
            const qint64 pid = r.conn.scalar("SELECT pg_backend_pid()").toLongLong();
            QVERIFY(pid > 0);
            DetentoreDatabase altro(database, 1500);
            QVERIFY(altro.tiene());
            FineSessione fine(database, pid);
            ok = esegui(&occupato);
            QVERIFY(fine.fatto());
        } else {
            ProgrammaCheTiene altro;
            QVERIFY(altro.tiene(database));
            const qint64 pid = altro.p.processId();
            std::thread uccisore([pid] {
                QThread::msleep(400);
                ::kill(static_cast<pid_t>(pid), SIGKILL);
            });
            ok = esegui(&occupato);
            uccisore.join();
            QVERIFY(ok);
        }
        QCOMPARE(script.shown().size(), 0);
        QVERIFY(!occupato);
        QCOMPARE(r.conta("SELECT COUNT(*) FROM Protocolli WHERE IDProtocollo <= 0"), 0);
        auto salvato = [&] {
            if (operazione == "new")
                return r.conta("SELECT COUNT(*) FROM Protocolli") == 2 &&
                       r.conta("SELECT COUNT(*) FROM Protocolli WHERE IDProtocollo = 2 AND NumProtocollo = "
                               "2 AND Oggetto = 'Seconda'") == 1 &&
                       r.conta("SELECT COUNT(*) FROM IssuedNumbers") == 2;
            if (operazione == "edit")
                return r.conta("SELECT COUNT(*) FROM Protocolli WHERE Oggetto = 'Corretta'") == 1;
            return r.conta("SELECT COUNT(*) FROM Protocolli") == 0 &&
                   r.conta("SELECT COUNT(*) FROM DettaglioProtocolliClienti") == 0;
        };
        if (!ok) {
            QCOMPARE(r.conta("SELECT COUNT(*) FROM Protocolli"), 1);
            QCOMPARE(r.c.scalar("SELECT Oggetto FROM Protocolli").toString(), QString("Prima"));
            QCOMPARE(r.conta("SELECT COUNT(*) FROM DettaglioProtocolliClienti"), 1);
            QCOMPARE(r.conta("SELECT COUNT(*) FROM IssuedNumbers"), 1);
            QCOMPARE(r.conta("SELECT COUNT(*) FROM LogOperazioni"), 0);
            // The clerk saves again: a new session, stored once.
            QVERIFY(esegui(&occupato));
            QCOMPARE(script.shown().size(), 0);
        }
        QVERIFY(salvato());
        QCOMPARE(r.conta("SELECT COUNT(*) FROM LogOperazioni"), 1);
    }
};

QTEST_GUILESS_MAIN(TstEntrySaveSessions)
#include "tst_entry_save_sessions.moc"
