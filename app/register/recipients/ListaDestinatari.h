#pragma once
// The ten-column recipients list, laid out alike in the register window and
// in the recipients editor: name, address, town, postal code, province,
// hamlet, nation, e-mail, certified e-mail, fax. Each row keeps its kind and
// its whole record, so no caller reads a row back from its cells.

#include "core/register/RigheDestinatari.h"

#include <QTreeWidget>

class ListaDestinatari : public QTreeWidget {
    Q_OBJECT
public:
    explicit ListaDestinatari(QWidget *parent = nullptr);

    // Empties the list and fills it with the rows; a width of 0 hides a column.
    void Riempi(const QList<RigaElencoDestinatari> &righe, const QList<int> &larghezze);
    // The column titles in the current language.
    void CambiaLingua();
    int RigaSelezionata() const;
    const QList<RigaElencoDestinatari> &righe() const { return m_righe; }

private:
    QList<RigaElencoDestinatari> m_righe;
};
