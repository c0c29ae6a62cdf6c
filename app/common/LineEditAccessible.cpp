/*
 * Presents a QLineEdit to screen readers: its text, caret, selection and character positions, and
 * changes asked for from outside. Reads of the text pass through readable() or readableAt(), which
 * keep back what a password box holds. The three partial edits build the whole new text and hand
 * it to edit(), which checks the box's state and validator before setting it.
 * lineEditHeardAsItIs() makes the object for the boxes it accepts.
 */
#include "app/common/LineEditAccessible.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QTextLayout>
#include <QValidator>

namespace vlt::form {

LineEditAccessible::LineEditAccessible(QLineEdit *box) : QAccessibleWidget(box, QAccessible::EditableText) {}

QLineEdit *LineEditAccessible::box() const {
    return static_cast<QLineEdit *>(object());
}

bool LineEditAccessible::takesTyping() const {
    return !box()->isReadOnly() && box()->isEnabled();
}

// A password box tells no text, only its length as stars.
bool LineEditAccessible::readable() const {
    // Any echo mode but Normal counts as a password, PasswordEchoOnEdit too, even while its text
    // shows.
    return box()->echoMode() == QLineEdit::Normal;
}

void LineEditAccessible::edit(const QString &changed) {
    if (!takesTyping())
        return;
    QString t = changed;
    int pos = 0;
    // QLineEdit::setText does not consult the validator, so it is asked here. Only Invalid is
    // refused, as a partial edit may be a step towards a good value: with a range of 10 to 99, "5"
    // passes here but not in setText() below.
    if (box()->validator() && box()->validator()->validate(t, pos) == QValidator::Invalid)
        return;
    box()->setText(t);
}

QString LineEditAccessible::text(QAccessible::Text t) const {
    QString s;
    if (t == QAccessible::Value) {
        if (readable())
            s = box()->text();
        else if (box()->echoMode() != QLineEdit::NoEcho)
            s = QString(box()->text().size(), QLatin1Char('*'));
    }
    // An empty value, a NoEcho box's included, falls back on the general widget's answer; the
    // placeholder serves as description only when that gives none.
    if (s.isEmpty())
        s = QAccessibleWidget::text(t);
    if (s.isEmpty() && t == QAccessible::Description)
        s = box()->placeholderText();
    return s;
}

void LineEditAccessible::setText(QAccessible::Text t, const QString &text) {
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    if (!takesTyping())
        return;
    QString v = text;
    int pos = 0;
    // A whole value is replaced at once, so it must be Acceptable: an Intermediate one would stay
    // in the box unfinished.
    if (box()->validator() && box()->validator()->validate(v, pos) != QValidator::Acceptable)
        return;
    box()->setText(v);
}

QAccessible::State LineEditAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = box()->isReadOnly();
    s.editable = !s.readOnly;
    s.passwordEdit = box()->echoMode() != QLineEdit::Normal;
    s.selectableText = true;
    return s;
}

// Each cast moves the pointer to that base's part of the object. The caller gets a void pointer
// and takes it for exactly that type, so returning plain this would give a wrong address.
void *LineEditAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

void LineEditAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !box()->hasSelectedText())
        return;
    *startOffset = box()->selectionStart();
    *endOffset = box()->selectionEnd();
}

int LineEditAccessible::selectionCount() const {
    return box()->hasSelectedText() ? 1 : 0;
}

// A line edit holds one selection, so adding one replaces the present one.
void LineEditAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void LineEditAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0)
        box()->deselect();
}

// Offsets become start and length: 2 to 5 selects 3 characters from 2.
void LineEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0)
        box()->setSelection(startOffset, endOffset - startOffset);
}

int LineEditAccessible::cursorPosition() const {
    return box()->cursorPosition();
}

void LineEditAccessible::setCursorPosition(int position) {
    box()->setCursorPosition(position);
}

// The end is exclusive: 2 to 5 of "Rossi" gives "ssi".
QString LineEditAccessible::text(int startOffset, int endOffset) const {
    if (startOffset > endOffset || !readable())
        return {};
    return box()->text().mid(startOffset, endOffset - startOffset);
}

// Where a reader asks for text: -2 is the caret; a password box tells none.
bool LineEditAccessible::readableAt(int &offset, int *startOffset, int *endOffset) const {
    if (!readable()) {
        *startOffset = *endOffset = -1;
        return false;
    }
    // The offset is a reference so that the caller goes on with the real caret position instead of
    // -2.
    if (offset == -2)
        offset = cursorPosition();
    return true;
}

