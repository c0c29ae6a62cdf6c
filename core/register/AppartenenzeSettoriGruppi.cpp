/*
 * Each public function supplies one SQL statement for a membership table and leaves running it and
 * handling a failure to esegui. No transaction is opened here, so a caller whose changes must
 * stand or fall together holds one around the calls and passes guasto.
 */
#include "core/register/AppartenenzeSettoriGruppi.h"

#include "core/startup/ErrorReport.h"

namespace {
bool esegui(vlt::db::Connection &conn, const QString &luogo, const QString &sql, const QVariantList &params,
            GuastoDB *guasto) {
    // The failure is caught in a local, so *guasto is written only when the statement fails and
    // keeps its earlier content on success.
    GuastoDB g;
    if (EseguiComando(conn, sql, params, &g))
        return true;
    if (guasto)
        *guasto = g;
    else
        MostraErrore(luogo, conn, g.numero, g.descrizione);
    return false;
}
} // namespace

// Inserts without looking for an existing pair; AggiungiSettoreUtente is the one that tests first.
bool MemorizzaSettoreUtente(vlt::db::Connection &conn, int idSettore, int idUtente, GuastoDB *guasto) {
    return esegui(conn, QStringLiteral("MemorizzaSettoreUtente "),
                  QStringLiteral("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (?, ?)"),
                  {idSettore, idUtente}, guasto);
}

bool AggiungiSettoreUtente(vlt::db::Connection &conn, int idSettore, int idUtente, GuastoDB *guasto) {
    // The SELECT yields its single row only while the pair is absent, so repeating the call adds
    // nothing. Each key is bound twice, first as the value to insert and then for the test: sector
    // 3 and user 7 bind 3, 7, 3, 7.
    return esegui(conn, QStringLiteral("AggiungiSettoreUtente "),
                  QStringLiteral("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) SELECT CAST(? AS "
                                 "INTEGER), CAST(? AS INTEGER) WHERE NOT EXISTS (SELECT 1 FROM "
                                 "DettaglioSettoriUtenti WHERE IDSettore = ? AND IDUtente = ?)"),
                  {idSettore, idUtente, idSettore, idUtente}, guasto);
}

bool EliminaSettoreUtente(vlt::db::Connection &conn, int idSettore, int idUtente, GuastoDB *guasto) {
    // User 1 gives true with nothing deleted and guasto untouched, so true does not prove that the
    // row is gone. EliminaUtentiSettore has no such exception.
    if (idUtente == 1)
        return true;
    return esegui(conn, QStringLiteral("EliminaSettoreUtente "),
                  QStringLiteral("DELETE FROM DettaglioSettoriUtenti WHERE IDSettore = ? AND IDUtente = ?"),
                  {idSettore, idUtente}, guasto);
}

bool EliminaUtentiSettore(vlt::db::Connection &conn, int idSettore, GuastoDB *guasto) {
    return esegui(conn, QStringLiteral("EliminaUtentiSettore "),
                  QStringLiteral("DELETE FROM DettaglioSettoriUtenti WHERE IDSettore = ?"), {idSettore},
                  guasto);
}

// The contact key is text while the group key is an integer; the deletes by contact below bind it
// as text too.
bool MemorizzaGruppoContatto(vlt::db::Connection &conn, int idGruppo, const QString &idContatto,
                             GuastoDB *guasto) {
    return esegui(conn, QStringLiteral("MemorizzaGruppoContatto "),
                  QStringLiteral("INSERT INTO DettaglioGruppiContatti (IDGruppo, IDContatto) VALUES (?, ?)"),
                  {idGruppo, idContatto}, guasto);
}

// Matches on the pair and not on a row key, so repeated rows of the same pair go together.
bool EliminaGruppoContatto(vlt::db::Connection &conn, int idGruppo, const QString &idContatto,
                           GuastoDB *guasto) {
    return esegui(conn, QStringLiteral("EliminaGruppoContatto "),
                  QStringLiteral("DELETE FROM DettaglioGruppiContatti WHERE IDGruppo = ? AND IDContatto = ?"),
                  {idGruppo, idContatto}, guasto);
}

bool EliminaAssociazioneAGruppi(vlt::db::Connection &conn, const QString &idContatto, GuastoDB *guasto) {
    return esegui(conn, QStringLiteral("EliminaAssociazioneAGruppi "),
                  QStringLiteral("DELETE FROM DettaglioGruppiContatti WHERE IDContatto = ?"), {idContatto},
                  guasto);
}

bool SvuotaGruppo(vlt::db::Connection &conn, int idGruppo, GuastoDB *guasto) {
    // Reported under the location word it has always carried.
    return esegui(conn, QStringLiteral("EliminaGruppoContatto "),
                  QStringLiteral("DELETE FROM DettaglioGruppiContatti WHERE IDGruppo = ?"), {idGruppo},
                  guasto);
}
