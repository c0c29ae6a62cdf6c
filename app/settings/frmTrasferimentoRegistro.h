#pragma once
// The move of this computer's register to the empty database on the
// office's server, while it runs: what it is doing with a progress bar and a
// cancel button, then every table's rows in the file and on the server. The
// move runs on a thread of its own over connections opened for it (the file
// named by the database folder, the server by the settings), so the window
// keeps answering during a long statement.

#include "core/database/TrasferimentoServer.h"
#include "core/startup/RegistrySettings.h"

#include <QDialog>

#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class frmTrasferimentoRegistro : public QDialog {
    Q_OBJECT
public:
    frmTrasferimentoRegistro(const QString &fileDatabase, const ImpostazioniDataBase &server, int IDUtente,
                             QWidget *parent = nullptr);

    // Called on this window's thread as soon as the move has ended, before
    // its result is shown (the settings are stored there).
    std::function<void(const EsitoTrasferimento &)> DopoTrasferimento;

    QLabel *lblFase = nullptr;
    QProgressBar *barAvanzamento = nullptr;
    QLabel *lblEsito = nullptr;
    QTreeWidget *lstConteggi = nullptr;
    QPushButton *cmdAnnulla = nullptr;
    QPushButton *cmdOK = nullptr;

    // Runs the move and waits for it, the window answering meanwhile; shown
    // windows start it themselves. A failure is told in a box and closes
    // the window; a move leaves it open on the counts.
    void Esegui();
    const EsitoTrasferimento &Esito() const { return m_esito; }
    bool Eseguito() const { return m_eseguito; }
    void cmdAnnulla_Click();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void mostraAvanzamento(const AvanzamentoTrasferimento &a);
    void mostraConteggi();

    QString m_file;
    ImpostazioniDataBase m_server;
    int m_utente;
    std::atomic<bool> m_annulla{false};
    EsitoTrasferimento m_esito;
    bool m_inCorso = false;
    bool m_eseguito = false;
};
