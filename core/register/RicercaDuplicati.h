#pragma once
// Looks for a stored record that a record being entered may repeat, so the
// entry windows can warn before a second copy is saved. Both only read.

#include "platform/db/Connection.h"
#include <QString>

// A register entry with the same contact, document type (by description),
// subject and document date (both empty match too). The direction takes no
// part. Only among the entries the signed-in user may see, since the warning
// shows the entry found. The IDProtocollo found, 0 when none (or after a
// reported failure, when *letto is false). With attesaMassimaMs, a lock
// another program holds is waited for that long, then told as busy (DB07).
int ProtocolloEsistente(vlt::db::Connection &conn, const QString &idContatto, const QString &tipoDocumento,
                        const QString &oggetto, const QString &entrataUscita, const QString &dataDocumento,
                        bool *letto = nullptr, int attesaMassimaMs = 0);

// A contact with the same legal status, name and town (and first name, for a
// person), or else with any one equal non-empty contact detail. Its
// IDContatto, or the empty text. *letto false: the search could not read
// (told once); before a save the reads wait within attesaMassimaMs.
QString ContattoEsistente(vlt::db::Connection &conn, const QString &statoGiuridico,
                          const QString &ragioneSociale, const QString &nome, const QString &comune,
                          const QString &telefono, const QString &fax, const QString &email,
                          const QString &pec, const QString &codFiscale, const QString &partIVA,
                          bool *letto = nullptr, int attesaMassimaMs = 0);
