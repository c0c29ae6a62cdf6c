/*
 * Joins a paged list to a record bar: a ListaMostrata is filled with lambdas that answer from the
 * list, handed to the bar, and three list signals are then tied to bar slots. The bar pulls row,
 * key and count when it needs them, and the signals tell it when to look again. The lambdas hold
 * the list through a QPointer, so a query made after the list is destroyed answers -1, false or an
 * empty QVariant.
 */
#include "app/common/ListaEBarra.h"

#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"

#include <QPointer>

using vlt::rekalon::Rekalon8_ML;
using vlt::sorvane::Sorvane8_ML;

void UnisciListaEBarra(Sorvane8_ML *lista, Rekalon8_ML *barra, std::function<void()> rileggi) {
    const QPointer<Sorvane8_ML> l(lista);
    vlt::rekalon::ListaMostrata m;
    m.righe = [l](bool contaTutte) {
        vlt::db::PagedQueryModel *r = l ? l->rst() : nullptr;
        // A list not filled yet, or rows on their way, are not "none".
        if (!r || r->readingAside())
            return -1;
        if (!r->isValid())
            return 0;
        // Only a caller that wants the total pays for the count; any other call takes rowCount()
        // as it stands.
        if (contaTutte && !r->countKnown())
            r->ensureCount();
        return r->rowCount();
    };
    m.corrente = [l] { return l ? l->RigaCorrente() : -1; };
    m.chiave = [l](int riga) {
        vlt::db::PagedQueryModel *r = l ? l->rst() : nullptr;
        return r && riga >= 0 && riga < r->rowCount() ? r->rowKey(riga) : QVariant();
    };
    m.rendiCorrente = [l](int riga) {
        if (l)
            l->RendiCorrente(riga);
    };
    m.rigaDi = [l](const QVariant &chiave) {
        vlt::db::PagedQueryModel *r = l ? l->rst() : nullptr;
        if (!r)
            return -1;
        const QString k = chiave.toString();
        // v counts rows as displayed and sourceRow turns it into the model's row, so only
        // displayed rows are searched. Keys are compared as text: a number 12 matches the text
        // "12".
        for (int v = 0; v < l->righe()->rowCount(); ++v) {
            const int riga = l->righe()->sourceRow(v);
            if (r->rowKey(riga).toString() == k)
                return riga;
        }
        return -1;
    };
    m.primaMostrata = [l] { return l && l->righe()->rowCount() > 0 ? l->righe()->sourceRow(0) : -1; };
    m.contoIntero = [l] {
        vlt::db::PagedQueryModel *r = l ? l->rst() : nullptr;
        return r && r->countKnown() && !r->readInPart();
    };
    m.contiene = [l](const QVariant &chiave) {
        vlt::db::PagedQueryModel *r = l ? l->rst() : nullptr;
        return r && r->holdsKey(chiave);
    };
    m.lettaInParte = [l] {
        vlt::db::PagedQueryModel *r = l ? l->rst() : nullptr;
        return r && (r->readInPart() || r->countFailed());
    };
    m.rileggi = [l, rileggi = std::move(rileggi)] {
        if (rileggi)
            rileggi();
        else if (l)
            l->PopulateList();
    };
    barra->seguiLista(std::move(m));
    QObject::connect(lista, &Sorvane8_ML::PopulatedList, barra, &Rekalon8_ML::ListaCambiata);
    QObject::connect(lista, &Sorvane8_ML::RigaCorrenteCambiata, barra, &Rekalon8_ML::RigaScelta);
    QObject::connect(lista, &Sorvane8_ML::ConteggioArrivato, barra, &Rekalon8_ML::AggiornaStatoPulsanti);
}
