/*
 * Converts between Windows-1252 bytes and UTF-16 text, with one table serving both directions for
 * the range where the code page departs from Latin-1.
 */
#include "platform/lang/AnsiText.h"

#include <QStringDecoder>

namespace vlt::lang {

namespace {
// 0x80-0x9F differ from Latin-1; the five unassigned bytes keep their code.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

QString fromWindows1252(QByteArrayView bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *p = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = uchar(bytes[i]);
        // Byte 0x80 takes entry 0, U+20AC, while 0xE9 is outside the table's range and stays
        // U+00E9.
        p[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray htmlToWindows1252(QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // ASCII passes through unescaped, since the text is already HTML and its tags and
        // references must survive.
        if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
            out.append(char(c));
            continue;
        }
        int byte = -1;
        // The c >= 0x100 test skips the entries that map to themselves, so U+0081 is written as
        // "&#129;".
        for (int k = 0; k < 32; ++k)
            if (kHigh[k] == c && c >= 0x100) {
                byte = 0x80 + k;
                break;
            }
        if (byte >= 0) {
            out.append(char(byte));
            continue;
        }
        // A surrogate pair becomes one reference, and ++i consumes its second half: D83D DE00
        // gives "&#128512;".
        char32_t code = c;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text[++i].unicode());
        out.append("&#" + QByteArray::number(uint(code)) + ';');
    }
    return out;
}

QString fromUtf8OrAnsi(QByteArrayView bytes) {
    // Stateless: a sequence cut at the end is an error, not pending input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Storing into a QString runs the decoder, so hasError() has to be asked after this line.
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return fromWindows1252(bytes);
}

} // namespace vlt::lang
