#pragma once
// The statements behind the contact list and its printed report, built from
// the window's three filter parts. Every value is bound; the free text and
// the letter are matched as literal text (no pattern characters). The letter
// is a range on the folded surname or organisation name, read through an
// index the upgrade makes; the list orders by the shown name through another,
// and on SQLite reads the letter as ranges of that order.

#include "platform/db/Connection.h"
#include "platform/db/PagedQueryModel.h"

#include <QString>
#include <QVariantList>

struct FiltroContatti {
    QString testo;   // free text, as typed
    QString gruppo;  // group name, as shown in the group combo
    QString lettera; // initial letter, empty when none
};

struct SelectContatti {
    QString sql; // no ORDER BY: the list orders by the Contatto column
    QVariantList valori;
    // Ranges of the Contatto column that hold every row (none: no such
    // bound), for the paged model to read along the name order.
    QList<vlt::db::PagedQueryModel::Range> intervalliContatto;
    // The same contacts' keys alone, read from an index where the rows
    // cannot be (a damaged page).
    QString sqlChiavi;
    QVariantList valoriChiavi;
};

// The list: one row per contact (IDContatto, Contatto, Indirizzo, Comune, CAP,
// Provincia, Frazione, Nazione, Telefono, Fax, Email, PEC, CodFiscale,
// PartIVA). The text matches name, address details, codes, web site, notes
// and the contact's referents.
SelectContatti SelectElencoContatti(vlt::db::Dialect d, const FiltroContatti &filtro);

// The report: the same columns, the text matched on fewer columns
// (not the certified e-mail, the codes or the referents).
SelectContatti SelectReportContatti(vlt::db::Dialect d, const FiltroContatti &filtro);
