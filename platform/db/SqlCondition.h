#pragma once
// A condition for a WHERE clause: text with ? placeholders and the values
// bound to them, in order.

#include <QString>
#include <QVariantList>

namespace vlt::db {
struct SqlCondition {
    QString sql;
    QVariantList values;
    bool isEmpty() const { return sql.trimmed().isEmpty(); }
};
} // namespace vlt::db
