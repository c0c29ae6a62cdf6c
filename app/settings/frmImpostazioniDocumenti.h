#pragma once
// A second documents folder window, the same as frmImpostazioni except that
// its folder browser is owned by the open frmImpostazioni, when there is one.

#include "app/settings/frmImpostazioni.h"

class frmImpostazioniDocumenti : public frmImpostazioni {
    Q_OBJECT
public:
    explicit frmImpostazioniDocumenti(QWidget *parent = nullptr);

protected:
    QWidget *proprietarioSfoglia() override;
};
