#include "TestDatabase.h"

#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>

#include <QCoreApplication>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

using vlt::db::Connection;
using vlt::db::ServerAddress;

namespace {

constexpr int kSaltato = 77;
const QString kPrefissoServer = QStringLiteral("pg:");

bool costruisci(Connection &c) {
    QString errore;
    if (!CreaDatabaseBase(c, &errore)) {
        qWarning("CreaDatabaseDiProva: base schema: %s", qPrintable(errore));
        return false;
    }
    // Any failure box is answered here, so a test without a script cannot hang;
    // the caller's own script comes back afterwards.
    vlt::dialogs::Script script;
    const EsitoAggiornamento esito = EseguiPassiAggiornamento(c);
    if (!esito.completato) {
        qWarning("CreaDatabaseDiProva: upgrade step %d: %s", esito.passoFallito, qPrintable(esito.errore));
        return false;
    }
    return true;
}

// The server side: one maintenance connection, the template and the
// databases made by this process.
struct Server {
    ServerAddress indirizzo;
    Connection *manutenzione = nullptr;
    QString prefisso;
    // Current databases, copied for each test: one for each content of the
    // machine settings, which the base and the upgrade read.
    QHash<QByteArray, QString> modelli;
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
        indirizzo = ServerDiProva();
        manutenzione = new Connection;
        if (!manutenzione->openPostgres(indirizzo)) {
            qWarning("test server %s: %s", qPrintable(manutenzione->fileName()),
                     qPrintable(manutenzione->lastError()));
            return false;
        }
        prefisso = QStringLiteral("vlt_t%1_").arg(QCoreApplication::applicationPid());
        qAddPostRoutine([] { Server::get().sgombera(); });
        return true;
    }

    QString nuovo(const QString &da) {
        const QString nome = prefisso + QString::number(++contatore);
        QString sql = QStringLiteral("CREATE DATABASE %1").arg(nome);
        if (!da.isEmpty())
            sql += QStringLiteral(" TEMPLATE %1 STRATEGY FILE_COPY").arg(da);
        if (!manutenzione->exec(sql)) {
            qWarning("CREATE DATABASE: %s", qPrintable(manutenzione->lastError()));
            return {};
        }
        fatti << nome;
        return nome;
    }

    bool apri(Connection &c, const QString &nome, int attesa = 5000) {
        ServerAddress a = indirizzo;
        a.database = nome;
        if (!c.openPostgres(a, attesa)) {
            qWarning("cannot open %s: %s", qPrintable(nome), qPrintable(c.lastError()));
            return false;
        }
        return true;
    }

    QString modello() {
        QFile f(vlt::settings::machineFile());
        const QByteArray chiave =
            QCryptographicHash::hash(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), QCryptographicHash::Sha1);
        if (modelli.contains(chiave))
            return modelli.value(chiave);
        const QString nome = nuovo({});
        Connection c;
        if (nome.isEmpty() || !apri(c, nome) || !costruisci(c))
            return {};
        c.close();
        modelli.insert(chiave, nome);
        return nome;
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

ServerAddress ServerDiProva() {
    ServerAddress a;
    const QStringList parti = qEnvironmentVariable("VELTRONA_TEST_PG").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &p : parti) {
        const QString chiave = p.section(QLatin1Char('='), 0, 0), valore = p.section(QLatin1Char('='), 1);
        if (chiave == QLatin1String("host"))
            a.host = valore;
        else if (chiave == QLatin1String("port"))
            a.port = valore.toInt();
        else if (chiave == QLatin1String("dbname"))
            a.database = valore;
        else if (chiave == QLatin1String("user"))
            a.user = valore;
    }
    return a;
}

void RichiediServerDiProva() {
    if (ServerDiProva().database.isEmpty()) {
        std::fprintf(stderr, "PostgreSQL test server not given (VELTRONA_TEST_PG): skipped\n");
        std::exit(kSaltato);
    }
}

bool DatabaseDiProvaSuServer() {
    return qEnvironmentVariable("VELTRONA_TEST_BACKEND") == QLatin1String("postgres");
}

bool CreaDatabaseDiProva(Connection &c, const QString &path) {
    if (DatabaseDiProvaSuServer()) {
        Server &s = Server::get();
        const QString modello = s.pronto() ? s.modello() : QString();
        const QString nome = modello.isEmpty() ? QString() : s.nuovo(modello);
        return !nome.isEmpty() && s.apri(c, nome);
    }
    if (!c.openSqlite(path, true)) {
        qWarning("CreaDatabaseDiProva: cannot create %s: %s", qPrintable(path), qPrintable(c.lastError()));
        return false;
    }
    return costruisci(c);
}

bool ApriDatabaseVuotaDiProva(Connection &c, const QString &path) {
    if (DatabaseDiProvaSuServer()) {
        Server &s = Server::get();
        if (!s.pronto())
            return false;
        const QString nome = s.nuovo({});
        return !nome.isEmpty() && s.apri(c, nome);
    }
    return c.openSqlite(path, true);
}

QString IndirizzoDatabaseDiProva(const Connection &c) {
    if (c.dialect() == vlt::db::Dialect::PostgreSQL)
        return kPrefissoServer + c.fileName().section(QLatin1Char('/'), -1);
    return c.fileName();
}

bool ApriDatabaseDiProva(Connection &c, const QString &indirizzo, int busyTimeoutMs) {
    if (indirizzo.startsWith(kPrefissoServer)) {
        ServerAddress a = ServerDiProva();
        a.database = indirizzo.mid(kPrefissoServer.size());
        return c.openPostgres(a, busyTimeoutMs);
    }
    return c.openSqlite(indirizzo, false, busyTimeoutMs);
}
