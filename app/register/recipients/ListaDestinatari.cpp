/*
 * Fills a flat tree with recipient records and keeps the same records in m_righe, so a top-level
 * row's position is also its index there. Riempi replaces both together, and RigaSelezionata gives
 * the index by which callers look a record up. Titles go by position, so the cell order in Riempi
 * must match the label order in CambiaLingua.
 */
#include "app/register/recipients/ListaDestinatari.h"
#include "controls/list-view/WholeCellText.h"

#include "core/text/Language.h"

ListaDestinatari::ListaDestinatari(QWidget *parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("lstvDestinatari"));
    setColumnCount(10);
    setRootIsDecorated(false);
    setAllColumnsShowFocus(true);
    vlt::sorvane::showWholeTextOfCutCells(this);
    CambiaLingua();
}

void ListaDestinatari::CambiaLingua() {
    setHeaderLabels({LeggiStringaLingua("0640"), LeggiStringaLingua("0333"), LeggiStringaLingua("0335"),
                     LeggiStringaLingua("0337"), LeggiStringaLingua("0339"), LeggiStringaLingua("0341"),
                     LeggiStringaLingua("0343"), QStringLiteral("Email"), QStringLiteral("PEC"),
                     QStringLiteral("Fax")});
    // Heard by what it lists, as its first column is titled, unless its
    // window names it otherwise.
    const QString nome = LeggiStringaLingua("0640");
    // A name equal to the one stored by the last call was given here and may be replaced; a
    // different one came from the window and stays.
    if (accessibleName().isEmpty() || accessibleName() == property("vltNomeDiLista").toString())
        setAccessibleName(nome);
    setProperty("vltNomeDiLista", nome);
}

void ListaDestinatari::Riempi(const QList<RigaElencoDestinatari> &righe, const QList<int> &larghezze) {
    clear();
    m_righe = righe;
    for (const RigaElencoDestinatari &r : righe) {
        const clsDestinatari &d = r.dati;
        auto *item =
            new QTreeWidgetItem(QStringList{d.MittenteDestinatario, d.Indirizzo, d.Comune, d.Cap, d.Provincia,
                                            d.Frazione, d.Nazione, d.Email, d.PEC, d.Fax});
        item->setData(0, Qt::UserRole, d.IDContatto);
        item->setData(0, Qt::UserRole + 1, int(r.tipo));
        addTopLevelItem(item);
    }
    // Widths go by column, and one missing at the end of larghezze reads as 0, so a short list
    // hides the remaining columns.
    for (int c = 0; c < columnCount(); ++c) {
        const int w = larghezze.value(c);
        setColumnHidden(c, w == 0);
        if (w > 0)
            setColumnWidth(c, w);
    }
}

// Gives -1 when no row is current, so callers must test it before indexing righe().
int ListaDestinatari::RigaSelezionata() const {
    QTreeWidgetItem *item = currentItem();
    return item ? indexOfTopLevelItem(item) : -1;
}
