#include "TestDatabase.h"

#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "platform/dialogs/Dialogs.h"

#include <QtGlobal>

bool CreaDatabaseDiProva(vlt::db::Connection &c, const QString &path) {
    if (!c.openSqlite(path, true)) {
        qWarning("CreaDatabaseDiProva: cannot create %s: %s", qPrintable(path), qPrintable(c.lastError()));
        return false;
    }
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
