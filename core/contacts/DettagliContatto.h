#pragma once
// The stored contact the similar-contact warning shows.

#include "core/contacts/NuovoContatto.h"

#include <QString>

struct DettagliContatto {
    bool trovato = false;
    QString StatoGiuridico, RagioneSociale, Nome, Nazione, Indirizzo, Comune, CAP, Provincia, Frazione;
    QString Telefono, Fax, Email, PEC, CodFiscale, PartitaIVA, Note;
    FormaGiuridica forma = FormaGiuridica::Organizzazione;
    DisposizioneIndirizzo disposizione = DisposizioneIndirizzo::Estero;
};

// The contact with that key, Null values as empty texts; a contact without a
// nation or a legal status is still shown. Not found: trovato false, the
// organisation and foreign layouts.
DettagliContatto LeggiDettagliContatto(vlt::db::Connection &conn, const QString &IDContatto);
