#pragma once
// The filing-scheme editor: the scheme as a tree, one row per level (title,
// class, sub-class) with its description, default subject and toolbar, the
// numbering style of each level (stored the moment it is chosen) and the
// template of the classified number (stored by Save-and-exit). Opened modally
// by the reference archives window; it tells no other window of a change.

#include "core/archives/Titolario.h"

#include "core/archives/TitolarioLivelli.h"

#include <QDialog>
#include <QString>

class QAction;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vlt::db {
class Connection;
}

class frmTitolario : public QDialog {
    Q_OBJECT
public:
    explicit frmTitolario(vlt::db::Connection &conn, QWidget *parent = nullptr);

    void CambiaLingua();
    void BloccaCampiEPulsanti();

    // Handlers, public so that tests drive the window as a user would.
    void tvTitolario_NodeClick(QTreeWidgetItem *node);
    void ToolbarTitolo_ButtonClick(const QString &key);
    void ToolbarClasse_ButtonClick(const QString &key);
    void ToolbarSottoClasse_ButtonClick(const QString &key);
    void optVisualizzazione_Click(LivelloTitolario livello, int index);
    void cmdResettaFormato_Click();
    void cmdSalvaEsci_Click();
    void cmdEsci_Click();

    // The edit in progress ("" while browsing) and the keys shown in the rows.
    QString StatoModifica() const { return m_statoModifica; }
    QString ChiaveTitoloCorrente() const { return m_chiave[0]; }
    QString ChiaveClasseCorrente() const { return m_chiave[1]; }
    QString ChiaveSottoClasseCorrente() const { return m_chiave[2]; }
    QString ChiaveNodoCorrente() const { return m_nodoCorrente; }
    // The toolbar action of a level by key ("Nuovo" ... "Annulla").
    QAction *Pulsante(LivelloTitolario livello, const QString &key) const;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    struct Riga {
        QLabel *didascalia = nullptr;
        QLabel *numero = nullptr;
        QLineEdit *descrizione = nullptr;
        QLabel *didascaliaOggetto = nullptr;
        QLineEdit *oggetto = nullptr;
        QToolBar *toolbar = nullptr;
        QGroupBox *fraStile = nullptr;
        QButtonGroup *opzioni = nullptr;
    };

    void Form_Load();
    void costruisci();
    void ToolbarClick(LivelloTitolario livello, const QString &key);
    void Nuovo(LivelloTitolario livello, bool modifica);
    void Salva(LivelloTitolario livello);
    void Annulla(LivelloTitolario livello);
    void Elimina(LivelloTitolario livello);
    // Ends an edit without storing it (a click in the tree or a style change
    // during an edit): state cleared, numbering panel shown again.
    void ChiudiModificaInCorso();
    void MostraPrimoTitolo();
    void RicaricaAlbero();
    void MostraNodoCorrente();
    void Abilita(LivelloTitolario livello, const QString &key, bool on = true);
    void AbilitaElimina(LivelloTitolario livello, qint64 id, QTreeWidgetItem *node);
    void SvuotaRiga(LivelloTitolario livello);
    void RiempiRiga(LivelloTitolario livello, QTreeWidgetItem *node);
    int StileScelto(LivelloTitolario livello) const;

    vlt::db::Connection &m_conn;
    QTreeWidget *tvTitolario = nullptr;
    QGroupBox *fraTitolario = nullptr;
    QGroupBox *fraVisualizzazione = nullptr;
    QLabel *lblModello = nullptr;
    QLineEdit *txtVisualizzazioneTitolario = nullptr;
    QToolButton *cmdResettaFormato = nullptr;
    QPushButton *cmdSalvaEsci = nullptr;
    QPushButton *cmdEsci = nullptr;
    Riga m_riga[3];

    QString m_statoModifica;
    // What each row showed when its edit began, and the template at opening:
    // a save writes only what the clerk changed from them.
    TestiLivelloMostrati m_mostrati[3];
    QString m_modelloMostrato;
    QString m_chiave[3];
    QString m_nodoCorrente;
    bool m_appenaCambiato = false;
};
