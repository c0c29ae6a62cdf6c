#pragma once
// Rules of the contact groups (GruppiContatti): a group's name is required
// and, for a new group, unique; a new group's key is one more than the
// highest; a group leaves no member rows behind.

#include "core/database/LetturaValore.h"
#include "platform/db/Connection.h"
#include "platform/db/QueuedWriteTransaction.h"

#include <QString>
#include <QVariant>

// The message of the first rule the name breaks, empty when it may be stored:
// text "0492" for a name of blanks; for a new group, texts "0494" and "0495"
// joined, "[V]" replaced by the name, when a group of that name (without
// letter case) exists. The name is read within the save's bound
// (attesaMassimaMs); a read that gave no answer refuses too, with DB07 or
// the driver's text, and *lettura (when given) says why.
QString ErroreNomeGruppo(vlt::db::Connection &conn, const QString &nome, bool nuovo,
                         int attesaMassimaMs = vlt::db::QueuedWriteTransaction::kDefaultMaxWaitMs,
                         LetturaNonRiuscita *lettura = nullptr);

// One more than the highest IDGruppo, 1 for none; -1 on failure (reported).
qint64 NuovoIDGruppo(vlt::db::Connection &conn);

// Inside the save of a group: a new group starts with no member rows (rows a
// deleted group of that key left behind are dropped), and a group without a
// key or with a name that breaks the rules is refused (error set). Runs on
// the save's transaction.
bool ControllaGruppoInSalvataggio(vlt::db::Connection &conn, bool nuovo, const QVariant &IDGruppo,
                                  const QString &nome, QString *error);
