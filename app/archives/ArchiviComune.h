#pragma once
// What the reference-data windows share: Enter moving to the next field with
// the field colours (InvioComeTab), and the way they reach the register
// window for a filtered jump.

#include "app/common/InvioComeTab.h"

#include <QString>

// What the register window offers these windows: for a jump it stays in its
// edit when it has one, else it clears its filter and filters by a type,
// sector or registering user; after the filing scheme changed it refills its
// two classification trees (the filter tree and its reset label shown only
// with at least one node) and lays itself out again.
class RegistroFiltrabile {
public:
    enum class Filtro { TipoCorrispondenza, TipoDocumento, Settore };
    virtual ~RegistroFiltrabile() = default;
    virtual bool RegistroInModifica() const = 0;
    virtual void PulisciFiltro() = 0;
    virtual void FiltraPer(Filtro filtro, const QString &testo) = 0;
    virtual void VisualizzaProtocolliDiUtente(int idUtente) = 0;
    virtual void AggiornaAlberiTitolario() = 0;
};
