/*
 * Holds the current printer, the saved one and an orientation per printer name, and copies the
 * choice onto a QPrinter on request. Setters check names against a freshly read list of installed
 * printers.
 */
#include "app/print/StampantePredefinita.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

namespace vlt::print {

StampantePredefinita::StampantePredefinita()
    : StampantePredefinita([] { return QPrinterInfo::availablePrinterNames(); },
                           QPrinterInfo::defaultPrinterName()) {}

// The system default is taken without a check against the list; when it is empty, PreparaStampante
// sets no printer name.
StampantePredefinita::StampantePredefinita(PrinterList installed, const QString &systemDefault)
    : m_installed(std::move(installed)), m_current(systemDefault) {}

void StampantePredefinita::ImpostaStampantePredefinita(const QString &nome) {
    if (nome.trimmed().isEmpty() || nome == m_current)
        return;
    if (m_installed().contains(nome, Qt::CaseSensitive))
        m_current = nome;
}

bool StampantePredefinita::ImpostaOrientamentoStampante(const QString &nome, int orientamento) {
    if (orientamento != 1 && orientamento != 2)
        return false;
    if (nome.isEmpty() || !m_installed().contains(nome, Qt::CaseSensitive))
        return false;
    // Kept through later switches of printer. As 0 is refused above, a stored orientation can only
    // be replaced by 1 or 2.
    m_orientation.insert(nome, orientamento);
    return true;
}

void StampantePredefinita::RipristinaESalva() {
    // The first call finds m_saved empty and changes nothing. Later, with A saved and B current, A
    // becomes current and is saved again; saving first would keep B.
    ImpostaStampantePredefinita(m_saved);
    m_saved = LeggiStampanteCorrente();
}

void StampantePredefinita::PreparaStampante(QPrinter &printer) const {
    if (printer.outputFormat() == QPrinter::NativeFormat && !m_current.isEmpty())
        printer.setPrinterName(m_current);
    switch (OrientamentoStampante(m_current)) {
    case 1:
        printer.setPageOrientation(QPageLayout::Portrait);
        break;
    case 2:
        printer.setPageOrientation(QPageLayout::Landscape);
        break;
    default:
        break;
    }
}

} // namespace vlt::print