QString LineEditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int *startOffset, int *endOffset) const {
    if (!readableAt(offset, startOffset, endOffset))
        return {};
    return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
}

QString LineEditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int *startOffset, int *endOffset) const {
    if (!readableAt(offset, startOffset, endOffset))
        return {};
    return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset, endOffset);
}

QString LineEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int *startOffset, int *endOffset) const {
    // This must come first: it turns -2 into the caret, which the test for the end of the text
    // below compares. In "Rossi" with the caret at 5, a word asked for at -2 gives empty text and
    // both offsets 5.
    if (!readableAt(offset, startOffset, endOffset))
        return {};
    // Qt 6.4 looks for the end of a word or sentence that begins at the end
    // of the text for ever: a reader asking at a caret past the last word
    // would hang the program. Nothing lies there.
    if (offset == characterCount() &&
        (boundaryType == QAccessible::WordBoundary || boundaryType == QAccessible::SentenceBoundary)) {
        *startOffset = *endOffset = offset;
        return {};
    }
    return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
}

int LineEditAccessible::characterCount() const {
    return int(box()->text().size());
}

// Where a character is drawn: measured from the caret, which the box places
// after its own scrolling and alignment.
QRect LineEditAccessible::characterRect(int offset) const {
    // The text as drawn, stars in a password box, so that the widths match the screen.
    const QString shown = box()->displayText();
    if (offset < 0 || offset >= shown.size())
        return {};
    QTextLayout layout(shown, box()->font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const QRect caret = box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const qreal caretX = caret.x() + caret.width() / 2;
    // The layout gives distances from the line's start; subtracting the caret's own distance makes
    // them relative to the caret. With characters 8 wide and the caret at position 3 drawn at x
    // 40, character 1 runs from 40 + 8 - 24 = 24 to 32.
    const qreal from = caretX + line.cursorToX(offset) - line.cursorToX(box()->cursorPosition());
    const qreal to = caretX + line.cursorToX(offset + 1) - line.cursorToX(box()->cursorPosition());
    const QFontMetrics fm(box()->font());
    // In right-to-left text the far edge lies left of the near one, hence the minimum and the
    // absolute width. A character without width still gets 1 pixel.
    QRect r(QPoint(qRound(qMin(from, to)), caret.y()), QSize(qMax(1, qRound(qAbs(to - from))), fm.height()));
    r.moveTopLeft(box()->mapToGlobal(r.topLeft()));
    return r;
}

// The answer is a caret position, so it can equal characterCount(), for which characterRect()
// gives an empty rectangle.
int LineEditAccessible::offsetAtPoint(const QPoint &point) const {
    return box()->cursorPositionAt(box()->mapFromGlobal(point));
}

// The end goes first so that the start is what surely stays in view when the box is too narrow for
// both. The caret is left at startIndex.
void LineEditAccessible::scrollToSubstring(int startIndex, int endIndex) {
    box()->setCursorPosition(endIndex);
    box()->setCursorPosition(startIndex);
}

QString LineEditAccessible::attributes(int offset, int *startOffset, int *endOffset) const {
    // A line edit has no text attributes.
    *startOffset = *endOffset = offset;
    return {};
}

// The change is made on a copy, so a refused edit leaves the box as it was. From 1 to 3, "Rossi"
// becomes "Rsi".
void LineEditAccessible::deleteText(int startOffset, int endOffset) {
    edit(box()->text().remove(startOffset, endOffset - startOffset));
}

void LineEditAccessible::insertText(int offset, const QString &text) {
    edit(box()->text().insert(offset, text));
}

// One edit, not a removal and an insertion: the validator sees only the final text and cannot
// refuse a state in between.
void LineEditAccessible::replaceText(int startOffset, int endOffset, const QString &text) {
    edit(box()->text().replace(startOffset, endOffset - startOffset, text));
}

// A null result declines the object and leaves it to Qt's other ways of finding an interface. The
// class name is tested before the cast at the end, which relies on it.
QAccessibleInterface *lineEditHeardAsItIs(const QString &className, QObject *o) {
    if (className != QLatin1String("QLineEdit") || !o || !o->isWidgetType())
        return nullptr;
    // A spin box's or a date edit's box is heard through its control, as in Qt.
    if (o->objectName() == QLatin1String("qt_spinbox_lineedit"))
        return nullptr;
    return new LineEditAccessible(static_cast<QLineEdit *>(o));
}

} // namespace vlt::form
