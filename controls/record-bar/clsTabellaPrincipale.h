#pragma once
// Column descriptors of the table a navigator binds: one clsTabellaPrincipale
// per column, kept by collTabellaPrincipale in schema order and reachable by
// position or by name (letter case ignored). Internal to the library.

#include <QHash>
#include <QList>
#include <QString>
#include <memory>

namespace vlt::rekalon {

class clsTabellaPrincipale {
public:
    QString NomeCampo;
    int TipoDati = 0; // ADO type code
    bool ChiavePrimaria = false;
    bool IsNullable = false;
    int LunghezzaMassima = 0; // 0: no limit
};

class collTabellaPrincipale {
public:
    // Appends a descriptor; nullptr (and nothing added) when the name is taken.
    clsTabellaPrincipale *Add(const QString &NomeCampo, int TipoCampo, bool IsNullable, int LunghezzaMassima,
                              bool ChiavePrimaria);
    // 1-based position; nullptr after the "Errore interno!" box when out of range.
    clsTabellaPrincipale *Item(int position) const;
    // By name, ignoring case; nullptr after the box when absent.
    clsTabellaPrincipale *Item(const QString &name) const;
    // By name without a box (for lookups that may miss).
    clsTabellaPrincipale *find(const QString &name) const;
    int Count() const { return int(m_items.size()); }
    void RemoveAll();

private:
    std::vector<std::unique_ptr<clsTabellaPrincipale>> m_items;
    QHash<QString, clsTabellaPrincipale *> m_byName; // lower-case name
};

} // namespace vlt::rekalon
