#pragma once
// The signed-in user's options, copied from the user's Utenti row at the
// start of the run; the windows that depend on them read this copy.

#include "platform/db/Connection.h"

struct OpzioniUtenteCorrente {
    int MinutiControlloNotifiche = 0; // minutes between two checks; 0 = none
    bool StampaCodBarre = false;
    bool EstraiAllegatiDaEmail = false;
    bool FileAssociatoProtocolloObbligatorio = false;
    bool TitolarioObbligatorio = false;
    bool GestioneTitolario = false;
    bool NoTitolo = false; // never taken from the row
    bool NoteInListaProtocolli = false;
    bool OrdinamentoProtocolliCrescente = false;
    bool OrdinamentoPraticheCrescente = false;
    bool FormattazioneAutomatica = false; // the contacts window clears its box when false
    bool NumProtocolloInEmail = false;
};

// Reads the user's row into opzioni. False (with the standard error box)
// when the row cannot be read; opzioni is then left as it was.
bool CaricaImpostazioniUtente(vlt::db::Connection &conn, int IDUtente, OpzioniUtenteCorrente &opzioni);
