/*
 * Carries out the exchanges with the notice-board service: the opening checks, the publish run and
 * the withdrawal. Each step sends one request through the ServizioAlbo it is given, tells the
 * outcome from the token the answer begins with, and returns it in a small result struct. Numbers
 * taken from field 2 of an answer must pass IdentificativoValido before they go into a later
 * request. Publishing has a fixed order, since the data request yields the publication number that
 * the uploads and the going-online request need. The local Pubblicato flag is written only after
 * an answer that settles it.
 */
#include "core/noticeboard/PubblicazioneAlbo.h"

#include "core/database/DataAccess.h"
#include "core/files/RecordFolders.h"
#include "core/register/VisibilitaSalvataggio.h"
#include "core/signin/LogOperazioni.h"
#include "core/text/Language.h"

namespace {
bool impostaPubblicato(vlt::db::Connection &conn, const VoceAlbo &voce, bool valore) {
    return UpdateField(conn, QStringLiteral("Protocolli"), QStringLiteral("Pubblicato"), valore,
                       QStringLiteral("IDProtocollo = ?"), {voce.IDProtocollo});
}

QString direzione(const VoceAlbo &voce) {
    return LeggiStringaLingua(voce.Entrata ? QStringLiteral("0103") : QStringLiteral("0104"));
}

// Fills in only [D]. The [P] mark is left in the text for the two log functions, which replace it
// once the whole sentence is joined.
QString numeroDel(const VoceAlbo &voce) {
    return LeggiStringaLingua(QStringLiteral("0108")).replace(QLatin1String("[D]"), voce.DataProtocollo);
}

// Asked before the service is: the publication and its withdrawal write on
// the entry, which he may no longer see. The message or the failed read in
// *motivo.
EsitoVisibilitaSalvataggio visibile(vlt::db::Connection &conn, int idUtente, const VoceAlbo &voce,
                                    QString *motivo) {
    GuastoDB g;
    const EsitoVisibilitaSalvataggio v =
        VerificaVisibilitaRecord(conn, idUtente, TipoRecord::Protocollo, voce.IDProtocollo, motivo, &g);
    // A failed read leaves its text in g, so it is copied here and the callers find the reason in
    // one string for both outcomes.
    if (v == EsitoVisibilitaSalvataggio::LetturaFallita)
        *motivo = g.descrizione;
    return v;
}

QString identificativoNonValido() {
    return LeggiStringaLingua(QStringLiteral("AB10"));
}
// The type's key from field 2 of an answer, when it is one.
VerificaApertura tipologiaDa(const QString &risposta) {
    VerificaApertura r;
    const QString id = CampoRisposta(risposta, 2);
    // For "_ESISTE_;12" field 2 is "12" and is accepted. With no second field the text is empty,
    // which is not 1 to 18 digits, so r keeps its initial Fallita and gains only the message.
    if (!IdentificativoValido(id)) {
        r.errore = identificativoNonValido();
        return r;
    }
    r.IDTipologia = id;
    r.esito = VerificaApertura::TipologiaNota;
    return r;
}

// What the service holds for the entry after a data request it did not
// confirm: nothing (DatiRifiutati), the publication this run made
// (InvioInterrotto, its number in *IDPubblicazione), or it cannot be told.
EsitoPubblicazione::Esito statoDopoRichiesta(ServizioAlbo &s, const ImpostazioniAlbo &imp,
                                             const VoceAlbo &voce, QString *IDPubblicazione) {
    // This only asks, so the ordinary Interroga will do even though it may send a GET twice.
    const EsitoRichiesta e = s.Interroga(IndirizzoPubblicazioneEsistente(imp, voce.IDProtocollo));
    if (!e.ok())
        return EsitoPubblicazione::StatoIgnoto;
    if (RispostaInizia(e.testo, kRispostaNonPubblicata))
        return EsitoPubblicazione::DatiRifiutati;
    // The token alone is not enough: without a usable number the run could not address its
    // uploads, so such an answer falls through to StatoIgnoto.
    if (RispostaInizia(e.testo, kRispostaPubblicata) && IdentificativoValido(CampoRisposta(e.testo, 2))) {
        *IDPubblicazione = CampoRisposta(e.testo, 2);
        return EsitoPubblicazione::InvioInterrotto;
    }
    return EsitoPubblicazione::StatoIgnoto;
}
} // namespace

