/*
 * Remembers in a one-row marker table that the numbering choice was made. One function reads the
 * marker and the register to see whether to ask, another writes the option and the marker
 * together. Both create the table first, so neither depends on the other having run.
 */
#include "core/options/SceltaNumerazione.h"

#include "core/register/NumerazioneProtocolli.h"
#include "platform/db/Connection.h"
#include "platform/db/QueuedWriteTransaction.h"

#include <QDateTime>

bool PreparaSceltaNumerazione(vlt::db::Connection &conn) {
    return conn.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS SceltaNumerazione "
                                    "(IDScelta INTEGER PRIMARY KEY, DataScelta VARCHAR(19))"));
}

bool SceltaNumerazioneDovuta(vlt::db::Connection &conn) {
    if (!PreparaSceltaNumerazione(conn))
        return false;
    bool ok = false;
    // A failed count can also convert to 0, so ok is tested as well; a failed read means "not
    // due".
    const int fatte = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM SceltaNumerazione"), {}, &ok).toInt();
    if (!ok || fatte > 0)
        return false;
    const QVariant voce = conn.scalar(QStringLiteral("SELECT IDProtocollo FROM Protocolli LIMIT 1"), {}, &ok);
    return ok && voce.isNull();
}

bool MemorizzaSceltaNumerazione(vlt::db::Connection &conn, bool separata) {
    if (!PreparaSceltaNumerazione(conn))
        return false;
    {
        // The block ends the transaction before AllineaNumerazione uses the connection.
        vlt::db::QueuedWriteTransaction t(conn);
        // The DELETE frees key 1, so storing the choice again replaces the row.
        if (!t.active() ||
            !conn.exec(QStringLiteral("UPDATE Opzioni SET ProtocolloSeparatoEntrataUscita = ?"),
                       {separata ? 1 : 0}) ||
            !conn.exec(QStringLiteral("DELETE FROM SceltaNumerazione")) ||
            !conn.exec(QStringLiteral("INSERT INTO SceltaNumerazione (IDScelta, DataScelta) VALUES (1, ?)"),
                       {QDateTime::currentDateTime()}) ||
            !t.commit())
            return false;
    }
    AllineaNumerazione(conn);
    return true;
}
