#include "TestDatabase.h"

#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "platform/dialogs/Dialogs.h"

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

} // namespace

bool CreaDatabaseDiProva(Connection &c, const QString &path) {
    CostoHashMinimo costo;
    return ApriCopiaDiProva(c, path, QStringLiteral("modello"), costruisci);
}
