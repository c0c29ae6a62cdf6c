#include "TestDatabase.h"

#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtGlobal>

using vlt::db::Connection;

namespace {

// The base tables and the whole upgrade on the open, empty database c.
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

bool costruisciFile(Connection &c, const QString &path) {
    if (!c.openSqlite(path, true)) {
        qWarning("CreaDatabaseDiProva: cannot create %s: %s", qPrintable(path), qPrintable(c.lastError()));
        return false;
    }
    // A fresh test file need not survive a power cut while it is made: the
    // hundred-odd upgrade commits skip their disk flushes.
    c.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    return costruisci(c) && c.exec(QStringLiteral("PRAGMA synchronous = FULL"));
}

// The built databases of this program (files, or databases on the test
// server), by the machine settings they were built under.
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
QString modelloDellaCorsa(const QByteArray &impostazioni) {
    const QString cartella = CartellaModelliDellaCorsa();
    if (cartella.isEmpty())
        return {};
    const bool server = DatabaseDiProvaSuServer();
    const QString nome =
        QStringLiteral("modello-%1-%2")
            .arg(server ? QStringLiteral("pg") : QStringLiteral("sqlite"),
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
        costruito = DatabaseDellaCorsaSulServer(nome.mid(8).replace(QLatin1Char('-'), QLatin1Char('_')));
        ok = !costruito.isEmpty() && ApriDatabaseSulServer(c, costruito) && costruisci(c);
        c.close();
        ok = ok && fatto.open(QIODevice::WriteOnly) && fatto.write(costruito.toUtf8()) > 0 && fatto.flush();
        fatto.close();
    } else {
        // Built aside, then put in place whole.
        const QString aParte = d.filePath(nome + QStringLiteral(".building"));
        QFile::remove(aParte);
        ok = costruisciFile(c, aParte);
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

// The file (or the server's database) of a database built under the current
// settings; empty when it cannot be built.
QString modello() {
    Modelli &m = modelli();
    const QByteArray chiave = impostazioniMacchina();
    const auto trovato = m.perImpostazioni.constFind(chiave);
    if (trovato != m.perImpostazioni.constEnd())
        return *trovato;
    if (const QString dellaCorsa = modelloDellaCorsa(chiave); !dellaCorsa.isEmpty()) {
        m.perImpostazioni.insert(chiave, dellaCorsa);
        return dellaCorsa;
    }
    QString nome;
    Connection c;
    bool ok = false;
    if (DatabaseDiProvaSuServer()) {
        nome = NuovoDatabaseSulServer();
        ok = !nome.isEmpty() && ApriDatabaseSulServer(c, nome) && costruisci(c);
    } else if (m.cartella.isValid()) {
        nome = m.cartella.filePath(QStringLiteral("modello%1.sqlite").arg(m.perImpostazioni.size()));
        ok = costruisciFile(c, nome);
        if (!ok)
            QFile::remove(nome);
    } else {
        qWarning("CreaDatabaseDiProva: no folder for the built databases");
    }
    c.close(); // the copies are made with no connection open on it
    if (!ok)
        return {};
    m.perImpostazioni.insert(chiave, nome);
    return nome;
}

} // namespace

bool CreaDatabaseDiProva(Connection &c, const QString &path) {
    CostoHashMinimo costo;
    const QString origine = modello();
    if (origine.isEmpty())
        return false;
    if (DatabaseDiProvaSuServer()) {
        const QString nome = NuovoDatabaseSulServer(origine);
        return !nome.isEmpty() && ApriDatabaseSulServer(c, nome);
    }
    if (QFile::exists(path)) {
        qWarning("CreaDatabaseDiProva: %s exists already", qPrintable(path));
        return false;
    }
    if (!QFile::copy(origine, path)) {
        qWarning("CreaDatabaseDiProva: cannot copy the database to %s", qPrintable(path));
        return false;
    }
    // The copy is the test's own: writable whatever the model's mode.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
    if (!c.openSqlite(path)) {
        qWarning("CreaDatabaseDiProva: cannot open %s: %s", qPrintable(path), qPrintable(c.lastError()));
        return false;
    }
    return true;
}
