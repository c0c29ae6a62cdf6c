/*
 * Keeps column descriptors in the order they were added, with a second index by lower-cased name.
 * The list owns the objects and the index only points at them, so additions and clearing must
 * touch both.
 */
#include "controls/record-bar/clsTabellaPrincipale.h"

#include "controls/record-bar/RekalonLingua.h"
#include "platform/dialogs/Dialogs.h"

namespace vlt::rekalon {

namespace {
void itemError(const QString &what) {
    dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("AG44")), dialogs::Critical,
                    QStringLiteral("Errore interno!"), QStringLiteral("Err 5 - ") + what);
}
} // namespace

clsTabellaPrincipale *collTabellaPrincipale::Add(const QString &NomeCampo, int TipoCampo, bool IsNullable,
                                                 int LunghezzaMassima, bool ChiavePrimaria) {
    // After "Id", adding "ID" gives the key "id" again and is refused.
    const QString k = NomeCampo.toLower();
    if (m_byName.contains(k))
        return nullptr;
    auto d = std::make_unique<clsTabellaPrincipale>();
    d->NomeCampo = NomeCampo;
    d->TipoDati = TipoCampo;
    d->IsNullable = IsNullable;
    d->LunghezzaMassima = LunghezzaMassima;
    d->ChiavePrimaria = ChiavePrimaria;
    // Taken before the move empties d. The descriptor keeps its heap address when the vector
    // grows, so the indexed pointer stays valid.
    clsTabellaPrincipale *raw = d.get();
    m_items.push_back(std::move(d));
    m_byName.insert(k, raw);
    return raw;
}

clsTabellaPrincipale *collTabellaPrincipale::Item(int position) const {
    // With three columns, positions 1 to 3 reach indexes 0 to 2; with none, every position fails.
    if (position < 1 || position > Count()) {
        itemError(QStringLiteral("position %1 out of 1..%2").arg(position).arg(Count()));
        return nullptr;
    }
    return m_items[size_t(position - 1)].get();
}

clsTabellaPrincipale *collTabellaPrincipale::Item(const QString &name) const {
    clsTabellaPrincipale *d = find(name);
    if (!d)
        itemError(QStringLiteral("no column %1").arg(name));
    return d;
}

clsTabellaPrincipale *collTabellaPrincipale::find(const QString &name) const {
    return m_byName.value(name.toLower(), nullptr);
}

void collTabellaPrincipale::RemoveAll() {
    // Pointers obtained earlier from Add, Item or find dangle once the list is cleared.
    m_byName.clear();
    m_items.clear();
}

} // namespace vlt::rekalon
