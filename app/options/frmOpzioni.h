#pragma once
// The two options dialogs. frmOpzioni, for users with the right
// GestioneOpzioniUtility, edits the installation-wide options (the one
// Opzioni row) beside the user's own; frmOpzioniUtente edits only the
// user's own and shows the SMTP server read-only. Neither has OK or Cancel:
// every control stores its value the moment it changes or is left, and every
// box again however the dialog closes.

#include "core/options/OpzioniInstallazione.h"
#include <QHash>

#include "app/options/TestiMostrati.h"

#include <QDialog>
#include <QMap>
#include <functional>

namespace vlt::db {
class Connection;
}
struct OpzioniUtenteCorrente;
class PannelloOpzioniUtente;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// What an option changes in the open register and case windows; the main
// window hands it to each loaded section that takes options.
using ApplicaOpzione = std::function<void(const QString &colonna, bool valore)>;

class frmOpzioni : public QDialog {
    Q_OBJECT
public:
    frmOpzioni(vlt::db::Connection &conn, OpzioniProgramma &programma, OpzioniUtenteCorrente &utente,
               QWidget *parent = nullptr, const ApplicaOpzione &applica = {});

    PannelloOpzioniUtente *pannello = nullptr;
    QMap<QString, QCheckBox *> chk; // the installation-wide flags, by column
    QGroupBox *fraImpronta = nullptr;
    QLineEdit *txtSMTP = nullptr;
    QLineEdit *txtPorta = nullptr;
    QLineEdit *txtUsername = nullptr;
    QLineEdit *txtPassword = nullptr; // empty: the stored password stays
    QPushButton *cmdEsci = nullptr;
    // The online notice board's service: its address and the office's code
    // (like the password, never read back; empty leaves the stored one).
    QLineEdit *txtURLAdminAlboPretorio = nullptr;
    QLineEdit *txtCodiceEnteAlboPretorio = nullptr;

    void CambiaLingua();
    // The signed-in user's row was read: false (told) when another program
    // deleted it, or it could not be read; the window is then not shown.
    bool Caricata() const { return m_caricata; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void done(int r) override;

private:
    void chkFlag_Click(const QString &colonna);
    void AbilitaSMTP(int modo);
    QGroupBox *riquadroAlboPretorio();
    bool salvaAlboPretorio();
    // Writes an option's text only when it differs from what was shown;
    // false when another program's value refused it.
    bool scriviSeCambiato(const QString &colonna, QLineEdit *box);
    void scriviPassword();
    TestiMostrati m_mostrati;

    vlt::db::Connection &m_conn;
    OpzioniProgramma &m_programma;
    ApplicaOpzione m_applica;
    QMap<QString, QToolButton *> m_informazioni; // the info icon beside a flag, by column
    bool m_chiuso = false;
    bool m_caricata = false;
};

class frmOpzioniUtente : public QDialog {
    Q_OBJECT
public:
    frmOpzioniUtente(vlt::db::Connection &conn, OpzioniUtenteCorrente &utente, QWidget *parent = nullptr,
                     const ApplicaOpzione &applica = {});

    PannelloOpzioniUtente *pannello = nullptr;
    QLineEdit *txtSMTP = nullptr;
    QPushButton *cmdEsci = nullptr;
    // As frmOpzioni::Caricata.
    bool Caricata() const { return m_caricata; }

protected:
    void done(int r) override;

private:
    vlt::db::Connection &m_conn;
    bool m_chiuso = false;
    bool m_caricata = false;
};
