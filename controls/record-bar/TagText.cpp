/*
 * Builds a lookup combo's Tag in the same part order that clsADONavigator later splits it by.
 */
#include "controls/record-bar/TagText.h"

namespace vlt::rekalon {

QString lookupTag(const QString &keyColumn, const QString &table, const QString &shownColumn,
                  const QStringList &moreShown) {
    return (QStringList{keyColumn, table, shownColumn} + moreShown).join(kTagSeparator);
}

} // namespace vlt::rekalon
