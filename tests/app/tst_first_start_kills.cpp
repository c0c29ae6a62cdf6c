// Thirty first starts killed (SIGKILL) at random moments: each next start
// must run through cleanly and leave only the program's own files.
#include "core/database/DatabaseSchema.h"
#include "platform/db/Connection.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <thread>

namespace {
const int kKills = 30;
const int kLanes = 3; // independent worlds side by side, to keep the test short

QString worker() {
    return QStringLiteral(VELTRONA_BIN_DIR) + "/first_start_worker";
}

QStringList contenuto(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// One world of its own: home, settings, nothing else.
struct Mondo {
    QTemporaryDir dir;
    QString home() const { return dir.filePath("home"); }
    QString config() const { return dir.filePath("config"); }
    QProcessEnvironment ambiente() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home());
        env.insert("XDG_CONFIG_HOME", home() + "/.config");
        env.insert("VELTRONA_CONFIG_DIR", config());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }
    Mondo() { QDir().mkpath(home()); }
};

// Runs one start to its end; its exit code, or -1 when it did not end.
int avvioCompleto(const Mondo &m, QString *errori = nullptr) {
    QProcess p;
    p.setProcessEnvironment(m.ambiente());
    p.start(worker());
    if (!p.waitForFinished(60000))
        return -1;
    if (errori)
        *errori = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A first start killed after `dopoMs`, then the next start. "" when all is
// well, else what went wrong; *residui tells whether the kill left an
// unfinished database.
QString prova(int n, int dopoMs, bool *residui) {
    Mondo m;
    const QString root = m.home() + "/Veltrona";
    const QString dbFolder = root + "/VLTDataBase";
    QProcess killed;
    killed.setProcessEnvironment(m.ambiente());
    killed.start(worker());
    if (!killed.waitForStarted())
        return "worker did not start";
    QThread::msleep(ulong(dopoMs));
    ::kill(pid_t(killed.processId()), SIGKILL);
    killed.waitForFinished(10000);
    const QStringList dopoKill = contenuto(dbFolder);
    *residui = !dopoKill.filter(".part").isEmpty();

    QString errori;
    const int rc = avvioCompleto(m, &errori);
    const QString caso = QString("kill %1 at %2 ms left [%3]: ").arg(n).arg(dopoMs).arg(dopoKill.join(", "));
    if (rc != 0)
        return caso + QString("next start ended with %1: %2").arg(rc).arg(errori);
    if (contenuto(dbFolder) != QStringList{kNomeFileDatabase})
        return caso + "database folder holds " + contenuto(dbFolder).join(", ");
    if (contenuto(root + "/VLTDocuments") != QStringList{"Dossiers"})
        return caso + "documents folder holds " + contenuto(root + "/VLTDocuments").join(", ");
    for (const QString &f : contenuto(m.config()))
        if (f != "machine.ini" && f != "user.ini")
            return caso + "stray settings file " + f;
    vlt::db::Connection c;
    if (!c.openSqlite(dbFolder + "/" + kNomeFileDatabase))
        return caso + "database does not open: " + c.lastError();
    if (c.scalar("PRAGMA integrity_check").toString() != "ok" ||
        c.scalar("SELECT count(*) FROM Utenti WHERE IDUtente = 1").toInt() != 1)
        return caso + "database incomplete or damaged";
    return {};
}
} // namespace

class TstFirstStartKills : public QObject {
    Q_OBJECT
private slots:
    void killedFirstStartsLeaveNothingBehind();
};

void TstFirstStartKills::killedFirstStartsLeaveNothingBehind() {
    // How long a whole first start takes here, with the lanes busy.
    qint64 durata = 0;
    {
        QElapsedTimer t;
        t.start();
        Mondo m;
        QCOMPARE(avvioCompleto(m), 0);
        durata = t.elapsed();
    }
    const quint32 seme = QRandomGenerator::global()->generate();
    QRandomGenerator caso(seme);
    QList<int> momenti;
    for (int i = 0; i < kKills; ++i)
        momenti << int(caso.bounded(quint32(durata) + 1));
    qInfo("a first start takes %lld ms; kill moments from seed %u", durata, seme);

    std::vector<QString> errori(kKills);
    std::atomic<int> conResidui{0};
    std::vector<std::thread> corsie;
    for (int lane = 0; lane < kLanes; ++lane)
        corsie.emplace_back([&, lane] {
            for (int i = lane; i < kKills; i += kLanes) {
                bool residui = false;
                errori[i] = prova(i, momenti[i], &residui);
                conResidui += residui ? 1 : 0;
            }
        });
    for (std::thread &t : corsie)
        t.join();
    for (const QString &e : errori)
        QVERIFY2(e.isEmpty(), qPrintable(e));
    qInfo("%d of %d kills left an unfinished database behind; every next start removed it", int(conResidui),
          kKills);
}

QTEST_MAIN(TstFirstStartKills)
#include "tst_first_start_kills.moc"
