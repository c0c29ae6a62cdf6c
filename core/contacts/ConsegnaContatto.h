#pragma once
// How the contact search and the quick new-contact dialog hand the chosen or
// new contact to the window that opened them: through this interface, never
// by writing into that window's boxes.

#include <QString>

// What a dialog hands over. Fields the caller's kind does not receive are empty.
struct ContattoConsegnato {
    QString IDContatto;
    QString Nome; // the name the caller shows
    QString Indirizzo, Nazione, Comune, CAP, Provincia, Frazione, Email, Fax;
};

// The window that opens a contact dialog. Chiamante() names it with the
// dialogs' caller texts: "GestioneProtocollo" (an entry being edited),
// "FiltroProtocollo" (the register's filter), "GestionePratiche" (the case
// file on screen), "FiltroPratiche" (the case list's filter) for the search;
// "Protocollo", "FiltroProtocollo", "Pratiche", "FiltroPratica" for the quick
// dialog. RiceviContatto writes the contact into the window's own boxes and,
// for a filter, runs it again.
class ChiamanteContatto {
public:
    virtual ~ChiamanteContatto() = default;
    virtual QString Chiamante() const = 0;
    virtual void RiceviContatto(const ContattoConsegnato &contatto) = 0;
};

enum class ModoConsegna {
    Nessuno,            // any other caller text: nothing is handed over
    ContattoProtocollo, // the entry's contact fields
    FiltroProtocolli,   // the register filter's contact
    ContattoPratica,    // the case file's contact
    FiltroPratiche,     // the case list filter's contact
};
// The mode of a caller text of the search dialog, and of the quick dialog
// (compared exactly).
ModoConsegna ModoCercaContatto(const QString &chiamante);
ModoConsegna ModoNuovoContatto(const QString &chiamante);

// What the mode hands over of the whole contact: an entry gets the address,
// e-mail and fax as well; the other modes the key and the name only.
ContattoConsegnato ContattoDaConsegnare(ModoConsegna modo, const ContattoConsegnato &completo);

// Hands c to the caller by its mode; false (nothing handed) for no caller or
// the mode Nessuno.
bool ConsegnaContatto(ChiamanteContatto *chiamante, ModoConsegna modo, const ContattoConsegnato &c);

// The window whose new contact raised the similar-contact warning. The
// warning's cancel acts on this window and on no other.
class ChiamanteAvvisoContatto {
public:
    virtual ~ChiamanteAvvisoContatto() = default;
    // Gives up the contact being entered; esistente is the stored contact the
    // warning showed (the contacts card moves to it).
    virtual void AnnullaInserimentoContatto(const QString &esistente) = 0;
};
