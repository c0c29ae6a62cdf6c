#pragma once
// The contact search by free text: the typed text found anywhere in a
// contact's name, town, addresses, codes, telephones, web site and notes, or
// in the position, name, telephones and e-mail of one of its referents.

#include "platform/db/Connection.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlCondition.h"

#include <QString>
#include <QStringList>

// The rows of the search, one a contact in name order: IDContatto, then the
// shown columns "Cliente" (surname or organisation name, a blank, first
// name), "Indirizzo", "Comune", "Frazione", "CAP", "Provincia", "Nazione",
// "Email", "Fax". The text is trimmed and taken literally ("%" and "_" too),
// without letter case; an empty text lists every contact. A closed recordset
// on failure (ok false).
vlt::db::Recordset CercaContatti(vlt::db::Connection &conn, const QString &testo, bool *ok = nullptr);

// The text as a LIKE pattern that finds it anywhere, with "\" as the escape.
QString ModelloContiene(const QString &testo);

// Contacts whose surname or organisation name (Contatti.RagioneSociale)
// starts with the text, letter case ignored beyond ASCII (vlt_fold), every
// character literal; served by IX_Contatti_Iniziale. Empty text: no condition.
vlt::db::SqlCondition CondizioneInizioNome(vlt::db::Dialect d, const QString &inizio);

// On SQLite, the ranges of the list's shown name (EspressioneNomeContatto,
// in code point order) that hold every name CondizioneInizioNome takes, and
// more: the list reads them along IX_Contatti_NomeElenco, so that a letter
// costs its own names, not the names before it. None on PostgreSQL and for
// no text.
QList<vlt::db::PagedQueryModel::Range> IntervalliNomeElenco(vlt::db::Dialect d, const QString &inizio);

// The shown name of a contact in the list, as the list orders it: surname or
// organisation name, a blank, first name (IX_Contatti_NomeElenco). The
// columns qualified by the table name given (none when empty).
QString EspressioneNomeContatto(const QString &tabella = QStringLiteral("Contatti"));

// The indexes the contact list reads (name order, name prefix, referents and
// memberships by contact); made by the upgrade, on either engine. The last
// statement makes IX_Contatti_Iniziale.
QStringList IstruzioniIndiciContatti(vlt::db::Dialect d);

// The contact's own searched fields (shown name, town, e-mail, certified
// e-mail, codes, province, hamlet, telephones, web site, notes), qualified by
// the table name given.
QStringList CampiRicercaContatto(const QString &tabella = QStringLiteral("Contatti"));

// Those fields folded and joined by char 1, the separator no typed text
// holds: what Contatti.SearchText keeps.
QString EspressioneTestoRicerca(vlt::db::Dialect d, const QString &tabella = QStringLiteral("Contatti"));

// Contatti.SearchText is Null whenever a searched field changed after it was
// written (a trigger sees to it, so any program may write contacts): the
// search folds those rows' fields on the fly. Fills it for one contact;
// every save of a contact in this program calls it.
bool AggiornaTestoRicerca(vlt::db::Connection &conn, const QString &idContatto);

// The upgrade's statements once the column is there: the trigger, then the
// column filled for every contact. On PostgreSQL the trigger fills it itself.
QStringList IstruzioniTestoRicerca(vlt::db::Dialect d);

// Texts shorter than this are found by reading every contact: a trigram
// index holds nothing shorter.
constexpr int kMinimoIndiceTestoContatti = 3;

// The contacts whose stored search text or one of whose referents holds the
// text (trimmed, literal, without letter case), as a condition on
// Contatti.IDContatto found through the text indexes (FTS5 trigram tables on
// SQLite, pg_trgm on the server); a contact whose stored text was forgotten
// by another program's change has its fields folded on the fly. Empty for a
// text shorter than kMinimoIndiceTestoContatti or holding the separator the
// stored text joins its fields with: those are read field by field.
vlt::db::SqlCondition CondizioneIndiceTestoContatti(vlt::db::Dialect d, const QString &testo);

// The upgrade's statements for those indexes, kept by triggers on either
// engine without any function of the program, so any program may write
// contacts and referents. The last statement makes ReferentiTesto.
QStringList IstruzioniIndiceTestoContatti(vlt::db::Dialect d);
