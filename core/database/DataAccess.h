#pragma once
// The small shared data routines every window uses: single values, single
// columns, new keys, lists and combo boxes filled from recordsets, and the
// combo type-ahead. They run on the one connection DB().
//
// Conditions are SQL text with ? placeholders and the values bound apart;
// table and column names must be plain names (letters, digits, underscore)
// and anything else is refused.

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

class QComboBox;
class QTreeWidget;
class QWidget;

namespace vlt::db {
class Recordset;
}

// True when name may go into a statement as a table or column name.
bool NomeSQLSemplice(const QString &name);

// The value of column in the first row of table matching where (which may end
// in an ORDER BY), or Null when no row matches or the statement fails.
// Never reports.
QVariant DLookup(const QString &column, const QString &table, const QString &where = {},
                 const QVariantList &params = {});

// Sets column to value on the first row of table matching where, and only on
// that one. True when a row was changed; false when none matched or on failure
// (reported).
bool UpdateField(const QString &table, const QString &column, const QVariant &value, const QString &where,
                 const QVariantList &params);

// def when v is Null, else v (an empty text is not Null).
QVariant Nz(const QVariant &v, const QVariant &def = QString());

// Null when text trimmed of blanks is empty, else text unchanged.
QVariant VuotoANull(const QString &text);

QString Apice();

// A new text key prefix + zeros + number, width characters in all, that no
// row holds: the first free number counting up from the row count + start.
// With an empty prefix: the highest stored number + start, zero-padded.
// Empty on failure (reported). The key is only computed, never reserved.
QString GeneraID(const QString &table, const QString &keyColumn, const QString &prefix, int start = 1,
                 int width = 12);

// The highest number stored in keyColumn (0 for an empty table) + start.
// -1 on failure (reported), including a number too long for width less the
// prefix.
qint64 GeneraIDNumerico(const QString &table, const QString &keyColumn, const QString &prefix, int start = 1,
                        int width = 12);

// "MM/dd/yyyy", or "MM/dd/yyyy HH.mm.ss" when the time is not midnight.
QString FormattaDataSQL(const QDateTime &dt);

// "@" and "." each somewhere after the first character.
bool VerificaEmail(const QString &text);

// Selects the whole text of a text box that is not empty (on taking focus).
void SelezionaTesto(QWidget *textBox);

// Creates one folder; failures are ignored.
void CreaCartella(const QString &path);

// Shows rs in a report list: field 1 is each item's key (UserRole data of
// column 0), field 2 its text, the others its further columns. True when rs
// had rows. rs is left after its last row.
bool RiempiListView(vlt::db::Recordset &rs, QTreeWidget *lv);

// Fills cbo with one field of rs: the field named column (number 0), the
// field at number (1 = first, column empty), or the second field (column
// empty, number below 1). Each entry holds field 1 as its item data (the key).
void FillComboWhitRecordset(QComboBox *cbo, vlt::db::Recordset &rs, const QString &column, int number);

// Type-ahead for an editable combo box, called from its key-press handler with
// the typed character's code (8 Backspace, 13 Enter, 27 Esc...). Completes the
// text from the first entry starting with what was typed and selects the rest.
// Returns the key code the box is still to receive; 0 means it is consumed.
int AutoFind(QComboBox *cbo, int keyAscii, bool limitToList = true);
