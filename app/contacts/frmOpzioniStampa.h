#pragma once
// The contacts print chooser: six printouts, each with its print command and
// (card, label, envelope, list) a preview. It decides which printer is the
// program's printer while a printout runs and puts the saved one back.

#include <QDialog>
#include <QMap>
#include <functional>

class QLabel;
class QToolButton;

namespace vlt::print {
class StampantePredefinita;
}

class frmOpzioniStampa : public QDialog {
    Q_OBJECT
public:
    enum Riga { Scheda = 1, Etichetta, Busta, ListaEtichette, ListaBuste, ListaContatti };

    explicit frmOpzioniStampa(vlt::print::StampantePredefinita &stampanti, QWidget *parent = nullptr);

    // The printouts; a row whose printout is not set is disabled. The bool is
    // the preview flag.
    std::function<void(bool)> StampaScheda, StampaEtichetta, StampaBusta, StampaListaContatti;
    std::function<void()> StampaListaEtichette, StampaListaBuste;
    // The signed-in user's label printer (Utenti.StampanteEtichette).
    std::function<QString()> StampanteEtichette;

    void CambiaLingua();
    void Esegui(Riga riga, bool anteprima);
    QToolButton *pulsante(Riga riga, bool anteprima) const;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void abilitaRighe();

    vlt::print::StampantePredefinita &m_stampanti;
    QMap<int, QLabel *> m_collegamenti;
    QMap<int, QToolButton *> m_stampa;
    QMap<int, QToolButton *> m_anteprima;
};
