#pragma once
// The SMTP send dialog: sender, recipients, subject, text and the staged
// attachments. Sending runs off the window's thread with the dialog disabled;
// its result comes back to be shown. After a failure or an interruption the
// dialog names the recipients already served and sends no more.

#include "core/mail/DestinatariEmail.h"
#include "core/mail/InvioSMTP.h"

#include <QDialog>
#include <QTemporaryDir>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QThread;

namespace vlt::db {
class Connection;
}

class frmInviaEmail : public QDialog {
    Q_OBJECT
public:
    // files are copied into a private folder removed with the dialog.
    frmInviaEmail(vlt::db::Connection &conn, int IDUtente, const QStringList &file,
                  QWidget *parent = nullptr);
    ~frmInviaEmail() override;

    void ImpostaDestinatari(const QString &testo);
    void ImpostaOggetto(const QString &oggetto);
    QString Oggetto() const;
    QStringList Allegati() const; // staged paths, in list order
    QString CartellaAllegati() const { return m_cartella.path(); }
    // Where the trusted authorities are (tests); empty: the system's.
    void ImpostaFileCertificati(const QString &file) { m_fileCertificati = file; }
    QStringList Serviti() const { return m_serviti; }

    void cmdInvia_Click();
    void cmdAggiungi_Click();
    void cmdElimina_Click();

signals:
    void InvioConcluso(bool completo);

protected:
    void closeEvent(QCloseEvent *e) override;
    void done(int r) override;

private:
    void creaControlli();
    void disponi();
    void collega();
    // Copies the record's files in; the ones that cannot be read are named.
    void preparaAllegati(const QStringList &file);
    void ImpostaCaption();
    void ShowFile();
    bool ControllaDatiEmail();
    // False when the file could not be staged.
    bool stageFile(const QString &path);
    void invioFinito(const RisultatoInvioEmail &r);
    void progresso(int recipient, int count, qint64 inviati, qint64 totale);
    void memorizza();
    void inInvio(bool si);

    vlt::db::Connection &m_conn;
    int m_idUtente;
    QTemporaryDir m_cartella;
    QString m_fileCertificati;
    QStringList m_serviti;
    bool m_memorizzato = false;
    QThread *m_thread = nullptr;
    std::shared_ptr<InterruzioneInvio> m_annulla;

    QLineEdit *txtMittente, *txtDestinatario, *txtOggetto;
    QPlainTextEdit *txtMessaggio;
    QCheckBox *chkMemorizzaMittente, *chkMemorizzaOggetto, *chkMemorizzaMessaggio;
    QTreeWidget *listViewFiles;
    QToolButton *cmdAggiungi, *cmdElimina;
    QPushButton *cmdInvia, *cmdAnnulla;
    QProgressBar *barraInvio;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *lblServiti;
};
