#pragma once
// Database folder window: asks for the folder that holds the database file
// and stores it as the machine-wide value "DataBase".

#include "app/settings/FinestraCartella.h"

class frmImpostazioniDataBase : public FinestraCartella {
    Q_OBJECT
public:
    explicit frmImpostazioniDataBase(QWidget *parent = nullptr);
    QLineEdit *txtDatabase = nullptr;
    void cmdOK_Click() override;
};
