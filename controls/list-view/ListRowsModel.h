#pragma once
// The rows the list shows: a window of the paged rows (one page, or all of
// them), less the rows the user took out of the display. Texts are made as
// they are drawn, so nothing beyond the paged model's few blocks is held.

#include "platform/db/PagedQueryModel.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QSet>
#include <functional>

namespace vlt::sorvane {

// Roles beside the shown text.
enum ListRole {
    TagRole = Qt::UserRole, // column 0: the row key (field 0)
    ValueRole,              // the stored value of the cell's field
    TextRole,               // the text the fill made, the icon column's number too
};

struct ListHeader {
    QString text;
    int alignment = 0; // 0 left, 1 right, 2 centre
    int tipoCampo = 0; // 1 number, 2 date, else text
    QString format;
};

class ListRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ListRowsModel(QObject *parent = nullptr);

    void setSource(db::PagedQueryModel *source);
    db::PagedQueryModel *source() const { return m_source; }

    // Removes every row (the headers stay).
    void clearRows();
    // Shows the source rows [first, first + count) under these headers.
    void showWindow(const QList<ListHeader> &headers, int first, int count);
    // Same window and headers, read again (after a sort of the source).
    void reload();
    // The window now holds up to count source rows from the same first one
    // (the source's count came later); rows past the old end are added.
    void growTo(int count);
    const QList<ListHeader> &headers() const { return m_headers; }
    int windowFirst() const { return m_first; }

    // Takes rows out of the display only.
    void removeRows(QList<int> viewRows);
    int sourceRow(int viewRow) const;

    // Row icons: the shown text of column iconColumn (1 = second shown column)
    // is a 1-based index into icons; rows from badRow on get none. That
    // column shows the picture in place of its number, heard by its name in
    // names (same order as icons).
    void setIcons(const QList<QIcon> &icons, int iconColumn, int badRow, const QStringList &names = {});
    // The icon index of a row: -1 when the text is no index of the list.
    int iconIndex(int viewRow) const;
    // The icon a row shows: -1 for none.
    int shownIcon(int viewRow) const;

    // Check boxes on the rows, every row unchecked at each fill.
    void setCheckable(bool on);

    // The host's say over a cell's text and text colour (Qt::DisplayRole,
    // Qt::ForegroundRole): it gets what the list would show and returns what
    // to show. The stored values stay readable through ValueRole.
    using CellHook = std::function<QVariant(const QModelIndex &index, int role, const QVariant &shown)>;
    void setCellHook(CellHook hook);

    int rowCount(const QModelIndex &parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString shown(int viewRow, int column) const;

    QPointer<db::PagedQueryModel> m_source;
    QList<ListHeader> m_headers;
    int m_first = 0;
    int m_count = 0;
    QList<int> m_removed; // source rows, sorted
    QList<QIcon> m_icons;
    QStringList m_iconNames;
    int m_iconColumn = 0;
    int m_badIconRow = -1;
    bool m_checkable = false;
    QSet<int> m_checked; // source rows
    CellHook m_cellHook;
};

} // namespace vlt::sorvane
