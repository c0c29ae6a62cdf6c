#pragma once
// The program's own printer choice: which installed printer its prints go to
// and in which page orientation. The system's default printer and the
// printers' own settings are never changed: switching to the label printer
// and back only changes what this program's next print uses.

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;

namespace vlt::print {

class StampantePredefinita {
public:
    using PrinterList = std::function<QStringList()>;

    // The installed printers and the system's default, read through Qt.
    StampantePredefinita();
    // Given printers (tests, or a machine without a print server).
    StampantePredefinita(PrinterList installed, const QString &systemDefault);

    // The printer the program's prints go to; "" when there is none.
    QString LeggiStampanteCorrente() const { return m_current; }
    // Makes an installed printer (exact name) the program's printer; a blank
    // name, the current one or an unknown one changes nothing.
    void ImpostaStampantePredefinita(const QString &nome);
    // Page orientation for a printer's jobs: 1 portrait, 2 landscape. False
    // for another value or a printer that is not installed.
    bool ImpostaOrientamentoStampante(const QString &nome, int orientamento);
    int OrientamentoStampante(const QString &nome) const { return m_orientation.value(nome, 0); }

    // The printer to put back after a switch, and the restore-and-save step
    // every print entry point runs first.
    QString StampantePredefinitaSalvata() const { return m_saved; }
    void RipristinaESalva();

    // Applies the program's printer and its orientation to a printer the
    // program is about to use (a PDF output keeps its file).
    void PreparaStampante(QPrinter &printer) const;

private:
    PrinterList m_installed;
    QString m_current;
    QString m_saved;
    QHash<QString, int> m_orientation;
};

} // namespace vlt::print
