#include "TestServer.h"

#include "platform/db/ServerProbe.h"
#include "platform/settings/Settings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLockFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

using vlt::db::Connection;
using vlt::db::ServerAddress;

namespace {

constexpr int kSaltato = 77;
const QString kPrefissoServer = QStringLiteral("pg:");

// One maintenance connection and the databases this process made.
struct Server {
    Connection *manutenzione = nullptr;
    QString prefisso;
    QStringList fatti;
    int contatore = 0;

    static Server &get() {
        static Server s;
        return s;
    }

    bool pronto() {
        if (manutenzione)
            return manutenzione->isOpen();
        RichiediServerDiProva();
        manutenzione = new Connection;
        if (!manutenzione->openPostgres(ServerDiProva())) {
            qWarning("test server %s: %s", qPrintable(manutenzione->fileName()),
                     qPrintable(manutenzione->lastError()));
            return false;
        }
        prefisso = QStringLiteral("vlt_t%1_").arg(QCoreApplication::applicationPid());
        qAddPostRoutine([] { Server::get().sgombera(); });
        return true;
    }

    void sgombera() {
        if (!manutenzione)
            return;
        for (auto it = fatti.crbegin(); it != fatti.crend(); ++it)
            manutenzione->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(*it));
        delete manutenzione;
        manutenzione = nullptr;
    }
};

} // namespace

void RichiediServerDiProva() {
    if (ServerDiProva().database.isEmpty()) {
        std::fprintf(stderr, "PostgreSQL test server not given (VELTRONA_TEST_PG): skipped\n");
        std::exit(kSaltato);
    }
}

bool DatabaseDiProvaSuServer() {
    return qEnvironmentVariable("VELTRONA_TEST_BACKEND") == QLatin1String("postgres");
}

ServerAddress ServerDiProva() {
    return vlt::db::serverAddressFromText(qEnvironmentVariable("VELTRONA_TEST_PG"));
}

QString NuovoDatabaseSulServer(const QString &modello) {
    Server &s = Server::get();
    if (!s.pronto())
        return {};
    const QString nome = s.prefisso + QString::number(++s.contatore);
    QString sql = QStringLiteral("CREATE DATABASE %1").arg(nome);
    if (!modello.isEmpty())
        sql += QStringLiteral(" TEMPLATE %1").arg(modello);
    // A file copy of a small template (the empty one's too) is quicker than
    // the log-based default, which writes every page of it into the log.
    sql += QStringLiteral(" STRATEGY FILE_COPY");
    // A template is refused while any session is on it, the server's own
    // autovacuum or a closed connection's backend still ending: wait for it.
    bool made = s.manutenzione->exec(sql);
    for (int i = 0; !made && !modello.isEmpty() && i < 100 &&
                    s.manutenzione->lastError().contains(QLatin1String("being accessed by other users"));
         ++i) {
        QThread::msleep(50);
        made = s.manutenzione->exec(sql);
    }
    if (!made) {
        qWarning("CREATE DATABASE: %s", qPrintable(s.manutenzione->lastError()));
        return {};
    }
    s.fatti << nome;
    return nome;
}

bool ApriDatabaseSulServer(Connection &c, const QString &nome, int busyTimeoutMs) {
    ServerAddress a = ServerDiProva();
    a.database = nome;
    if (!c.openPostgres(a, busyTimeoutMs)) {
        qWarning("cannot open %s: %s", qPrintable(nome), qPrintable(c.lastError()));
        return false;
    }
    return true;
}

bool ApriDatabaseVuotaDiProva(Connection &c, const QString &path) {
    if (DatabaseDiProvaSuServer()) {
        const QString nome = NuovoDatabaseSulServer();
        return !nome.isEmpty() && ApriDatabaseSulServer(c, nome);
    }
    return c.openSqlite(path, true);
}

QString IndirizzoDatabaseDiProva(const Connection &c) {
    if (c.dialect() == vlt::db::Dialect::PostgreSQL)
        return kPrefissoServer + c.fileName().section(QLatin1Char('/'), -1);
    return c.fileName();
}

QString IstantaneaDiProva(Connection &c) {
    if (c.dialect() != vlt::db::Dialect::PostgreSQL)
        return {};
    return c.scalar(QStringLiteral("SELECT txid_current_snapshot()::text")).toString();
}

bool SoloTransazioniConcluse(const QString &prima, const QString &dopo, int n) {
    if (prima.isEmpty() && dopo.isEmpty())
        return true;
    // "xmin:xmax:in progress": the same in progress, the bound moved by n.
    const QStringList a = prima.split(QLatin1Char(':')), b = dopo.split(QLatin1Char(':'));
    return a.size() == 3 && b.size() == 3 && a.at(2) == b.at(2) &&
           b.at(1).toLongLong() - a.at(1).toLongLong() == n;
}

