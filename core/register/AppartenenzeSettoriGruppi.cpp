#include "core/register/AppartenenzeSettoriGruppi.h"

#include "core/database/LetturaValore.h"
#include "core/startup/ErrorReport.h"

namespace {
void esegui(vlt::db::Connection &conn, const QString &luogo, const QString &sql, const QVariantList &params) {
    GuastoDB g;
    if (!EseguiComando(conn, sql, params, &g))
        MostraErrore(luogo, g.numero, g.descrizione);
}
} // namespace

void MemorizzaSettoreUtente(vlt::db::Connection &conn, int idSettore, int idUtente) {
    esegui(conn, QStringLiteral("MemorizzaSettoreUtente "),
           QStringLiteral("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (?, ?)"),
           {idSettore, idUtente});
}

void EliminaSettoreUtente(vlt::db::Connection &conn, int idSettore, int idUtente) {
    if (idUtente == 1)
        return;
    esegui(conn, QStringLiteral("EliminaSettoreUtente "),
           QStringLiteral("DELETE FROM DettaglioSettoriUtenti WHERE IDSettore = ? AND IDUtente = ?"),
           {idSettore, idUtente});
}

void EliminaUtentiSettore(vlt::db::Connection &conn, int idSettore) {
    esegui(conn, QStringLiteral("EliminaUtentiSettore "),
           QStringLiteral("DELETE FROM DettaglioSettoriUtenti WHERE IDSettore = ?"), {idSettore});
}

void MemorizzaGruppoContatto(vlt::db::Connection &conn, int idGruppo, const QString &idContatto) {
    esegui(conn, QStringLiteral("MemorizzaGruppoContatto "),
           QStringLiteral("INSERT INTO DettaglioGruppiContatti (IDGruppo, IDContatto) VALUES (?, ?)"),
           {idGruppo, idContatto});
}

void EliminaGruppoContatto(vlt::db::Connection &conn, int idGruppo, const QString &idContatto) {
    esegui(conn, QStringLiteral("EliminaGruppoContatto "),
           QStringLiteral("DELETE FROM DettaglioGruppiContatti WHERE IDGruppo = ? AND IDContatto = ?"),
           {idGruppo, idContatto});
}

void EliminaAssociazioneAGruppi(vlt::db::Connection &conn, const QString &idContatto) {
    esegui(conn, QStringLiteral("EliminaAssociazioneAGruppi "),
           QStringLiteral("DELETE FROM DettaglioGruppiContatti WHERE IDContatto = ?"), {idContatto});
}

void SvuotaGruppo(vlt::db::Connection &conn, int idGruppo) {
    // Reported under the location word it has always carried.
    esegui(conn, QStringLiteral("EliminaGruppoContatto "),
           QStringLiteral("DELETE FROM DettaglioGruppiContatti WHERE IDGruppo = ?"), {idGruppo});
}
