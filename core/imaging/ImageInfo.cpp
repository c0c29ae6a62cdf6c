/*
 * Works out picture sizes and the end of a JPEG from raw bytes. ReadImageInfo reads one block from
 * the start of the file, picks the format by its first bytes and turns pixels into centimetres at
 * a fixed scale, while BitmapInformation takes the scale from the file. JpegEndOffset works on
 * data already in memory and steps from segment to segment, so marker-like bytes inside a segment,
 * such as an embedded thumbnail, are passed over.
 */
#include "core/imaging/ImageInfo.h"

#include <QFile>
#include <QImageReader>
#include <vector>

namespace vlt::imaging {

namespace {

constexpr int HeaderSize = 65536;
// Stays far enough below HeaderSize for the look-ahead: the frame branch reads up to b[j + 9], at
// most index 65533.
constexpr int JpegLimit = 65525;

void report(ImagingMessages *messages, const ImagingMessage &m) {
    if (messages)
        messages->append(m);
}

std::uint32_t le32(const QByteArray &b, int at) {
    // Through uint8_t first: a plain char may be signed, and a byte of 0x80 or more would fill the
    // upper bits with ones.
    auto u = [&](int i) { return std::uint32_t(std::uint8_t(b[at + i])); };
    return u(0) | (u(1) << 8) | (u(2) << 16) | (u(3) << 24);
}

} // namespace

// The low byte comes first: (0x2C, 0x01) gives 44 + 256 = 300. Big-endian formats pass their bytes
// the other way round.
std::int32_t UnisciByte(std::uint8_t primo, std::uint8_t secondo) {
    return std::int32_t(primo) + std::int32_t(secondo) * 256;
}

bool ReadImageInfo(const QString &path, InformazioniImmagine &info, ImagingMessages *messages) {
    info = {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        report(messages,
               standardError(QStringLiteral("ReadImageInfo"), 53, QStringLiteral("File not found")));
        return false;
    }
    // Bytes past the end of a short file read as 0, so a truncated or lying
    // header never reads outside the buffer.
    std::vector<std::uint8_t> b(HeaderSize, 0);
    const qint64 got = f.read(reinterpret_cast<char *>(b.data()), HeaderSize);
    if (got < 0) {
        report(messages, standardError(QStringLiteral("ReadImageInfo"), 75, f.errorString()));
        return false;
    }

    int width = -1, height = -1, bits = 0;
    if (b[0] == 137 && b[1] == 'P' && b[2] == 'N') {
        const int depth = b[24];
        // Bits per pixel are the channels times the depth, so colour type 2 at depth 8 gives 24; a
        // palette picture counts as 8 whatever its depth.
        switch (b[25]) {
        case 0:
            bits = depth;
            break;
        case 2:
            bits = 3 * depth;
            break;
        case 3:
            bits = 8;
            break;
        case 4:
            bits = 2 * depth;
            break;
        case 6:
            bits = 4 * depth;
            break;
        default:
            return true; // not a PNG after all
        }
        width = UnisciByte(b[19], b[18]);
        height = UnisciByte(b[23], b[22]);
    } else if (b[0] == 'G' && b[1] == 'I' && b[2] == 'F') {
        width = UnisciByte(b[6], b[7]);
        height = UnisciByte(b[8], b[9]);
        bits = (b[10] & 7) + 1;
    } else if (b[0] == 'B' && b[1] == 'M') {
        width = UnisciByte(b[18], b[19]);
        height = UnisciByte(b[22], b[23]);
        bits = b[28];
    } else {
        int i = 0;
        while (i < JpegLimit && !(b[i] == 0xFF && b[i + 1] == 0xD8 && b[i + 2] == 0xFF))
            ++i;
        if (i >= JpegLimit)
            return true;
        int j = i + 2;
        for (;;) {
            if (j >= JpegLimit)
                return true;
            while (b[j + 1] == 0xFF || b[j] != 0xFF) {
                if (++j >= JpegLimit)
                    return true;
            }
            const int m = b[j + 1];
            // The range holds the frame headers; 0xC4, 0xC8 and 0xCC lie in it but carry no
            // picture size.
            if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
                height = UnisciByte(b[j + 6], b[j + 5]);
                width = UnisciByte(b[j + 8], b[j + 7]);
                bits = 8 * b[j + 9];
                break;
            }
            // The length counts its own two bytes but not the marker, so this lands on the
            // segment's last byte and the search goes on from there. From j = 2 with length 16 it
            // gives 19, and the next marker is at 20. Even a length of 0 moves forward, so the
            // loop ends.
            j = j + 1 + UnisciByte(b[j + 3], b[j + 2]);
        }
    }
    info.BitPerPixelImmagine = std::uint8_t(bits);
    info.LarghezzaImmagine = width / 72.0 * 2.54;
    info.AltezzaImmagine = height / 72.0 * 2.54;
    return true;
}

bool BitmapInformation(const QString &path, InformazioniImmagine &info, ImagingMessages *messages) {
    const QString name = QStringLiteral("BitmapInformation");
    QImageReader reader(path);
    // Another format's bytes would be read as a bitmap header.
    if (!reader.canRead() || reader.format() != "bmp") {
        report(messages, standardError(name, 481, QStringLiteral("Invalid picture")));
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        report(messages, standardError(name, 53, QStringLiteral("File not found")));
        return false;
    }
    const QByteArray h = f.read(54);
    if (h.size() < 54) {
        report(messages, standardError(name, 62, QStringLiteral("Input past end of file")));
        return false;
    }
    const auto width = std::int32_t(le32(h, 14 + 4));
    const auto height = std::int32_t(le32(h, 14 + 8));
    const auto xres = std::int32_t(le32(h, 14 + 24));
    const auto yres = std::int32_t(le32(h, 14 + 28));
    // Checked before either result is written, so a failure leaves both as they were.
    if (xres == 0 || yres == 0) {
        report(messages, standardError(name, 11, QStringLiteral("Division by zero")));
        return false;
    }
    // The file states pixels per metre: 800 pixels at 4000 per metre make 20 cm.
    info.LarghezzaImmagine = 100.0 / xres * width;
    info.AltezzaImmagine = 100.0 / yres * height;
    return true;
}

qint64 JpegEndOffset(const QByteArray &data) {
    const qint64 size = data.size();
    auto at = [&](qint64 i) { return int(std::uint8_t(data[i])); };
    if (size < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return -1;
    auto standalone = [](int m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD7); };
    qint64 i = 2;
    while (i + 1 < size) {
        if (at(i) != 0xFF)
            return -1;
        while (i + 1 < size && at(i + 1) == 0xFF) // fill bytes before a marker
            ++i;
        if (i + 1 >= size)
            return -1;
        const int marker = at(i + 1);
        if (marker == 0xD9)
            return i + 2;
        if (standalone(marker)) {
            i += 2;
            continue;
        }
        if (i + 3 >= size)
            return -1;
        // The big-endian length includes its own two bytes, so less than 2 is refused; this also
        // makes sure that i moves forward.
        const qint64 next = i + 2 + (at(i + 2) << 8 | at(i + 3));
        if (next <= i + 3 || next > size)
            return -1;
        i = next;
        if (marker != 0xDA)
            continue;
        // After a scan header come the coded data: a 0xFF there is stuffed
        // (FF 00), a restart marker, or fill before the next marker.
        while (i + 1 < size &&
               !(at(i) == 0xFF && at(i + 1) != 0x00 && at(i + 1) != 0xFF && !standalone(at(i + 1))))
            ++i;
    }
    return -1;
}

} // namespace vlt::imaging
