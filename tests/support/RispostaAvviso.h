#pragma once
// The similar-contact warning answered with one of its two commands, as the
// user would; the stored contacts it showed are kept.

#include "app/common/FinestraModale.h"
#include "app/contacts/dialogs/frmDettagliContatto.h"

#include <QLineEdit>
#include <QStringList>

struct RispostaAvviso {
    explicit RispostaAvviso(bool annulla) : m_prima(MostraFinestraModale) {
        MostraFinestraModale = [this, annulla](QDialog &d) {
            auto *avviso = qobject_cast<frmDettagliContatto *>(&d);
            if (!avviso)
                return int(QDialog::Rejected);
            mostrati << avviso->txtIDContatto->text();
            if (annulla)
                avviso->pctAnnullaInserimento_Click();
            else
                avviso->pctProseguiInserimento_Click();
            return avviso->result();
        };
    }
    ~RispostaAvviso() { MostraFinestraModale = m_prima; }
    RispostaAvviso(const RispostaAvviso &) = delete;
    RispostaAvviso &operator=(const RispostaAvviso &) = delete;
    QStringList mostrati;

private:
    std::function<int(QDialog &)> m_prima;
};
