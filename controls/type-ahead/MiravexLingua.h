#pragma once
// Language texts of Miravex8_ML (type-ahead select box): an instance of its own of the control
// libraries' texts class (controls/common/ControlTexts.h), so it keeps its own
// language apart from the program's and the other controls'.

#include <QString>

namespace vlt::miravex {

// Folder of the host's language files; its LangSetting.ini is read at once.
void CambiaLingua(const QString &folder);

// The text of a key; empty when the key has none.
QString LeggiStringaLingua(const QString &key);

} // namespace vlt::miravex
