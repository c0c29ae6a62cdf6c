/*
 * Makes, fills, copies, scales and hands out 24-bit pictures kept in m_bits as padded rows, bottom
 * row first. Create sizes the buffer and must succeed before pixels are written; CreateFromPicture
 * and Resample both go through it. Copying counts rows from the top, so the row index is turned
 * round on the way in and out of memory. An empty m_bits marks a picture without pixels, whatever
 * m_width and m_height say, and copying, painting and filling return at once on it.
 */
#include "core/imaging/DIBSection.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <random>

namespace vlt::imaging {

// The asked size is stored before it is checked, so Width() and Height() report it even when this
// returns false. A size of zero or less fails without a message; running out of memory adds one if
// a list was given.
bool cDIBSection::Create(std::int32_t width, std::int32_t height, ImagingMessages *messages) {
    ClearUp();
    m_width = width;
    m_height = height;
    if (width <= 0 || height <= 0)
        return false;
    // Widened to size_t before the product, which could pass 32 bits. A width of 5 gives rows of
    // 16 bytes, so 5 by 4 takes 64 bytes.
    const auto size = std::size_t(BytesPerScanLine()) * std::size_t(height);
    try {
        m_bits.assign(size, 0);
    } catch (const std::bad_alloc &) {
        if (messages)
            messages->append(standardError(QStringLiteral("Create"), 7, QStringLiteral("Out of memory")));
        return false;
    }
    return true;
}

void cDIBSection::CreateFromPicture(const QImage &picture, ImagingMessages *messages) {
    if (!Create(picture.width(), picture.height(), messages))
        return;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const int stride = BytesPerScanLine();
    for (int y = 0; y < m_height; ++y) {
        const uchar *src = rgb.constScanLine(y);
        // Image row 0 is the top one and goes to the last row in memory: with a height of 4, y = 0
        // writes row 3.
        std::uint8_t *dst = m_bits.data() + std::size_t(m_height - 1 - y) * stride;
        for (int x = 0; x < m_width; ++x) {
            // RGB888 holds red first, this buffer blue first, so the outer two bytes change
            // places.
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
}

void cDIBSection::LoadPictureBlt(const cDIBSection &source, std::int32_t left, std::int32_t top,
                                 std::int32_t width, std::int32_t height) {
    if (m_bits.empty() || source.m_bits.empty())
        return;
    if (width < 0)
        width = m_width;
    if (height < 0)
        height = m_height;
    // Rows are counted from the top of the picture, as a copy on screen is.
    for (int y = 0; y < height; ++y) {
        // Pixels outside either picture are skipped one by one, so left and top may be negative;
        // the matching target pixels keep their old value.
        const int sy = top + y;
        if (y >= m_height || sy < 0 || sy >= source.m_height)
            continue;
        const std::uint8_t *src =
            source.m_bits.data() + std::size_t(source.m_height - 1 - sy) * source.BytesPerScanLine();
        std::uint8_t *dst = m_bits.data() + std::size_t(m_height - 1 - y) * BytesPerScanLine();
        for (int x = 0; x < width; ++x) {
            const int sx = left + x;
            if (x >= m_width || sx < 0 || sx >= source.m_width)
                continue;
            std::memcpy(dst + 3 * x, src + 3 * sx, 3);
        }
    }
}

void cDIBSection::PaintPicture(QImage &destination, std::int32_t left, std::int32_t top, std::int32_t width,
                               std::int32_t height, std::int32_t sourceLeft, std::int32_t sourceTop) const {
    if (m_bits.empty() || destination.isNull())
        return;
    if (width < 0)
        width = m_width;
    if (height < 0)
        height = m_height;
    for (int y = 0; y < height; ++y) {
        const int sy = sourceTop + y, dy = top + y;
        if (sy < 0 || sy >= m_height || dy < 0 || dy >= destination.height())
            continue;
        const std::uint8_t *src = m_bits.data() + std::size_t(m_height - 1 - sy) * BytesPerScanLine();
        for (int x = 0; x < width; ++x) {
            const int sx = sourceLeft + x, dx = left + x;
            if (sx < 0 || sx >= m_width || dx < 0 || dx >= destination.width())
                continue;
            destination.setPixel(dx, dy, qRgb(src[3 * sx + 2], src[3 * sx + 1], src[3 * sx]));
        }
    }
}

void cDIBSection::RandomiseBits(bool grey, ImagingMessages *) {
    if (m_bits.empty())
        return;
    // Seeded with the milliseconds since midnight, so two calls within the same millisecond give
    // the same pattern.
    std::mt19937 gen(std::uint32_t(QTime::currentTime().msecsSinceStartOfDay()));
    std::uniform_real_distribution<double> r(0.0, 1.0);
    const int stride = BytesPerScanLine();
    auto value = [&] { return std::uint8_t(std::nearbyint(r(gen) * 255)); };
    if (!grey) {
        for (int x = 0; x < m_width; ++x)
            for (int y = 0; y < m_height; ++y) {
                std::uint8_t *p = m_bits.data() + std::size_t(y) * stride + 3 * x;
                p[0] = 0;
                p[1] = value();
                p[2] = value();
            }
    } else {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                std::uint8_t *p = m_bits.data() + std::size_t(y) * stride + 3 * x;
                p[0] = p[1] = p[2] = value();
            }
    }
}

void cDIBSection::ClearUp() {
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(m_bits);
}

std::unique_ptr<cDIBSection> cDIBSection::Resample(std::int32_t newHeight, std::int32_t newWidth,
                                                   ImagingMessages *messages) const {
    auto out = std::make_unique<cDIBSection>();
    if (!out->Create(newWidth, newHeight, messages))
        return nullptr;
    if (newWidth == m_width && newHeight == m_height) {
        out->LoadPictureBlt(*this, 0, 0, -1, -1);
        return out;
    }
    // Each sample reads its right and lower neighbour: a source under two
    // pixels either way has none.
    if (m_bits.empty() || m_width < 2 || m_height < 2) {
        if (messages)
            messages->append(
                standardError(QStringLiteral("Resample"), 9, QStringLiteral("Subscript out of range")));
        return nullptr;
    }
    // Dividing the source size less one by the new size keeps the last sample short of the edge.
    // From 5 to 8 pixels sx is 0.5, so x = 7 gives 3.5: ix is 3 and its right neighbour 4 still
    // exists.
    const float sx = float(m_width - 1) / float(newWidth);
    const float sy = float(m_height - 1) / float(newHeight);
    const int srcStride = BytesPerScanLine(), dstStride = out->BytesPerScanLine();
    for (int y = 0; y < newHeight; ++y) {
        const float fy = sy * float(y);
        const int iy = int(std::floor(fy));
        const double dy = double(fy) - iy;
        const std::uint8_t *top = m_bits.data() + std::size_t(iy) * srcStride;
        const std::uint8_t *bottom = top + srcStride;
        std::uint8_t *dst = out->m_bits.data() + std::size_t(y) * dstStride;
        for (int x = 0; x < newWidth; ++x) {
            const float fx = sx * float(x);
            const int ix = int(std::floor(fx));
            const double dx = double(fx) - ix;
            for (int c = 0; c < 3; ++c) {
                const int l = 3 * ix + c, r = l + 3;
                // Rounded after each of the three blends, halves to even: left 10 and right 13 at
                // dx 0.5 make 11.5, stored as 12.
                const double left = std::nearbyint((1 - dy) * top[l] + dy * bottom[l]);
                const double right = std::nearbyint((1 - dy) * top[r] + dy * bottom[r]);
                const double v = std::nearbyint((1 - dx) * left + dx * right);
                dst[3 * x + c] = std::uint8_t(std::clamp(v, 0.0, 255.0));
            }
        }
    }
    return out;
}

QImage cDIBSection::CopyToClipboard(bool flag) const {
    if (flag || m_bits.empty())
        return {};
    // The new image starts with undefined pixels; painting at (0, 0) covers them all, since both
    // pictures have the same size.
    QImage image(m_width, m_height, QImage::Format_RGB32);
    PaintPicture(image, 0, 0, -1, -1);
    return image;
}

} // namespace vlt::imaging
