#pragma once
// Database folder window: asks for the folder that holds the database file
// and stores it as the machine-wide value "DataBase", or for the office's
// shared server. Shown at the first start, and opened by an administrator
// from the utilities page while the program runs: then Cancel only closes
// it, a new choice holds from the next start (the window says so), and the
// register of this computer's file can be moved to an empty database on the
// server.

#include "app/settings/FinestraCartella.h"

#include <functional>

class PannelloServerDatabase;
namespace vlt::db {
class Connection;
}

class frmImpostazioniDataBase : public FinestraCartella {
    Q_OBJECT
public:
    explicit frmImpostazioniDataBase(QWidget *parent = nullptr);
    // From the utilities page, the program running on programma.
    // recordInModifica tells whether a record is being typed anywhere.
    frmImpostazioniDataBase(vlt::db::Connection &programma, std::function<bool()> recordInModifica,
                            QWidget *parent = nullptr);
    QLineEdit *txtDatabase = nullptr;
    PannelloServerDatabase *pannelloServer = nullptr; // this computer only, or the shared server
    void cmdOK_Click() override;
    void cmdTrasferisci_Click();

    // The register moved to the server: the program is to close.
    bool RegistroTrasferito() const { return m_trasferito; }

private:
    bool confermaServer();
    vlt::db::Connection *m_programma = nullptr;
    std::function<bool()> m_recordInModifica;
    bool m_trasferito = false;
};