bool PerdiSessioneDiProva(Connection &c) {
    if (c.dialect() != vlt::db::Dialect::PostgreSQL) {
        c.close();
        return true;
    }
    bool ok = false;
    const QVariant pid = c.scalar(QStringLiteral("SELECT pg_backend_pid()"), {}, &ok);
    Server &s = Server::get();
    if (!ok || !s.pronto())
        return false;
    // Waits (up to 5 s) until the session is gone.
    const bool ended =
        s.manutenzione->scalar(QStringLiteral("SELECT pg_terminate_backend(?, 5000)"), {pid}, &ok).toBool();
    if (!ok || !ended)
        qWarning("pg_terminate_backend: %s", qPrintable(s.manutenzione->lastError()));
    return ok && ended;
}

bool RifiutaSessioniDiProva(const Connection &c, bool rifiuta) {
    Server &s = Server::get();
    if (c.dialect() != vlt::db::Dialect::PostgreSQL || !s.pronto())
        return false;
    const QString nome = c.fileName().section(QLatin1Char('/'), -1);
    return s.manutenzione->exec(QStringLiteral("ALTER DATABASE %1 WITH ALLOW_CONNECTIONS %2")
                                    .arg(nome, rifiuta ? QStringLiteral("false") : QStringLiteral("true")));
}

bool ApriDatabaseDiProva(Connection &c, const QString &indirizzo, int busyTimeoutMs) {
    if (indirizzo.startsWith(kPrefissoServer))
        return ApriDatabaseSulServer(c, indirizzo.mid(kPrefissoServer.size()), busyTimeoutMs);
    return c.openSqlite(indirizzo, false, busyTimeoutMs);
}

QString CartellaModelliDellaCorsa() {
    const QString d = qEnvironmentVariable("VELTRONA_TEST_MODELS");
    return !d.isEmpty() && QFile::exists(QDir(d).filePath(QStringLiteral("corsa"))) ? d : QString();
}

QString PrefissoDellaCorsa(const QString &cartella) {
    QFile f(QDir(cartella).filePath(QStringLiteral("corsa")));
    if (cartella.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray corsa = f.readAll().trimmed();
    // Written by the run's first test: letters and digits only.
    for (char ch : corsa)
        if (!QChar::isLetterOrNumber(uchar(ch)))
            return {};
    return corsa.isEmpty() ? QString()
                           : QStringLiteral("vlt_m_%1_").arg(QString::fromLatin1(corsa).toLower());
}

QString DatabaseDellaCorsaSulServer(const QString &nome) {
    const QString prefisso = PrefissoDellaCorsa(CartellaModelliDellaCorsa());
    Server &s = Server::get();
    if (prefisso.isEmpty() || !s.pronto())
        return {};
    const QString db = prefisso + nome;
    if (!s.manutenzione->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db)) ||
        !s.manutenzione->exec(QStringLiteral("CREATE DATABASE %1").arg(db))) {
        qWarning("CREATE DATABASE: %s", qPrintable(s.manutenzione->lastError()));
        return {};
    }
    return db;
}

