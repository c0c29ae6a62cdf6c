#pragma once
// Image size from a file's header, in centimetres, for placing a page image.

#include "core/imaging/ImagingMessage.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace vlt::imaging {

// The results of the last read (the caller owns them).
struct InformazioniImmagine {
    double LarghezzaImmagine = 0; // cm
    double AltezzaImmagine = 0;   // cm
    std::uint8_t BitPerPixelImmagine = 0;
};

std::int32_t UnisciByte(std::uint8_t primo, std::uint8_t secondo);

// PNG, GIF, BMP or JPEG header, sizes at 72 pixels per inch. Clears the
// results first; a file in none of the formats leaves them 0. False (and a
// message) only when the file cannot be read.
bool ReadImageInfo(const QString &path, InformazioniImmagine &info, ImagingMessages *messages = nullptr);

// A BMP's size at the resolution the file states. Leaves the results as they
// were when the file is no BMP picture or states no resolution.
bool BitmapInformation(const QString &path, InformazioniImmagine &info, ImagingMessages *messages = nullptr);

// Where a JPEG ends: the offset just past its end marker, found by walking its
// segments (bytes a camera appends after it do not count); -1 when the data
// is no JPEG or is cut short before its end.
qint64 JpegEndOffset(const QByteArray &data);

} // namespace vlt::imaging
