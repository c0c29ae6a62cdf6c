#include "core/signin/Login.h"

#include "core/database/DataAccess.h"
#include "core/signin/LogOperazioni.h"
#include "core/signin/PasswordHash.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QCryptographicHash>

#include <sodium.h>

namespace {

// Order of PermessiUtenteT.
const char *const kColonnePermessi[] = {
    "NuovoDisabilitato", "ModificaDisabilitato",  "EliminaDisabilitato",        "VisualizzaSoloPropri",
    "GestioneUtenti",    "GestioneTipiDocumenti", "GestioneTipiCorrispondenza", "GestioneSettori",
    "GestionePratiche",  "GestioneOpzioniUtility"};

// Comparing digests keeps the time independent of where the texts differ
// and of their lengths.
bool ugualiTempoCostante(const QString &a, const QString &b) {
    QByteArray da = QCryptographicHash::hash(a.toUtf8(), QCryptographicHash::Sha256);
    QByteArray db = QCryptographicHash::hash(b.toUtf8(), QCryptographicHash::Sha256);
    return sodium_memcmp(da.constData(), db.constData(), size_t(da.size())) == 0;
}

// Hashed or, from an older database, still in clear.
bool passwordCorrisponde(const QString &stored, const QString &password) {
    if (stored.isEmpty() || password.isEmpty())
        return false;
    if (IsPasswordHash(stored))
        return VerificaHashPassword(password, stored);
    return ugualiTempoCostante(stored, password);
}
} // namespace

bool CercaUtenteLogin(vlt::db::Connection &c, const QString &name, UtenteLogin *out) {
    if (name.isEmpty())
        return false;
    QString sql = QStringLiteral("SELECT IDUtente, UserID, Password");
    for (const char *col : kColonnePermessi)
        sql += QStringLiteral(", ") + QLatin1String(col);
    // Disabled users are refused here too: the name can be typed.
    sql += QStringLiteral(" FROM Utenti WHERE vlt_fold(UserID) = vlt_fold(?) AND Disabilitato = ?");
    vlt::db::Recordset rs = c.query(sql, {name, false});
    if (!rs.isOpen() || rs.RecordCount() == 0)
        return false;
    int pick = -1;
    if (rs.RecordCount() == 1) {
        pick = 0;
    } else {
        for (int i = 0; i < rs.RecordCount(); ++i) {
            if (rs.row(i).value(1).toString() == name) {
                if (pick >= 0)
                    return false;
                pick = i;
            }
        }
        if (pick < 0)
            return false;
    }
    const QVariantList &row = rs.row(pick);
    UtenteLogin u;
    u.IDUtente = row.value(0).toInt();
    u.UserID = row.value(1).toString();
    u.Password = row.value(2).isNull() ? QString() : row.value(2).toString();
    for (int i = 0; i < 10; ++i)
        u.permessi << row.value(3 + i);
    if (out)
        *out = u;
    return true;
}

bool VerificaPassword(vlt::db::Connection &c, const UtenteLogin &u, const QString &password) {
    if (!passwordCorrisponde(u.Password, password))
        return false;
    if (!IsPasswordHash(u.Password) || HashDaRifare(u.Password)) {
        // Accepted once as typed, or hashed at an older cost; from now on the
        // hash at today's cost is kept. Should the write fail, the next
        // sign-in simply tries again.
        SalvaPassword(c, u.IDUtente, password);
    }
    return true;
}

bool AmministratoreConPasswordConsegna(vlt::db::Connection &c) {
    const QString consegna = PasswordConsegnaAmministratore();
    if (consegna.isEmpty())
        return false;
    QVariant stored = c.scalar(QStringLiteral("SELECT Password FROM Utenti WHERE IDUtente = ?"), {1});
    if (stored.isNull())
        return false;
    // Decided without hashing: the delivery hash carries its own mark; an
    // older database may still keep the password in clear.
    const QString s = stored.toString();
    return IsPasswordHash(s) ? IsHashPasswordConsegna(s) : ugualiTempoCostante(s, consegna);
}

EsitoNuovaPassword ControllaNuovaPassword(const QString &nuova, const QString &conferma) {
    // A password of blanks could never be typed at sign-in (it counts as none).
    if (nuova.trimmed().isEmpty())
        return EsitoNuovaPassword::Vuota;
    if (nuova == PasswordConsegnaAmministratore())
        return EsitoNuovaPassword::UgualeConsegna;
    if (nuova != conferma)
        return EsitoNuovaPassword::NonCoincide;
    return EsitoNuovaPassword::Valida;
}

bool SalvaPassword(vlt::db::Connection &c, int IDUtente, const QString &password) {
    QString hash = HashPassword(password);
    if (hash.isEmpty())
        return false;
    return c.exec(QStringLiteral("UPDATE Utenti SET Password = ? WHERE IDUtente = ?"), {hash, IDUtente}) &&
           c.rowsAffected() == 1;
}

void CaricaUtenteCorrente(const UtenteLogin &u, const QString &nomeDigitato) {
    StatoProgramma &st = Stato();
    st.UserIDCorrente = nomeDigitato;
    st.IDUtenteCorrente = u.IDUtente;
    bool *flags[] = {&st.PermessiUtente.NuovoDisabilitato,
                     &st.PermessiUtente.ModificaDisabilitato,
                     &st.PermessiUtente.EliminaDisabilitato,
                     &st.PermessiUtente.VisualizzaSoloPropri,
                     &st.PermessiUtente.GestioneUtenti,
                     &st.PermessiUtente.GestioneTipiDocumenti,
                     &st.PermessiUtente.GestioneTipiCorrispondenza,
                     &st.PermessiUtente.GestioneSettori,
                     &st.PermessiUtente.GestionePratiche,
                     &st.PermessiUtente.GestioneOpzioniUtility};
    for (int i = 0; i < 10 && i < u.permessi.size(); ++i)
        if (!u.permessi.at(i).isNull())
            *flags[i] = u.permessi.at(i).toBool();
}

int PosizioneUltimoAccesso(const QString &ricordata, int elementi) {
    if (elementi <= 0)
        return -1;
    bool ok = false;
    int pos = ricordata.trimmed().toInt(&ok);
    // Users disabled since may have shortened the list.
    if (!ok || pos < 0 || pos >= elementi)
        return 0;
    return pos;
}
