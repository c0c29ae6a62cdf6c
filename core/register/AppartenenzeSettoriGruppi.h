#pragma once
// The only writers of the membership rows: users in sectors
// (DettaglioSettoriUtenti) and contacts in groups (DettaglioGruppiContatti).
// Failures are reported here; the caller is not told.

#include "platform/db/Connection.h"
#include <QString>

void MemorizzaSettoreUtente(vlt::db::Connection &conn, int idSettore, int idUtente);
// Every row of that user in that sector; never for the built-in administrator.
void EliminaSettoreUtente(vlt::db::Connection &conn, int idSettore, int idUtente);
// Every row of the sector, the administrator's included.
void EliminaUtentiSettore(vlt::db::Connection &conn, int idSettore);

void MemorizzaGruppoContatto(vlt::db::Connection &conn, int idGruppo, const QString &idContatto);
void EliminaGruppoContatto(vlt::db::Connection &conn, int idGruppo, const QString &idContatto);
// The contact's rows in every group.
void EliminaAssociazioneAGruppi(vlt::db::Connection &conn, const QString &idContatto);
// Every member row of the group.
void SvuotaGruppo(vlt::db::Connection &conn, int idGruppo);
