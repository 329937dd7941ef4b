// The writers of the data folder, on small inputs where their faults would show.
#include "formats.h"
#include "geometry.h"
#include "pictures.h"

#include "texture.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Each byte is widened to uint32_t before its shift, so the top byte cannot run into the sign bit
// of an int. The bytes 22 56 00 00 in hex give 0x5622, which is 22050. The index is not checked:
// at + 3 must lie inside the buffer, so the tests assert the size first.
uint32_t U32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Red depends on the column alone, green on the row alone and blue on both, so swapped axes,
// channels or rows change some pixel. Pixel (2, 1) is 37, 45, 25. Wider pictures wrap: column 16
// gives red 275, which qRgb cuts to 19.
QImage Pattern(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(17 * x + 3, 40 * y + 5, (x * 7 + y * 11) & 0xFF));
    return img;
}

// Every width modulo 4 pads its rows differently.
class BmpSizes : public ::testing::TestWithParam<std::pair<int, int>> {};

// The encoder is checked twice: first against the BMP layout byte by byte, then through the game's
// own loader, so that two matching mistakes in writer and reader cannot hide each other.
TEST_P(BmpSizes, RoundTripsThroughTheGameTextureLoaderTopRowFirst)
{
    const auto [w, h] = GetParam();
    const QImage img = Pattern(w, h);
    const Bytes b = EncodeBMP(img);
    // A BMP row is padded to a multiple of four bytes: width 5 needs 15 bytes and takes 16, width
    // 4 needs 12 and takes 12.
    const size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
    // 54 is the 14-byte file header and the 40-byte picture header. This must be an ASSERT, since
    // the reads below index into the buffer unchecked.
    ASSERT_EQ(b.size(), 54 + stride * size_t(h));
    EXPECT_EQ(U32(b, 2), b.size());
    // A positive height says that the rows run from the bottom up. The cast to a signed type lets
    // a negative height, which means top row first, show as such.
    EXPECT_EQ(int32_t(U32(b, 22)), h);
    // The first row stored is the picture's bottom row.
    EXPECT_EQ(b[54 + 2], qRed(img.pixel(0, h - 1)));

    TDGTexture t;
    ASSERT_NO_THROW(t.LoadBMPBytes(b));
    ASSERT_EQ(t.Width, uint32_t(w));
    ASSERT_EQ(t.Height, uint32_t(h));
    // The alpha byte is masked off both sides, so just the colours are compared. Row y counts from
    // the top in both, so the loader has to undo the bottom-up order.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(t.Pixel(uint32_t(x), uint32_t(y)) & 0xFFFFFF, img.pixel(x, y) & 0xFFFFFF) << x << "," << y;
}

// Widths 1, 2, 3 and 4 need 1, 2, 3 and 0 bytes of padding; 5 and 7 repeat 1 and 3 on longer rows.
INSTANTIATE_TEST_SUITE_P(Widths, BmpSizes,
                         ::testing::Values(std::pair{1, 1}, std::pair{2, 3}, std::pair{3, 2}, std::pair{4, 1},
                                           std::pair{5, 4}, std::pair{7, 3}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

// One pixel on its way through KeyTransparent: a picture without alpha marks its clear pixels with
// the key colour, so drawn ink must never end up equal to the key.
struct KeyCase {
    const char* What;
    QRgb In; // unpremultiplied ARGB
    QRgb Key;
    QRgb Out;
};

// GoogleTest finds this by the argument's type and prints the case's name instead of the raw bytes
// of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.What; }

class Keying : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Keying, DrawnPixelBecomesKeyOrStaysOffIt)
{
    const KeyCase& c = GetParam();
    // ARGB32 keeps colour and alpha apart, so a half-clear pixel goes in with exactly the colour
    // the case names.
    QImage img(1, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, c.In);
    EXPECT_EQ(KeyTransparent(img, c.Key).pixel(0, 0), c.Out);
}

// Alpha 127 becomes the key and 128 is drawn at full strength, with no blending. Ink equal to the
// key moves by one step, black to (1, 1, 1) and red to (254, 0, 0), while ink that merely comes
// near the key is left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, Keying,
    ::testing::Values(KeyCase{"NothingDrawn", qRgba(0, 0, 0, 0), BlackKey, BlackKey},
                      KeyCase{"MostlyClear", qRgba(200, 100, 50, 127), BlackKey, BlackKey},
                      KeyCase{"MostlyCovered", qRgba(200, 100, 50, 128), BlackKey, qRgb(200, 100, 50)},
                      KeyCase{"BlackInkOnABlackKeyedPicture", qRgb(0, 0, 0), BlackKey, qRgb(1, 1, 1)},
                      KeyCase{"RedInkOnARedKeyedPicture", qRgb(255, 0, 0), RedKey, qRgb(254, 0, 0)},
                      KeyCase{"BlackInkOnTheJumperStaysBlack", qRgb(0, 0, 0), RedKey, qRgb(0, 0, 0)},
                      KeyCase{"ClearJumperPixel", qRgba(10, 10, 10, 20), RedKey, RedKey},
                      KeyCase{"NearRedStays", qRgb(255, 1, 0), RedKey, qRgb(255, 1, 0)}),
    [](const auto& info) { return std::string(info.param.What); });

