#pragma once
// The backup runner: one backup job, shown while it runs with its progress
// and a cancel button, then its result. The copy runs in steps on this
// thread, the window staying responsive between two steps; a cancel stops
// it between two steps and leaves the earlier backups as they were.

#include "core/backup/Backup.h"

#include <QDialog>
#include <atomic>
#include <functional>

namespace vlt::db {
class Connection;
}
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class frmBackUpInCorso : public QDialog {
    Q_OBJECT
public:
    explicit frmBackUpInCorso(vlt::db::Connection &conn, QWidget *parent = nullptr);

    // "FileAssociati" the documents, "Tutto" both, else the database.
    QString TipoBackup = QStringLiteral("DataBase");
    // Target folder of the documents and the combined job (the page's box).
    QString CartellaBackup;
    // Called after a job with its result (the page writes its captions).
    std::function<void(const QString &tipo, const EsitoBackup &esito)> DopoBackup;

    const EsitoBackup &Esito() const { return m_esito; }
    bool Eseguito() const { return m_eseguito; }
    bool InCorso() const { return m_inCorso; }

    QLabel *lblOperazioneInCorso = nullptr;
    QLabel *lblmsg = nullptr;
    QProgressBar *barAvanzamento = nullptr;
    QPushButton *cmdAnnulla = nullptr;
    QPushButton *cmdOK = nullptr;
    QTimer *tmrAnimazione = nullptr;

    void tmrAnimazione_Timer();
    void cmdAnnulla_Click();

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    bool Avanzamento(qint64 fatto, qint64 totale);

    vlt::db::Connection &m_conn;
    std::atomic<bool> m_annulla{false};
    EsitoBackup m_esito;
    bool m_eseguito = false;
    bool m_inCorso = false;
    bool m_chiudiAllaFine = false;
};
