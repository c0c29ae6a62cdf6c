#pragma once
// Documents folder window: asks for the root of the record documents and
// stores it as the machine-wide value "Documenti".

#include "app/settings/FinestraCartella.h"

class frmImpostazioni : public FinestraCartella {
    Q_OBJECT
public:
    explicit frmImpostazioni(QWidget *parent = nullptr);
    QLineEdit *txtDocumenti = nullptr;
    void cmdOK_Click() override;
};
