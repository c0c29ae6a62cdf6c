#pragma once
// The utilities page (section "OpzioniEUtility"): backups by hand and on
// exit, start with the desktop session, the operations-log switch and its
// viewer, the options dialogs, the database window and the two folders of
// the installation.

#include "app/common/FinestraSezione.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class frmBackUpInCorso;

namespace vlt::db {
class Connection;
}

class frmOpzioniUtility : public FinestraSezione, public SezioneConCartellaBackup {
    Q_OBJECT
public:
    explicit frmOpzioniUtility(OspiteSezioni &principale, QWidget *parent = nullptr);

    void frmActivate() override;
    void frmResize() override {}
    void ImpostaLimitazioniInBaseAPermessi() override {}
    void CambiaLingua() override;
    void FuocoSuPercorsoBackup() override;

    QWidget *pctUtility = nullptr;
    QGroupBox *fraBackup = nullptr;
    QLabel *lbl = nullptr;
    QLineEdit *txtPercorsoBackup = nullptr;
    QToolButton *cmdSfoglia = nullptr;
    QCheckBox *chkBackupAutomatico = nullptr;
    QPushButton *cmdBackup = nullptr;
    QLabel *lblUltimoBackup = nullptr;
    QPushButton *cmdBackupFile = nullptr;
    QLabel *lblUltimoBackupFile = nullptr;
    QGroupBox *fraLogOperazioni = nullptr;
    QCheckBox *chkLogOperazioni = nullptr;
    QPushButton *cmdVisualizzaLog = nullptr;
    QPushButton *cmdOpzioni = nullptr;
    QPushButton *cmdDatabase = nullptr; // the database window, for an administrator
    QCheckBox *chkEsecuzioneAutomatica = nullptr;
    QLabel *lblDatabasePath = nullptr;
    QLabel *lblDocumentiPath = nullptr;

    void cmdBackup_Click();
    void cmdBackupFile_Click();
    void cmdSfoglia_Click();
    void chkBackupAutomatico_Click();
    void chkEsecuzioneAutomatica_Click();
    void chkLogOperazioni_Click();
    void cmdOpzioni_Click();
    void cmdDatabase_Click();
    void cmdVisualizzaLog_Click();

    // How the page shows its modal windows; tests replace it.
    std::function<int(QDialog &)> MostraModale;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    // The main window activates only some sections: the page refreshes
    // itself each time it is shown.
    void showEvent(QShowEvent *e) override;

private:
    void Form_Load();
    void BackupAMano(QPushButton *pulsante, const QString &chiaveDomanda, const QString &tipo);
    void DopoBackup(const QString &tipo, const struct EsitoBackup &esito);

    OspiteSezioni &m_principale;
    vlt::db::Connection &m_conn;
};
