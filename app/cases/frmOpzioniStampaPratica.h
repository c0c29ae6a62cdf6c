#pragma once
// The case window's print chooser: the label and the detail sheet of the
// case shown, and the case list of the current filter (without or with each
// case's history), each previewed or printed. It prints nothing itself: the
// choice goes to the case window.

#include <QDialog>

class QToolButton;
namespace vlt::print {
class StampantePredefinita;
}

class frmOpzioniStampaPratica : public QDialog {
    Q_OBJECT
public:
    enum class Stampa { Etichetta, Lista, ListaConStorico, Dettaglio };

    // printer: the program's printer choice, restored and saved at load.
    explicit frmOpzioniStampaPratica(vlt::print::StampantePredefinita *printer = nullptr,
                                     QWidget *parent = nullptr);
    // The case number shown: the label and the detail need one.
    void setNumeroPratica(const QString &numero) { m_numero = numero; }
    QToolButton *pulsante(const QString &nome) const;

signals:
    // The chosen print, after the chooser has hidden itself.
    void StampaScelta(frmOpzioniStampaPratica::Stampa stampa, bool anteprima);

private:
    void scegli(Stampa s, bool anteprima);

    QString m_numero;
};