namespace {

using Ricetta = std::function<bool(Connection &)>;

bool costruisciFile(Connection &c, const QString &path, const Ricetta &ricetta) {
    if (!c.openSqlite(path, true)) {
        qWarning("ApriCopiaDiProva: cannot create %s: %s", qPrintable(path), qPrintable(c.lastError()));
        return false;
    }
    // A fresh test file need not survive a power cut while it is made: the
    // recipe's commits (the upgrade's hundred-odd) skip their disk flushes.
    c.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    return ricetta(c) && c.exec(QStringLiteral("PRAGMA synchronous = FULL"));
}

// The built databases of this program (files, or databases on the test
// server), by recipe and the machine settings they were built under.
struct Modelli {
    QTemporaryDir cartella;
    QHash<QByteArray, QString> perImpostazioni;
};

Modelli &modelli() {
    static Modelli m;
    return m;
}

QByteArray impostazioniMacchina() {
    QFile f(vlt::settings::machineFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A database built under these settings by an earlier program of the same
// run (a folder the run's programs share, TestServer.h), or built here
// and left there for the later ones; empty when there is no such folder or
// it cannot be had. The first program to need one builds it while the
// others wait for it.
QString modelloDellaCorsa(const QString &chiave, const QByteArray &impostazioni, const Ricetta &ricetta) {
    const QString cartella = CartellaModelliDellaCorsa();
    if (cartella.isEmpty())
        return {};
    const bool server = DatabaseDiProvaSuServer();
    const QString nome =
        QStringLiteral("%1-%2-%3")
            .arg(chiave, server ? QStringLiteral("pg") : QStringLiteral("sqlite"),
                 QString::fromLatin1(
                     QCryptographicHash::hash(impostazioni, QCryptographicHash::Sha1).toHex().left(16)));
    const QDir d(cartella);
    QLockFile turno(d.filePath(nome + QStringLiteral(".lock")));
    turno.setStaleLockTime(0); // a builder that died leaves it to the next
    if (!turno.lock())
        return {};
    // On the server the file holds the database's name.
    QFile fatto(d.filePath(nome + (server ? QStringLiteral(".server") : QStringLiteral(".sqlite"))));
    if (fatto.exists()) {
        if (!server)
            return fatto.fileName();
        return fatto.open(QIODevice::ReadOnly) ? QString::fromUtf8(fatto.readAll()).trimmed() : QString();
    }
    Connection c;
    bool ok = false;
    QString costruito;
    if (server) {
        costruito = DatabaseDellaCorsaSulServer(QString(nome).replace(QLatin1Char('-'), QLatin1Char('_')));
        ok = !costruito.isEmpty() && ApriDatabaseSulServer(c, costruito) && ricetta(c);
        c.close();
        ok = ok && fatto.open(QIODevice::WriteOnly) && fatto.write(costruito.toUtf8()) > 0 && fatto.flush();
        fatto.close();
    } else {
        // Built aside, then put in place whole.
        const QString aParte = d.filePath(nome + QStringLiteral(".building"));
        QFile::remove(aParte);
        ok = costruisciFile(c, aParte, ricetta);
        c.close();
        costruito = fatto.fileName();
        ok = ok && QFile::rename(aParte, costruito);
        if (!ok)
            QFile::remove(aParte);
    }
    if (!ok) {
        fatto.remove();
        return {};
    }
    return costruito;
}

// The file (or the server's database) of a database built by the recipe
// named `chiave` under the current settings; empty when it cannot be built.
QString modello(const QString &chiave, const Ricetta &ricetta) {
    Modelli &m = modelli();
    const QByteArray impostazioni = impostazioniMacchina();
    const QByteArray voce = chiave.toUtf8() + '\n' + impostazioni;
    const auto trovato = m.perImpostazioni.constFind(voce);
    if (trovato != m.perImpostazioni.constEnd())
        return *trovato;
    if (const QString dellaCorsa = modelloDellaCorsa(chiave, impostazioni, ricetta); !dellaCorsa.isEmpty()) {
        m.perImpostazioni.insert(voce, dellaCorsa);
        return dellaCorsa;
    }
    QString nome;
    Connection c;
    bool ok = false;
    if (DatabaseDiProvaSuServer()) {
        nome = NuovoDatabaseSulServer();
        ok = !nome.isEmpty() && ApriDatabaseSulServer(c, nome) && ricetta(c);
    } else if (m.cartella.isValid()) {
        nome = m.cartella.filePath(QStringLiteral("modello%1.sqlite").arg(m.perImpostazioni.size()));
        ok = costruisciFile(c, nome, ricetta);
        if (!ok)
            QFile::remove(nome);
    } else {
        qWarning("ApriCopiaDiProva: no folder for the built databases");
    }
    c.close(); // the copies are made with no connection open on it
    if (!ok)
        return {};
    m.perImpostazioni.insert(voce, nome);
    return nome;
}

// A copy of the built database origine, opened on c (on SQLite the file at path).
bool apriCopia(Connection &c, const QString &origine, const QString &path) {
    if (origine.isEmpty())
        return false;
    if (DatabaseDiProvaSuServer()) {
        const QString nome = NuovoDatabaseSulServer(origine);
        return !nome.isEmpty() && ApriDatabaseSulServer(c, nome);
    }
    if (QFile::exists(path)) {
        qWarning("ApriCopiaDiProva: %s exists already", qPrintable(path));
        return false;
    }
    if (!QFile::copy(origine, path)) {
        qWarning("ApriCopiaDiProva: cannot copy the database to %s", qPrintable(path));
        return false;
    }
    // The copy is the test's own: writable whatever the model's mode.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
    if (!c.openSqlite(path)) {
        qWarning("ApriCopiaDiProva: cannot open %s: %s", qPrintable(path), qPrintable(c.lastError()));
        return false;
    }
    return true;
}

} // namespace

bool ApriCopiaDiProva(Connection &c, const QString &path, const QString &chiave,
                      const std::function<bool(Connection &)> &ricetta) {
    return apriCopia(c, modello(chiave, ricetta), path);
}
