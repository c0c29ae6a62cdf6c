#pragma once
// The texts a bound control carries in its "Tag" property, as the bar reads
// them: a plain column name, or for a lookup combo the key column, the
// lookup table and the column shown, joined by one separator.

#include "controls/record-bar/RekalonExport.h"
#include "controls/record-bar/clsADONavigator.h"

#include <QString>
#include <QStringList>

namespace vlt::rekalon {

// The separator between the parts of a lookup combo's Tag.
inline constexpr QChar kTagSeparator{0x00B8};

// True while the bar's row is being typed: a new row or an edit.
inline bool isTyping(int state) {
    return state == Inserimento || state == Modifica;
}

// A lookup combo's Tag: the bound key column, the lookup table and its shown
// column; further parts compose the shown text (text, column, ...).
REKALON_EXPORT QString lookupTag(const QString &keyColumn, const QString &table, const QString &shownColumn,
                                 const QStringList &moreShown = {});

} // namespace vlt::rekalon
