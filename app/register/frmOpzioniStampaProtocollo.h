#pragma once
// The register's print chooser: the register list, the dispatch list and the
// notification status of the current filter (each without or with notes),
// and the receipt and label of the entry shown, each previewed or printed.
// It prints nothing itself: the choice goes to the register window.

#include <QDialog>

class QLabel;
class QToolButton;
namespace vlt::print {
class StampantePredefinita;
}

class frmOpzioniStampaProtocollo : public QDialog {
    Q_OBJECT
public:
    enum class Stampa { Protocolli, Distinta, Notifiche, Ricevuta, Etichetta };

    // printer: the program's printer choice, restored and saved at load
    // (none: left alone).
    explicit frmOpzioniStampaProtocollo(vlt::print::StampantePredefinita *printer = nullptr,
                                        QWidget *parent = nullptr);

    // The protocol number of the entry shown: the receipt and the label need one.
    void setNumeroProtocollo(const QString &numero) { m_numero = numero; }
    QToolButton *pulsante(const QString &nome) const;
    // A print without a report routine is offered disabled.
    void AbilitaStampa(Stampa stampa, bool abilitata);

signals:
    // The chosen print, after the chooser has hidden itself.
    void StampaScelta(frmOpzioniStampaProtocollo::Stampa stampa, bool conNote, bool anteprima);

private:
    void Form_Load();
    void scegli(Stampa s, bool note, bool anteprima);

    vlt::print::StampantePredefinita *m_printer;
    QString m_numero;
};
