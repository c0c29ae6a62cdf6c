#pragma once
// Writing the filing scheme's levels: a new title, class or sub-class gets a
// key no level ever held and the highest number among its siblings + 1,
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

// A level's two texts as its row showed them when the edit began, and the
// captions that name them in a refusal.
struct TestiLivelloMostrati {
    QString descrizione;
    QString oggetto;
    QString didascaliaDescrizione;
    QString didascaliaOggetto;
};

// Writes the description and default subject of an existing level: only the
// texts the clerk changed from what was shown. False with *errore set when
// the row no longer exists, when another program changed the same text
// meanwhile to another value (nothing is written), or the database refuses;
// *rifiutato tells the first two, which are for the clerk, from the last.
bool ModificaLivelloTitolario(vlt::db::Connection &conn, LivelloTitolario livello, qint64 id,
                              const QString &descrizione, const QString &oggetto,
                              const TestiLivelloMostrati &mostrati, QString *errore,
                              bool *rifiutato = nullptr);

// Stores the classified number's template when the clerk changed it from what
// the window showed at opening; a template another program stored meanwhile
// stays otherwise. False with *errore set when the database refuses.
bool SalvaModelloTitolario(vlt::db::Connection &conn, const QString &modello, const QString &mostrato,
                           QString *errore);

// Gives a style column that is Null or holds no known style its default,
// without touching a code another program stored.
bool NormalizzaStileTitolario(vlt::db::Connection &conn, const QString &colonna, int predefinito);

// What keeps a level from being deleted, as a message for the user ("" when
// nothing does): register entries classified under it, or its classes or
// sub-classes. Only the entries user idUtente may see are counted; the
// others are told without a number. *ok false when it could not be read.
QString UsiLivelloTitolario(vlt::db::Connection &conn, LivelloTitolario livello, qint64 id, int idUtente,
                            bool *ok = nullptr);

// Deletes a level when nothing uses it (checked in the same transaction).
// False with *motivo set (the uses, or the database's reason) otherwise.
bool EliminaLivelloTitolario(vlt::db::Connection &conn, LivelloTitolario livello, qint64 id, int idUtente,
                             QString *motivo);

// The description and default subject stored for a level; false when the
// row is missing.
bool LeggiTestiLivelloTitolario(vlt::db::Connection &conn, LivelloTitolario livello, qint64 id,
                                QString *descrizione, QString *oggetto);
