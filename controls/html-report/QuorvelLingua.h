#pragma once
// Language texts of Quorvel3_ML (HTML report). The library keeps its own language
// name, read from the folder its host hands over; texts come from the host's
// language files.

#include <QString>

namespace vlt::quorvel {

// Folder of the host's language files; its LangSetting.ini is read at once.
void CambiaLingua(const QString &folder);

// The text of a key; empty when the key has none.
QString LeggiStringaLingua(const QString &key);

} // namespace vlt::quorvel
