#pragma once
// Pages the scanning tests make and compare.

#include <QColor>
#include <QImage>

inline QImage page(int shade, int w = 300, int h = 420) {
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(QColor(shade, 255 - shade, 128));
    // Bands wide enough for JPEG's blocks, so a page turned or flipped shows.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((y / 32) % 3 == 0 && x < w / 2)
                image.setPixelColor(x, y, Qt::black);
    return image;
}

// Mean absolute difference of the grey levels of two pictures (b scaled to a's size).
inline double difference(const QImage &a, const QImage &b) {
    const QImage sb = b.scaled(a.size());
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += qAbs(qGray(a.pixel(x, y)) - qGray(sb.pixel(x, y)));
    return sum / (a.width() * a.height());
}
