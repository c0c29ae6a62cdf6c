#pragma once
// The filing scheme as a tree widget: the register window's two trees, the
// filing-scheme editor and any picker fill theirs with CaricaTitolario. Each
// item holds its node key ("_" + IDTitolo, "c" + IDClasse, "s" +
// IDSottoClasse) as UserRole data of column 0.

#include "core/archives/Titolario.h"

#include <QIcon>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace vlt::db {
class Connection;
}

// Empties the tree and fills it with the whole scheme (one query per level),
// every node expanded; failures are reported by the reading and leave the
// nodes read so far.
void CaricaTitolario(vlt::db::Connection &conn, QTreeWidget *tv);
// The same with the nodes already read.
void CaricaTitolario(const QList<NodoTitolario> &nodi, QTreeWidget *tv);

// The node key of an item ("" for none).
QString ChiaveNodo(const QTreeWidgetItem *item);
// The item with that key, or nullptr.
QTreeWidgetItem *NodoDaChiave(QTreeWidget *tv, const QString &chiave);
// Makes the node with that key visible and current; false when there is none.
bool SelezionaNodoTitolario(QTreeWidget *tv, const QString &chiave);
// The image of a level's nodes (1 title, 2 class, 3 sub-class).
QIcon ImmagineTitolario(int immagine);
