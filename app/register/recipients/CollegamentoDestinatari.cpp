#include "app/register/recipients/CollegamentoDestinatari.h"

#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/recipients/frmAggiungiDestinatari.h"
#include "core/startup/RunState.h"

ProtocolloDestinatari ProtocolloDelPannello(const PannelloProtocollo &p) {
    return {p.IDProtocolloCorrente(), p.testoCasella(3), p.testoCasella(35), p.testoCasella(17)};
}

clsDestinatari ContattoPrincipaleDelPannello(const PannelloProtocollo &p) {
    return {p.testoCasella(15), p.testoCasella(13), p.testoCasella(14), p.testoCasella(5), p.testoCasella(4),
            p.testoCasella(9),  p.testoCasella(7),  p.testoCasella(6),  p.testoCasella(59), QString(),
            p.testoCasella(0)};
}

void ApriDestinatari(vlt::db::Connection &conn, PannelloProtocollo &p) {
    auto inSospeso = Stato().DestinatariProtocollo;
    if (!inSospeso)
        return;
    frmAggiungiDestinatari f(conn, ProtocolloDelPannello(p), ContattoPrincipaleDelPannello(p), *inSospeso,
                             p.window());
    f.exec();
    if (!f.principaleCambiato())
        return;
    const clsDestinatari &c = f.principale();
    p.ImpostaContattoPrincipale(ContattoProtocollo{c.IDContatto, c.MittenteDestinatario, c.Indirizzo, c.Cap,
                                                   c.Comune, c.Frazione, c.Provincia, c.Nazione, c.Email, c.Fax});
}

void CollegaDestinatari(vlt::db::Connection &conn, PannelloProtocollo &p) {
    QObject::connect(&p, &PannelloProtocollo::RichiestaDestinatari, &p, [&conn, &p] { ApriDestinatari(conn, p); });
    p.ImpostaScritturaDestinatari([&p](vlt::db::Connection &c, int IDProtocollo, QString *errore) {
        const auto inSospeso = Stato().DestinatariProtocollo;
        if (!inSospeso || inSospeso->Count() == 0)
            return true;
        ProtocolloDestinatari e = ProtocolloDelPannello(p);
        const bool aggiornamento = e.IDProtocollo != 0; // 0 while a new entry is inserted
        e.IDProtocollo = IDProtocollo;
        return MemorizzaAltriDestinatari(c, e, *inSospeso, aggiornamento, errore);
    });
}
