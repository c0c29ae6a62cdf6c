#pragma once
// The only writers of the membership rows: users in sectors
// (DettaglioSettoriUtenti) and contacts in groups (DettaglioGruppiContatti).
// Failures are reported here; the caller is not told.

#include <QString>

void MemorizzaSettoreUtente(int idSettore, int idUtente);
// Every row of that user in that sector; never for the built-in administrator.
void EliminaSettoreUtente(int idSettore, int idUtente);
// Every row of the sector, the administrator's included.
void EliminaUtentiSettore(int idSettore);

void MemorizzaGruppoContatto(int idGruppo, const QString &idContatto);
void EliminaGruppoContatto(int idGruppo, const QString &idContatto);
// The contact's rows in every group.
void EliminaAssociazioneAGruppi(const QString &idContatto);
// Every member row of the group.
void SvuotaGruppo(int idGruppo);
