#pragma once
// A user to notify about the entry or case file being edited.

#include <QDateTime>

class clsUtenti {
public:
    qint32 IDUtente = 0;  // key in Utenti; the collection key as decimal text
    QDateTime DataAvviso; // when to remind; null until the caller sets it
};
