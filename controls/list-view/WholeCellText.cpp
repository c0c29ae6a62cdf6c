/*
 * Shows a cell's whole text as a tooltip when its column cuts it. An event filter on the view's
 * viewport catches tooltip requests, finds the cell under the pointer and asks cellTextCut whether
 * its delegate wants more width than it has. Requests it does not answer go on to the view's own
 * handling.
 */
#include "controls/list-view/WholeCellText.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace vlt::sorvane {

namespace {

class WholeTextOnHover : public QObject {
public:
    // The view is also the parent, so it deletes the filter and m_view cannot outlive it.
    explicit WholeTextOnHover(QAbstractItemView *view) : QObject(view), m_view(view) {}

protected:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (e->type() != QEvent::ToolTip || watched != m_view->viewport())
            return false;
        const auto *help = static_cast<QHelpEvent *>(e);
        const QModelIndex index = m_view->indexAt(help->pos());
        if (!index.isValid() || !index.data(Qt::ToolTipRole).toString().isEmpty())
            return false;
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.trimmed().isEmpty() || !cellTextCut(m_view, index))
            return false;
        // The cell's rectangle makes the tooltip vanish once the pointer leaves that cell.
        QToolTip::showText(help->globalPos(), text.trimmed(), m_view->viewport(), m_view->visualRect(index));
        return true;
    }

private:
    QAbstractItemView *m_view;
};

} // namespace

bool cellTextCut(const QAbstractItemView *view, const QModelIndex &index) {
    const QAbstractItemDelegate *d = view->itemDelegateForIndex(index);
    if (!d)
        return false;
    QStyleOptionViewItem o;
    o.initFrom(view->viewport());
    o.font = view->font();
    o.fontMetrics = QFontMetrics(o.font);
    o.rect = view->visualRect(index);
    return d->sizeHint(o, index).width() > o.rect.width();
}

void showWholeTextOfCutCells(QAbstractItemView *view) {
    view->viewport()->installEventFilter(new WholeTextOnHover(view));
}

} // namespace vlt::sorvane
