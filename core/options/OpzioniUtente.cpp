/*
 * Moves one user's options between the Utenti row and memory. A read folds the two stored route
 * flags into a single mode, and ScriviModoInvioEmail splits a mode back into the two flags.
 * NormalizzaOpzioniUtente rewrites the row so that it holds what a read already reports. The
 * writers change the database alone; the copy in memory needs its own call to
 * AggiornaOpzioneUtenteInMemoria.
 */
#include "core/options/OpzioniUtente.h"

#include "core/database/DataAccess.h"
#include "platform/db/Connection.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"

int ModoInvioEmailDa(bool tramiteCDO, bool tramiteOutlook) {
    // Outlook is tested first, so the pair (1, 1) gives 2 and not 1. NormalizzaOpzioniUtente
    // settles the same pair in the table and must keep the same preference.
    if (tramiteOutlook)
        return InvioOutlook;
    return tramiteCDO ? InvioSMTP : InvioClientPredefinito;
}

std::optional<ValoriOpzioniUtente> LeggiOpzioniUtente(vlt::db::Connection &conn, int IDUtente, bool *letto) {
    vlt::db::Recordset r = conn.query(
        QStringLiteral("SELECT InvioEmailTramiteCDO, InvioEmailTramiteOutlook, StampaCodBarre, "
                       "MargineSinistroEtichetta, MargineSuperioreEtichetta, DopoAssociazioneFile, "
                       "OrdinamentoProtocolliCrescente, StampanteEtichette, NoteInListaProtocolli, "
                       "EstraiAllegatiDaEmail, NumProtocolloInEmail, OrdinamentoPraticheCrescente "
                       "FROM Utenti WHERE IDUtente = ?"),
        {IDUtente});
    // Set before the row test: a user with no row gives true and no value, a query that did not
    // open gives false and no value.
    if (letto)
        *letto = r.isOpen();
    if (!r.hasCurrent())
        return std::nullopt;
    // A Null column converts to 0 and so reads as false; a number other than 0, such as -1, reads
    // as true.
    auto flag = [&](const char *c) { return r.value(QLatin1String(c)).toInt() != 0; };
    auto testo = [&](const char *c) { return r.value(QLatin1String(c)).toString(); };
    ValoriOpzioniUtente v;
    v.StampanteEtichette = testo("StampanteEtichette");
    v.MargineSinistroEtichetta = testo("MargineSinistroEtichetta");
    v.MargineSuperioreEtichetta = testo("MargineSuperioreEtichetta");
    v.StampaCodBarre = flag("StampaCodBarre");
    v.ModoInvio = ModoInvioEmailDa(flag("InvioEmailTramiteCDO"), flag("InvioEmailTramiteOutlook"));
    v.DopoAssociazioneFile = r.value(QStringLiteral("DopoAssociazioneFile")).toInt();
    v.EstraiAllegatiDaEmail = flag("EstraiAllegatiDaEmail");
    v.NoteInListaProtocolli = flag("NoteInListaProtocolli");
    v.OrdinamentoProtocolliCrescente = flag("OrdinamentoProtocolliCrescente");
    v.OrdinamentoPraticheCrescente = flag("OrdinamentoPraticheCrescente");
    v.NumProtocolloInEmail = flag("NumProtocolloInEmail");
    return v;
}

bool ScriviOpzioneUtente(vlt::db::Connection &conn, int IDUtente, const QString &colonna,
                         const QVariant &valore) {
    // Only a variant whose type is exactly Bool is converted; an int 5 or the text "true" goes on
    // unchanged.
    const QVariant v = valore.typeId() == QMetaType::Bool ? QVariant(valore.toBool() ? 1 : 0) : valore;
    return UpdateField(conn, QStringLiteral("Utenti"), colonna, v, QStringLiteral("IDUtente = ?"),
                       {IDUtente});
}

bool NormalizzaOpzioniUtente(vlt::db::Connection &conn, int IDUtente) {
    // The && skips the second update when the first fails. Each WHERE matches only a row that
    // still needs the change, so a second run alters nothing.
    return vlt::db::writeInTurn(conn, [&] {
        return conn.exec(QStringLiteral("UPDATE Utenti SET InvioEmailTramiteCDO = 0 WHERE IDUtente = ? AND "
                                        "InvioEmailTramiteCDO <> 0 AND InvioEmailTramiteOutlook <> 0"),
                         {IDUtente}) &&
               conn.exec(QStringLiteral("UPDATE Utenti SET DopoAssociazioneFile = 0 WHERE IDUtente = ? AND "
                                        "DopoAssociazioneFile IS NULL"),
                         {IDUtente});
    });
}

bool ScriviModoInvioEmail(vlt::db::Connection &conn, int IDUtente, int modo) {
    return vlt::db::writeInTurn(conn, [&] {
        return conn.exec(
            QStringLiteral("UPDATE Utenti SET InvioEmailTramiteCDO = ?, InvioEmailTramiteOutlook = ? "
                           "WHERE IDUtente = ?"),
            {modo == InvioSMTP ? 1 : 0, modo == InvioOutlook ? 1 : 0, IDUtente});
    });
}

// Column names are compared exactly, and a column outside this list, such as DopoAssociazioneFile,
// leaves o as it was without telling the caller.
void AggiornaOpzioneUtenteInMemoria(OpzioniUtenteCorrente &o, const QString &c, bool v) {
    if (c == QLatin1String("StampaCodBarre"))
        o.StampaCodBarre = v;
    else if (c == QLatin1String("EstraiAllegatiDaEmail"))
        o.EstraiAllegatiDaEmail = v;
    else if (c == QLatin1String("NoteInListaProtocolli"))
        o.NoteInListaProtocolli = v;
    else if (c == QLatin1String("OrdinamentoProtocolliCrescente"))
        o.OrdinamentoProtocolliCrescente = v;
    else if (c == QLatin1String("OrdinamentoPraticheCrescente"))
        o.OrdinamentoPraticheCrescente = v;
    else if (c == QLatin1String("NumProtocolloInEmail"))
        o.NumProtocolloInEmail = v;
}