// Asks about the entry first and about its type only when the entry is not already published and
// the address was not refused. The type's key is thus looked up only when a publication can still
// follow.
VerificaApertura VerificaAperturaPubblica(vlt::db::Connection &conn, ServizioAlbo &s,
                                          const ImpostazioniAlbo &imp, const VoceAlbo &voce) {
    VerificaApertura r;
    const EsitoRichiesta esiste = s.Interroga(IndirizzoPubblicazioneEsistente(imp, voce.IDProtocollo));
    if (!esiste.ok()) {
        r.errore = esiste.errore;
        return r;
    }
    if (RispostaInizia(esiste.testo, kRispostaPubblicata)) {
        // Brings the local flag into line with the service, which may hold a publication that the
        // entry does not show.
        impostaPubblicato(conn, voce, true);
        r.esito = VerificaApertura::GiaPubblicata;
        return r;
    }
    if (RispostaInizia(esiste.testo, kRispostaIPNonValido)) {
        r.esito = VerificaApertura::IndirizzoNonValido;
        return r;
    }
    const EsitoRichiesta tipo = s.Interroga(IndirizzoTipologiaEsistente(imp, voce.Tipologia));
    if (!tipo.ok()) {
        r.errore = tipo.errore;
        return r;
    }
    // Any answer without this token counts as an unknown type, not as a failure.
    if (!RispostaInizia(tipo.testo, kRispostaEsiste)) {
        r.esito = VerificaApertura::TipologiaSconosciuta;
        return r;
    }
    return tipologiaDa(tipo.testo);
}

VerificaApertura AggiungiTipologia(ServizioAlbo &s, const ImpostazioniAlbo &imp, const VoceAlbo &voce) {
    const EsitoRichiesta e = s.Interroga(IndirizzoAggiungiTipologia(imp, voce.Tipologia));
    if (!e.ok()) {
        VerificaApertura r;
        r.errore = e.errore;
        return r;
    }
    // Success rests on field 2 being a valid key; the answer's token is not examined here.
    return tipologiaDa(e.testo);
}

VerificaGestione VerificaPubblicazione(vlt::db::Connection &conn, ServizioAlbo &s,
                                       const ImpostazioniAlbo &imp, const VoceAlbo &voce) {
    VerificaGestione r;
    const EsitoRichiesta e = s.Interroga(IndirizzoPubblicazioneEsistente(imp, voce.IDProtocollo));
    if (!e.ok()) {
        r.errore = e.errore;
        return r;
    }
    // The order of these tests does not matter: the tokens are compared from the first character,
    // and "_NON__PUBBLICATA_" does not begin with "_PUBBLICATA_".
    if (RispostaInizia(e.testo, kRispostaNonPubblicata)) {
        impostaPubblicato(conn, voce, false);
        r.esito = VerificaGestione::NonPubblicata;
    } else if (RispostaInizia(e.testo, kRispostaPubblicata)) {
        r.IDPubblicazione = CampoRisposta(e.testo, 2);
        if (IdentificativoValido(r.IDPubblicazione)) {
            r.esito = VerificaGestione::Pubblicata;
        } else {
            // Cleared so that a caller cannot pass an unusable number on to a withdrawal; esito
            // stays Fallita.
            r.IDPubblicazione.clear();
            r.errore = identificativoNonValido();
        }
    } else if (RispostaInizia(e.testo, kRispostaIPNonValido)) {
        r.esito = VerificaGestione::IndirizzoNonValido;
    } else {
        // The service did answer, but with none of the known tokens; Fallita is kept for no answer
        // or an unusable number.
        r.esito = VerificaGestione::Altro;
    }
    return r;
}

