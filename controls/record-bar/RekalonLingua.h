#pragma once
// Language texts of Rekalon8_ML (record navigation bar): an instance of its own of the control
// libraries' texts class (controls/common/ControlTexts.h), so it keeps its own
// language apart from the program's and the other controls'.

#include "controls/record-bar/RekalonExport.h"

#include <QString>

namespace vlt::rekalon {

// Folder of the host's language files; its LangSetting.ini is read at once.
REKALON_EXPORT void CambiaLingua(const QString &folder);

// The text of a key; empty when the key has none.
REKALON_EXPORT QString LeggiStringaLingua(const QString &key);

} // namespace vlt::rekalon
