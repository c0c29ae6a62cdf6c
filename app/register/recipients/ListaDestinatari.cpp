#include "app/register/recipients/ListaDestinatari.h"

#include "core/text/Language.h"

ListaDestinatari::ListaDestinatari(QWidget *parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("lstvDestinatari"));
    setColumnCount(10);
    setRootIsDecorated(false);
    setAllColumnsShowFocus(true);
    CambiaLingua();
}

void ListaDestinatari::CambiaLingua() {
    auto L = [](const char *k) { return LeggiStringaLingua(QString::fromLatin1(k)); };
    setHeaderLabels({L("0640"), L("0333"), L("0335"), L("0337"), L("0339"), L("0341"), L("0343"),
                     QStringLiteral("Email"), QStringLiteral("PEC"), QStringLiteral("Fax")});
}

void ListaDestinatari::Riempi(const QList<RigaElencoDestinatari> &righe, const QList<int> &larghezze) {
    clear();
    m_righe = righe;
    for (const RigaElencoDestinatari &r : righe) {
        const clsDestinatari &d = r.dati;
        auto *item = new QTreeWidgetItem(QStringList{d.MittenteDestinatario, d.Indirizzo, d.Comune, d.Cap,
                                                     d.Provincia, d.Frazione, d.Nazione, d.Email, d.PEC, d.Fax});
        item->setData(0, Qt::UserRole, d.IDContatto);
        item->setData(0, Qt::UserRole + 1, int(r.tipo));
        addTopLevelItem(item);
    }
    for (int c = 0; c < columnCount(); ++c) {
        const int w = larghezze.value(c);
        setColumnHidden(c, w == 0);
        if (w > 0)
            setColumnWidth(c, w);
    }
}

int ListaDestinatari::RigaSelezionata() const {
    QTreeWidgetItem *item = currentItem();
    return item ? indexOfTopLevelItem(item) : -1;
}
