/*
 * Paints a test picture in memory with QPainter, adds grain that is the same on each run, and
 * returns the image encoded as BMP bytes. Painting comes first and the grain is added straight to
 * the pixel rows afterwards, so the noise lies over the finished shapes.
 */
#pragma once
// A picture like the game's: gradients, soft shapes and flat areas, as a complete BMP file.
#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qdatest {

// Height must be at least 3, because height / 3 is used as a divisor below, and width must be
// above 0.
inline std::vector<uint8_t> MakePictureBmp(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixel rows are changed directly.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // A diagonal sky changes colour along every row, not only from row to row.
        QLinearGradient sky(0, 0, width, height);
        sky.setColorAt(0, QColor(40, 90, 200));
        sky.setColorAt(0.6, QColor(160, 190, 235));
        sky.setColorAt(1, QColor(250, 220, 160));
        p.fillRect(0, 0, width, height, sky);
        QRadialGradient sun(width * 0.8, height * 0.2, height * 0.15);
        sun.setColorAt(0, QColor(255, 250, 200));
        sun.setColorAt(1, QColor(255, 200, 80, 0));
        p.fillRect(0, 0, width, height / 2, sun);
        QLinearGradient hill(0, height / 2, 0, height);
        hill.setColorAt(0, QColor(110, 180, 80));
        hill.setColorAt(1, QColor(40, 100, 40));
        p.setPen(Qt::NoPen);
        p.setBrush(hill);
        p.drawEllipse(QPointF(width * 0.3, height * 1.1), width * 0.6, height * 0.55);
        p.drawEllipse(QPointF(width * 0.9, height * 1.2), width * 0.5, height * 0.6);
        for (int i = 0; i < 12; ++i) {
            // Multiplying by 97 and 37 scatters the circles without a random source: at 640 by
            // 480, i = 5 gives x = 485 and y = 240 + 185 % 160 = 265.
            int x = (i * 97) % width, y = height / 2 + (i * 37) % (height / 3);
            QRadialGradient barrel(x + 30, y + 30, 40);
            barrel.setColorAt(0, QColor(200, 120, 40));
            barrel.setColorAt(1, QColor(90, 40, 10));
            p.setBrush(barrel);
            p.setPen(QPen(Qt::black, 2));
            p.drawEllipse(x, y, 60, 60);
        }
        p.setBrush(QColor(255, 0, 255)); // the colour key of the sprites
        p.setPen(Qt::NoPen);
        p.drawRect(width / 8, height / 8, width / 4, height / 5);
    }
    // Grain in the lower third, as a painted texture has.
    uint32_t seed = 12345;
    for (int y = height * 2 / 3; y < height; ++y) {
        uchar* row = image.scanLine(y);
        // Three bytes a pixel; counting by width leaves out the padding at the end of a scan line.
        for (int x = 0; x < width * 3; ++x) {
            seed = seed * 1103515245u + 12345u;
            // The remainder 0 to 8 becomes a change of -4 to +4, and the clamp keeps dark and
            // bright bytes from wrapping round.
            int v = row[x] + int((seed >> 16) % 9) - 4;
            row[x] = uchar(std::clamp(v, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return {reinterpret_cast<const uint8_t*>(bytes.constData()),
            reinterpret_cast<const uint8_t*>(bytes.constData()) + bytes.size()};
}

} // namespace qdatest
