#include "TestDatabase.h"

#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QtGlobal>

using vlt::db::Connection;

namespace {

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

// The server's current databases, copied for each test: one for each content
// of the machine settings, which the base and the upgrade read.
QString modelloSulServer() {
    static QHash<QByteArray, QString> modelli;
    QFile f(vlt::settings::machineFile());
    const QByteArray chiave =
        QCryptographicHash::hash(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), QCryptographicHash::Sha1);
    if (modelli.contains(chiave))
        return modelli.value(chiave);
    const QString nome = NuovoDatabaseSulServer();
    Connection c;
    if (nome.isEmpty() || !ApriDatabaseSulServer(c, nome) || !costruisci(c))
        return {};
    c.close(); // a template must have no one connected
    modelli.insert(chiave, nome);
    return nome;
}

} // namespace

bool CreaDatabaseDiProva(Connection &c, const QString &path) {
    if (DatabaseDiProvaSuServer()) {
        const QString modello = modelloSulServer();
        const QString nome = modello.isEmpty() ? QString() : NuovoDatabaseSulServer(modello);
        return !nome.isEmpty() && ApriDatabaseSulServer(c, nome);
    }
    if (!c.openSqlite(path, true)) {
        qWarning("CreaDatabaseDiProva: cannot create %s: %s", qPrintable(path), qPrintable(c.lastError()));
        return false;
    }
    // A fresh test file need not survive a power cut while it is made: the
    // hundred-odd upgrade commits skip their disk flushes.
    c.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    return costruisci(c) && c.exec(QStringLiteral("PRAGMA synchronous = FULL"));
}
