#pragma once
// What still uses a record, as a refusal to delete it counts it: only what
// the reader may see has a number; the rest is told without one.

#include "core/database/LetturaValore.h"
#include "core/register/CondizioniVisibilita.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QVariantList>

struct UsiVisibili {
    qint64 visibili = 0;
    bool nascosti = false; // rows he may not see use it too
    bool inUso() const { return visibili > 0 || nascosti; }
};

// The rows of da (a FROM text over Protocolli or Pratiche under those names,
// with its WHERE; its values bound in order) counted in all and among those
// the condition visibili lets through (empty: every row). The reads wait
// within attesaMassimaMs; false with *esito filled when one gave no answer.
bool ContaUsiVisibili(vlt::db::Connection &c, const QString &da, const QVariantList &valori,
                      const CondizioneSQL &visibili, int attesaMassimaMs, UsiVisibili *out,
                      LetturaNonRiuscita *esito);

enum class RecordUsi { Protocolli, Pratiche };
// The condition of the entries or cases user idUtente may see (0: no user to
// judge by, every row), read without a box within attesaMassimaMs; false
// with *esito filled when it could not be.
bool LeggiCondizioneUsi(vlt::db::Connection &c, int idUtente, RecordUsi record, int attesaMassimaMs,
                        CondizioneSQL *out, LetturaNonRiuscita *esito);
