#pragma once
// Database folder window: asks for the folder that holds the database file
// and stores it as the machine-wide value "DataBase".

#include "app/settings/FinestraCartella.h"

class PannelloServerDatabase;

class frmImpostazioniDataBase : public FinestraCartella {
    Q_OBJECT
public:
    explicit frmImpostazioniDataBase(QWidget *parent = nullptr);
    QLineEdit *txtDatabase = nullptr;
    PannelloServerDatabase *pannelloServer = nullptr; // this computer only, or the shared server
    void cmdOK_Click() override;
};
