#pragma once
// Keys of deleted rows are never handed out again. A window that picked a
// contact, a case or a document type before another program deleted it
// would otherwise store, at its save, whatever row took that key next.
// Deletes record the key in RetiredKeys (by trigger, so every program and
// statement counts); new keys skip what is recorded there.

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

// The statements that make the index and the delete triggers of the tables
// whose keys the program generates (the table itself comes with its step).
QStringList IstruzioniChiaviRitirate(vlt::db::Dialect d);

// The same for the filing scheme's levels and the notifications, which came
// later, and the index of the retired numbers.
QStringList IstruzioniChiaviRitirateTitolario(vlt::db::Dialect d);

// Records as retired every key that a stored row names and no row holds:
// keys freed before deletes were recorded (or by another tool) would
// otherwise be handed out again, and the rows naming them would belong to
// the new record.
QStringList IstruzioniSeminaChiaviRitirate();

// The name table's deletes are recorded under, empty when they are not.
QString NomeChiaviRitirate(const QString &table);

// The key column of a table whose keys the program makes, empty for another.
QString ColonnaChiaveGenerata(const QString &table);
