#pragma once
// Tells whether a table may have changed since the last look, so that the
// navigator reads its key list again only then. A dialect gives what it can:
// SQLite counts commits of other connections (PRAGMA data_version) and the
// rows this connection changed (total_changes()); PostgreSQL gives its current
// snapshot (a commit anywhere on the server changes it); a driver with nothing
// of the kind answers "changed" every time, which costs a read but never hides
// a row.

#include "controls/record-bar/RekalonExport.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace vlt::db {
class Connection;
}

namespace vlt::rekalon {

class REKALON_EXPORT TableChangeProbe {
public:
    virtual ~TableChangeProbe();
    // A mark that differs whenever the table may have changed; an invalid
    // value means "assume it changed".
    virtual QVariant stamp(db::Connection &c, const QString &table) = 0;

    // True when the table may have changed since `before` was taken.
    static bool changed(const QVariant &before, const QVariant &now);
    // The probe for the connection's dialect.
    static std::unique_ptr<TableChangeProbe> forConnection(db::Connection &c);
};

class REKALON_EXPORT SqliteChangeProbe : public TableChangeProbe {
public:
    QVariant stamp(db::Connection &c, const QString &table) override;
};

class REKALON_EXPORT PostgresChangeProbe : public TableChangeProbe {
public:
    QVariant stamp(db::Connection &c, const QString &table) override;
};

class REKALON_EXPORT AlwaysChangedProbe : public TableChangeProbe {
public:
    QVariant stamp(db::Connection &, const QString &) override { return {}; }
};

} // namespace vlt::rekalon
