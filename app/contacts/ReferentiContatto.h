#pragma once
// A contact's reference persons, read for the card's referents tab and
// written at once by its buttons (a deleted contact's go with it, in core).

#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

struct Referente {
    QString IDReferente;
    QString Posizione, Cognome, Nome, Telefono, Cellulare, Email;
    // "Cognome Nome", as the list shows it.
    QString NomeCompleto() const { return Cognome + QLatin1Char(' ') + Nome; }
};

// The contact's referents in the order they were stored.
QList<Referente> LeggiReferenti(vlt::db::Connection &conn, const QString &idContatto);
std::optional<Referente> LeggiReferente(vlt::db::Connection &conn, const QString &idReferente);

// Texts empty after trimming are stored as Null. The new IDReferente, or an
// invalid value on failure; *assente: the contact (or the referent, for an
// update) was deleted meanwhile, nothing written.
QVariant InserisciReferente(vlt::db::Connection &conn, const QString &idContatto, const Referente &r,
                            bool *assente = nullptr);
// An update writes only the texts that differ from mostrato (the referent as
// the card showed it when the edit began). A text another program changed
// meanwhile to another value that this clerk changed too stops it: nothing
// is written and *rifiuto names the fields (by didascalia(column)) with the
// values stored now.
bool AggiornaReferente(vlt::db::Connection &conn, const QString &idReferente, const Referente &r,
                       const Referente &mostrato, bool *assente = nullptr, QString *rifiuto = nullptr,
                       const std::function<QString(const QString &)> &didascalia = {});
bool EliminaReferente(vlt::db::Connection &conn, const QString &idReferente);
