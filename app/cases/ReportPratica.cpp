/*
 * Composes the prints of a case into the report window: a detail sheet or a label for one case,
 * and the list of cases. The two single-case prints share scheda, which gathers the values, reads
 * an HTML template and fills a request, while the list draws on a source of its own. The request
 * carries a callback, prossimaUnita, that hands over one piece of text at a time and ends the
 * print by returning false. Sources sit in a shared_ptr that the callback copies, so they live as
 * long as the request does.
 */
#include "app/cases/ReportPratica.h"

#include "app/print/SequenzaReport.h"
#include "app/print/frmStampaReport.h"
#include "controls/html-report/Quorvel_ML.h"
#include "core/print/FontCodiceABarre.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/register/ModelliProtocollo.h"
#include "core/startup/ErrorReport.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <memory>

namespace {

// Error numbers of the failure message.
constexpr int kErrFileNonTrovato = 53;
// Goes with values that could not be read for one case. Failures of the composed sources pass the
// connection's own native error instead.
constexpr int kErrDati = 3021;

void mostraErrore(const QString &procedura, int numero, const QString &descrizione) {
    MostraErrore(procedura + QLatin1Char(' '), numero, descrizione);
}

void nessunaPratica() {
    vlt::dialogs::MsgBox(LeggiStringaLingua("0658"), vlt::dialogs::Exclamation, LeggiStringaLingua("0014"));
}

// The whole template as one text, its lines joined.
bool leggiModello(const QString &path, QString *testo, QString *errore) {
    // The pieces are appended to what testo already holds, so the caller passes an empty string.
    LettoreModello l;
    if (!l.apri(path, errore))
        return false;
    QString pezzo;
    while (l.prossimoPezzo(&pezzo))
        *testo += pezzo;
    return true;
}

vlt::print::RichiestaReport::Uscita uscita(bool anteprima) {
    return anteprima ? vlt::print::RichiestaReport::Uscita::Anteprima
                     : vlt::print::RichiestaReport::Uscita::StampaDiretta;
}

// Composes the source's units; a failed read ends the composition (nothing
// half-made is shown) and is said.
template <typename Sorgente>
bool componi(vlt::db::Connection &c, vlt::print::frmStampaReport &report, vlt::print::RichiestaReport &q,
             const std::shared_ptr<Sorgente> &sorgente, const QString &procedura) {
    // The source is opened by the caller. Here it is drained through the callback while
    // EseguiReport runs, and the result says whether it came to its end without an error.
    vlt::quorvel::Quorvel_ML *k = report.Quorvel1;
    q.prossimaUnita = [sorgente, k](QString *u) {
        if (sorgente->prossimaUnita(u))
            return true;
        // False from the source means either that it is finished or that a read failed, and the
        // error text tells the two apart.
        if (sorgente->errore().isEmpty())
            return false;
        // After a cancel the callback answers true with an empty unit, because false would read as
        // the normal end of the report.
        k->AnnullaComposizione();
        u->clear();
        return true;
    };
    vlt::print::EseguiReport(report, q);
    // The callback can do no more than cancel, so the error is looked at again once the report has
    // returned. That gives one message, after the composition is over.
    if (!sorgente->errore().isEmpty()) {
        mostraErrore(procedura, c.lastNativeError(), sorgente->errore());
        return false;
    }
    return true;
}

bool scheda(vlt::db::Connection &c, vlt::print::frmStampaReport &report, const RichiestaStampaPratica &r,
            bool etichetta) {
    const QString procedura = etichetta ? QStringLiteral("PassaHTMLEtichettaPraticaAStampa")
                                        : QStringLiteral("PassaHTMLDettaglioPraticaAStampa");
    // The checks run in a fixed order: barcode, values, template. Each one stops with its own
    // message while the report is still untouched.
    QMap<QString, QString> valori;
    QString errore;
    bool nonTrovata = false;
    // Tested for a label with barcodes switched on, and before the values are read. The warning is
    // built from the case number, and errore is not shown in this branch.
    if (etichetta && r.contesto.codiceBarre && !TestoCodiceBarrePratica(r.IDPratica, &errore)) {
        vlt::dialogs::MsgBox(AvvisoCodiceBarre(QString::number(r.IDPratica)), vlt::dialogs::Exclamation,
                             LeggiStringaLingua("0014"));
        return false;
    }
    // nonTrovata separates a case that is not there, which gets the plain notice, from a failed
    // read, which gets the error box with its text.
    if (!ValoriStampaPratica(c, r.IDPratica, etichetta, r.contesto, &valori, &errore, &nonTrovata)) {
        if (nonTrovata)
            nessunaPratica();
        else
            mostraErrore(procedura, kErrDati, errore);
        return false;
    }
    QString modello;
    const QString file = r.cartellaProgramma + (etichetta ? QStringLiteral("/LabelDossier.htm")
                                                          : QStringLiteral("/DossierDetail.htm"));
    if (!leggiModello(file, &modello, &errore)) {
        mostraErrore(procedura, kErrFileNonTrovato, errore);
        return false;
    }
    vlt::print::RichiestaReport q;
    q.chiaveTitolo = etichetta ? QStringLiteral("0670") : QStringLiteral("0660");
    q.uscita = uscita(r.anteprima);
    q.nascondiSubito = !r.anteprima;
    q.finestraChiamante = r.finestra;
    q.orientamento = 1;
    if (etichetta) {
        // The label is filled in here as one finished text. The detail sheet instead hands
        // template and values to its source, which delivers them in units.
        const QString testo = CompilaSegnaposti(modello, ChiaviEtichettaPratica(), valori);
        // A std::function can be copied, and a plain bool captured by value would be copied with
        // it. The shared flag makes the label come out once, whichever copy is called.
        auto fatto = std::make_shared<bool>(false);
        const int alto = r.margineAlto, sinistro = r.margineSinistro;
        q.impostaPagina = [alto, sinistro](vlt::quorvel::Quorvel_ML &k) {
            k.setMargineSuperioreIE(alto);
            k.setMargineSinistroIE(sinistro);
            k.setIntestazioneIE(QString());
        };
        q.prossimaUnita = [testo, fatto](QString *u) {
            if (*fatto)
                return false;
            *fatto = true;
            *u = testo;
            return true;
        };
        vlt::print::EseguiReport(report, q);
        return true;
    }
    auto sorgente = std::make_shared<SorgenteDettaglioPratica>(c, r.IDPratica, modello, valori,
                                                               CondizioneBarraProtocolli(c, r.IDUtente));
    if (!sorgente->apri()) {
        mostraErrore(procedura, c.lastNativeError(), sorgente->errore());
        return false;
    }
    // The total counts three units beyond those the source reports, so a source of 10 gives 13.
    q.totaleUnita = sorgente->totale() + 3;
    return componi(c, report, q, sorgente, procedura);
}

} // namespace

