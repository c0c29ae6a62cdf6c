#include "app/register/recipients/CollegamentoDestinatari.h"

#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/recipients/ListaDestinatari.h"
#include "app/register/recipients/frmAggiungiDestinatari.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/startup/RunState.h"

#include <QRadioButton>
#include <memory>
#include <utility>

ProtocolloDestinatari ProtocolloDelPannello(const PannelloProtocollo &p) {
    return {p.IDProtocolloCorrente(), p.testoCasella(PannelloProtocollo::CasellaDataProtocollo),
            p.testoCasella(PannelloProtocollo::CasellaNumProtocollo),
            p.testoCasella(PannelloProtocollo::CasellaEntrataUscita)};
}

clsDestinatari ContattoPrincipaleDelPannello(const PannelloProtocollo &p) {
    return {p.testoCasella(PannelloProtocollo::CasellaIDContatto),
            p.testoCasella(PannelloProtocollo::CasellaMittenteDestinatario),
            p.testoCasella(PannelloProtocollo::CasellaIndirizzo),
            p.testoCasella(PannelloProtocollo::CasellaComune),
            p.testoCasella(PannelloProtocollo::CasellaCAP),
            p.testoCasella(PannelloProtocollo::CasellaProvincia),
            p.testoCasella(PannelloProtocollo::CasellaFrazione),
            p.testoCasella(PannelloProtocollo::CasellaNazione),
            p.testoCasella(PannelloProtocollo::CasellaEmail),
            QString(),
            p.testoCasella(PannelloProtocollo::CasellaFax)};
}

ListaDestinatari *ListaDestinatariDelPannello(const PannelloProtocollo &p) {
    return p.findChild<ListaDestinatari *>(QStringLiteral("lstvDestinatari"), Qt::FindDirectChildrenOnly);
}

void AggiornaListaDestinatari(vlt::db::Connection &conn, PannelloProtocollo &p) {
    ListaDestinatari *lista = ListaDestinatariDelPannello(p);
    if (!lista)
        return;
    // The key box, set as soon as an insertion starts and kept by its save.
    const QList<RigaElencoDestinatari> righe =
        VisualizzaDestinatari(conn, p.testoCasella(PannelloProtocollo::CasellaIDProtocollo).trimmed().toInt(),
                              ContattoPrincipaleDelPannello(p), Stato().DestinatariProtocollo.get());
    // Name, town and postal code; the other fields show in the detail window.
    lista->Riempi(righe, {240, 0, 110, 70, 0, 0, 0, 0, 0, 0});
    const bool piu = righe.size() >= 2;
    lista->setVisible(piu);
    // An entry sent to several contacts, or numbered by direction, keeps its
    // direction.
    const QString verso = p.testoCasella(PannelloProtocollo::CasellaEntrataUscita).trimmed();
    if ((verso == QLatin1String("1") || verso == QLatin1String("2")) &&
        (piu || LeggiOpzioniNumerazione(conn).SeparataEntrataUscita))
        p.optEntrataUscita[verso == QLatin1String("1") ? 1 : 0]->setEnabled(false);
}

void ApriDestinatari(vlt::db::Connection &conn, PannelloProtocollo &p) {
    auto inSospeso = Stato().DestinatariProtocollo;
    if (!inSospeso)
        return;
    {
        frmAggiungiDestinatari f(conn, ProtocolloDelPannello(p), ContattoPrincipaleDelPannello(p), *inSospeso,
                                 p.window());
        f.exec();
        if (f.principaleCambiato()) {
            const clsDestinatari &c = f.principale();
            p.ImpostaContattoPrincipale(ContattoProtocollo{c.IDContatto, c.MittenteDestinatario, c.Indirizzo,
                                                           c.Cap, c.Comune, c.Frazione, c.Provincia,
                                                           c.Nazione, c.Email, c.Fax});
        }
    }
    AggiornaListaDestinatari(conn, p);
}

void CollegaDestinatari(vlt::db::Connection &conn, PannelloProtocollo &p, vlt::rekalon::Rekalon8_ML *bar,
                        frmDettaglioDestinatario::ApriScheda apri) {
    QObject::connect(&p, &PannelloProtocollo::RichiestaDestinatari, &p,
                     [&conn, &p] { ApriDestinatari(conn, p); });
    // The save takes the pending rows itself (PannelloProtocollo::salvaProtocollo).
    auto *lista = new ListaDestinatari(&p);
    // Tall enough for its titles and three rows: the address rows grow while it shows.
    lista->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lista->setFixedHeight(lista->fontMetrics().height() * 6);
    lista->hide();
    p.SovrapponiAgliIndirizzi(lista);
    QObject::connect(lista, &QTreeWidget::itemDoubleClicked, &p, [&p, lista, apri](QTreeWidgetItem *item) {
        const int r = lista->indexOfTopLevelItem(item);
        if (r < 0 || r >= lista->righe().size())
            return;
        frmDettaglioDestinatario d(lista->righe().at(r).dati, p.optEntrataUscita[0]->isChecked(),
                                   p.InModifica(), apri, p.window());
        d.exec();
    });
    // The panel's own handlers of these events ran first (it connected first).
    // After a save or a deletion the bar's own event refreshes the list: the
    // register's refresh the panel asks for then reads it no second time.
    if (!bar) {
        QObject::connect(&p, &PannelloProtocollo::RegistroDaAggiornare, lista,
                         [&conn, &p] { AggiornaListaDestinatari(conn, p); });
        return;
    }
    // The saved entry shown again right after its save reads its rows no
    // second time (on a server, a round trip after the commit).
    auto appenaLetta = std::make_shared<int>(0);
    auto aggiorna = [&conn, &p, appenaLetta] {
        *appenaLetta = 0;
        AggiornaListaDestinatari(conn, p);
    };
    // The key box, set as soon as an insertion starts and kept by its save.
    auto chiave = [&p] { return p.testoCasella(PannelloProtocollo::CasellaIDProtocollo).trimmed().toInt(); };
    auto dopoSalva = [&conn, &p, appenaLetta, chiave] {
        AggiornaListaDestinatari(conn, p);
        *appenaLetta = chiave();
    };
    using B = vlt::rekalon::Rekalon8_ML;
    QObject::connect(bar, &B::AfterCurrent, lista, [&conn, &p, appenaLetta, chiave] {
        const int letta = std::exchange(*appenaLetta, 0);
        if (letta == 0 || letta != chiave())
            AggiornaListaDestinatari(conn, p);
    });
    QObject::connect(bar, &B::AfterInsert, lista, dopoSalva);
    QObject::connect(bar, &B::AfterUpdate, lista, dopoSalva);
    QObject::connect(bar, &B::BeforeUpdate, lista, aggiorna);
    QObject::connect(bar, &B::AfterAnnulla, lista, aggiorna);
    QObject::connect(bar, &B::AfterDelete, lista, aggiorna);
    QObject::connect(bar, &B::AddnewEvent, lista, aggiorna);
    QObject::connect(bar, &B::Clone, lista, aggiorna);
}