TEST(Writers, WaveHeaderCountsTheSamplesAndStoresThemLittleEndian)
{
    // With no samples the header must still be whole: 44 bytes, with the RIFF size at offset 4
    // counting what follows it, 36 bytes, and the data size at offset 40 being 0.
    const Bytes empty = EncodeWAV({}, 22050);
    ASSERT_EQ(empty.size(), 44u);
    EXPECT_EQ(U32(empty, 4), 36u);
    EXPECT_EQ(U32(empty, 40), 0u);
    EXPECT_EQ(U32(empty, 24), 22050u);

    const Bytes b = EncodeWAV({1, -1, 32767, -32768}, 44100);
    ASSERT_EQ(b.size(), 52u);
    EXPECT_EQ(U32(b, 40), 8u);
    // Bytes per second: 44100 samples of two bytes in one channel make 88200.
    EXPECT_EQ(U32(b, 28), 88200u);
    // The extremes show both byte order and sign: 32767 is stored as FF 7F and -32768 as 00 80.
    const Bytes samples(b.begin() + 44, b.end());
    EXPECT_EQ(samples, (Bytes{0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80}));
}

TEST(Writers, CursorMaskShowsExactlyTheOpaquePixelsAndQtAgrees)
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    img.setPixel(3, 5, qRgba(10, 200, 30, 255));
    img.setPixel(31, 0, qRgba(250, 250, 250, 255));
    const Bytes b = EncodeCursor(img, 3, 5);
    // 22 bytes of directory and entry, a 40-byte header, four bytes for each pixel, then a mask of
    // one bit per pixel, four bytes a row.
    ASSERT_EQ(b.size(), 22u + 40 + 32 * 32 * 4 + 32 * 4);
    const size_t mask = 22 + 40 + 32 * 32 * 4;
    // The mask is stored bottom row first with the leftmost pixel in the high bit, and a 0 bit
    // shows the pixel. Pixel (3, 5) is in row 26, byte 104 of the mask, bit 0x10.
    auto clear = [&](int x, int y) { return (b[mask + size_t(31 - y) * 4 + size_t(x / 8)] & (0x80 >> (x % 8))) == 0; };
    // The count rules out stray shown pixels; the two checks after it tell which ones they are.
    int shown = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            shown += clear(x, y);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(clear(3, 5));
    EXPECT_TRUE(clear(31, 0));

    QByteArray data(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    // The buffer reads from data without owning it, so data has to outlive the reader.
    QBuffer buf(&data);
    QImageReader reader(&buf, "cur");
    const QImage back = reader.read();
    ASSERT_FALSE(back.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(back.pixel(3, 5), qRgba(10, 200, 30, 255));
    EXPECT_EQ(qAlpha(back.pixel(4, 5)), 0);
}

TEST(Writers, CursorRefusesAHotSpotOffThePicture)
{
    // Valid hot spots run from 0 to 31 on each axis: 32 is the first one off the edge, and (31,
    // 31) the last that is accepted.
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::white);
    EXPECT_THROW(EncodeCursor(img, 32, 0), std::runtime_error);
    EXPECT_THROW(EncodeCursor(img, 0, -1), std::runtime_error);
    EXPECT_NO_THROW(EncodeCursor(img, 31, 31));
}

TEST(Writers, JpegRoundTripsAnOddSizeAndRefusesAnEmptyPicture)
{
    // Doubling the pattern gives patches of even colour that survive lossy coding better, and 34 ×
    // 18 fills no whole number of 8 × 8 blocks either way.
    const QImage img = Pattern(17, 9).scaled(34, 18);
    const Bytes b = EncodeJPEG(img, 95);
    const QImage back = QImage::fromData(b.data(), int(b.size()), "JPEG");
    ASSERT_EQ(back.size(), img.size());
    const QRgb a = img.pixel(20, 10), c = back.pixel(20, 10);
    // JPEG does not keep exact values, so each channel may be off by up to 24.
    EXPECT_NEAR(qRed(a), qRed(c), 24);
    EXPECT_NEAR(qGreen(a), qGreen(c), 24);
    EXPECT_NEAR(qBlue(a), qBlue(c), 24);
    EXPECT_THROW(EncodeJPEG(QImage(), 90), std::runtime_error);
}