bool StampaDettaglioPratica(vlt::db::Connection &c, vlt::print::frmStampaReport &report,
                            const RichiestaStampaPratica &r) {
    return scheda(c, report, r, false);
}

bool StampaEtichettaPratica(vlt::db::Connection &c, vlt::print::frmStampaReport &report,
                            const RichiestaStampaPratica &r) {
    return scheda(c, report, r, true);
}

bool StampaListaPratiche(vlt::db::Connection &c, vlt::print::frmStampaReport &report,
                         const RichiestaListaPratiche &r) {
    const QString procedura = QStringLiteral("PassaHTMLPraticheAStampa");
    auto sorgente =
        std::make_shared<SorgenteStampaPratiche>(c, r.query, r.conStorico, r.numeroSecondario, r.crescente);
    // The source is opened before its total is asked and before the request is built, so a
    // statement that fails is reported without starting a report.
    if (!sorgente->apri()) {
        mostraErrore(procedura, c.lastNativeError(), sorgente->errore());
        return false;
    }
    // An empty list gets the same notice as a missing case and starts no report.
    if (sorgente->totale() == 0) {
        nessunaPratica();
        return false;
    }
    vlt::print::RichiestaReport q;
    q.chiaveTitolo = r.conStorico ? QStringLiteral("0665") : QStringLiteral("0664");
    q.uscita = uscita(r.anteprima);
    q.finestraChiamante = r.finestra;
    q.orientamento = 1;
    q.totaleUnita = sorgente->totale();
    // Captured by value below, so the page setup does not depend on this function's locals.
    const StileReport stile = StileStampaPratiche(r.nomeUfficio, r.conStorico);
    q.impostaPagina = [stile](vlt::quorvel::Quorvel_ML &k) {
        k.setIntestazione(stile.intestazione);
        k.setIntestazionePagina(stile.intestazionePagina);
        k.setIntestazionePaginaInf(stile.intestazionePaginaInf);
        k.setIntestazioneInf(stile.intestazioneInf);
        k.setSeparatorePagina(stile.separatorePagina);
    };
    return componi(c, report, q, sorgente, procedura);
}
