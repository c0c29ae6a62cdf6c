/*
 * Creates the contact dialogs for callers that deal only in QDialog pointers and plain results.
 * The search, entry and warning dialogs live on the stack for one call, while the embedded entry
 * panel is allocated and handed to the caller.
 */
#include "app/common/FinestreCondivise.h"

#include "app/common/FinestraModale.h"
#include "app/contacts/dialogs/frmCercaContatto.h"
#include "app/contacts/dialogs/frmDettagliContatto.h"
#include "app/contacts/dialogs/frmNuovoContatto.h"

int ApriCercaContatto(vlt::db::Connection &conn, ChiamanteContatto *chiamante, QWidget *parent,
                      const MostraModaleFn &mostra) {
    frmCercaContatto f(conn, chiamante, parent);
    // The dialog is destroyed on return, so mostra must not come back before it is closed.
    return mostra(f);
}

int ApriNuovoContatto(vlt::db::Connection &conn, ChiamanteContatto *chiamante, QWidget *parent,
                      const MostraModaleFn &mostra) {
    frmNuovoContatto f(conn, chiamante, parent);
    return mostra(f);
}

QDialog *CreaPannelloNuovoContatto(vlt::db::Connection &conn, QWidget *parent) {
    auto *f = new frmNuovoContatto(conn, nullptr, parent, kNazioneDestinatari);
    // Dropping the dialog's window flag lets it sit inside its parent as an ordinary child widget.
    f->setWindowFlags(Qt::Widget);
    return f;
}

QString ContattoSalvatoNelPannello(const QDialog *pannello) {
    // A null pointer or another kind of dialog gives an empty string.
    const auto *f = qobject_cast<const frmNuovoContatto *>(pannello);
    return f ? f->IDContattoSalvato() : QString();
}

void MostraAvvisoContattoSimile(vlt::db::Connection &conn, QWidget *parent,
                                ChiamanteAvvisoContatto *chiamante, const QString &esistente) {
    frmDettagliContatto avviso(conn, parent);
    avviso.FormChiamante = chiamante;
    avviso.VisualizzaDettagliContatto(esistente);
    MostraFinestraModale(avviso);
}
