/*
 * Gives a marked QTextBrowser an accessible interface of its own, which presents the document as
 * read-only static text with the frame and table markers turned into line breaks.
 * readWithoutMarkers() sets a property on the widget and installs a factory; when Qt asks for the
 * widget's interface, the factory looks for that property and answers with the class below. The
 * interface keeps no copy of the text or the selection and asks the widget at each call. Its
 * offsets are document positions throughout, so text, cursor, selection and screen rectangles
 * agree.
 */
#include "controls/html-report/PreviewText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

namespace vlt::quorvel {

namespace {

const char *const kWithoutMarkers = "vltReadWithoutMarkers";

class PreviewReadWithoutMarkers : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PreviewReadWithoutMarkers(QTextBrowser *b) : QAccessibleWidget(b, QAccessible::StaticText) {}

    // The cast holds because previewFactory() makes this object for a QTextBrowser only.
    QTextBrowser *view() const { return static_cast<QTextBrowser *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType t) override {
        // The cast is needed because the text interface is the second base and lies at another
        // address than the object's start; a plain this would reach the caller as the wrong type.
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return view()->toPlainText();
        return QAccessibleWidget::text(t);
    }

    // The document's text, one character for each position.
    QString shown() const {
        // Every replacement is one character for one. Dropping a marker at position 0 instead
        // would shift each later offset by one against the cursor positions.
        QString t = view()->document()->toRawText();
        for (QChar &c : t)
            switch (c.unicode()) {
            case 0xFDD0: // a frame or table begins
            case 0xFDD1: // and ends
            case QChar::ParagraphSeparator:
            case QChar::LineSeparator:
                c = QLatin1Char('\n');
                break;
            case QChar::Nbsp:
                c = QLatin1Char(' ');
                break;
            default:
                break;
            }
        return t;
    }

    QString text(int startOffset, int endOffset) const override {
        const QString t = shown();
        // The start is bounded first because it is the lower limit for the end. With 10
        // characters, (4, -1) gives the last six, (8, 20) the last two and (5, 2) an empty string.
        startOffset = qBound(0, startOffset, int(t.size()));
        endOffset = endOffset < 0 ? int(t.size()) : qBound(startOffset, endOffset, int(t.size()));
        return t.mid(startOffset, endOffset - startOffset);
    }
    // The last position a cursor can take, which makes it the upper bound for the offsets passed
    // to setPosition() below.
    int characterCount() const override {
        QTextCursor c(view()->document());
        c.movePosition(QTextCursor::End);
        return c.position();
    }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override {
        *startOffset = *endOffset = 0;
        const QTextCursor c = view()->textCursor();
        if (selectionIndex == 0 && c.hasSelection()) {
            *startOffset = c.selectionStart();
            *endOffset = c.selectionEnd();
        }
    }
    int selectionCount() const override { return view()->textCursor().hasSelection() ? 1 : 0; }
    // The widget has a single selection, so adding one replaces the one present.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex != 0)
            return;
        QTextCursor c = view()->textCursor();
        c.clearSelection();
        view()->setTextCursor(c);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0)
            return;
        QTextCursor c = view()->textCursor();
        // The first call places the anchor and the second drags the cursor away from it, so a
        // start past the end still selects the range, with the cursor at endOffset.
        c.setPosition(qBound(0, startOffset, characterCount()));
        c.setPosition(qBound(0, endOffset, characterCount()), QTextCursor::KeepAnchor);
        // textCursor() gives a copy; nothing changes in the widget until it is set back.
        view()->setTextCursor(c);
    }

    int cursorPosition() const override { return view()->textCursor().position(); }
    void setCursorPosition(int position) override {
        QTextCursor c = view()->textCursor();
        c.setPosition(qBound(0, position, characterCount()));
        view()->setTextCursor(c);
    }

    QRect characterRect(int offset) const override {
        QTextCursor c(view()->document());
        c.setPosition(qBound(0, offset, characterCount()));
        // cursorRect() gives a thin caret in viewport coordinates, so the width is taken from the
        // character, or is 1 at the end of the text, and the corner is mapped to the screen.
        QRect r = view()->cursorRect(c);
        const QString ch = text(offset, offset + 1);
        r.setWidth(ch.isEmpty() ? 1 : view()->fontMetrics().horizontalAdvance(ch));
        return QRect(view()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint &point) const override {
        const QPoint p = view()->viewport()->mapFromGlobal(point);
        if (!view()->viewport()->rect().contains(p))
            return -1;
        return view()->cursorForPosition(p).position();
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        // The end is brought into view first and the start last, so the start is what stays
        // visible when the range is taller than the view. The cursor is left at the start and any
        // selection is lost.
        setCursorPosition(endIndex);
        view()->ensureCursorVisible();
        setCursorPosition(startIndex);
        view()->ensureCursorVisible();
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override {
        *startOffset = offset;
        *endOffset = offset;
        return {};
    }
};

QAccessibleInterface *previewFactory(const QString &className, QObject *o) {
    // Qt asks with the object's class name and then with those of its base classes, so a class
    // derived from QTextBrowser matches too. A null answer lets Qt try its other factories.
    if (className == QLatin1String("QTextBrowser") && o && o->property(kWithoutMarkers).toBool())
        return new PreviewReadWithoutMarkers(static_cast<QTextBrowser *>(o));
    return nullptr;
}

} // namespace

void readWithoutMarkers(QTextBrowser *preview) {
    // A static initialiser runs once, so the factory is installed by the first call only, however
    // many previews are marked.
    static const bool factory = (QAccessible::installFactory(previewFactory), true);
    Q_UNUSED(factory);
    // Needs to be set before Qt first asks for the widget's interface, because Qt keeps the one it
    // made then.
    preview->setProperty(kWithoutMarkers, true);
}

} // namespace vlt::quorvel
