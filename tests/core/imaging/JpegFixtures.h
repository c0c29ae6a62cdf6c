#pragma once
// Hand-made JPEG headers for the readers' size and refusal rules.

#include <QByteArray>

namespace imaging_fixtures {

// A frame header (marker C0 to CF) of that size and component count.
inline QByteArray frameHeader(int marker, int w, int h, int components) {
    QByteArray b;
    b += char(0xFF);
    b += char(marker);
    b += QByteArray("\x00\x11\x08", 3);
    b += char(h >> 8);
    b += char(h);
    b += char(w >> 8);
    b += char(w);
    b += char(components);
    b += QByteArray(12, '\0');
    return b;
}

} // namespace imaging_fixtures
