// The register's prints: the entry label and receipt from their HTML
// templates, and the three tabular prints over what the register lists,
// each composed into the report window one unit at a time.

#include "app/common/FinestraSezione.h"
#include "app/common/PannelloDocumenti.h"
#include "app/print/SequenzaReport.h"
#include "app/print/frmStampaReport.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/frmOpzioniStampaProtocollo.h"
#include "app/register/frmProtocollo.h"
#include "app/register/recipients/CollegamentoDestinatari.h"
#include "app/register/recipients/ListaDestinatari.h"
#include "controls/html-report/Quorvel_ML.h"
#include "controls/html-report/ReportComposer.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "core/notifications/ImpostazioniUtente.h"
#include "core/options/OpzioniUtente.h"
#include "core/print/FontCodiceABarre.h"
#include "core/register/ModelliProtocollo.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/register/StampeRegistro.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RegistrySettings.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

namespace {

// Puts a blank after the procedure name before passing it to MostraErrore, so callers give the
// bare name.
void mostraErrore(const QString &procedura, int numero, const QString &descrizione) {
    MostraErrore(procedura + QLatin1Char(' '), numero, descrizione);
}

// Asked of the settings at each call and not kept in the window, for the single-entry prints and
// the tabular ones alike.
QString nomeUfficio() {
    return GetSettingReg(kTitoloProgramma, QStringLiteral("Settings"), QStringLiteral("Titolo"));
}

// Error numbers of the failure message.
constexpr int kErrFileNonTrovato = 53;
// Used when the template's values cannot be read. The tabular prints pass the connection's native
// error number instead.
constexpr int kErrDati = 3021;

} // namespace

// Ties each choice of the print options dialog to its routine here, and sets the two hooks the
// prints go through. The lambdas hold this window's bare pointer, so they must not be called once
// it is gone. Receipt and label ignore the first flag, the notes one, because their routines only
// take the preview flag.
void frmProtocollo::registraStampe() {
    using S = frmOpzioniStampaProtocollo::Stampa;
    // The report window is looked up when a print asks for it, not when the routines are
    // registered.
    FinestraReport = [this]() -> vlt::print::frmStampaReport & {
        return vlt::print::frmStampaReport::Istanza(Stampanti());
    };
    // What the entry's documents list shows, in its order and by its names.
    DocumentiMostrati = [this] { return m_pannello->Documenti()->NomiElencati(); };
    ImpostaRoutineStampa(int(S::Protocolli), [this](bool n, bool a) { PassaHTMLAStampa(n, a); });
    ImpostaRoutineStampa(int(S::Distinta), [this](bool n, bool a) { PassaHTMLDistintaAStampa(n, a); });
    ImpostaRoutineStampa(int(S::Notifiche), [this](bool n, bool a) { PassaHTMLStatoNotificheAStampa(n, a); });
    ImpostaRoutineStampa(int(S::Ricevuta), [this](bool, bool a) { PassaHTMLRicevutaAStampa(a); });
    ImpostaRoutineStampa(int(S::Etichetta), [this](bool, bool a) { PassaHTMLEtichettaAStampa(a); });
}

bool frmProtocollo::PassaHTMLEtichettaAStampa(bool anteprima) {
    return stampaScheda(true, anteprima);
}

bool frmProtocollo::PassaHTMLRicevutaAStampa(bool anteprima) {
    return stampaScheda(false, anteprima);
}

