#include "core/register/AppartenenzeSettoriGruppi.h"

#include "core/startup/ErrorReport.h"
#include "core/database/LetturaValore.h"

namespace {
void esegui(const QString &luogo, const QString &sql, const QVariantList &params) {
    GuastoDB g;
    if (!EseguiComando(sql, params, &g))
        MostraErrore(luogo, g.numero, g.descrizione);
}
} // namespace

void MemorizzaSettoreUtente(int idSettore, int idUtente) {
    esegui(QStringLiteral("MemorizzaSettoreUtente "),
           QStringLiteral("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (?, ?)"),
           {idSettore, idUtente});
}

void EliminaSettoreUtente(int idSettore, int idUtente) {
    if (idUtente == 1)
        return;
    esegui(QStringLiteral("EliminaSettoreUtente "),
           QStringLiteral("DELETE FROM DettaglioSettoriUtenti WHERE IDSettore = ? AND IDUtente = ?"),
           {idSettore, idUtente});
}

void EliminaUtentiSettore(int idSettore) {
    esegui(QStringLiteral("EliminaUtentiSettore "),
           QStringLiteral("DELETE FROM DettaglioSettoriUtenti WHERE IDSettore = ?"), {idSettore});
}

void MemorizzaGruppoContatto(int idGruppo, const QString &idContatto) {
    esegui(QStringLiteral("MemorizzaGruppoContatto "),
           QStringLiteral("INSERT INTO DettaglioGruppiContatti (IDGruppo, IDContatto) VALUES (?, ?)"),
           {idGruppo, idContatto});
}

void EliminaGruppoContatto(int idGruppo, const QString &idContatto) {
    esegui(QStringLiteral("EliminaGruppoContatto "),
           QStringLiteral("DELETE FROM DettaglioGruppiContatti WHERE IDGruppo = ? AND IDContatto = ?"),
           {idGruppo, idContatto});
}

void EliminaAssociazioneAGruppi(const QString &idContatto) {
    esegui(QStringLiteral("EliminaAssociazioneAGruppi "),
           QStringLiteral("DELETE FROM DettaglioGruppiContatti WHERE IDContatto = ?"), {idContatto});
}

void SvuotaGruppo(int idGruppo) {
    // Reported under the location word it has always carried.
    esegui(QStringLiteral("EliminaGruppoContatto "),
           QStringLiteral("DELETE FROM DettaglioGruppiContatti WHERE IDGruppo = ?"), {idGruppo});
}
