#pragma once
// A section's record bar as the exit's pending-edit pass sees it: its own
// question, inserting or editing, the bar's save and cancel.

#include "core/shell/SequenzaUscita.h"

#include <QPointer>

namespace vlt::rekalon {
class Rekalon8_ML;
}

class BarraUscita : public BarraInSospeso {
public:
    // chiaveDomanda: the language key of the question asked about this bar.
    BarraUscita(vlt::rekalon::Rekalon8_ML *barra, const QString &chiaveDomanda);
    QString ChiaveDomandaUscita() const override { return m_chiave; }
    bool ModificaInCorso() const override;
    bool Salva() override;
    void Annulla() override;

private:
    QPointer<vlt::rekalon::Rekalon8_ML> m_barra;
    QString m_chiave;
};
