#pragma once
// The only writers of the membership rows: users in sectors
// (DettaglioSettoriUtenti) and contacts in groups (DettaglioGruppiContatti).
// Each returns false on failure. Without guasto the failure is reported
// here; with it (inside a held transaction) it is only filled in, and the
// caller reports it once the transaction has ended.

#include "core/database/LetturaValore.h"
#include "platform/db/Connection.h"
#include <QString>

bool MemorizzaSettoreUtente(vlt::db::Connection &conn, int idSettore, int idUtente,
                            GuastoDB *guasto = nullptr);
// That user in that sector unless he is already there (another computer may
// have added him meanwhile).
bool AggiungiSettoreUtente(vlt::db::Connection &conn, int idSettore, int idUtente,
                           GuastoDB *guasto = nullptr);
// Every row of that user in that sector; never for the built-in administrator.
bool EliminaSettoreUtente(vlt::db::Connection &conn, int idSettore, int idUtente, GuastoDB *guasto = nullptr);
// Every row of the sector, the administrator's included.
bool EliminaUtentiSettore(vlt::db::Connection &conn, int idSettore, GuastoDB *guasto = nullptr);

bool MemorizzaGruppoContatto(vlt::db::Connection &conn, int idGruppo, const QString &idContatto,
                             GuastoDB *guasto = nullptr);
bool EliminaGruppoContatto(vlt::db::Connection &conn, int idGruppo, const QString &idContatto,
                           GuastoDB *guasto = nullptr);
// The contact's rows in every group.
bool EliminaAssociazioneAGruppi(vlt::db::Connection &conn, const QString &idContatto,
                                GuastoDB *guasto = nullptr);
// Every member row of the group.
bool SvuotaGruppo(vlt::db::Connection &conn, int idGruppo, GuastoDB *guasto = nullptr);
