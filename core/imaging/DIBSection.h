#pragma once
// The program's in-memory picture: 24-bit pixels, blue-green-red, rows
// bottom-up, each row BytesPerScanLine() bytes (3 x width raised to a
// multiple of 4). The JPEG writer reads this memory as it lies.

#include "core/imaging/ImagingMessage.h"

#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

namespace vlt::imaging {

class cDIBSection {
public:
    cDIBSection() = default;
    ~cDIBSection() { ClearUp(); }
    cDIBSection(const cDIBSection &) = delete;
    cDIBSection &operator=(const cDIBSection &) = delete;

    // Releases any picture, then makes one of that size (pixels 0).
    bool Create(std::int32_t width, std::int32_t height, ImagingMessages *messages = nullptr);
    // A picture of the image's size holding its pixels; the image is not changed.
    void CreateFromPicture(const QImage &picture, ImagingMessages *messages = nullptr);

    std::int32_t BytesPerScanLine() const { return (3 * m_width + 3) & ~3; }
    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }

    // Copies from another picture into this one at (0, 0); a negative width
    // or height stands for this picture's own.
    void LoadPictureBlt(const cDIBSection &source, std::int32_t left, std::int32_t top, std::int32_t width,
                        std::int32_t height);
    // Copies this picture into an image at (left, top); a negative width or
    // height stands for this picture's own.
    void PaintPicture(QImage &destination, std::int32_t left, std::int32_t top, std::int32_t width,
                      std::int32_t height, std::int32_t sourceLeft = 0, std::int32_t sourceTop = 0) const;

    std::uint8_t *DIBSectionBitsPtr() { return m_bits.empty() ? nullptr : m_bits.data(); }
    const std::uint8_t *DIBSectionBitsPtr() const { return m_bits.empty() ? nullptr : m_bits.data(); }

    void RandomiseBits(bool grey, ImagingMessages *messages = nullptr);
    // Frees the pixels; Width() and Height() keep the last size.
    void ClearUp();
    // A new picture of that size: a plain copy when the size is the same,
    // else bilinear. None (and a message) for a source under 2 x 2 pixels.
    std::unique_ptr<cDIBSection> Resample(std::int32_t newHeight, std::int32_t newWidth,
                                          ImagingMessages *messages = nullptr) const;

    // The image the clipboard should take (the caller puts it there through
    // the clipboard seam); a null image with the flag set.
    QImage CopyToClipboard(bool flag) const;

private:
    std::vector<std::uint8_t> m_bits;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
};

} // namespace vlt::imaging
