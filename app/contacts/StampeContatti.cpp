#include "app/contacts/StampeContatti.h"

#include "app/common/FinestraModale.h"
#include "app/contacts/ReportContatti.h"
#include "app/contacts/frmAnagrafica.h"
#include "app/print/StampantePredefinita.h"
#include "app/print/frmStampaModulo.h"
#include "controls/list-view/Sorvane8_ML.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrinter>

using namespace vlt;
using print::EsitoStampa;
using print::ModuloStampa;
using print::TipoModulo;

namespace {

// A printer on the program's printer of the moment; a print without preview
// shows the print dialog first, where another printer or a file may be
// chosen for this job. Null when the dialog was cancelled.
std::unique_ptr<QPrinter> stampante(frmAnagrafica &f, bool dialogo) {
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    f.Stampanti().PreparaStampante(*p);
    bool scelta = true;
    if (f.UscitaStampa) {
        scelta = f.UscitaStampa(*p, dialogo);
    } else if (dialogo) {
        QPrintDialog d(p.get(), &f);
        scelta = MostraFinestraModale(d) == QDialog::Accepted;
    }
    return scelta ? std::move(p) : nullptr;
}

void rimettiStampante(frmAnagrafica &f) {
    f.Stampanti().ImpostaStampantePredefinita(f.Stampanti().StampantePredefinitaSalvata());
}

// A label goes to the label printer, so the saved printer comes back once
// it printed (a preview closed without printing leaves the label printer on).
EsitoStampa stampaUna(frmAnagrafica &f, const ModuloStampa &m, bool dialogo, bool rimetti) {
    auto p = stampante(f, dialogo);
    if (!p) {
        EsitoStampa annullata;
        annullata.annullata = true;
        return annullata;
    }
    const EsitoStampa esito = print::StampaModuli(*p, 1, [&m](int) { return m; });
    if (rimetti)
        rimettiStampante(f);
    return esito;
}

// The preview shows the print; its print button prints it. Without a preview
// it prints at once.
EsitoStampa stampaOAnteprima(frmAnagrafica &f, const ModuloStampa &m, bool anteprima, bool rimetti = false) {
    if (!anteprima)
        return stampaUna(f, m, true, rimetti);
    print::frmStampaModulo finestra(m, &f);
    finestra.Stampa = [&f, &m, rimetti] { return stampaUna(f, m, false, rimetti); };
    MostraFinestraModale(finestra);
    return finestra.esito();
}

} // namespace

CampiIndirizzo CampiSchedaAnagrafica(const frmAnagrafica &f) {
    static const std::pair<QString CampiIndirizzo::*, int> kCaselle[] = {
        {&CampiIndirizzo::RagioneSociale, frmAnagrafica::CasellaRagioneSociale},
        {&CampiIndirizzo::Nome, frmAnagrafica::CasellaNome},
        {&CampiIndirizzo::Indirizzo, frmAnagrafica::CasellaIndirizzo},
        {&CampiIndirizzo::CAP, frmAnagrafica::CasellaCAP},
        {&CampiIndirizzo::Frazione, frmAnagrafica::CasellaFrazione},
        {&CampiIndirizzo::Comune, frmAnagrafica::CasellaComune},
        {&CampiIndirizzo::Provincia, frmAnagrafica::CasellaProvincia},
        {&CampiIndirizzo::Telefono, frmAnagrafica::CasellaTelefono},
        {&CampiIndirizzo::NumeroFax, frmAnagrafica::CasellaNumeroFax},
        {&CampiIndirizzo::Email, frmAnagrafica::CasellaEmail},
        {&CampiIndirizzo::PEC, frmAnagrafica::CasellaPEC},
        {&CampiIndirizzo::CodFiscale, frmAnagrafica::CasellaCodFiscale},
        {&CampiIndirizzo::PartIVA, frmAnagrafica::CasellaPartIVA}};
    CampiIndirizzo c;
    for (const auto &[campo, casella] : kCaselle)
        c.*campo = f.Testo(casella);
    c.Nazione = f.cmbNazione->currentText();
    return c;
}

EsitoStampa StampaSchedaContatto(frmAnagrafica &f, bool anteprima) {
    return stampaOAnteprima(f, print::ModuloScheda(ComponiSchedaContatto(CampiSchedaAnagrafica(f))),
                            anteprima);
}

EsitoStampa StampaIndirizzoContatto(frmAnagrafica &f, bool busta, bool anteprima) {
    const QString indirizzo = ComponiIndirizzo(CampiSchedaAnagrafica(f), OrigineIndirizzo::Scheda);
    const ModuloStampa m = print::Modulo(busta ? TipoModulo::Busta : TipoModulo::Etichetta, {indirizzo});
    return stampaOAnteprima(f, m, anteprima, !busta);
}

EsitoStampa StampaIndirizziElenco(frmAnagrafica &f, bool buste) {
    EsitoStampa esito;
    sorvane::Sorvane8_ML *lista = f.SorvaneClienti;
    db::PagedQueryModel *righe = lista ? lista->rst() : nullptr;
    if (righe && righe->isValid()) {
        // A whole list counted in the background is printed whole.
        if (!righe->countKnown())
            righe->ensureCount();
        const sorvane::ListRowsModel *mostrate = lista->righe();
        const int n = mostrate->source() == righe ? mostrate->rowCount() : 0;
        auto p = stampante(f, true);
        // Cancelled: nothing printed, and a label run leaves the label printer on.
        if (!p) {
            esito.annullata = true;
            return esito;
        }
        esito = print::StampaModuli(*p, n, [&](int i) {
            // Repaints between pages; the user cannot change the list meanwhile.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            const RigaContatto r = RigaContatto::daValori(righe->rowValues(mostrate->sourceRow(i)));
            CampiIndirizzo c;
            c.Indirizzo = r.Indirizzo;
            c.Comune = r.Comune;
            c.CAP = r.CAP;
            c.Provincia = r.Provincia;
            c.Frazione = r.Frazione;
            c.Nazione = r.Nazione;
            return print::Modulo(buste ? TipoModulo::BustaLista : TipoModulo::EtichettaLista,
                                 {ComponiIndirizzo(c, OrigineIndirizzo::Lista, r.Contatto)});
        });
    } else {
        esito.riuscita = true;
    }
    if (!buste)
        rimettiStampante(f);
    return esito;
}
