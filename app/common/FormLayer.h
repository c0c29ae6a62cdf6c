#pragma once
// What a window declares instead of building its bound boxes by hand: a table
// of boxes (number, bound column, kind, length, hidden) made into widgets
// with their names and Tags, and one rule for the colour of a field in each
// of its states.

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <initializer_list>

class QBoxLayout;
class QComboBox;
class QGridLayout;
class QLayout;
class QToolBar;
class QWidget;
struct StatoProgramma;
namespace vlt::rekalon {
class Rekalon8_ML;
}

namespace vlt::form {

enum class BoxKind {
    Line,  // one-line text box
    Lines, // multi-line text box (Enter starts a new line, Tab moves on)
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

// A multi-line box leaves Tab and Shift+Tab to moving through the form: a
// tab typed into it (or over its text, selected on arrival) would change the
// text of a user who only meant to move on. Other controls are left alone.
void leaveTabToFocus(QWidget *control);

// Makes a control of the window with its name (none for an empty name).
template <class Control> Control *make(QWidget *parent, const QString &name = {}, bool hidden = false) {
    auto *c = new Control(parent);
    if (!name.isEmpty())
        c->setObjectName(name);
    if (hidden)
        c->hide();
    leaveTabToFocus(c);
    return c;
}

// Makes a bound control (a lookup combo, a check box, a box known by name)
// with its name and Tag (none for an empty tag).
template <class Control>
Control *makeBound(QWidget *parent, const QString &name, const QString &tag, bool hidden = false) {
    auto *c = make<Control>(parent, name, hidden);
    if (!tag.isEmpty())
        c->setProperty("Tag", tag);
    return c;
}

// Controls side by side (or one above the other) in one cell of a layout,
// without margins; a stretch above 0 gives the control the room left, an item
// without a control is an empty stretch. A layout, not a widget: the controls
// stay children of their window, as the record bar binds a frame's direct
// children only.
struct CellItem {
    QWidget *widget = nullptr;
    int stretch = 0;
};
QBoxLayout *cell(std::initializer_list<CellItem> items, bool vertical = false);

// Where a control or a cell goes in a grid: row, column and spans.
struct Place {
    Place(QWidget *w, int r, int c, int rs = 1, int cs = 1)
        : widget(w), row(r), column(c), rowSpan(rs), columnSpan(cs) {}
    Place(QLayout *l, int r, int c, int rs = 1, int cs = 1)
        : layout(l), row(r), column(c), rowSpan(rs), columnSpan(cs) {}
    QWidget *widget = nullptr;
    QLayout *layout = nullptr;
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
};
// Places the controls in the order given (the focus chain follows the order
// in which they were made, so a table may make them as it goes).
void place(QGridLayout *grid, std::initializer_list<Place> places);
// Tab and Shift+Tab go through the controls in the order given, the order a
// user reads them in. A compound control (a type-ahead, a date box) counts as
// its typing box; a container without a focus of its own (a panel, a frame)
// as its controls in their own order. Controls left out keep their places.
void tabOrder(const QList<QWidget *> &order);
// A group of option buttons is one Tab stop, its checked button, whichever
// way it was checked: every such button of the program is followed from its
// first showing, nothing to declare.

// A control laid over others (a list over rows of boxes): while it shows,
// the controls under it are hidden, so that none of them is a Tab stop,
// takes typing or is read out unseen; when it hides they show again. While
// covered, a control's visibility is the cover's: its own show or hide
// waits until the cover goes.
void covers(QWidget *cover, const QList<QWidget *> &covered);

// A part of a window with a record bar of its own: the frame holding its
// list, its boxes and its bar, and the list of its records.
struct EditedSection {
    vlt::rekalon::Rekalon8_ML *bar = nullptr;
    QWidget *frame = nullptr;
    QWidget *list = nullptr;
};
// While a record of one section is typed (its bar adding or editing), the
// controls of the other sections and the other controls given take no input
// and are no Tab stop, nor does the section's own list, whose rows would
// move off the record typed: only what is being typed and its bar answer. They are
// given back as they were when the typing ends. A section is held through its
// frame's controls, so the window may still show or hide a frame meanwhile;
// a control enabled meanwhile is enabled at the end.
void oneSectionEditedAtATime(const QList<EditedSection> &sections, const QList<QWidget *> &others = {});

// The grid's column stretches, from column 0 on.
void stretchColumns(QGridLayout *grid, std::initializer_list<int> stretches);
// A one-line box never narrower than its widest sample shows whole.
void wideEnoughFor(QWidget *box, const QStringList &samples);
// A caption whose text comes from the data (a sector's name) takes no width
// from its column: it wraps within what the other captions need.
void captionFollowsItsColumn(QWidget *caption);

// A control's caption from a language key: a label's or button's text, a
// frame's title; a required field's caption ends in "*".
struct Caption {
    const char *name; // the control's object name in the window
    const char *key;
    bool required = false;
};
void setCaptions(QWidget *window, std::initializer_list<Caption> captions);

// A control's name for screen readers, from the caption the user sees (a
// label's text loses its trailing ":" and "*"). A type-ahead's box and a
// list's table take the same name.
struct AccessibleName {
    QWidget *widget;
    QString caption;
};
void setAccessibleNames(std::initializer_list<AccessibleName> names);
// A toolbar whose commands are alike on several parts of a window: each
// command is heard with what it acts on ("Nuovo record - Utenti").
void nameCommandsAfter(QToolBar *toolbar, const QString &what);
// A calendar button's name: the date box's caption and "Calendar", as the
// register's filter names its own (its ">" says nothing read aloud).
QString calendarName(const QString &caption);

// A box's caption for screen readers: the label of that object name becomes
// the box's buddy (on Linux a combo box is heard by that label only). Qt
// finds the label among the box's siblings, so both stay children of one
// widget: place a box beside others with cell(), never in a widget of its own.
struct Buddy {
    const char *label; // the label's object name in the window
    QWidget *box;
};
void setBuddies(QWidget *window, std::initializer_list<Buddy> buddies);

// The program opens a combo box's list (a refused field): the list is heard
// by the box's caption and told how to choose (Return) or leave (Escape);
// Tab closes it, the box keeping its value, and moves on.
void showListOf(QComboBox *combo);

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
