#pragma once
// The signed-in user's own options, as both options dialogs show them: each
// control stores its value in the user's Utenti row the moment it changes,
// and the options with an in-memory copy change it at once. Loading shows
// the stored values without storing them again.

#include "app/options/TestiMostrati.h"
#include "core/options/OpzioniUtente.h"
#include <QHash>

#include <QGroupBox>
#include <QWidget>
#include <functional>

namespace vlt::db {
class Connection;
}
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

// An information icon: a small button that shows its text in a box.
QToolButton *IconaInformazioni(QWidget *parent, const std::function<QString()> &testo);
// Its tooltip, and with it its name, after the caption of what it explains.
void SpiegaInformazioni(QToolButton *icona, const QString &argomento);

class PannelloOpzioniUtente : public QWidget {
    Q_OBJECT
public:
    PannelloOpzioniUtente(vlt::db::Connection &conn, OpzioniUtenteCorrente &opzioni,
                          QWidget *parent = nullptr);

    // Whether the barcode font is installed; tests replace it.
    static std::function<bool()> FontCodiceABarrePresente;
    // The computer's printers, in the system's order; tests replace it.
    static std::function<QStringList()> ElencoStampanti;

    // Called with the route each time it is set (the full dialog enables its
    // SMTP boxes for the direct route).
    std::function<void(int modo)> RouteCambiata;
    // Called when a register or case list needs the option applied at once.
    std::function<void(const QString &colonna, bool valore)> ApplicaAlleSezioni;

    void CambiaLingua();
    // Fills the controls from the user's row (CaricaImpostazioniUtente);
    // false (after the error box) when the row cannot be read.
    bool CaricaImpostazioniUtente(int IDUtente);
    // The closing writes: the label printer and the two margins. False when
    // another program's value refused one (the dialog stays open).
    bool MemorizzaAllaChiusura();
    int ModoInvio() const;
    // The panel's controls in reading order, for the Tab order of its dialog.
    QList<QWidget *> OrdineDiLettura() const;

    QCheckBox *chkOrdinamentoProtocolliCrescente = nullptr;
    QCheckBox *chkOrdinamentoPraticheCrescente = nullptr;
    QCheckBox *chkMostraNoteProtocollo = nullptr;
    QCheckBox *chkEstraiAllegatiDaEmail = nullptr;
    QGroupBox *fraAssociazione = nullptr; // fra(2)
    QRadioButton *optAssociazioneFile[3] = {};
    QGroupBox *fraInvioEmail = nullptr;
    QCheckBox *chkNumProtocolloInEmail = nullptr;
    QRadioButton *optInvioEmail[3] = {};
    QGroupBox *fraEtichette = nullptr; // fra(0)
    QCheckBox *chkCodBarre = nullptr;
    QGroupBox *fraMargini = nullptr;
    QLineEdit *txtMargineEtichettaSinistro = nullptr;
    QLineEdit *txtMargineEtichettaSuperiore = nullptr;
    QComboBox *cmbStampanti = nullptr;

signals:
    // The barcode font is missing: the dialog closes and tells the user.
    void FontMancante();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void chkFlag_Click(QCheckBox *box, const QString &colonna);
    void chkMostraNoteProtocollo_Click();
    void chkCodBarre_Click();
    void optInvioEmail_Click(int indice);
    void optAssociazioneFile_Click(int indice);
    bool Scrivi(const QString &colonna, const QVariant &valore);
    bool ScriviSpunta(QCheckBox *box, const QString &colonna);
    // The choice stored last, shown again after a write that failed.
    void rimettiScelta(QRadioButton *const (&scelte)[3], int memorizzata);
    // Writes a text only when it differs from what was shown (or last
    // written); false when another program's value refused it.
    bool ScriviSeCambiato(const QString &colonna, const QString &testo, QWidget *box);

    vlt::db::Connection &m_conn;
    OpzioniUtenteCorrente &m_opzioni;
    int m_idUtente = 0;
    int m_modoInvio = 0, m_associazione = 0; // as stored
    bool m_caricamento = false;
    TestiMostrati m_mostrati;
    QString m_stampanteMemorizzata;
    QList<QWidget *> m_etichette;
    QToolButton *m_informazioni[3] = {}; // attachments, file association, e-mail route
};
