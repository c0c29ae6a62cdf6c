#pragma once
// The operations-log viewer's query: the filters by date range, user, text
// and register entry turned into one statement with every value bound, and
// the checks of the typed dates.

#include "platform/db/SqlCondition.h"

#include <QDate>
#include <QString>
#include <QVariantList>

struct FiltroLog {
    QString dataDa, dataA; // as typed; blank means no bound
    QString utente;        // exact UserID; empty means every user
    QString testo;         // part of the operation text, letter case ignored
    QString idProtocollo;  // the entry filter set by the register; empty means none
    // With idProtocollo: the cases the reader may see (on Pratiche; empty:
    // every case). A row naming another case, as the entry's log writes it
    // ("title - number" or "number - title"), is left out; so is one naming
    // a deleted case he could not see.
    vlt::db::SqlCondition praticheVisibili;
};

struct QueryLog {
    QString select; // no ORDER BY: the list sorts by DataOra, newest first
    QVariantList valori;
};

// The statement of the list: IDOperazione, DataOra, UserID, Operazione.
QueryLog ComponiQueryLog(const FiltroLog &filtro);
// The language key of the first failing date check ("0838", "0840",
// "0842"), with *campo 0 for the lower box and 1 for the upper; empty when
// the dates pass.
QString ControllaDateLog(const FiltroLog &filtro, int *campo = nullptr);
// A typed date read as the log's filter reads it (the desktop's short form,
// day-first forms or ISO); invalid when it is none.
QDate LeggiDataLog(const QString &testo);
// The detail of one row.
QString SelectDettaglioLog();
