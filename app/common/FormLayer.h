#pragma once
// What a window declares instead of building its bound boxes by hand: a table
// of boxes (number, bound column, kind, length, hidden) made into widgets
// with their names and Tags, and one rule for the colour of a field in each
// of its states.

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>

class QWidget;
struct StatoProgramma;

namespace vlt::form {

enum class BoxKind {
    Line,  // one-line text box
    Lines, // multi-line text box (Enter starts a new line)
};

// One bound box of a window. The column goes into the box's Tag, the text the
// record bar binds; an empty column leaves the box unbound.
struct BoundBox {
    int number = 0;
    QString column;
    BoxKind kind = BoxKind::Line;
    int maxLength = 0; // 0: no limit (one-line boxes)
    bool hidden = false;
};

// Makes one box of a table, a child of parent named namePrefix followed by
// its number (a window that places each box where its layout wants it).
QWidget *makeBox(QWidget *parent, const QString &namePrefix, const BoundBox &box);
// The table's row of that number; none: an empty row of that number.
BoundBox boxOf(const QList<BoundBox> &table, int number);

// Makes the table's boxes as children of parent, each named namePrefix
// followed by its number, and returns them by number.
QMap<int, QWidget *> makeBoxes(QWidget *parent, const QString &namePrefix, const QList<BoundBox> &table);

// Makes a bound control (a lookup combo, a check box, a box known by name)
// with its name and Tag (none for an empty tag).
template <class Control>
Control *makeBound(QWidget *parent, const QString &name, const QString &tag, bool hidden = false) {
    auto *c = new Control(parent);
    c->setObjectName(name);
    if (!tag.isEmpty())
        c->setProperty("Tag", tag);
    if (hidden)
        c->hide();
    return c;
}

// A field's state as its colour shows it.
enum class FieldState {
    Editable, // a row is being typed and the field takes text
    Active,   // the field being typed in (it has the focus)
    Browse,   // browsing, or a field that takes no text
};

// The field colours of the program's options.
struct FieldColours {
    QColor editable;
    QColor active;
    QColor browse;
    static FieldColours of(const StatoProgramma &state);
    QColor operator()(FieldState s) const;
};

// The colours of the program's state (the options as read at start).
FieldColours programColours();

// Gives the field the background of its state.
void paintField(QWidget *field, FieldState state, const FieldColours &colours = programColours());
// A text box that takes no text: read-only (the bar locks the boxes while
// browsing), or one read-only of its own.
bool isLocked(const QWidget *field);
// The state of a field without the focus: Browse when locked, else Editable.
FieldState restingState(const QWidget *field);

} // namespace vlt::form
