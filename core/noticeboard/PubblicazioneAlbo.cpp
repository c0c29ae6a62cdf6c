#include "core/noticeboard/PubblicazioneAlbo.h"

#include "core/database/DataAccess.h"
#include "core/signin/LogOperazioni.h"
#include "core/text/Language.h"

#include <QDir>
#include <QFileInfo>

namespace {
bool impostaPubblicato(vlt::db::Connection &conn, const VoceAlbo &voce, bool valore) {
    return UpdateField(conn, QStringLiteral("Protocolli"), QStringLiteral("Pubblicato"), valore,
                       QStringLiteral("IDProtocollo = ?"), {voce.IDProtocollo});
}

QString direzione(const VoceAlbo &voce) {
    return LeggiStringaLingua(voce.Entrata ? QStringLiteral("0103") : QStringLiteral("0104"));
}

QString numeroDel(const VoceAlbo &voce) {
    return LeggiStringaLingua(QStringLiteral("0108")).replace(QLatin1String("[D]"), voce.DataProtocollo);
}

QString identificativoNonValido() {
    return LeggiStringaLingua(QStringLiteral("AB10"));
}
// The type's key from field 2 of an answer, when it is one.
VerificaApertura tipologiaDa(const QString &risposta) {
    VerificaApertura r;
    const QString id = CampoRisposta(risposta, 2);
    if (!IdentificativoValido(id)) {
        r.errore = identificativoNonValido();
        return r;
    }
    r.IDTipologia = id;
    r.esito = VerificaApertura::TipologiaNota;
    return r;
}

// What the service holds for the entry after a data request it did not confirm.
EsitoPubblicazione::Esito statoDopoRichiesta(vlt::db::Connection &conn, ServizioAlbo &s,
                                             const ImpostazioniAlbo &imp, const VoceAlbo &voce) {
    const EsitoRichiesta e = s.Interroga(IndirizzoPubblicazioneEsistente(imp, voce.IDProtocollo));
    if (!e.ok())
        return EsitoPubblicazione::StatoIgnoto;
    if (RispostaInizia(e.testo, kRispostaNonPubblicata))
        return EsitoPubblicazione::DatiRifiutati;
    if (RispostaInizia(e.testo, kRispostaPubblicata)) {
        impostaPubblicato(conn, voce, true);
        return EsitoPubblicazione::GiaRegistrata;
    }
    return EsitoPubblicazione::StatoIgnoto;
}
} // namespace

