#pragma once
// The rules of signing in, used by the sign-in window (app/login).

#include "platform/db/Connection.h"

#include <QString>
#include <QVariantList>

// A user who may sign in, as stored.
struct UtenteLogin {
    int IDUtente = 0;
    QString UserID;
    QString Password;      // a hash, or clear text kept by an older database
    QVariantList permessi; // the ten right flags in PermessiUtenteT order; null = leave unchanged
};

// The enabled user with this name (compared without case, as typed names are).
// False when there is none, or when several rows differ only in case and none
// matches exactly.
bool CercaUtenteLogin(vlt::db::Connection &c, const QString &name, UtenteLogin *out);

// True when the typed password matches the stored one (exact, case-sensitive,
// in constant time). A password still kept in clear is replaced by its hash.
bool VerificaPassword(vlt::db::Connection &c, const UtenteLogin &u, const QString &password);

// True while the built-in administrator still has the delivery password.
bool AmministratoreConPasswordConsegna(vlt::db::Connection &c);

// Why a new password chosen in place of the delivery one is refused.
enum class EsitoNuovaPassword { Valida, Vuota, UgualeConsegna, NonCoincide };
EsitoNuovaPassword ControllaNuovaPassword(const QString &nuova, const QString &conferma);

// Stores the hash of a password for a user.
bool SalvaPassword(vlt::db::Connection &c, int IDUtente, const QString &password);

// Fills the run state with the signed-in user: the name as typed, key and rights.
void CaricaUtenteCorrente(const UtenteLogin &u, const QString &nomeDigitato);

// The list position to preselect from the remembered text: 0 when there is
// none or it no longer fits the list; -1 for an empty list.
int PosizioneUltimoAccesso(const QString &ricordata, int elementi);
