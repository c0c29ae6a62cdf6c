#pragma once
// Interface texts are looked up by their four-character key in the language
// files beside the program (LangSetting.ini, <language>.lng, my.lng).
// Call with a literal key, e.g. LeggiStringaLingua("0011"): a test checks that
// every key used in the code exists in every shipped language file.

#include <QString>

// The text of a key in the current language; at worst the key itself.
QString LeggiStringaLingua(const QString &key);

// Folder holding the language files; defaults to the program's own folder.
void ImpostaCartellaProgramma(const QString &dir);
QString CartellaProgramma();
