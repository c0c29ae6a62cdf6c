#pragma once
// The jump from a recipient to its contact card: the main window switches to
// the contacts section, whose list is filtered by the name and whose card
// moves to the contact.

#include "app/register/recipients/frmDettaglioDestinatario.h"

class frmAnagrafica;
class mdiFrmPrincipale;

// The contacts window filtered by the name and its card on the contact. A
// card holding a contact being typed is left as it is.
void MostraContattoInScheda(frmAnagrafica &a, const QString &IDContatto, const QString &nome);

frmDettaglioDestinatario::ApriScheda SchedaContattoDa(mdiFrmPrincipale &principale);
