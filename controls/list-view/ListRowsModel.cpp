/*
 * Maps a window of a paged query onto table rows, less the rows taken out of the display. The
 * window is kept as a first source row and a count, while removed and checked rows are kept as
 * source row numbers; sourceRow() translates a view row before the source is read. Cell text is
 * made on demand by shown(), and data() hands it out by role, through the host's hook when one is
 * set. Changes of the rows reset the model, except growth at the end, which is announced as an
 * insertion.
 */
#include "controls/list-view/ListRowsModel.h"

#include "controls/list-view/SorvaneTesti.h"

#include <algorithm>

namespace vlt::sorvane {

ListRowsModel::ListRowsModel(QObject *parent) : QAbstractTableModel(parent) {}

// Leaves the list empty under its old headers until showWindow() sets a window; null detaches the
// source.
void ListRowsModel::setSource(db::PagedQueryModel *source) {
    beginResetModel();
    m_source = source;
    m_count = 0;
    m_first = 0;
    m_removed.clear();
    endResetModel();
}

void ListRowsModel::clearRows() {
    beginResetModel();
    m_count = 0;
    m_removed.clear();
    endResetModel();
}

void ListRowsModel::showWindow(const QList<ListHeader> &headers, int first, int count) {
    beginResetModel();
    m_headers = headers;
    m_first = std::max(0, first);
    const int total = m_source ? m_source->rowCount() : 0;
    // Clipped to what the source holds: 45 rows, first 40 and count 20 give 5 rows, and a first
    // row past the end gives none.
    m_count = std::max(0, std::min(count, total - m_first));
    // Removed rows belong to the old window, and rowCount() would go on subtracting them from the
    // new count.
    m_removed.clear();
    m_checked.clear();
    m_badIconRow = -1;
    endResetModel();
}

void ListRowsModel::setCheckable(bool on) {
    beginResetModel();
    m_checkable = on;
    m_checked.clear();
    endResetModel();
}

Qt::ItemFlags ListRowsModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_checkable && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ListRowsModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!m_checkable || role != Qt::CheckStateRole || index.column() != 0)
        return false;
    // Checks are kept by source row, so taking out a row above does not move them to another
    // record.
    const int s = sourceRow(index.row());
    if (value.toInt() == Qt::Checked)
        m_checked.insert(s);
    else
        m_checked.remove(s);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

void ListRowsModel::growTo(int count) {
    const int total = m_source ? m_source->rowCount() : 0;
    const int n = std::max(0, std::min(count, total - m_first));
    if (n > m_count) {
        // Positions are view rows before the change: with 50 rows, 2 of them removed, growing to
        // 80 inserts rows 48 to 77. m_count changes only after this call, since rowCount() depends
        // on it.
        beginInsertRows({}, rowCount(), rowCount() + (n - m_count) - 1);
        m_count = n;
        endInsertRows();
    } else if (n < m_count) {
        beginResetModel();
        m_count = n;
        m_removed.clear();
        m_checked.clear();
        endResetModel();
    }
}

void ListRowsModel::reload() {
    beginResetModel();
    // After a sort the same row numbers stand for other records, so the old removals no longer
    // apply.
    m_removed.clear();
    endResetModel();
}

int ListRowsModel::sourceRow(int viewRow) const {
    if (viewRow < 0 || viewRow >= rowCount())
        return -1;
    // The source row s shows as viewRow when viewRow rows before it are kept.
    int s = m_first + viewRow;
    // Repeats until the removed rows up to s no longer change the answer. With first 100, rows 101
    // and 102 removed and view row 1, s goes from 101 to 103 and stays there. The search needs
    // m_removed sorted.
    for (;;) {
        const int before = int(std::upper_bound(m_removed.begin(), m_removed.end(), s) - m_removed.begin());
        const int next = m_first + viewRow + before;
        if (next == s)
            return s;
        s = next;
    }
}

void ListRowsModel::removeRows(QList<int> viewRows) {
    // All view rows are translated before any is removed, because each removal shifts the rows
    // below it.
    QList<int> sources;
    for (int v : viewRows) {
        const int s = sourceRow(v);
        if (s >= 0)
            sources << s;
    }
    if (sources.isEmpty())
        return;
    beginResetModel();
    m_removed << sources;
    std::sort(m_removed.begin(), m_removed.end());
    // A duplicate would be subtracted twice by rowCount().
    m_removed.erase(std::unique(m_removed.begin(), m_removed.end()), m_removed.end());
    endResetModel();
}

