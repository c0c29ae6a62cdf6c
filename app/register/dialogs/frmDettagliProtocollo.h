#pragma once
// The possible-duplicate dialog: while a new entry is being inserted, the
// summary of an existing entry with the same contact, document type, subject
// and document date, and two commands: go on inserting, or abandon the new
// entry and show the existing one in the register.

#include <QDialog>

class QFrame;
class QLabel;
class RiepilogoProtocollo;

namespace vlt::rekalon {
class Rekalon8_ML;
}

namespace vlt::db {
class Connection;
}

class frmDettagliProtocollo : public QDialog {
    Q_OBJECT
public:
    enum class Scelta { Nessuna, ProseguiInserimento, AnnullaInserimento };

    // barra: the register window's navigation bar, which the cancel command
    // takes out of its insert and moves to the existing entry (none in tests
    // of the dialog alone).
    frmDettagliProtocollo(vlt::db::Connection &conn, vlt::rekalon::Rekalon8_ML *barra,
                          QWidget *parent = nullptr);

    void VisualizzaDettagliProtocollo(qint64 IDProtocollo);
    // Which command closed the dialog.
    Scelta SceltaFatta() const { return m_scelta; }

    void pctProseguiInserimento_Click();
    void pctAnnullaInserimento_Click();

    RiepilogoProtocollo *riepilogo() const { return m_riepilogo; }
    QLabel *lblMessaggio = nullptr;
    QLabel *lblMessaggio2 = nullptr;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QFrame *comando(const char *nome, const char *icona, const char *label, const QString &testo);

    vlt::rekalon::Rekalon8_ML *m_barra;
    RiepilogoProtocollo *m_riepilogo;
    QFrame *pctProseguiInserimento = nullptr;
    QFrame *pctAnnullaInserimento = nullptr;
    Scelta m_scelta = Scelta::Nessuna;
};