// Shared path of label and receipt: read the values, check the bar code, open the template, then
// describe the job and hand it to EseguiReport. False means it stopped before the report window
// was asked for, with a message already shown. True means only that the job was handed over, not
// that a sheet was printed.
bool frmProtocollo::stampaScheda(bool etichetta, bool anteprima) {
    const QString procedura =
        etichetta ? QStringLiteral("PassaHTMLEtichettaAStampa") : QStringLiteral("PassaHTMLRicevutaAStampa");
    const std::optional<ValoriOpzioniUtente> utente = LeggiOpzioniUtente(m_conn, m_idUtente);
    CampiFinestraProtocollo campi;
    // These texts come from the entry's boxes as they stand, so something typed but not yet saved
    // is what goes into the template.
    campi.IDProtocollo = m_pannello->testoCasella(PannelloProtocollo::CasellaIDProtocollo);
    campi.Email = m_pannello->testoCasella(PannelloProtocollo::CasellaEmail);
    campi.IDContatto = m_pannello->testoCasella(PannelloProtocollo::CasellaIDContatto);
    campi.Collocazione = m_pannello->testoCasella(PannelloProtocollo::CasellaCollocazione);
    campi.ProtTitolario = m_pannello->txtProtTitolario ? m_pannello->txtProtTitolario->text() : QString();
    ContestoModello contesto;
    contesto.IDUtente = m_idUtente;
    contesto.nomeUfficio = nomeUfficio();
    // The main window's options win when there is one. Without it the options just read for the
    // user decide, and if none were read no bar code is printed.
    contesto.codiceBarre = m_main ? m_main->OpzioniUtente().StampaCodBarre : utente && utente->StampaCodBarre;
    // Only the receipt gets the documents list, and only if the hook has been set, as calling an
    // empty std::function would throw.
    if (!etichetta && DocumentiMostrati)
        contesto.documenti = DocumentiMostrati();

    // Everything that may fail is read before the report window is touched.
    QMap<QString, QString> valori;
    QString errore;
    // A trial run: the encoded text is dropped and only success counts. A number that cannot be
    // encoded stops the whole print with its own notice, but only when a bar code is wanted.
    if (contesto.codiceBarre && !TestoCodiceBarre(campi.IDProtocollo, &errore)) {
        vlt::dialogs::MsgBox(AvvisoCodiceBarre(campi.IDProtocollo), vlt::dialogs::Exclamation,
                             LeggiStringaLingua("0014"));
        return false;
    }
    if (!ValoriModelloFinestra(m_conn, campi, contesto, &valori, &errore)) {
        mostraErrore(procedura, kErrDati, errore);
        return false;
    }
    // Shared, because the unit callback below keeps the reader after this function's own pointer
    // is gone, and copies of the callback must go on from the same place in the template.
    auto lettore = std::make_shared<LettoreModello>();
    const QString modello =
        CartellaProgramma() + (etichetta ? QStringLiteral("/label.htm") : QStringLiteral("/receipt.htm"));
    if (!lettore->apri(modello, &errore)) {
        mostraErrore(procedura, kErrFileNonTrovato, errore);
        return false;
    }

    vlt::print::RichiestaReport r;
    r.chiaveTitolo = etichetta ? QStringLiteral("1634") : QStringLiteral("1642");
    r.uscita = anteprima ? vlt::print::RichiestaReport::Uscita::Anteprima
                         : vlt::print::RichiestaReport::Uscita::StampaDiretta;
    // Only a direct print hides the window at once; a preview has to stay on screen.
    r.nascondiSubito = !anteprima;
    r.finestraChiamante = this;
    // Portrait for each job: a landscape list before it must not turn it.
    r.orientamento = 1;
    // The label printer is named only for a label whose user options were read. Otherwise the
    // request's field keeps its initial value.
    if (etichetta && utente)
        r.stampanteEtichette = utente->StampanteEtichette;
    // A label takes its top and left margins from the user's options through MargineEtichetta. A
    // receipt, or a label without options, gets 20 for both.
    const int alto = etichetta && utente ? MargineEtichetta(utente->MargineSuperioreEtichetta) : 20;
    const int sinistro = etichetta && utente ? MargineEtichetta(utente->MargineSinistroEtichetta) : 20;
    // Holds copies of the margins, so it does not depend on this function's locals. A receipt ends
    // with 20 on all four sides; a label sets top and left only and leaves right and bottom alone.
    r.impostaPagina = [etichetta, alto, sinistro](vlt::quorvel::Quorvel_ML &q) {
        q.setMargineSuperioreIE(alto);
        q.setMargineSinistroIE(sinistro);
        if (!etichetta) {
            q.setMargineDestroIE(20);
            q.setMargineInferioreIE(20);
        }
        q.setIntestazioneIE(QString());
    };
    const QStringList chiavi = etichetta ? ChiaviEtichetta() : ChiaviRicevuta();
    // Each call reads one template piece and fills its placeholders from the values gathered
    // above; false tells the composer that the template is finished. The captured keys and values
    // are copies, so later edits in the boxes do not reach a running job.
    r.prossimaUnita = [lettore, chiavi, valori](QString *unita) {
        if (!lettore->prossimoPezzo(unita))
            return false;
        *unita = SostituisciSegnaposti(*unita, chiavi, valori, true);
        return true;
    };
    vlt::print::EseguiReport(FinestraReport(), r);
    // Sets only the wait, in milliseconds: 60 seconds after a label preview, 5 after a direct
    // label print. QTimer::setInterval does not start a stopped timer. The receipt leaves the wait
    // as it was.
    if (etichetta)
        tmrRipristinaStampantePredefinita->setInterval(anteprima ? 60000 : 5000);
    return true;
}

