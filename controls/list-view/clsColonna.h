#pragma once
// Column descriptors of the list: one per field of the rows, the first
// (field 0, the row key) describing no shown column.

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

namespace vlt::sorvane {

class clsColonna {
public:
    QString Intestazione;  // header text; empty: the field's name
    int Larghezza = 0;     // width in twips; 0: a share of the list's width
    QString Formattazione; // format pattern; empty: the plain text
    int Allineamento = 0;  // 0 left, 1 right, 2 centre
    int TipoCampo = 0;     // 1 number, 2 date, else text
    QVariant Campione;     // a usual value the first width leaves whole; none: no such
};

// An ordered set of descriptors reached by 1-based position or by key (keys
// compare without case, a second item with a key already held is refused).
class collColonne {
public:
    // Adds a descriptor (under sKey when not empty); null when the key is taken.
    clsColonna *Add(const QString &Intestazione, int Larghezza, const QString &Formattazione,
                    const QString &sKey = {});
    clsColonna *Item(int index) const;          // 1-based; null when out of range
    clsColonna *Item(const QString &key) const; // null when absent
    clsColonna *operator()(int index) const { return Item(index); }
    int Count() const { return int(m_items.size()); }
    bool Remove(int index);
    bool Remove(const QString &key);
    QList<clsColonna *> NewEnum() const;

private:
    struct Entry {
        QString key;
        std::shared_ptr<clsColonna> col;
    };
    QList<Entry> m_items;
};

} // namespace vlt::sorvane
