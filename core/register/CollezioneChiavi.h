#pragma once
// An ordered collection of shared records addressed by a 1-based index or by
// a unique key compared without regard to case; the first item added under a
// key stays.

#include <QList>
#include <QString>

#include <memory>

// A failed look-up is reported in a box "Errore n°:<number> - <description>".
void MostraErroreIndiceCollezione();
void MostraErroreChiaveCollezione();

template <class T> class CollezioneChiavi {
public:
    using Elemento = std::shared_ptr<T>;

    // The item at a 1-based index, or under a key; a missing one is reported
    // and gives null.
    Elemento Item(int index) const {
        if (index < 1 || index > m_items.size()) {
            MostraErroreIndiceCollezione();
            return nullptr;
        }
        return m_items.at(index - 1).item;
    }
    Elemento Item(const QString &key) const {
        const int i = trova(key);
        if (i < 0) {
            MostraErroreChiaveCollezione();
            return nullptr;
        }
        return m_items.at(i).item;
    }
    int Count() const { return int(m_items.size()); }
    // Removing what is not there changes nothing.
    void Remove(int index) {
        if (index >= 1 && index <= m_items.size())
            m_items.removeAt(index - 1);
    }
    void Remove(const QString &key) {
        const int i = trova(key);
        if (i >= 0)
            m_items.removeAt(i);
    }
    void RemoveAll() {
        while (Count() != 0)
            Remove(1);
    }
    // The items in the order of adding.
    QList<Elemento> NewEnum() const {
        QList<Elemento> list;
        list.reserve(m_items.size());
        for (const auto &v : m_items)
            list.append(v.item);
        return list;
    }

protected:
    // False, leaving the collection as it was, when the key is taken.
    bool aggiungi(const QString &key, const Elemento &item) {
        if (trova(key) >= 0)
            return false;
        m_items.append({key, item});
        return true;
    }

private:
    struct Voce {
        QString key;
        Elemento item;
    };
    int trova(const QString &key) const {
        for (int i = 0; i < m_items.size(); ++i)
            if (m_items.at(i).key.compare(key, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    QList<Voce> m_items;
};