TEST(Writers, FileIsReplacedWholeAndAMissingFolderIsAnError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("x.bin").toStdString();
    // The longer file goes first: if the second write did not replace it whole, some of the 97
    // bytes beyond the new three would remain.
    WriteFileAtomically(path, Bytes(100, 7));
    WriteFileAtomically(path, Bytes{1, 2, 3});
    std::ifstream in(path, std::ios::binary);
    const Bytes got((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(got, (Bytes{1, 2, 3}));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path + ".tmp")));
    EXPECT_THROW(WriteFileAtomically(dir.filePath("no/such/x.bin").toStdString(), Bytes{1}), std::runtime_error);
}

TEST(Geometry, SizesFollowTheTileAndATileTooWideForTheRowIsRefused)
{
    const PictureSizes s = ChooseSizes(TileSize{37, 40});
    // Eight barrels and 140 pixels must fit in 560, so a barrel is at most 52 wide; the next check
    // asks for at least 41 for this tile.
    EXPECT_LE(8 * s.BarrelWidth + 140, 560);
    EXPECT_GE(s.BarrelWidth, 37 + 4);
    EXPECT_GE(s.BarrelHeight, 42);
    EXPECT_EQ(s.JumperHeight, ChooseJumperHeight(s.BarrelWidth));
    // A taller tile makes a taller barrel.
    EXPECT_GT(ChooseSizes(TileSize{37, 50}).BarrelHeight, s.BarrelHeight);
    // With the same margin of 4, a tile 50 wide would need a barrel of 54, past the limit of 52.
    EXPECT_THROW(ChooseSizes(TileSize{50, 40}), std::runtime_error);
}

TEST(Geometry, JumpsOfEachLengthForEachJumperHeight)
{
    // Stepped by hand over 52-pixel barrels with the arcs worked out in exact fractions.
    struct Case {
        // landsOn is the barrel count at which the jump comes down, or -1 if it never lands; below
        // and judged count steps and should both be 0 for a good height.
        int height, jumpLen, landsOn, below, judged;
    };
    for (const Case& c : {
             // 80 × 100: one step below the standing height per hop, up to four on longer jumps.
             Case{100, 1, 1, 1, 0}, Case{100, 2, 2, 2, 0}, Case{100, 3, 3, 2, 0}, Case{100, 4, 4, 4, 0},
             // One pixel too tall: the first step of two and four barrels is at the standing
             // height with the latch held, a landing judged in the air.
             Case{94, 1, 1, 0, 0}, Case{94, 2, 2, 0, 1}, Case{94, 3, 3, 0, 0}, Case{94, 4, 4, 0, 1},
             Case{93, 1, 1, 0, 0}, Case{93, 2, 2, 0, 0}, Case{93, 3, 3, 0, 0}, Case{93, 4, 4, 0, 0},
             Case{91, 1, 1, 0, 0}, Case{91, 4, 4, 0, 0},
             // One pixel too short: the hop comes down below the barrel's window first.
             Case{90, 1, 1, 1, 0}, Case{90, 2, 2, 0, 0},
             // Too short for the longer jumps to come down into the window at all.
             Case{75, 3, -1, 1, 0}, Case{77, 4, -1, 0, 0}, Case{60, 1, -1, 1, 0}}) {
        const JumpCourse got = StepJump(52, c.height, c.jumpLen);
        const std::string at = std::to_string(c.height) + " high, " + std::to_string(c.jumpLen) + " barrels";
        EXPECT_EQ(got.LandsOn, c.landsOn) << at;
        EXPECT_EQ(got.StepsBelow, c.below) << at;
        EXPECT_EQ(got.StepsJudged, c.judged) << at;
    }
    // The sweep pins both ends of the range: 90 and 94 fail, as the table shows step by step, and
    // 91 to 93 pass.
    for (int h = 60; h <= 100; ++h)
        EXPECT_EQ(JumperFitsArcs(52, h), h >= 91 && h <= 93) << h;
    // Of the three heights that fit, the tallest is chosen.
    EXPECT_EQ(ChooseJumperHeight(52), 93);
    // Shorter jumps come down higher up: over narrow barrels no jumper of at most the
    // preferred height reaches down to the window.
    EXPECT_THROW(ChooseJumperHeight(40), std::runtime_error);
}

} // namespace
