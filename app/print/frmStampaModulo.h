#pragma once
// The preview of a small print (contact card, address label, envelope): the
// print as it goes on paper, at its size, with a print and a close button
// over it. The opener gives the print step; the window shows nothing of its
// outcome and closes after it, and closed without printing it tells a
// cancelled print.

#include "app/print/ModuloStampa.h"

#include <QDialog>
#include <functional>

class QPushButton;

namespace vlt::print {

class frmStampaModulo : public QDialog {
    Q_OBJECT
public:
    explicit frmStampaModulo(ModuloStampa modulo, QWidget *parent = nullptr);

    // Prints the page shown (set by the opener).
    std::function<EsitoStampa()> Stampa;

    void CambiaLingua();
    void cmdStampa_Click();
    void cmdChiudi_Click();
    const ModuloStampa &modulo() const { return m_modulo; }
    EsitoStampa esito() const { return m_esito; }

    QPushButton *cmdStampa = nullptr;
    QPushButton *cmdChiudi = nullptr;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    ModuloStampa m_modulo;
    EsitoStampa m_esito;
};

} // namespace vlt::print
