#pragma once
// A long text of another window (notes of an entry or a contact, the history
// of a case file, a case's contact card) shown in a large box whose font size
// the user raises and lowers; the size is kept for the next opening. The
// text is a copy: nothing is written back.

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class frmDettagliTrattativa : public QDialog {
    Q_OBJECT
public:
    // What the opener shows: its text, or for the contact card the contact's
    // name (the card label's tooltip) and the card's other lines.
    struct Contenuto {
        QString testo;
        QString nomeCliente;
        QStringList righeScheda;
    };

    // NomeFormChiamante names the opener: "frmProtocollo", "frmAnagrafica",
    // "frmPratiche" or "frmPraticheSchedaCliente".
    frmDettagliTrattativa(const QString &NomeFormChiamante, const Contenuto &contenuto,
                          QWidget *parent = nullptr);

    QString NomeFormChiamante;
    QPlainTextEdit *txtDettagliTrattativa = nullptr;
    QWidget *fraFontSize = nullptr;
    QPushButton *cmdMeno = nullptr;
    QPushButton *cmdPiu = nullptr;
    QPushButton *cmdChiudi = nullptr;

    void cmdPiu_Click();
    void cmdMeno_Click();
    void cmdChiudi_Click();

private:
    void Form_Load(const Contenuto &contenuto);
    void CambiaDimensione(double delta);
};

// The contact card as text: the name in capitals, then one line a label;
// every line ends with CR LF.
QString TestoSchedaCliente(const QString &nomeCliente, const QStringList &righe);
// The stored font size of the window; 0 when none is stored or it is unreadable.
double DimensioneCarattereDettaglio();
