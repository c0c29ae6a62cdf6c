#pragma once
// Language files are UTF-8; older ones were written in the Windows "ANSI"
// code page 1252 and are still read.

#include <QByteArrayView>
#include <QString>

namespace vlt::lang {

QString fromWindows1252(QByteArrayView bytes);

// UTF-8 when the bytes are valid UTF-8 (a leading byte-order mark is dropped),
// otherwise Windows-1252.
QString fromUtf8OrAnsi(QByteArrayView bytes);

// Windows-1252 bytes of an HTML text; a character the code page lacks becomes
// a numeric character reference ("&#8364;"), so nothing is lost.
QByteArray htmlToWindows1252(QStringView text);

} // namespace vlt::lang
