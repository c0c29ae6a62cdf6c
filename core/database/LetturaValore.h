#pragma once
// Statements on a connection that tell a failure from an empty
// result, with the number and text the failure reports show.

#include "platform/db/Connection.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

struct GuastoDB {
    int numero = 0;
    QString descrizione;
};

// The connection when it is open; else null, with the reason.
vlt::db::Connection *ConnessioneAperta(vlt::db::Connection &c, GuastoDB *g);

// First column of the first row (Null when there is none); false on failure.
bool LeggiValore(vlt::db::Connection &c, const QString &sql, const QVariantList &params, QVariant *out,
                 GuastoDB *g);
// Runs one statement; false on failure.
bool EseguiComando(vlt::db::Connection &c, const QString &sql, const QVariantList &params, GuastoDB *g);
