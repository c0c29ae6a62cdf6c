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

} // namespace vlt::rekalon
