#pragma once
// What a save re-checks under its write turn: the user may still see the
// entry he saves and any case it links to. His sectors may have changed
// since the window read them.

#include "core/database/LetturaValore.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QVariant>

#include <functional>

enum class EsitoVisibilitaSalvataggio { Visibile, Rifiutato, LetturaFallita };

// An entry's save by user idUtente (0: no user to check, a routine of the
// program): IDProtocollo 0 for a new entry; IDPratica the case chosen (Null
// or empty: none; invalid: the case is not among the values saved). Refused
// (with the message in *rifiuto) when he may no longer see the stored entry,
// when he chooses another case over a link he may not see, or when the case
// chosen is one he may not see and the entry does not already hold. Shows
// nothing.
EsitoVisibilitaSalvataggio VerificaVisibilitaProtocollo(vlt::db::Connection &c, int idUtente,
                                                        int IDProtocollo, const QVariant &IDPratica,
                                                        QString *rifiuto, GuastoDB *guasto);

// A case file's save, after its own statement: refused when he may no longer
// see the case as stored now; a new case (nuova) in a sector he was taken out
// of meanwhile is refused with its own message.
EsitoVisibilitaSalvataggio VerificaVisibilitaPratica(vlt::db::Connection &c, int idUtente, int IDPratica,
                                                     bool nuova, QString *rifiuto, GuastoDB *guasto);

// An entry's save, after its own statement under the same turn: the entry as
// written is one he may see. A sector chosen from a list read before he was
// taken out of it would store what he may not see; refused.
EsitoVisibilitaSalvataggio VerificaProtocolloScritto(vlt::db::Connection &c, int idUtente, int IDProtocollo,
                                                     QString *rifiuto, GuastoDB *guasto);

enum class TipoRecord { Protocollo, Pratica };

// A stored entry or case as he means to write on it outside its save (a
// tick, a reminder, a fingerprint, a log row, a state): refused (VZ01) when
// he may no longer see it. One deleted meanwhile is no refusal.
EsitoVisibilitaSalvataggio VerificaVisibilitaRecord(vlt::db::Connection &c, int idUtente, TipoRecord tipo,
                                                    int IDRecord, QString *rifiuto, GuastoDB *guasto);

enum class EsitoScritturaRecord { Scritta, Rifiutata, Fallita };

// scrivi() on a stored record under the write turn (inside the caller's
// transaction when one is open), once VerificaVisibilitaRecord let it:
// refused, nothing is written and *motivo holds the message; failed (the
// read, the turn, scrivi() or the commit), *motivo says why.
EsitoScritturaRecord ScriviSeVisibile(vlt::db::Connection &c, int idUtente, TipoRecord tipo, int IDRecord,
                                      const std::function<bool()> &scrivi, QString *motivo);
