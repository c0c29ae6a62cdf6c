#pragma once
// A register for the entry rules' tests: sectors 1 (seeded) and 2, the
// numbering options as each case sets them.

#include "DatabaseDelProgramma.h"
#include "TestDatabase.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/register/RegoleProtocollo.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"

#include <QDebug>

struct RegistroDelleRegole : DatabaseDelProgramma {
    RegistroDelleRegole(bool perVerso = false, bool perSettore = false) {
        ok =
            ok && c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria')") &&
            c.exec("UPDATE Opzioni SET ProtocolloSeparatoEntrataUscita = ?, ProtocolloSeparatoPerSettori = ?",
                   {perVerso ? 1 : 0, perSettore ? 1 : 0});
        ok = ok && AllineaNumerazione(c);
    }
    // Saves a new entry as the record bar does: the row, then its number, in
    // one write transaction. The number given, 0 on failure.
    int salva(const QString &data, int verso, int settore, const QString &oggetto = QStringLiteral("x"),
              const ScrittureNuovoProtocollo &s = {}) {
        vlt::db::QueuedWriteTransaction tx(c);
        QVariant chiave =
            c.query("SELECT COALESCE(MAX(IDProtocollo), 0) + 1 FROM Protocolli").row(0).value(0);
        int numero = 0;
        QString errore;
        // A preview number in the row must not count.
        if (!c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                    "IDSettore, Oggetto) VALUES (?, 999, ?, ?, ?, ?)",
                    {chiave, data, verso, settore ? QVariant(settore) : QVariant(), oggetto}) ||
            !CompletaNuovoProtocollo(c, chiave.toInt(), s, &numero, &errore) || !tx.commit()) {
            qWarning() << errore << c.lastError();
            return 0;
        }
        return numero;
    }
};
