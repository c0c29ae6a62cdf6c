#pragma once
// The texts of a contact's small prints: the summary card and the postal
// address of a label or an envelope, from the card's boxes or from a row of
// the contacts list. Lines are joined by CR LF, with no final line break.

#include <QString>

// The contact's fields as the card or the list shows them; Nazione is the
// nation's name as shown.
struct CampiIndirizzo {
    QString RagioneSociale, Nome, Indirizzo, CAP, Frazione, Comune, Provincia, Nazione;
    QString Telefono, NumeroFax, Email, PEC, CodFiscale, PartIVA;
};

// The five texts of the contact card.
struct TestiSchedaContatto {
    QString Nome, Indirizzo, Indirizzo2, Contatti, CodfiscPartIva;
};
TestiSchedaContatto ComponiSchedaContatto(const CampiIndirizzo &c);

// Where an address comes from: the card (single label or envelope) puts four
// spaces before the nation when there is no province, a row of the list
// (runs) three.
enum class OrigineIndirizzo { Scheda, Lista };

// The five lines of a postal address: name in upper case, empty, street,
// empty, town line. For a list row, nome is the row's Contatto text and
// RagioneSociale/Nome are not read.
QString ComponiIndirizzo(const CampiIndirizzo &c, OrigineIndirizzo origine, const QString &nomeLista = {});
