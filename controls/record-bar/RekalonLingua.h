#pragma once
// Language texts of Rekalon8_ML (record navigation bar). The library keeps its own language
// name, read from the folder its host hands over; texts come from the host's
// language files.

#include "controls/record-bar/RekalonExport.h"

#include <QString>

namespace vlt::rekalon {

// Folder of the host's language files; its LangSetting.ini is read at once.
REKALON_EXPORT void CambiaLingua(const QString &folder);

// The text of a key; empty when the key has none.
REKALON_EXPORT QString LeggiStringaLingua(const QString &key);

} // namespace vlt::rekalon