void ListRowsModel::setIcons(const QList<QIcon> &icons, int iconColumn, int badRow,
                             const QStringList &names) {
    m_icons = icons;
    m_iconNames = names;
    m_iconColumn = iconColumn;
    m_badIconRow = badRow;
    // Reported as changed data rather than a reset, which keeps the selection and the scroll
    // position.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int ListRowsModel::shownIcon(int viewRow) const {
    if (m_iconColumn <= 0 || m_icons.isEmpty() || (m_badIconRow >= 0 && viewRow >= m_badIconRow))
        return -1;
    return iconIndex(viewRow);
}

// Ignores the bad row limit, so a caller can use it to find that limit. A null value counts as
// "1", the first picture; "3" with two pictures gives -1.
int ListRowsModel::iconIndex(int viewRow) const {
    if (m_iconColumn <= 0)
        return -1;
    const QVariant v = data(index(viewRow, m_iconColumn), ValueRole);
    QString text = v.isNull() ? QStringLiteral("1") : shown(viewRow, m_iconColumn).trimmed();
    bool ok = false;
    const int i = text.toInt(&ok);
    return ok && i >= 1 && i <= m_icons.size() ? i : -1;
}

void ListRowsModel::setCellHook(CellHook hook) {
    beginResetModel();
    m_cellHook = std::move(hook);
    endResetModel();
}

int ListRowsModel::rowCount(const QModelIndex &parent) const {
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_count - int(m_removed.size());
}

int ListRowsModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_headers.size());
}

QString ListRowsModel::shown(int viewRow, int column) const {
    if (!m_source || column < 0 || column >= m_headers.size())
        return {};
    const ListHeader &h = m_headers.at(column);
    // Field 0 is the row key and is not shown, so shown column 0 reads field 1.
    return TestoMostrato(m_source->value(sourceRow(viewRow), column + 1), h.format, h.tipoCampo);
}

QVariant ListRowsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || !m_source)
        return {};
    const int row = index.row(), col = index.column();
    // The icon column shows the picture its number stands for, never the number.
    const bool pictured =
        role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole;
    const int icon = pictured && col == m_iconColumn ? shownIcon(row) : -1;
    // The hook is asked as for display, so a search over this role meets the text the host shows.
    if (role == TextRole)
        return m_cellHook ? m_cellHook(index, Qt::DisplayRole, shown(row, col)) : QVariant(shown(row, col));
    if (m_cellHook && (role == Qt::DisplayRole || role == Qt::ForegroundRole))
        return m_cellHook(index, role,
                          role == Qt::DisplayRole ? QVariant(icon > 0 ? QString() : shown(row, col))
                                                  : QVariant());
    switch (role) {
    case Qt::DisplayRole:
        return icon > 0 ? QString() : shown(row, col);
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return icon > 0 ? QVariant(m_iconNames.value(icon - 1)) : QVariant();
    case Qt::TextAlignmentRole: {
        const int a = m_headers.value(col).alignment;
        return int((a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case Qt::CheckStateRole:
        if (!m_checkable || col != 0)
            return {};
        return m_checked.contains(sourceRow(row)) ? Qt::Checked : Qt::Unchecked;
    case TagRole:
        return col == 0 ? m_source->rowKey(sourceRow(row)) : QVariant();
    case ValueRole:
        return m_source->value(sourceRow(row), col + 1);
    case Qt::DecorationRole: {
        // The first column carries the row's picture as well as the icon column.
        const int i = col == 0 || col == m_iconColumn ? shownIcon(row) : -1;
        return i > 0 ? QVariant(m_icons.at(i - 1)) : QVariant();
    }
    default:
        return {};
    }
}

QVariant ListRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_headers.size())
        return {};
    const ListHeader &h = m_headers.at(section);
    switch (role) {
    case Qt::DisplayRole:
        return h.text;
    case Qt::TextAlignmentRole:
        return int((h.alignment == 1   ? Qt::AlignRight
                    : h.alignment == 2 ? Qt::AlignHCenter
                                       : Qt::AlignLeft) |
                   Qt::AlignVCenter);
    case TagRole:
        return QString::number(h.tipoCampo);
    default:
        return {};
    }
}

} // namespace vlt::sorvane
