#include "controls/record-bar/TableChangeProbe.h"

#include "platform/db/Connection.h"

namespace vlt::rekalon {

TableChangeProbe::~TableChangeProbe() = default;

bool TableChangeProbe::changed(const QVariant &before, const QVariant &now) {
    return !before.isValid() || !now.isValid() || before != now;
}

std::unique_ptr<TableChangeProbe> TableChangeProbe::forConnection(db::Connection &c) {
    if (c.dialect() == db::Dialect::SQLite)
        return std::make_unique<SqliteChangeProbe>();
    if (c.dialect() == db::Dialect::PostgreSQL)
        return std::make_unique<PostgresChangeProbe>();
    return std::make_unique<AlwaysChangedProbe>();
}

QVariant SqliteChangeProbe::stamp(db::Connection &c, const QString &) {
    // Database-wide rather than per table: a change anywhere costs one read.
    bool ok = false;
    const QVariant v = c.scalar(
        QStringLiteral("SELECT (SELECT data_version FROM pragma_data_version) || ':' || total_changes()"), {},
        &ok);
    if (!ok || v.isNull())
        return {};
    return v.toString();
}

QVariant PostgresChangeProbe::stamp(db::Connection &c, const QString &) {
    // Server-wide: a transaction that commits leaves the snapshot's list of
    // those in progress or moves its upper bound, so an equal snapshot means
    // nothing was committed in between (other databases' commits cost a read).
    // This connection's own open transaction writes without changing it.
    if (c.inTransaction())
        return {};
    bool ok = false;
    const QVariant v = c.scalar(QStringLiteral("SELECT txid_current_snapshot()::text"), {}, &ok);
    if (!ok || v.isNull())
        return {};
    return v.toString();
}

} // namespace vlt::rekalon
