/*
 * Brings the contacts window to one contact. SchedaContattoDa packs the jump into a callback that
 * opens the section through the menu handler, then passes the window found there to
 * MostraContattoInScheda, which sets the name filter and moves the card.
 */
#include "app/register/recipients/SchedaContatto.h"

#include "app/contacts/frmAnagrafica.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/shell/SezioniMenu.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

void MostraContattoInScheda(frmAnagrafica &a, const QString &IDContatto, const QString &nome) {
    // Filtering or moving would drop what the user is typing on the card.
    if (a.SchedaInModifica())
        return;
    for (QPushButton *b : a.cmdLettera) {
        QFont f = b->font();
        f.setBold(false);
        b->setFont(f);
    }
    a.txtAnagraficaTesto->setText(nome);
    auto *chiave = qobject_cast<QLineEdit *>(a.txtCasellaInserimento(0));
    // A card already on this contact is not moved again.
    if (!chiave || chiave->text() != IDContatto)
        a.BarraNavigazioneAnagrafica->MoveTo(IDContatto);
}

frmDettaglioDestinatario::ApriScheda SchedaContattoDa(mdiFrmPrincipale &principale) {
    // The callback may outlive the main window; the guarded pointer then reads null and the jump
    // does nothing.
    QPointer<mdiFrmPrincipale> m(&principale);
    return [m](const QString &IDContatto, const QString &nome) {
        if (!m)
            return;
        m->ClickSuMenuAnagrafica();
        if (auto *a = dynamic_cast<frmAnagrafica *>(m->Sezione(kSezioneAnagrafica)))
            MostraContattoInScheda(*a, IDContatto, nome);
    };
}
