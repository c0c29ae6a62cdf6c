/*
 * Keeps the program's own printer and an orientation for each printer name, and puts both on a
 * QPrinter about to be used. A name counts only if the list function, called again at each check,
 * holds it exactly.
 */
#include "app/print/PrinterService.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

namespace vlt::print {

PrinterService::PrinterService()
    : PrinterService([] { return QPrinterInfo::availablePrinterNames(); }, QPrinterInfo::defaultPrinterName()) {}

PrinterService::PrinterService(PrinterList installed, const QString &systemDefault)
    : m_installed(std::move(installed)), m_current(systemDefault) {}

void PrinterService::ImpostaStampantePredefinita(const QString &nome) {
    if (nome.trimmed().isEmpty() || nome == m_current)
        return;
    if (m_installed().contains(nome, Qt::CaseSensitive))
        m_current = nome;
}

bool PrinterService::ImpostaOrientamentoStampante(const QString &nome, int orientamento) {
    if (orientamento != 1 && orientamento != 2)
        return false;
    if (nome.isEmpty() || !m_installed().contains(nome, Qt::CaseSensitive))
        return false;
    m_orientation.insert(nome, orientamento);
    return true;
}

void PrinterService::RipristinaESalva() {
    // Restoring comes before saving: the other way round, a printer switched to for one job would
    // be saved as the one to return to.
    ImpostaStampantePredefinita(m_saved);
    m_saved = LeggiStampanteCorrente();
}

void PrinterService::PreparaStampante(QPrinter &printer) const {
    // In Qt a valid printer name turns the output back to native, so a PDF output gets none.
    if (printer.outputFormat() == QPrinter::NativeFormat && !m_current.isEmpty())
        printer.setPrinterName(m_current);
    switch (OrientamentoStampante(m_current)) {
    case 1: printer.setPageOrientation(QPageLayout::Portrait); break;
    case 2: printer.setPageOrientation(QPageLayout::Landscape); break;
    default: break;
    }
}

} // namespace vlt::print
