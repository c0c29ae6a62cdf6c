#pragma once
// A SQLite database with one page overwritten, as a failing disk leaves it.

#include "platform/db/Connection.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <algorithm>

// Overwrites the page that holds the root of the named table or index (or
// page 1 for an empty name) after its first bytes.
inline bool damagePage(const QString &path, const QString &name) {
    int page = 1, pageSize = 4096;
    {
        vlt::db::Connection c;
        if (!c.openSqlite(path))
            return false;
        pageSize = c.scalar("PRAGMA page_size").toInt();
        if (!name.isEmpty())
            page = c.scalar("SELECT rootpage FROM sqlite_master WHERE name = ?", {name}).toInt();
    }
    QFile f(path);
    if (page < 1 || !f.open(QIODevice::ReadWrite))
        return false;
    const qint64 skip = page == 1 ? 100 : 0; // the file header stays readable
    f.seek(qint64(page - 1) * pageSize + skip);
    return f.write(QByteArray(int(pageSize - skip), '\xA5')) == pageSize - skip;
}

// The page number of a leaf of the named table's tree in the middle of its
// rows (the root when the table fits on one page); 0 when it cannot be read.
inline int middleLeafPage(const QString &path, const QString &table) {
    int page = 0, pageSize = 4096;
    {
        vlt::db::Connection c;
        if (!c.openSqlite(path))
            return 0;
        pageSize = c.scalar("PRAGMA page_size").toInt();
        page = c.scalar("SELECT rootpage FROM sqlite_master WHERE name = ?", {table}).toInt();
    }
    QFile f(path);
    if (page < 1 || pageSize < 512 || !f.open(QIODevice::ReadOnly))
        return 0;
    for (int depth = 0; depth < 8; ++depth) {
        f.seek(qint64(page - 1) * pageSize);
        const QByteArray bytes = f.read(pageSize);
        if (bytes.size() != pageSize)
            return 0;
        const int header = page == 1 ? 100 : 0;
        const auto at = [&](int i) { return reinterpret_cast<const uchar *>(bytes.constData()) + i; };
        const uchar kind = *at(header);
        if (kind == 0x0D) // a leaf of a table
            return page;
        if (kind != 0x05) // nothing but an interior page of a table leads on
            return 0;
        const int cells = qFromBigEndian<quint16>(at(header + 3));
        if (cells < 1)
            return 0;
        const int cell = qFromBigEndian<quint16>(at(header + 12 + 2 * (cells / 2)));
        page = int(qFromBigEndian<quint32>(at(cell)));
    }
    return 0;
}

// Overwrites a leaf page in the middle of the table's rows: the rows before
// it and after it still read, a walk through the whole table fails there.
// With keepHeader the page's own header stays and only its cell pointers
// and cells go: a key sought on the page then finds no row, no failure,
// unless the cells are checked as the page is read.
inline bool damageMiddleLeaf(const QString &path, const QString &table, bool keepHeader = false) {
    int pageSize = 4096;
    {
        vlt::db::Connection c;
        if (!c.openSqlite(path))
            return false;
        pageSize = c.scalar("PRAGMA page_size").toInt();
    }
    const int page = middleLeafPage(path, table);
    QFile f(path);
    if (page < 2 || !f.open(QIODevice::ReadWrite))
        return false;
    const int from = keepHeader ? 8 : 0;
    const int size = keepHeader ? std::min(4000, pageSize - from) : pageSize;
    f.seek(qint64(page - 1) * pageSize + from);
    return f.write(QByteArray(size, '\xA5')) == size;
}