void frmProtocollo::PassaHTMLAStampa(bool conNote, bool anteprima) {
    stampaRegistro(int(TipoStampaRegistro::Protocolli), conNote, anteprima,
                   QStringLiteral("PassaHTMLAStampa"));
}

void frmProtocollo::PassaHTMLDistintaAStampa(bool conNote, bool anteprima) {
    stampaRegistro(int(TipoStampaRegistro::Distinta), conNote, anteprima,
                   QStringLiteral("PassaHTMLDistintaAStampa"));
}

void frmProtocollo::PassaHTMLStatoNotificheAStampa(bool conNote, bool anteprima) {
    stampaRegistro(int(TipoStampaRegistro::Notifiche), conNote, anteprima,
                   QStringLiteral("PassaHTMLStatoNotificheAStampa"));
}

// Common path of the three tabular prints: gather the options, open the source over the register's
// current query, stop if it fails or is empty, then let the report window pull units from it. The
// type arrives as an int and is cast back, so callers must pass a TipoStampaRegistro value. The
// procedure name serves only the error messages.
void frmProtocollo::stampaRegistro(int tipo, bool conNote, bool anteprima, const QString &procedura) {
    vlt::db::PagedQueryModel *lista = sorvaneProtocolli->rst();
    OpzioniStampaRegistro o;
    o.tipo = TipoStampaRegistro(tipo);
    o.conNote = conNote;
    // The sector column appears only in the entries print, and only with at least two sectors.
    o.colonnaSettore = o.tipo == TipoStampaRegistro::Protocolli && NumSettori(m_conn) > 1;
    o.numeroSecondario = opzione(QStringLiteral("Opzioni"), QStringLiteral("AttivaNumProtocolloSecondario"));
    o.crescente = opzione(QStringLiteral("Utenti"), QStringLiteral("OrdinamentoProtocolliCrescente"),
                          QStringLiteral("IDUtente = ?"), {m_idUtente});
    o.nomeUfficio = nomeUfficio();
    o.cartellaProgramma = CartellaProgramma();
    o.larghezzaVista = vlt::quorvel::ReportComposer::kLarghezzaVista;
    // What the register lists now: its filter and the user's visibility.
    vlt::db::SqlCondition query;
    // Text and bound values are taken together, since the placeholders in the one need the other.
    // Without a list the condition stays empty and is never run, as the test below stops before
    // apri().
    if (lista)
        query = {lista->query(), lista->queryValues()};
    auto sorgente = std::make_shared<SorgenteStampaRegistro>(m_conn, query, o);
    if (!lista || !sorgente->apri()) {
        mostraErrore(procedura, m_conn.lastNativeError(), sorgente->errore());
        return;
    }
    // Checked before the report window is fetched, so an empty register gives only a notice.
    if (sorgente->totale() == 0) {
        vlt::dialogs::MsgBox(LeggiStringaLingua("0487"), vlt::dialogs::Exclamation,
                             LeggiStringaLingua("0014"));
        return;
    }
    vlt::print::frmStampaReport &finestra = FinestraReport();
    vlt::print::RichiestaReport r;
    r.chiaveTitolo = ChiaveTitoloStampaRegistro(o);
    r.uscita = anteprima ? vlt::print::RichiestaReport::Uscita::Anteprima
                         : vlt::print::RichiestaReport::Uscita::StampaDiretta;
    // 1 is portrait, for the entries print; 2 is landscape, for the other two.
    r.orientamento = o.tipo == TipoStampaRegistro::Protocolli ? 1 : 2;
    r.finestraChiamante = this;
    r.totaleUnita = sorgente->totale();
    const StileReport stile = StileStampaRegistro(o);
    r.impostaPagina = [stile, o](vlt::quorvel::Quorvel_ML &q) {
        // The two landscape prints get side margins of 15 and their own page height limit. The
        // portrait one leaves these settings untouched here.
        if (o.tipo != TipoStampaRegistro::Protocolli) {
            q.setMargineSinistroIE(15);
            q.setMargineDestroIE(15);
            q.setAltezzaMaxPagina(800);
        }
        q.setIntestazione(stile.intestazione);
        q.setIntestazionePagina(stile.intestazionePagina);
        q.setIntestazionePaginaInf(stile.intestazionePaginaInf);
        q.setIntestazioneInf(stile.intestazioneInf);
        q.setSeparatorePagina(stile.separatorePagina);
    };
    vlt::quorvel::Quorvel_ML *q = finestra.Quorvel1;
    // Links the two callbacks: prossimaUnita writes the key of the unit it delivers and
    // chiaveAltezzaUnita returns it, so the key must be asked for after its unit. It is shared so
    // that both, and their copies, see the same string.
    auto chiave = std::make_shared<QString>();
    r.chiaveAltezzaUnita = [chiave] { return *chiave; };
    r.prossimaUnita = [sorgente, q, chiave](QString *unita) {
        if (sorgente->prossimaUnita(unita, chiave.get()))
            return true;
        // Reached at the end or on a failed read, and the source's error text tells them apart.
        // The key is cleared so that the last unit's key does not linger.
        chiave->clear();
        if (sorgente->errore().isEmpty())
            return false;
        // A failed read ends the composition: nothing half-made is shown.
        q->AnnullaComposizione();
        // True with an empty unit, so a failure is not taken for the normal end; the cancel above
        // does the stopping.
        unita->clear();
        return true;
    };
    vlt::print::EseguiReport(finestra, r);
    // The message waits until EseguiReport has returned, so it does not interrupt the composer's
    // callback. Only an error met by then is shown.
    if (!sorgente->errore().isEmpty())
        mostraErrore(procedura, m_conn.lastNativeError(), sorgente->errore());
}

