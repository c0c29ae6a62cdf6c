#pragma once
// The signed-in user's own options: columns of the user's Utenti row, which
// follow the user from computer to computer. Both options dialogs read and
// write them through these.

#include "core/notifications/ImpostazioniUtente.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace vlt::db {
class Connection;
}

// The e-mail route: 0 the desktop's mail client, 1 direct SMTP, 2 Outlook.
enum ModoInvioEmail { InvioClientPredefinito = 0, InvioSMTP = 1, InvioOutlook = 2 };
// The route of a stored pair; both flags on count as Outlook.
int ModoInvioEmailDa(bool tramiteCDO, bool tramiteOutlook);

struct ValoriOpzioniUtente {
    QString StampanteEtichette;
    QString MargineSinistroEtichetta;
    QString MargineSuperioreEtichetta;
    bool StampaCodBarre = false;
    int ModoInvio = InvioClientPredefinito;
    int DopoAssociazioneFile = 0; // 0 copy, 1 move, 2 ask; Null reads 0
    bool EstraiAllegatiDaEmail = false;
    bool NoteInListaProtocolli = false;
    bool OrdinamentoProtocolliCrescente = false;
    bool OrdinamentoPraticheCrescente = false;
    bool NumProtocolloInEmail = false;
};

// The user's row; nothing when the row is missing or cannot be read
// (*letto, when given, tells the two apart).
std::optional<ValoriOpzioniUtente> LeggiOpzioniUtente(vlt::db::Connection &conn, int IDUtente,
                                                      bool *letto = nullptr);

// One column of the user's row (a flag as 0/1, a text as given).
bool ScriviOpzioneUtente(vlt::db::Connection &conn, int IDUtente, const QString &colonna,
                         const QVariant &valore);
// Stores the row as the options show it: both route flags on become
// Outlook alone, a Null after-attach choice becomes copy. False when a
// write failed.
bool NormalizzaOpzioniUtente(vlt::db::Connection &conn, int IDUtente);
// Both route flags in one update, in the write turn; false when it failed
// (conn's last failure says why).
bool ScriviModoInvioEmail(vlt::db::Connection &conn, int IDUtente, int modo);
// The in-memory copy of a flag column, when it has one.
void AggiornaOpzioneUtenteInMemoria(OpzioniUtenteCorrente &opzioni, const QString &colonna, bool valore);
