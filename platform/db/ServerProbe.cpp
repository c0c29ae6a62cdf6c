/*
 * Finds out why a PostgreSQL server cannot be used by going from the cheapest test to the most
 * telling one. A plain socket check comes first, then a login to the wanted database, then the
 * same login to the server's own database, and the pattern of failures picks the OpenError. The
 * rest supplies the settings: an address taken from key=value text, the place of the password
 * file, and a password read from a file once its type and mode bits have passed a check.
 */
#include "platform/db/ServerProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

#include <libpq-fe.h>
#include <sys/stat.h>

#include <vector>

namespace vlt::db {

namespace {

const QString kMaintenanceDatabase = QStringLiteral("postgres");

// Closes its connection on each return path. It is filled through a reference because a copy would
// finish the same PGconn twice.
struct PgConnection {
    PGconn *c = nullptr;
    ~PgConnection() {
        if (c)
            PQfinish(c);
    }
    bool ok() const { return c && PQstatus(c) == CONNECTION_OK; }
};

void connect(PgConnection &out, const ServerAddress &a, const QString &database) {
    // These byte arrays must stay alive until PQconnectdbParams returns, as the lists below hold
    // only pointers into them.
    const QByteArray host = a.host.toUtf8(), port = QByteArray::number(a.port), db = database.toUtf8(),
                     user = a.user.toUtf8(), password = a.password.toUtf8(),
                     timeout = QByteArray::number(a.connectTimeoutS);
    std::vector<const char *> keys{"host", "port", "dbname", "user", "connect_timeout", "application_name"};
    std::vector<const char *> values{host.constData(), port.constData(),    db.constData(),
                                     user.constData(), timeout.constData(), "Veltrona"};
    // With no password key, the client library falls back on its own sources, such as the password
    // file.
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(password.constData());
    }
    // The library finds the end of both lists by the null entry, so keys and values must stay
    // equally long.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // The last argument 0 makes the database name count literally, never as a connection string to
    // expand.
    out.c = PQconnectdbParams(keys.data(), values.data(), 0);
}

// Something listens at the address: a TCP port, or the server's socket in a
// folder (a host starting with "/", or none: the client library's default).
bool reachable(const ServerAddress &a) {
    if (a.host.isEmpty() || a.host.startsWith(QLatin1Char('/'))) {
        const QString dir = a.host.isEmpty() ? QStringLiteral("/var/run/postgresql") : a.host;
        return QFileInfo::exists(QStringLiteral("%1/.s.PGSQL.%2").arg(dir).arg(a.port));
    }
    QTcpSocket socket;
    socket.connectToHost(a.host, quint16(a.port));
    // The timeout is in seconds and the wait in milliseconds; a setting of 0 still waits 1000 ms.
    const bool ok = socket.waitForConnected(qMax(1, a.connectTimeoutS) * 1000);
    socket.abort();
    return ok;
}

} // namespace

OpenError probeServer(const ServerAddress &a, QString *serverText) {
    auto say = [&](const QString &t) {
        if (serverText)
            *serverText = t;
    };
    if (!reachable(a)) {
        say(QStringLiteral("no server answers at %1:%2").arg(a.host).arg(a.port));
        return OpenError::NoServer;
    }
    bool needsPassword = false, usedPassword = false;
    {
        PgConnection c;
        connect(c, a, a.database);
        if (c.ok()) {
            say({});
            return OpenError::None;
        }
        // The text and both password flags belong to the connection, so they are taken before the
        // block's end closes it. The later attempt leaves this text alone, so the caller sees the
        // error for the database it asked for.
        say(QString::fromUtf8(PQerrorMessage(c.c)).trimmed());
        needsPassword = PQconnectionNeedsPassword(c.c);
        usedPassword = PQconnectionUsedPassword(c.c);
    }
    if (needsPassword)
        return OpenError::WrongPassword;
    // The same settings on the server's own database tell a missing database
    // from a refused password or user.
    if (a.database != kMaintenanceDatabase) {
        // If this login succeeds, address, user and password are all accepted, which leaves the
        // database name as the cause.
        PgConnection m;
        connect(m, a, kMaintenanceDatabase);
        if (m.ok())
            return OpenError::Missing;
    }
    return usedPassword ? OpenError::WrongPassword : OpenError::Refused;
}

ServerAddress serverAddressFromText(const QString &text) {
    ServerAddress a;
    for (const QString &p : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Only the first "=" separates, so "user=a=b" gives the value "a=b". A key given twice
        // keeps its last value.
        const QString key = p.section(QLatin1Char('='), 0, 0), value = p.section(QLatin1Char('='), 1);
        if (key == QLatin1String("host"))
            a.host = value;
        else if (key == QLatin1String("port"))
            a.port = value.toInt();
        else if (key == QLatin1String("dbname"))
            a.database = value;
        else if (key == QLatin1String("user"))
            a.user = value;
    }
    return a;
}

QString passwordFilePath() {
    const QString env = qEnvironmentVariable("PGPASSFILE");
    return env.isEmpty() ? QDir::homePath() + QStringLiteral("/.pgpass") : env;
}

SecretFile checkSecretFile(const QString &path) {
    // stat follows symbolic links, so the file a link points to is the one judged.
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return SecretFile::Missing;
    if (!S_ISREG(st.st_mode))
        return SecretFile::NotAFile;
    // Any group or other bit counts, execute included: mode 0600 passes, while 0640 leaves 040 and
    // is refused.
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        return SecretFile::OpenToOthers;
    if (!QFileInfo(path).isReadable())
        return SecretFile::Unreadable;
    return SecretFile::Usable;
}

bool readPasswordFile(const QString &path, QString *password, SecretFile *state) {
    SecretFile s = checkSecretFile(path);
    QFile f(path);
    // The open can still fail after the check passed, so the state is settled only here.
    if (s == SecretFile::Usable && !f.open(QIODevice::ReadOnly))
        s = SecretFile::Unreadable;
    if (state)
        *state = s;
    if (s != SecretFile::Usable)
        return false;
    // Only line ends are cut, so spaces in the password count: "ab \r\n" gives "ab ". At most 4096
    // bytes are read, and *password stays untouched on failure.
    QByteArray line = f.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    *password = QString::fromUtf8(line);
    return true;
}

} // namespace vlt::db
