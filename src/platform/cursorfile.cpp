/*
 * Turns the first image of a Windows cursor file into a QCursor. The file is read into memory up
 * to a size limit, its header and first directory entry give the hot spot and the place of the
 * image, and DecodeDib builds the pixels. A field that does not fit the format or the file's
 * length ends the load with nullopt.
 */
#include "cursorfile.h"

#include "readfile.h"

#include <QImage>
#include <QPixmap>
#include <cstring>

namespace {

// Little-endian reads without a range check: the caller must know beforehand that the bytes are
// there.
uint32_t U16(const QByteArray& b, qsizetype at) { return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8; }
uint32_t U32(const QByteArray& b, qsizetype at) { return U16(b, at) | U16(b, at + 2) << 16; }

// A DIB as stored in icon and cursor files: an info header, a palette, the colour
// rows (bottom-up) of half the stored height, then the 1-bit AND mask rows.
std::optional<QImage> DecodeDib(const QByteArray& b, qsizetype at, qsizetype size)
{
    if (size < 40 || at + size > b.size() || U32(b, at) < 40)
        return std::nullopt;
    const int32_t w = int32_t(U32(b, at + 4));
    // The stored height counts the colour rows and the mask rows, so 64 means a picture 32 high.
    // Negative heights fail the test below.
    const int32_t h = int32_t(U32(b, at + 8)) / 2;
    const uint32_t bpp = U16(b, at + 14);
    if (w <= 0 || h <= 0 || w > 256 || h > 256 || U32(b, at + 16) != 0)
        return std::nullopt;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return std::nullopt;
    // Zero stands for a full palette: at 8 bits per pixel, 256 entries.
    uint32_t colours = U32(b, at + 32);
    if (bpp <= 8 && colours == 0)
        colours = 1u << bpp;
    if (colours > 256)
        return std::nullopt;
    const qsizetype palette = at + qsizetype(U32(b, at));
    const qsizetype pixels = palette + (bpp <= 8 ? qsizetype(colours) * 4 : 0);
    // Rows are padded to 4 bytes. At 4 bits per pixel a width of 32 takes 16 bytes and a width of
    // 33 takes 20.
    const qsizetype stride = ((qsizetype(w) * bpp + 31) / 32) * 4;
    const qsizetype maskStride = ((qsizetype(w) + 31) / 32) * 4;
    const qsizetype mask = pixels + stride * h;
    // The mask comes last, so this one test keeps the palette, the colour rows and the mask inside
    // the image's bytes for the loops below.
    if (mask + maskStride * h > at + size)
        return std::nullopt;

    QImage img(w, h, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (int y = 0; y < h; ++y) {
        const qsizetype row = pixels + stride * (h - 1 - y);
        for (int x = 0; x < w; ++x) {
            uint32_t argb = 0;
            if (bpp == 32) {
                argb = U32(b, row + x * 4);
                anyAlpha |= (argb >> 24) != 0;
            } else if (bpp == 24) {
                argb = 0xFF000000u | uint8_t(b[row + x * 3 + 2]) << 16 | uint8_t(b[row + x * 3 + 1]) << 8 |
                       uint8_t(b[row + x * 3]);
            } else {
                // The leftmost pixel sits in the highest bits. At 4 bits per pixel, x = 3 gives
                // bit 12: byte 1, shift 0, the low half.
                const uint32_t bit = uint32_t(x) * bpp;
                const uint32_t index = (uint8_t(b[row + bit / 8]) >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                // A palette may be shorter than the pixel depth allows; a larger index would read
                // colour rows as palette entries.
                if (index >= colours)
                    return std::nullopt;
                argb = 0xFF000000u | (U32(b, palette + index * 4) & 0xFFFFFF);
            }
            img.setPixel(x, y, argb);
        }
    }
    // Without alpha of its own, the AND mask tells what is transparent.
    if (!anyAlpha || bpp != 32) {
        for (int y = 0; y < h; ++y) {
            const qsizetype row = mask + maskStride * (h - 1 - y);
            for (int x = 0; x < w; ++x) {
                const bool transparent = (uint8_t(b[row + x / 8]) >> (7 - x % 8)) & 1;
                QRgb p = img.pixel(x, y);
                // Setting the alpha here matters for 32-bit images whose alpha is zero throughout:
                // they would otherwise be invisible.
                img.setPixel(x, y, transparent ? 0u : (p | 0xFF000000u));
            }
        }
    }
    return img;
}

} // namespace

std::optional<QCursor> LoadCursorFromFile(const std::string& fileName)
{
    std::string bytes;
    int error;
    if (!ReadFileBytes(fileName, bytes, error, kMaxCursorFile))
        return std::nullopt;
    // The array only refers to the memory of bytes, which must stay alive and unchanged while b is
    // in use.
    const QByteArray b = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    // Room for the 6-byte header and one 16-byte directory entry, then type 2, a cursor, and at
    // least one image.
    if (b.size() < 6 + 16 || U16(b, 0) != 0 || U16(b, 2) != 2 || U16(b, 4) == 0)
        return std::nullopt;
    const int hotX = int(U16(b, 6 + 4));
    const int hotY = int(U16(b, 6 + 6));
    const qsizetype size = qsizetype(U32(b, 6 + 8));
    const qsizetype offset = qsizetype(U32(b, 6 + 12));
    if (offset < 0 || size < 0 || offset > b.size())
        return std::nullopt;
    std::optional<QImage> img = DecodeDib(b, offset, size);
    if (!img)
        return std::nullopt;
    return QCursor(QPixmap::fromImage(*img), hotX, hotY);
}
