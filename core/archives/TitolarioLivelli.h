#pragma once
// Writing the filing scheme's levels: a new title, class or sub-class gets the
// table's highest key + 1 and the highest number among its siblings + 1,
// both taken inside one write transaction with the insert; texts are stored
// trimmed; a level is deleted only when nothing uses it.

#include "core/archives/Titolario.h"

#include <QString>
#include <QStringList>

namespace vlt::db {
class Connection;
}

struct LivelloAggiunto {
    qint64 id = 0;
    qint64 numero = 0;
};

// Adds a level under idPadre (a title's id for a class, a class's id for a
// sub-class; unused for a title). False with *errore set when the parent does
// not exist or the database refuses; nothing is written then.
bool AggiungiLivelloTitolario(vlt::db::Connection &conn, LivelloTitolario livello, qint64 idPadre,
                              const QString &descrizione, const QString &oggetto, LivelloAggiunto *out,
                              QString *errore);

// Writes the description and default subject of an existing level. False
// with *errore set when the row no longer exists or the database refuses.
bool ModificaLivelloTitolario(vlt::db::Connection &conn, LivelloTitolario livello, qint64 id,
                              const QString &descrizione, const QString &oggetto, QString *errore);

// What keeps a level from being deleted, as a message for the user ("" when
// nothing does): register entries classified under it, or its classes or
// sub-classes. *ok false when it could not be read.
QString UsiLivelloTitolario(vlt::db::Connection &conn, LivelloTitolario livello, qint64 id,
                            bool *ok = nullptr);

// Deletes a level when nothing uses it (checked in the same transaction).
// False with *motivo set (the uses, or the database's reason) otherwise.
bool EliminaLivelloTitolario(vlt::db::Connection &conn, LivelloTitolario livello, qint64 id, QString *motivo);

// The description and default subject stored for a level; false when the
// row is missing.
bool LeggiTestiLivelloTitolario(vlt::db::Connection &conn, LivelloTitolario livello, qint64 id,
                                QString *descrizione, QString *oggetto);
