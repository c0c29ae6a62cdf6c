/*
 * Decides whether a user may save or write on an entry or case, judging by what the database holds
 * at that moment. The Verifica functions answer Visibile, Rifiutato with a message in *rifiuto, or
 * LetturaFallita with the fault in *guasto, so a failed read never passes for permission.
 * ScriviSeVisibile runs such a check and the caller's write in one write turn, so the write starts
 * only after the check has passed.
 */
#include "core/register/VisibilitaSalvataggio.h"

#include "core/register/CondizioniVisibilita.h"
#include "core/text/Language.h"
#include "platform/db/QueuedWriteTransaction.h"

using E = EsitoVisibilitaSalvataggio;

EsitoVisibilitaSalvataggio VerificaVisibilitaProtocollo(vlt::db::Connection &c, int idUtente,
                                                        int IDProtocollo, const QVariant &IDPratica,
                                                        QString *rifiuto, GuastoDB *guasto) {
    if (idUtente <= 0)
        return E::Visibile;
    QVariant memorizzata;
    // A new entry has no stored row to check, so memorizzata stays null and any case chosen counts
    // as a new link.
    if (IDProtocollo > 0) {
        ProtocolloPerUtente p;
        if (!LeggiProtocolloPerUtente(c, idUtente, IDProtocollo, &p, guasto))
            return E::LetturaFallita;
        // One deleted meanwhile is the update's own message.
        if (p.esiste && !p.visibile) {
            *rifiuto = LeggiStringaLingua(QStringLiteral("VZ01"));
            return E::Rifiutato;
        }
        memorizzata = p.IDPratica;
    }
    if (!IDPratica.isValid())
        return E::Visibile;
    // Both ids are compared as trimmed text, so a number 12 and the text "12 " are the same case,
    // and null equals empty.
    const QString scelta = IDPratica.isNull() ? QString() : IDPratica.toString().trimmed();
    const QString tenuta = memorizzata.isNull() ? QString() : memorizzata.toString().trimmed();
    // Kept as stored (or dropped): the save keeps a hidden link as it is.
    if (scelta.isEmpty() || scelta == tenuta)
        return E::Visibile;
    // Replacing a link needs sight of both cases. With 7 stored and 9 chosen, 7 is checked first:
    // if it is hidden the save is refused with VZ02, even when 9 is visible.
    if (!tenuta.isEmpty()) {
        bool vedeTenuta = false;
        if (!LeggiPraticaVisibile(c, idUtente, tenuta.toInt(), &vedeTenuta, guasto))
            return E::LetturaFallita;
        if (!vedeTenuta) {
            *rifiuto = LeggiStringaLingua(QStringLiteral("VZ02"));
            return E::Rifiutato;
        }
    }
    // Text that is not a whole number skips the read and leaves vedeScelta false, so it is refused
    // with VZ03 like a hidden case.
    bool numero = false;
    const int id = scelta.toInt(&numero);
    bool vedeScelta = false;
    if (numero && !LeggiPraticaVisibile(c, idUtente, id, &vedeScelta, guasto))
        return E::LetturaFallita;
    if (!vedeScelta) {
        *rifiuto = LeggiStringaLingua(QStringLiteral("VZ03"));
        return E::Rifiutato;
    }
    return E::Visibile;
}

EsitoVisibilitaSalvataggio VerificaVisibilitaPratica(vlt::db::Connection &c, int idUtente, int IDPratica,
                                                     bool nuova, QString *rifiuto, GuastoDB *guasto) {
    if (idUtente <= 0 || IDPratica <= 0)
        return E::Visibile;
    QVariant riga;
    bool visibile = false;
    // The count tells a deleted case from a hidden one: with no row left the answer is Visibile,
    // and only a row that exists but is not visible is refused.
    if (!LeggiValore(c, QStringLiteral("SELECT COUNT(*) FROM Pratiche WHERE IDPratica = ?"), {IDPratica},
                     &riga, guasto) ||
        !LeggiPraticaVisibile(c, idUtente, IDPratica, &visibile, guasto))
        return E::LetturaFallita;
    if (riga.toLongLong() > 0 && !visibile) {
        *rifiuto = LeggiStringaLingua(nuova ? QStringLiteral("VY01") : QStringLiteral("VZ01"));
        return E::Rifiutato;
    }
    return E::Visibile;
}

EsitoVisibilitaSalvataggio VerificaProtocolloScritto(vlt::db::Connection &c, int idUtente, int IDProtocollo,
                                                     QString *rifiuto, GuastoDB *guasto) {
    if (idUtente <= 0)
        return E::Visibile;
    bool visibile = false;
    // No separate existence test here: whatever the read does not report as visible is refused.
    if (!LeggiProtocolloVisibile(c, idUtente, IDProtocollo, &visibile, guasto))
        return E::LetturaFallita;
    if (visibile)
        return E::Visibile;
    *rifiuto = LeggiStringaLingua(QStringLiteral("VY01"));
    return E::Rifiutato;
}

EsitoVisibilitaSalvataggio VerificaVisibilitaRecord(vlt::db::Connection &c, int idUtente, TipoRecord tipo,
                                                    int IDRecord, QString *rifiuto, GuastoDB *guasto) {
    // The invalid QVariant ends the entry check after the stored row, with no case link examined;
    // false selects the VZ01 message for a case.
    return tipo == TipoRecord::Protocollo
               ? VerificaVisibilitaProtocollo(c, idUtente, IDRecord, QVariant(), rifiuto, guasto)
               : VerificaVisibilitaPratica(c, idUtente, IDRecord, false, rifiuto, guasto);
}

EsitoScritturaRecord ScriviSeVisibile(vlt::db::Connection &c, int idUtente, TipoRecord tipo, int IDRecord,
                                      const std::function<bool()> &scrivi, QString *motivo) {
    // Fallita is the starting value and only a refusal changes it, so a failed read, turn, write
    // or commit needs no case of its own.
    auto esito = EsitoScritturaRecord::Fallita;
    QString m;
    bool occupato = false;
    const bool scritta = vlt::db::writeInTurn(
        c,
        [&] {
            GuastoDB g;
            const E v = VerificaVisibilitaRecord(c, idUtente, tipo, IDRecord, &m, &g);
            if (v == E::Rifiutato)
                esito = EsitoScritturaRecord::Rifiutata;
            else if (v == E::LetturaFallita)
                m = g.descrizione;
            return v == E::Visibile && scrivi();
        },
        &occupato);
    if (scritta)
        return EsitoScritturaRecord::Scritta;
    // An empty m means that neither a refusal nor a failed read left a text, so the reason comes
    // from the turn being busy or from the connection's last error.
    if (esito == EsitoScritturaRecord::Fallita && m.isEmpty())
        m = occupato ? LeggiStringaLingua(QStringLiteral("DB07")) : c.lastError();
    if (motivo)
        *motivo = m;
    return esito;
}
