/*
 * Keeps column descriptors in insertion order and finds them by 1-based position or by key without
 * regard to case. Descriptors are held by shared pointer, so the raw pointers handed out survive
 * growth of the list, but not removal of their entry.
 */
#include "controls/list-view/clsColonna.h"

namespace vlt::sorvane {

clsColonna *collColonne::Add(const QString &Intestazione, int Larghezza, const QString &Formattazione,
                             const QString &sKey) {
    if (!sKey.isEmpty() && Item(sKey))
        return nullptr;
    auto c = std::make_shared<clsColonna>();
    c->Intestazione = Intestazione;
    c->Larghezza = Larghezza;
    c->Formattazione = Formattazione;
    m_items.append({sKey, c});
    return c.get();
}

// Positions start at 1, so Item(1) reads element 0 and Item(0) gives null.
clsColonna *collColonne::Item(int index) const {
    if (index < 1 || index > m_items.size())
        return nullptr;
    return m_items.at(index - 1).col.get();
}

// Entries without a key are skipped, so an empty key finds nothing.
clsColonna *collColonne::Item(const QString &key) const {
    for (const Entry &e : m_items)
        if (!e.key.isEmpty() && e.key.compare(key, Qt::CaseInsensitive) == 0)
            return e.col.get();
    return nullptr;
}

bool collColonne::Remove(int index) {
    if (index < 1 || index > m_items.size())
        return false;
    m_items.removeAt(index - 1);
    return true;
}

bool collColonne::Remove(const QString &key) {
    for (int i = 0; i < m_items.size(); ++i)
        if (!m_items.at(i).key.isEmpty() && m_items.at(i).key.compare(key, Qt::CaseInsensitive) == 0) {
            m_items.removeAt(i);
            return true;
        }
    return false;
}

QList<clsColonna *> collColonne::NewEnum() const {
    QList<clsColonna *> out;
    for (const Entry &e : m_items)
        out << e.col.get();
    return out;
}

} // namespace vlt::sorvane