VerificaApertura VerificaAperturaPubblica(vlt::db::Connection &conn, ServizioAlbo &s,
                                          const ImpostazioniAlbo &imp, const VoceAlbo &voce) {
    VerificaApertura r;
    const EsitoRichiesta esiste = s.Interroga(IndirizzoPubblicazioneEsistente(imp, voce.IDProtocollo));
    if (!esiste.ok()) {
        r.errore = esiste.errore;
        return r;
    }
    if (RispostaInizia(esiste.testo, kRispostaPubblicata)) {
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
    if (RispostaInizia(e.testo, kRispostaNonPubblicata)) {
        impostaPubblicato(conn, voce, false);
        r.esito = VerificaGestione::NonPubblicata;
    } else if (RispostaInizia(e.testo, kRispostaPubblicata)) {
        r.IDPubblicazione = CampoRisposta(e.testo, 2);
        if (IdentificativoValido(r.IDPubblicazione)) {
            r.esito = VerificaGestione::Pubblicata;
        } else {
            r.IDPubblicazione.clear();
            r.errore = identificativoNonValido();
        }
    } else if (RispostaInizia(e.testo, kRispostaIPNonValido)) {
        r.esito = VerificaGestione::IndirizzoNonValido;
    } else {
        r.esito = VerificaGestione::Altro;
    }
    return r;
}

QStringList DocumentiPubblicabili(const QString &cartella) {
    if (cartella.isEmpty())
        return {};
    QStringList r;
    const QFileInfoList voci = QDir(cartella).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &f : voci)
        if (f.fileName().right(3).compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
            r << f.absoluteFilePath();
    return r;
}

QString TestoDataAlbo(const QDate &d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

int GiorniPubblicazione(const QDate &inizio, const QDate &fine) {
    return int(inizio.daysTo(fine));
}

EsitoPubblicazione PubblicaDocumento(vlt::db::Connection &conn, ServizioAlbo &s, const ImpostazioniAlbo &imp,
                                     const VoceAlbo &voce, const DatiPubblicazione &dati,
                                     const QStringList &file, const std::function<void(int)> &avanzamento) {
    EsitoPubblicazione r;
    if (!IdentificativoValido(dati.IDTipologia)) {
        r.errore = identificativoNonValido();
        return r;
    }
    const EsitoRichiesta richiesta = s.Interroga(IndirizzoRiceviDati(imp, voce, dati));
    if (!richiesta.ok() || !RispostaInizia(richiesta.testo, kRispostaOK)) {
        r.annullata = richiesta.stato == EsitoRichiesta::Annullata;
        r.errore = richiesta.errore;
        if (!r.annullata) {
            r.statoChiesto = true;
            r.esito = statoDopoRichiesta(conn, s, imp, voce);
        }
        return r;
    }
    r.IDPubblicazione = CampoRisposta(richiesta.testo, 2);
    if (!IdentificativoValido(r.IDPubblicazione)) {
        r.IDPubblicazione.clear();
        r.errore = identificativoNonValido();
        return r;
    }

    r.esito = EsitoPubblicazione::InvioInterrotto;
    const IndirizzoUploadDiviso parti = DividiIndirizzoUpload(IndirizzoUpload(imp, r.IDPubblicazione));
    if (!parti.Valido) {
        r.errore = parti.Errore;
        return r;
    }
    if (avanzamento)
        avanzamento(0);
    for (const QString &percorso : file) {
        const QByteArray rq =
            CreaRichiestaUpload(LeggiFileBinario(percorso), parti, QStringLiteral("file"),
                                QStringLiteral("x.pdf"), QStringLiteral("application/octet-stream"));
        const EsitoRichiesta invio = s.InviaFile(parti, rq);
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
    if (online.stato == EsitoRichiesta::Annullata) {
        r.annullata = true;
        return r;
    }
    if (!online.ok() || !RispostaInizia(online.testo, kRispostaOnline)) {
        r.esito = EsitoPubblicazione::OnlineRifiutato;
        r.errore = online.errore;
        return r;
    }
    impostaPubblicato(conn, voce, true);
    MemorizzaOperazione(conn, TestoLogPubblicazione(voce), voce.IDProtocollo, 0);
    r.esito = EsitoPubblicazione::Online;
    return r;
}

EsitoRitiro RitiraPubblicazione(vlt::db::Connection &conn, ServizioAlbo &s, const ImpostazioniAlbo &imp,
                                const VoceAlbo &voce, const QString &IDPubblicazione, bool registra) {
    EsitoRitiro r;
    if (!IdentificativoValido(IDPubblicazione)) {
        r.errore = identificativoNonValido();
        return r;
    }
    const EsitoRichiesta e = s.Interroga(IndirizzoEliminaPubblicazione(imp, IDPubblicazione));
    if (!e.ok()) {
        r.errore = e.errore;
        return r;
    }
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
    return t.replace(QLatin1String("[P]"), voce.NumProtocollo);
}

QString TestoLogRitiro(const VoceAlbo &voce) {
    QString t = LeggiStringaLingua(QStringLiteral("1817")) + voce.NumProtocollo + QLatin1Char(' ') +
                direzione(voce) + QLatin1Char(' ') + numeroDel(voce);
    // The number stands in the "n. [P]" too, as in the publication's row.
    return t.replace(QLatin1String("[P]"), voce.NumProtocollo);
}
