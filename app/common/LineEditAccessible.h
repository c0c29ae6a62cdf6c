#pragma once

#include <QAccessible>
#include <QAccessibleWidget>

class QLineEdit;

namespace vlt::form {

// A one-line box as screen readers find it. Qt 6.4 tells every line edit
// "editable", a read-only one too, and lets the accessibility tree change
// the text of a box that takes no typing. Here a box is editable only while
// it takes typing, and only then does the tree change its text; reading,
// the caret and the selection work as in Qt's own interface.
class LineEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit LineEditAccessible(QLineEdit *box);

    QLineEdit *box() const;

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType t) override;

    // Text interface.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // Editable text interface: nothing changes while the box takes no typing.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    bool takesTyping() const;
    bool readable() const;
    bool readableAt(int &offset, int *startOffset, int *endOffset) const;
    void edit(const QString &changed);
};

// The factory installed for the program's line edits.
QAccessibleInterface *lineEditHeardAsItIs(const QString &className, QObject *o);

} // namespace vlt::form