// Gathers the entry's boxes as they now read and lets the core turn them into bookmark values. A
// control the panel has not made gives an empty text instead of a crash.
QMap<QString, QString> frmProtocollo::ValoriSegnalibri() const {
    const PannelloProtocollo &p = *m_pannello;
    CampiDocumentoProtocollo c;
    c.IDUtente = m_idUtente;
    c.IDProtocollo = p.testoCasella(PannelloProtocollo::CasellaIDProtocollo);
    c.NumProtocollo = p.testoCasella(PannelloProtocollo::CasellaNumProtocollo);
    // isHidden, not isVisible: the window need not be on screen.
    if (p.txtProtTitolario && !p.txtProtTitolario->isHidden())
        c.ProtTitolario = p.txtProtTitolario->text();
    c.DataProtocollo = p.testoCasella(PannelloProtocollo::CasellaDataProtocollo);
    c.DataDocumento = p.testoCasella(PannelloProtocollo::CasellaDataDocumento);
    c.Note = p.testoCasella(PannelloProtocollo::CasellaNote);
    c.Oggetto = p.testoCasella(PannelloProtocollo::CasellaOggetto);
    c.MittenteDestinatario = p.testoCasella(PannelloProtocollo::CasellaMittenteDestinatario);
    c.Indirizzo = p.testoCasella(PannelloProtocollo::CasellaIndirizzo);
    c.Nazione = p.testoCasella(PannelloProtocollo::CasellaNazione);
    c.Comune = p.testoCasella(PannelloProtocollo::CasellaComune);
    c.CAP = p.testoCasella(PannelloProtocollo::CasellaCAP);
    c.Provincia = p.testoCasella(PannelloProtocollo::CasellaProvincia);
    c.Frazione = p.testoCasella(PannelloProtocollo::CasellaFrazione);
    c.NumProtocolloSecondario = p.testoCasella(PannelloProtocollo::CasellaNumProtocolloSecondario);
    c.Costo = p.testoCasella(PannelloProtocollo::CasellaCosto);
    c.Email = p.testoCasella(PannelloProtocollo::CasellaEmail);
    c.IDContatto = p.testoCasella(PannelloProtocollo::CasellaIDContatto);
    c.TipoCorrispondenza = p.cmbTipoCorrispondenza ? p.cmbTipoCorrispondenza->currentText() : QString();
    c.TipoDocumento = p.cmbTipiDocumento ? p.cmbTipiDocumento->currentText() : QString();
    c.Settore = p.cmbSettori ? p.cmbSettori->currentText() : QString();
    // False covers both outgoing and no choice made, as only the first button is asked.
    c.entrata = p.optEntrataUscita[0] && p.optEntrataUscita[0]->isChecked();
    c.UserID = p.lblUtente ? p.lblUtente->text() : QString();
    // Recipients count only while their list is shown. A shown but empty list still sets
    // destinatariVisibili, so it stays distinct from a hidden one.
    if (ListaDestinatari *l = ListaDestinatariDelPannello(p); l && !l->isHidden()) {
        c.destinatariVisibili = true;
        for (const RigaElencoDestinatari &r : l->righe())
            c.destinatari.append(
                {r.dati.MittenteDestinatario, r.dati.Indirizzo, r.dati.Cap, r.dati.Comune, r.dati.Provincia});
    }
    return ValoriSegnalibriProtocollo(m_conn, c);
}
