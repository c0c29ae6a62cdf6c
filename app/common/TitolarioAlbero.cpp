/*
 * Turns a flat list of filing-scheme nodes into a tree and finds its items again by key. Filling
 * stores each node's key on its item, and the search and the selection both read it back through
 * ChiaveNodo.
 */
#include "app/common/TitolarioAlbero.h"

#include <QApplication>
#include <QHash>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

QIcon ImmagineTitolario(int immagine) {
    QStyle *st = QApplication::style();
    switch (immagine) {
    case 1:
        return st->standardIcon(QStyle::SP_DirIcon);
    case 2:
        return st->standardIcon(QStyle::SP_DirOpenIcon);
    default:
        return st->standardIcon(QStyle::SP_FileIcon);
    }
}

void CaricaTitolario(vlt::db::Connection &conn, QTreeWidget *tv) {
    CaricaTitolario(NodiTitolario(conn), tv);
}

void CaricaTitolario(const QList<NodoTitolario> &nodi, QTreeWidget *tv) {
    tv->clear();
    const QIcon immagini[] = {ImmagineTitolario(1), ImmagineTitolario(2), ImmagineTitolario(3)};
    QHash<QString, QTreeWidgetItem *> perChiave;
    perChiave.reserve(nodi.size());
    QList<QTreeWidgetItem *> radici;
    for (const NodoTitolario &n : nodi) {
        // A parent is found only if it came earlier in the list; a node whose parent is not there
        // yet becomes a root instead of being lost.
        QTreeWidgetItem *padre = n.chiavePadre.isEmpty() ? nullptr : perChiave.value(n.chiavePadre);
        auto *it = padre ? new QTreeWidgetItem(padre) : new QTreeWidgetItem();
        if (!padre)
            radici << it;
        it->setText(0, n.testo);
        it->setData(0, Qt::UserRole, n.chiave);
        // The image number is clamped before indexing: 0 gives the first icon, 7 the third.
        it->setIcon(0, immagini[qBound(1, n.immagine, 3) - 1]);
        perChiave.insert(n.chiave, it);
    }
    // The roots enter the widget with their branches already complete; expandAll works only on
    // items that are in the tree, so it comes after.
    tv->addTopLevelItems(radici);
    tv->expandAll();
}

QString ChiaveNodo(const QTreeWidgetItem *item) {
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

QTreeWidgetItem *NodoDaChiave(QTreeWidget *tv, const QString &chiave) {
    for (QTreeWidgetItemIterator it(tv); *it; ++it)
        if (ChiaveNodo(*it) == chiave)
            return *it;
    return nullptr;
}

bool SelezionaNodoTitolario(QTreeWidget *tv, const QString &chiave) {
    QTreeWidgetItem *it = NodoDaChiave(tv, chiave);
    if (!it)
        return false;
    tv->scrollToItem(it);
    tv->setCurrentItem(it);
    return true;
}
