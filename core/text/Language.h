#pragma once
// Interface texts are looked up by their four-character key in the language
// files in the program's folder: LangSetting.ini names the language, whose
// texts are in <language>.lng; a "my.lng" there overrides them key by key.
// Call with a literal key: a test checks that every key used in the code has
// a text in every shipped language file.

#include <QLocale>
#include <QString>

// The text of a key in the current language, with "[[T]]" replaced by the
// program's title; at worst the key itself. Never fails.
QString LeggiStringaLingua(const QString &key);

// Folder holding the language files; defaults to the program's own folder.
// A new folder makes the next lookup read its LangSetting.ini.
void ImpostaCartellaProgramma(const QString &dir);
QString CartellaProgramma();

// The language LangSetting.ini names ("italian", "english"), lower case;
// empty when it names none.
QString LinguaCorrente();
// Qt's own translation for a language name: "qtbase_it", "qtbase_en"; empty
// for a language Qt's texts are not matched to.
QString NomeTraduzioneQt(const QString &lingua);
// Loads Qt's own texts (standard buttons, file and folder dialogs) in the
// program's language, replacing the ones loaded before; numbers and dates
// keep the desktop's locale (but see ImpostaLocaleProgramma). False when the
// translation cannot be loaded.
bool InstallaTraduzioneQt();
// The locale of a language name: "english" is British English (day first),
// any other the program's own Italian.
QLocale LocaleDellaLingua(const QString &lingua);
// Dates and numbers are shown in the desktop's locale; a desktop without one
// of its own (C, POSIX) gets the locale of the program's language instead of
// the C locale's "14 Dec 2026". True when the default locale was changed.
bool ImpostaLocaleProgramma(const QLocale &desktop = QLocale::system());

// Keyword of the enciphered language values: machine setting
// Settings/ChiaveFileLingua, by default the one the files were always made with.
QString ChiaveFileLingua();

// Deciphers a value of a language file; empty when it cannot be deciphered.
QString DecifraValoreLingua(const QString &value, const QString &keyword);
// The enciphered form of a value, as DecifraValoreLingua reads it back;
// empty when value or keyword is empty.
QString CifraValoreLingua(const QString &value, const QString &keyword);

// Enciphers every "KEY=value" line of a language file so that the program
// reads it back: the marker line goes first, keys are written without blanks
// around them, other lines are kept, and the file is padded above the size up
// to which values are never deciphered. Refuses a file that already has the
// marker. The result is UTF-8 with the input's line ends.
bool CifraFileLingua(const QByteArray &input, const QString &keyword, QByteArray *output, QString *error);
