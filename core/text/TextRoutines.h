#pragma once
// Small shared routines on texts, input boxes and locale formats.

#include <QList>
#include <QString>

// Lower case, except the first character and every character after a blank,
// "." or "'", which become upper case; the length never changes.
QString InizialiMaiuscole(const QString &text);
// Italian tax code check: 0 valid, 1 not valid. Eleven digits (an
// organisation's VAT number) pass at once; otherwise a personal code of 16
// characters, letters replacing digits where the office issuing codes does so
// to tell holders of the same code apart.
int ControllaCodiceFiscale(const QString &code);
// The check letter of the first 15 characters of a personal tax code:
// 0 computed, 1 a character outside A-Z and 0-9, 2 not 15 characters
// (the letter is then left empty).
int Digit(const QString &first15, QString &check);

// Items of the current locale by their Windows item numbers (currency symbol
// 20, money decimals 25 and a few more); empty for items not known.
QString VBGetLocaleInfo(int item);
// The text before its first NUL, trimmed.
QString StrFromSz(const QString &text);
// The amount in the locale's currency format.
QString FormattaValuta(double amount);
// The display format of money amounts: "<symbol>" 0.00 (as many zeros after
// the point as the locale's money decimals; none when it has none).
QString FormattazioneValuta();
