#include "app/common/BarraUscita.h"

#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/record-bar/TagText.h"

BarraUscita::BarraUscita(vlt::rekalon::Rekalon8_ML *barra, const QString &chiaveDomanda)
    : m_barra(barra), m_chiave(chiaveDomanda) {}

bool BarraUscita::ModificaInCorso() const {
    return m_barra && vlt::rekalon::isTyping(m_barra->State());
}

bool BarraUscita::Salva() {
    // The bar's save runs the section's checks once; a refusal leaves it in edit.
    if (m_barra)
        m_barra->Update();
    return !ModificaInCorso();
}

void BarraUscita::Annulla() {
    if (m_barra)
        m_barra->Annulla();
}
