#pragma once
// Operations-log rows that describe an operation are built before it (while
// the old values can still be read) and written only once it has succeeded.

#include "platform/db/Connection.h"

#include <QList>
#include <QString>

struct RigaLog {
    QString Testo;
    int IDProtocollo = 0; // 0: the row names no entry
    int IDPratica = 0;    // 0: the row names no case file
};

class RigheLogInSospeso {
public:
    QList<RigaLog> righe;
    // A deleted entry: its earlier rows lose their link to it once the
    // deletion row is written (0: none).
    int ScollegaIDProtocollo = 0;
    // Routine named in the failure reports.
    QString routine;

    bool isEmpty() const { return righe.isEmpty() && ScollegaIDProtocollo == 0; }
    // Call after the operation succeeded. A closed connection is reported.
    void Memorizza(vlt::db::Connection &c) const;
    // The same inside the caller's transaction, without a box: false with the
    // reason, and the caller rolls back.
    bool Scrivi(vlt::db::Connection &c, QString *errore) const;
};
