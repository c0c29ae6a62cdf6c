#pragma once
// Routines on the program's controls: filling lists and combo boxes from
// recordsets, the combo type-ahead, text selection, capitals while typing,
// list icons and enabling a container's controls.

#include <QIcon>
#include <QList>
#include <QString>

class QComboBox;
class QLineEdit;
class QTreeWidget;
class QWidget;

namespace vlt::db {
class Recordset;
}

// Selects the whole text of a text box that is not empty (on taking focus).
void SelezionaTesto(QWidget *textBox);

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

// Rewrites the box's text with InizialiMaiuscole, keeping the caret where it
// was. Connect it to textEdited: while textChanged runs, a line edit still
// reports the caret of before the keystroke.
void ApplicaInizialiMaiuscole(QLineEdit *box);

// Gives every row of the list the image whose 1-based number stands in the
// given column (1 is the second column); rows whose text is no number, or a
// number outside the list, keep their icon.
void ImpostaIconeListView(QTreeWidget *list, const QList<QIcon> &images, int column);

// Enables or disables the container and every control in it, frames and
// their controls included.
void AbilitaControlliContenitore(QWidget *container, bool enabled);
