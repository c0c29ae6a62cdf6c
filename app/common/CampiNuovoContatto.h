#pragma once
// The pieces the windows that enter a new contact share: the remembered
// nation in the nation combo, formatting a box while typing, and the town
// picker laid over the town box.

#include "core/contacts/NuovoContatto.h"

#include <QStackedWidget>

class QComboBox;
class QLineEdit;

namespace vlt::db {
class Connection;
}
namespace vlt::miravex {
class Miravex8_ML;
}

// Remembers the nation chosen in the combo (none when nothing is chosen).
void RicordaNazione(const QComboBox *cmbNazione, const QString &sezione);
// Selects the remembered nation; the combo is left as it is when none is
// remembered or its list lacks that key.
void ProponiNazioneRicordata(QComboBox *cmbNazione, const QString &sezione);

// Formats the box's text as the rule says, the caret kept where it was.
void FormattaCasellaContatto(QLineEdit *box, Formattazione f);

// The town box with the town picker over Paesi on top of it: the picker for
// an Italian address, the box for a town typed by hand. A town chosen fills
// town, postal code and province and moves on to the province; the picker
// emptied empties the town only; a name it does not know opens the
// municipalities editor on a new town.
class SelettoreComune : public QStackedWidget {
    Q_OBJECT
public:
    // chiaveNonTrovato: the message for a chosen town no longer stored.
    SelettoreComune(vlt::db::Connection &conn, QLineEdit *txtComune, QLineEdit *txtCap,
                    QLineEdit *txtProvincia, const QString &chiaveNonTrovato, QWidget *parent = nullptr);

    vlt::miravex::Miravex8_ML *miravexComuni() const { return m_miravex; }
    // Shows the picker (holding the town's text) or the town box.
    void MostraSelettore(bool selettore);
    // Empties the picker without a search.
    void Svuota();

signals:
    // The town's boxes were filled from a chosen town.
    void ComuneScelto();

private:
    void miravexComuni_SelectedElement(const QString &IDPaese);
    void miravexComuni_DeselectElement();

    vlt::db::Connection &m_conn;
    QLineEdit *m_comune, *m_cap, *m_provincia;
    vlt::miravex::Miravex8_ML *m_miravex;
    QString m_chiaveNonTrovato;
};
