#pragma once
// A SQLite database with one page overwritten, as a failing disk leaves it.

#include "platform/db/Connection.h"

#include <QByteArray>
#include <QFile>
#include <QString>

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
