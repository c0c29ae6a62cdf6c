#pragma once
// Windows of other sections that the register entry's commands open: the
// case search and the new case (they write the chosen or saved case into the
// entry being typed themselves), the jump to the entry's case file, the
// notify-users dialog and the two notice-board dialogs. The section that
// builds a window fills its member; a command whose window nobody offers
// stays hidden.

#include <QString>
#include <functional>

class frmProtocollo;

struct FinestreProtocollo {
    // Modal, with the register as caller ("GestioneProtocollo").
    std::function<void(frmProtocollo &registro, const QString &chiamante)> CercaPratica;
    std::function<void(frmProtocollo &registro)> NuovaPratica;
    // Switches to the case-file section and lists the case of that number:
    // open and closed, its text, dates and sector filters emptied, its
    // contact filter kept.
    std::function<void(const QString &numeroPratica)> VaiAllaPratica;
    // Modal, on the entry shown in the register.
    std::function<void(frmProtocollo &registro)> SegnalaAdUtente;
    std::function<void(frmProtocollo &registro)> PubblicaSuAlboPretorio;
    std::function<void(frmProtocollo &registro)> GestisciPubblicazioneAlboPretorio;
};
