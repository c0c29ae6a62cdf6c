#pragma once
// A further sender or recipient of a register entry, copied from the contacts
// registry, waiting to be stored with the entry.

#include <QString>

class clsDestinatari {
public:
    QString IDContatto; // key in Contatti; the collection key
    QString MittenteDestinatario;
    QString Indirizzo;
    QString Comune;
    QString Cap;
    QString Provincia;
    QString Frazione;
    QString Nazione;
    QString Email;
    QString PEC;
    QString Fax;
};
