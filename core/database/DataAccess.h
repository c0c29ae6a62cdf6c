#pragma once
// The small shared data routines every window uses: single values, single
// columns, new keys and the texts values show as. They run on the
// connection they are given.
//
// Conditions are SQL text with ? placeholders and the values bound apart;
// table and column names must be plain names (letters, digits, underscore)
// and anything else is refused.

#include "core/database/LetturaValore.h"
#include "platform/db/Connection.h"
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace vlt::db {
class Connection;
}

// True when name may go into a statement as a table or column name.
bool NomeSQLSemplice(const QString &name);

// The value of column in the first row of table matching where (which may end
// in an ORDER BY), or Null when no row matches or the statement fails.
// Never reports.
QVariant DLookup(vlt::db::Connection &conn, const QString &column, const QString &table,
                 const QString &where = {}, const QVariantList &params = {});

// Sets column to value on the first row of table matching where, and only on
// that one. True when a row was changed; false when none matched or on failure
// (reported).
bool UpdateField(vlt::db::Connection &conn, const QString &table, const QString &column,
                 const QVariant &value, const QString &where, const QVariantList &params);

// A text a dialog showed and the user changed, written by UpdateField only
// when the value stored now is still the one shown (or already the new
// one): compared under the write turn, so that a value another program
// stored meanwhile is never overwritten unseen. Texts compare trimmed, Null
// as empty.
enum class EsitoTestoMostrato { Scritto, CambiatoAltrove, NonScritto };
EsitoTestoMostrato AggiornaCampoMostrato(vlt::db::Connection &conn, const QString &table,
                                         const QString &column, const QString &where,
                                         const QVariantList &params, const QString &shown,
                                         const QVariant &value, QString *storedNow);

// def when v is Null, else v (an empty text is not Null).
QVariant Nz(const QVariant &v, const QVariant &def = QString());

// Null when text trimmed of blanks is empty, else text unchanged.
QVariant VuotoANull(const QString &text);

QString Apice();

// A value as the user reads it; dates stored as text in the database's own
// form are shown as dates too.
QString TestoDiValore(const QVariant &v);

// A new text key prefix + zeros + number, width characters in all, that no
// row holds or held (RetiredKeys.h): the first free number counting up from
// the row count + start. With an empty prefix: the highest stored or retired
// number + start, zero-padded.
// Empty on failure (reported, or with guasto only filled in, for a caller
// holding the write turn). The key is only computed, never reserved.
QString GeneraID(vlt::db::Connection &conn, const QString &table, const QString &keyColumn,
                 const QString &prefix, int start = 1, int width = 12, GuastoDB *guasto = nullptr);

// The highest number stored in keyColumn or retired from it (0 for none)
// + start.
// -1 on failure (reported), including a number too long for width less the
// prefix.
qint64 GeneraIDNumerico(vlt::db::Connection &conn, const QString &table, const QString &keyColumn,
                        const QString &prefix, int start = 1, int width = 12, GuastoDB *guasto = nullptr);

// "MM/dd/yyyy", or "MM/dd/yyyy HH.mm.ss" when the time is not midnight.
QString FormattaDataSQL(const QDateTime &dt);

// "@" and "." each somewhere after the first character.
bool VerificaEmail(const QString &text);

// Creates one folder; failures are ignored.
void CreaCartella(const QString &path);
