#pragma once
// The sign-in window, last step of start-up. exec() answers Accepted once a
// user has signed in (run state filled, access logged); Rejected when the
// user gave up, and the caller then ends the program.

#include "platform/db/Connection.h"

#include <QDialog>
#include <QString>
#include <QVariantList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// ---- Rules of the sign-in, usable without the window ----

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

// ---- The window ----

class frmLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin(QWidget *parent = nullptr);

    bool VerificaLogin();
    void CambiaLingua();

    // Controls, named as the window's design names them.
    QComboBox *cmbUtente = nullptr;
    QLineEdit *txtPassword = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdAnnulla = nullptr;
    QLabel *lblSelezionaUtente = nullptr;
    QLabel *lblPassword = nullptr;
    QLabel *lblAdmin = nullptr;
    QLabel *Image1 = nullptr;

public slots:
    void cmdOK_Click();
    void cmdAnnulla_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void changeEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    enum class Esito { Rifiutato, Accettato, CambioAnnullato };

    void Form_Load();
    void Form_Activate();
    int cmbUtente_KeyPress(int keyAscii);
    void txtPassword_KeyPress();
    Esito verifica();
    bool CambiaPasswordConsegna(int IDUtente);
};