QList<RawDirEntry> VociPubblicabili(const QString &cartella) {
    QList<RawDirEntry> r;
    if (cartella.isEmpty())
        return r;
    // Read by their bytes, as the entry's documents list reads them.
    for (const RawDirEntry &e : VociCartellaDocumenti(cartella))
        if (!e.dir && e.name.right(3).compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
            r << e;
    return r;
}

// Built on VociPubblicabili, so filter and order are the same and both lists match index by index.
QStringList DocumentiPubblicabili(const QString &cartella) {
    QStringList r;
    for (const RawDirEntry &e : VociPubblicabili(cartella))
        r << e.path;
    return r;
}

// 5 March 2024 gives "05/03/2024"; an invalid date gives an empty text.
QString TestoDataAlbo(const QDate &d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// The start day is not counted: 1 March to 16 March gives 15, the same day gives 0, and an end
// before the start gives a negative number.
int GiorniPubblicazione(const QDate &inizio, const QDate &fine) {
    return int(inizio.daysTo(fine));
}

EsitoPubblicazione PubblicaDocumento(vlt::db::Connection &conn, ServizioAlbo &s, const ImpostazioniAlbo &imp,
                                     const VoceAlbo &voce, const DatiPubblicazione &dati,
                                     const QStringList &file, const std::function<void(int)> &avanzamento,
                                     int idUtente) {
    EsitoPubblicazione r;
    if (!IdentificativoValido(dati.IDTipologia)) {
        r.errore = identificativoNonValido();
        return r;
    }
    QString motivo;
    // A refusal and a failed read go to different fields, so the caller can tell "not allowed"
    // from "could not check".
    if (const auto v = visibile(conn, idUtente, voce, &motivo); v != EsitoVisibilitaSalvataggio::Visibile) {
        (v == EsitoVisibilitaSalvataggio::Rifiutato ? r.rifiuto : r.errore) = motivo;
        return r;
    }
    // Sent once: the service makes a publication for every copy it receives.
    const EsitoRichiesta richiesta = s.InterrogaUnaVolta(IndirizzoRiceviDati(imp, voce, dati));
    if (!richiesta.ok() || !RispostaInizia(richiesta.testo, kRispostaOK)) {
        r.annullata = richiesta.stato == EsitoRichiesta::Annullata;
        r.errore = richiesta.errore;
        if (r.annullata)
            return r;
        // The service may have stored it without our hearing: a publication it
        // holds now is this run's, and the run goes on with it, so that the
        // entry is never marked published with nothing online.
        r.statoChiesto = true;
        // On InvioInterrotto the helper has also stored the number of the publication found, and
        // the uploads below use it.
        r.esito = statoDopoRichiesta(s, imp, voce, &r.IDPubblicazione);
        if (r.esito != EsitoPubblicazione::InvioInterrotto)
            return r;
        // The run continues as if the request had been confirmed, so the lost answer's error must
        // not remain in the result.
        r.errore.clear();
    } else {
        r.IDPubblicazione = CampoRisposta(richiesta.testo, 2);
        if (!IdentificativoValido(r.IDPubblicazione)) {
            r.IDPubblicazione.clear();
            r.errore = identificativoNonValido();
            return r;
        }
    }

    // Set ahead of the uploads: from here a publication exists at the service, so an early return
    // reports it as half-made, with its number, unless a later step sets another outcome.
    r.esito = EsitoPubblicazione::InvioInterrotto;
    // The address depends on the publication and not on the file, so it is split once and serves
    // every upload.
    const IndirizzoUploadDiviso parti = DividiIndirizzoUpload(IndirizzoUpload(imp, r.IDPubblicazione));
    if (!parti.Valido) {
        r.errore = parti.Errore;
        return r;
    }
    if (avanzamento)
        avanzamento(0);
    for (const QString &percorso : file) {
        // Each file is read just before it is sent, so the contents are not all held in memory
        // together. Every upload carries the same file name, whatever the document is called.
        const QByteArray rq =
            CreaRichiestaUpload(LeggiFileBinario(percorso), parti, QStringLiteral("file"),
                                QStringLiteral("x.pdf"), QStringLiteral("application/octet-stream"));
        const EsitoRichiesta invio = s.InviaFile(parti, rq);
        // The first failure ends the run; files already sent stay with the publication, and
        // inviati tells how many were answered.
        if (!invio.ok()) {
            r.annullata = invio.stato == EsitoRichiesta::Annullata;
            r.errore = invio.errore;
            return r;
        }
        ++r.inviati;
        if (avanzamento)
            avanzamento(r.inviati);
    }

    const EsitoRichiesta online = s.Interroga(IndirizzoMettiOnLine(imp, r.IDPubblicazione));
    // Tested before the general failure, because a cancelled wait is also not ok() and would
    // otherwise be treated as a lost answer and asked about again.
    if (online.stato == EsitoRichiesta::Annullata) {
        r.annullata = true;
        return r;
    }
    if (!online.ok()) {
        // The answer was lost, not refused: the service may have put it
        // online all the same, and the flag follows what it holds.
        r.statoChiesto = true;
        // The number must match as well as the token: if this run made "57", an answer of
        // "_PUBBLICATA_;57" confirms it, while "58" is another publication and gives
        // OnlineRifiutato. The error reported is that of the going-online request, not of this
        // question.
        const EsitoRichiesta e = s.Interroga(IndirizzoPubblicazioneEsistente(imp, voce.IDProtocollo));
        if (!e.ok() || !RispostaInizia(e.testo, kRispostaPubblicata) ||
            CampoRisposta(e.testo, 2) != r.IDPubblicazione) {
            r.esito = EsitoPubblicazione::OnlineRifiutato;
            r.errore = online.errore;
            return r;
        }
    } else if (!RispostaInizia(online.testo, kRispostaOnline)) {
        r.esito = EsitoPubblicazione::OnlineRifiutato;
        r.errore = online.errore;
        return r;
    }
    // Reached by a direct confirmation or by the matching answer to the second question; both set
    // the flag and write the log row.
    impostaPubblicato(conn, voce, true);
    MemorizzaOperazione(conn, TestoLogPubblicazione(voce), voce.IDProtocollo, 0);
    r.esito = EsitoPubblicazione::Online;
    return r;
}

EsitoRitiro RitiraPubblicazione(vlt::db::Connection &conn, ServizioAlbo &s, const ImpostazioniAlbo &imp,
                                const VoceAlbo &voce, const QString &IDPubblicazione, bool registra,
                                int idUtente) {
    EsitoRitiro r;
    if (!IdentificativoValido(IDPubblicazione)) {
        r.errore = identificativoNonValido();
        return r;
    }
    // The message goes straight into r.errore for a refusal and a failed read alike, and esito is
    // still Fallita.
    if (visibile(conn, idUtente, voce, &r.errore) != EsitoVisibilitaSalvataggio::Visibile)
        return r;
    const EsitoRichiesta e = s.Interroga(IndirizzoEliminaPubblicazione(imp, IDPubblicazione));
    if (!e.ok()) {
        r.errore = e.errore;
        return r;
    }
    // The service answered without confirming, so the flag and the log are left alone.
    if (!RispostaInizia(e.testo, kRispostaEliminata)) {
        r.esito = EsitoRitiro::Rifiutata;
        return r;
    }
    impostaPubblicato(conn, voce, false);
    if (registra)
        MemorizzaOperazione(conn, TestoLogRitiro(voce), voce.IDProtocollo, 0);
    r.esito = EsitoRitiro::Eliminata;
    return r;
}

QString TestoLogPubblicazione(const VoceAlbo &voce) {
    QString t = LeggiStringaLingua(QStringLiteral("1755")) + QLatin1Char(' ') + direzione(voce) +
                QLatin1Char(' ') + numeroDel(voce);
    // Done on the joined text, so a [P] from any of its pieces is filled in.
    return t.replace(QLatin1String("[P]"), voce.NumProtocollo);
}

QString TestoLogRitiro(const VoceAlbo &voce) {
    // No space is added between the 1817 text and the number, so any gap has to come from the
    // language string itself.
    QString t = LeggiStringaLingua(QStringLiteral("1817")) + voce.NumProtocollo + QLatin1Char(' ') +
                direzione(voce) + QLatin1Char(' ') + numeroDel(voce);
    // The number stands in the "n. [P]" too, as in the publication's row.
    return t.replace(QLatin1String("[P]"), voce.NumProtocollo);
}
