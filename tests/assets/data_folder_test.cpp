// The data folder as the build leaves it beside the game: every file the game reads, in
// a form the game's readers take, with pictures sized so that the game's geometry works.
#include "ansi.h"
#include "font.h"
#include "qdarc.h"
#include "texture.h"
#include "textwriter.h"

#include <QImage>
#include <QImageReader>

#include <SDL.h>
#include <SDL_mixer.h>
#include <jpeglib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string DataDir = std::string(POMU_GAME_DIR) + "/Data/";
// Built from DataDir, so it must stay below it: globals of one source file are initialised in the
// order they are defined.
const std::string Archive = DataDir + "data.qda";

// A file that cannot be opened gives an empty vector, not an error, so callers check the size
// before they index into the result.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Little-endian readers without bounds checks; the caller makes sure the bytes exist. Bytes 30 02
// give 0x0230 = 560.
uint32_t U16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }
// For fields that may be negative, such as a bitmap's height: FF FF FF FF reads as -1.
int32_t S32(const std::vector<uint8_t>& b, size_t at) { return int32_t(U32(b, at)); }

// The archive test expects exactly 13 entries in the directory, so a picture added here needs that
// number changed too.
const char* const PictureNames[] = {"taru.bmp", "pyokuru0.bmp", "pyokuru1.bmp", "apple.bmp", "title.bmp",
                                    "rogo.bmp", "miss.bmp", "seikai.bmp", "fuseikai.bmp", "kaiden.bmp",
                                    "GO.bmp", "10toppa.bmp", "20toppa.bmp"};
// The pictures held to the banner size limits; each is also listed in PictureNames.
const char* const BannerNames[] = {"title.bmp", "miss.bmp", "seikai.bmp", "fuseikai.bmp", "kaiden.bmp",
                                   "GO.bmp", "10toppa.bmp", "20toppa.bmp"};
// The effects checked for format and loudness and loaded through SDL_mixer. The eight piano files
// are also opened by number in the scale test.
const char* const SoundNames[] = {"seikai.wav", "fuseikai.wav", "bonus.wav", "get.wav", "error.wav",
                                  "decide.wav", "piko1.wav", "gameover.wav", "bonusget.wav", "piano1.wav",
                                  "piano2.wav", "piano3.wav", "piano4.wav", "piano5.wav", "piano6.wav",
                                  "piano7.wav", "piano8.wav"};

// As the game loads a picture: pure black transparent, and the jumper keyed again on red.
TDGTexture LoadPicture(const std::string& name)
{
    TDGTexture t;
    t.FillColor = 0;
    t.LoadBMP(name, Archive);
    t.SetColorKey(Rect(0, 0, int32_t(t.Width), int32_t(t.Height)), ARGB(0, 0, 0, 0));
    // Searching backwards from position 0 can match just at the start, so this is a prefix test
    // that picks both jumper pictures.
    if (name.rfind("pyokuru", 0) == 0)
        t.SetColorKey(Rect(0, 0, int32_t(t.Width), int32_t(t.Height)), 0xFFFF0000u);
    return t;
}

// Looks at the alpha byte alone, so a partly transparent pixel counts as opaque.
bool Opaque(const TDGTexture& t, uint32_t x, uint32_t y) { return (t.Pixel(x, y) >> 24) != 0; }

// Columns x1 and rows y1 are excluded, so a fully opaque rectangle counts exactly (x1 - x0) * (y1
// - y0). The rectangle must lie inside the picture.
int CountOpaque(const TDGTexture& t, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    int n = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x)
            n += Opaque(t, x, y);
    return n;
}

// ---------------------------------------------------------------- pictures

TEST(DataPictures, ArchiveIsCompressedAndEveryEntryLoadsAsATexture)
{
    const std::vector<uint8_t> archive = ReadFile(Archive);
    ASSERT_GE(archive.size(), 256u);
    EXPECT_EQ(U32(archive, 0), 1u) << "entries are stored byte-pair compressed";
    EXPECT_EQ(std::memcmp(archive.data() + 4, "QDA0", 4), 0);
    EXPECT_EQ(S32(archive, 8), 13);
    for (const char* name : PictureNames) {
        SCOPED_TRACE(name);
        TDGTexture t;
        ASSERT_NO_THROW(t.LoadBMP(name, Archive));
        EXPECT_GT(t.Width, 0u);
        EXPECT_GT(t.Height, 0u);
    }
    // An unknown name has to throw; otherwise the loads above would prove little.
    TDGTexture missing;
    EXPECT_THROW(missing.LoadBMP("nothing.bmp", Archive), std::exception);
}

TEST(DataPictures, EveryEntryIsABottomUpBitmapWithTheTwoClassicHeaders)
{
    for (const char* name : PictureNames) {
        SCOPED_TRACE(name);
        std::unique_ptr<TMemoryStream> s = ExtractQDAFile(Archive, name);
        // A reference into the stream's memory, valid as long as s lives.
        const std::vector<uint8_t>& b = s->Memory;
        ASSERT_GE(b.size(), 54u);
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(U32(b, 2), b.size());
        EXPECT_EQ(U32(b, 10), 54u) << "pixels right after the 14 + 40 header bytes";
        EXPECT_EQ(U32(b, 14), 40u);
        const int32_t w = S32(b, 18), h = S32(b, 22);
        EXPECT_GT(w, 0);
        EXPECT_GT(h, 0) << "a positive height: rows run bottom-up";
        EXPECT_EQ(U16(b, 26), 1u);
        EXPECT_EQ(U16(b, 28), 24u);
        EXPECT_EQ(U32(b, 30), 0u) << "uncompressed";
        // Bitmap rows are padded to a multiple of 4 bytes: a width of 33 needs 99 bytes and takes
        // 100.
        const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
        EXPECT_EQ(b.size(), 54 + stride * size_t(h));
        // Qt's reader, which the game uses, agrees on the size.
        const QImage q = QImage::fromData(b.data(), int(b.size()), "BMP");
        EXPECT_EQ(q.width(), w);
        EXPECT_EQ(q.height(), h);
    }
}

// The tile font as the game makes it, and the largest tile of the characters idioms use.
struct Tile {
    int Width = 0, Height = 0;
};

// Measures one character at a time and keeps the largest width and the largest height separately,
// so the result may combine two characters and is a box that holds each of them.
Tile LargestTile()
{
    TSXTextWriter writer;
    writer.Font = TFont{StockGuiFontFace(), SHIFTJIS_CHARSET, -37, true};
    Tile t;
    for (QChar c : QStringLiteral("四字熟語龍鬱驚議難曜鑑あいうおかきぬねのはまむめもるをんぽアイウエオカキヌネノハマムメモルヲンポー々")) {
        const AnsiString s = ToAnsi(QString(c));
        t.Width = std::max(t.Width, writer.TextWidth(s));
        t.Height = std::max(t.Height, writer.TextHeight(s));
    }
    return t;
}

TEST(DataPictures, BarrelsFitTheRowAndCarryEveryTile)
{
    const TDGTexture barrel = LoadPicture("taru.bmp");
    const int W = int(barrel.Width), H = int(barrel.Height);
    // The 140 is seven gaps of 20 pixels, which leaves room for barrels at most 52 pixels wide.
    EXPECT_LE(8 * W + 140, 560) << "eight barrels with 20 pixels between them fit the window";
    EXPECT_EQ(W % 2, 0) << "an even width keeps every jump an even number of 2-pixel steps";

    const Tile tile = LargestTile();
    // Guards the checks below: a font that measured as nothing would give a tile that fits on
    // everything.
    ASSERT_GT(tile.Width, 20);
    EXPECT_GE(W, tile.Width) << "a tile is no wider than its barrel";
    // The tile is centred, so two spare rows put its top at least one pixel below the barrel's.
    EXPECT_GE(H, tile.Height + 2) << "a tile on its barrel lies below the barrel's top";

    // The tile stands on wood, not on a hole of the picture.
    const int tx = (W - tile.Width) / 2, ty = (H - tile.Height) / 2;
    // The count equals the tile's area just when every pixel under it is opaque.
    EXPECT_EQ(CountOpaque(barrel, uint32_t(tx), uint32_t(ty), uint32_t(tx + tile.Width), uint32_t(ty + tile.Height)),
              tile.Width * tile.Height);
    // The corners around the round barrel are see-through.
    EXPECT_FALSE(Opaque(barrel, 0, 0));
    EXPECT_FALSE(Opaque(barrel, uint32_t(W - 1), 0));
}

// The jumper's flight as the game steps it: 2 pixels a tick, the arc's height from its
// apex, the latch, the wrap past either end and the take-off window. Gives the barrel the
// jumper takes off from next, or -1 when it never comes down on one.
struct Row {
    int W, JW, JH;
    // Centres the row in the 560-pixel window. With W = 52 the row is 556 wide, so barrel 0 starts
    // at 2 and barrel 1 at 74.
    int BarrelX(int i) const { return (560 - (8 * W + 140)) / 2 + i * (W + 20); }
    // Left edge of a jumper centred on barrel i: with JW = 60 and W = 52 it starts 4 pixels left
    // of the barrel.
    int StandX(int i) const { return BarrelX(i) - (JW - W) / 2; }
    // Top edge of the standing jumper, whose feet reach 5 rows below y = 280. A height of 100
    // gives 185.
    int StandY() const { return 280 - JH + 5; }
};

// Simulates one jump of len barrels, 1 to 4, from barrel 0 to 7. With W = 52, JW = 60 and JH =
// 100, a jump of 1 to the right from barrel 0 starts at x = -2 with its apex at x = 34. After 36
// ticks it is at x = 70, y = 189, which is over barrel 1 and below the landing height of 180, so 1
// is returned.
int Fly(const Row& r, int from, bool right, int len)
{
    // Steepness of the arc by jump length: the longer the jump, the flatter the curve. Entry 0 is
    // a filler, as lengths start at 1.
    static const double factor[5] = {0, 0.138, 0.037, 0.016, 0.009};
    const int to = right ? from + len : from - len;
    const int halfDist = ((r.W + 20) * len) / 2;
    int x = r.StandX(from), y = r.StandY();
    // The jumper starts inside its own barrel's landing window, so without the latch the first
    // tick would return from. It opens once the jumper is more than 8 pixels above standing
    // height, clear of the 5-pixel landing band.
    bool latch = true;
    // A bound for flights that never land. The longest jump, 4 barrels at W = 52, covers 288
    // pixels or 144 ticks.
    for (int tick = 0; tick < 2000; ++tick) {
        if (!latch)
            for (int i = 0; i < 8; ++i)
                if (y >= r.StandY() - 5 && x >= r.StandX(i) - 2 && x <= r.StandX(i) + 2)
                    return i;
        if (y < r.StandY() - 8)
            latch = false;
        const int centre = x + r.JW / 2, startCentre = r.BarrelX(from) + r.W / 2;
        int apex;
        // True once a jump that leaves the row has wrapped: the jumper's centre is then behind the
        // barrel it started from. The apex is from here on measured back from the landing barrel.
        // From 7 to the right by 2, to is 9 and the landing barrel is 1.
        if ((to < 0 || to > 7) && (right ? centre < startCentre : centre > startCentre)) {
            apex = right ? r.StandX(to - 8) - halfDist : r.StandX(to + 8) + halfDist;
        } else {
            apex = right ? r.StandX(from) + halfDist : r.StandX(from) - halfDist;
            // Wraps when half the jumper is past the edge: with JW = 60, x = 530 becomes -30. Its
            // centre thus goes from one window edge to the other.
            if (right && x >= 560 - r.JW / 2)
                x = -(r.JW / 2);
            else if (!right && x <= -(r.JW / 2))
                x = 560 - r.JW / 2;
        }
        x += right ? 2 : -2;
        // The height comes from the distance to the apex, not from the previous height, so it must
        // follow the move of x. The top of the arc is y = 10.
        y = int(std::nearbyint(double(x - apex) * (x - apex) * factor[len])) + 10;
    }
    return -1;
}

TEST(DataPictures, JumperIsTallEnoughForEveryArcToComeDownOnItsBarrel)
{
    const TDGTexture barrel = LoadPicture("taru.bmp");
    const TDGTexture right = LoadPicture("pyokuru0.bmp"), left = LoadPicture("pyokuru1.bmp");
    // Row takes its jumper size from the right-facing picture and uses it for both directions, so
    // the two must match.
    ASSERT_EQ(right.Width, left.Width);
    ASSERT_EQ(right.Height, left.Height);
    const Row row{int(barrel.Width), int(right.Width), int(right.Height)};

    // Where a jump ends, the arc is back within 5 pixels of the standing height.
    static const double factor[5] = {0, 0.138, 0.037, 0.016, 0.009};
    for (int len = 1; len <= 4; ++len) {
        const int halfDist = ((row.W + 20) * len) / 2;
        const int arcY = int(std::nearbyint(double(halfDist) * halfDist * factor[len])) + 10;
        // The bound is StandY() - 5, the height at which Fly accepts a landing. With W = 52 a jump
        // of 1 ends at 36 * 36 * 0.138 + 10, rounded to 189, so the jumper must be at least 91
        // pixels tall.
        EXPECT_GE(arcY, 280 - row.JH) << "jump length " << len;
    }
    // And so every jump of the row lands where it is aimed, wrapping ones included.
    for (int from = 0; from < 8; ++from)
        for (int len = 1; len <= 4; ++len)
            for (bool toRight : {true, false}) {
                // Adding 8 before the remainder keeps it from going negative: from 0 to the left
                // by 2 gives 6.
                const int aim = ((toRight ? from + len : from - len) + 8) % 8;
                EXPECT_EQ(Fly(row, from, toRight, len), aim)
                    << "from " << from << (toRight ? " right " : " left ") << len;
            }
}

TEST(DataPictures, JumperFacesBothWaysOnARedBackgroundAndStandsOnItsFeet)
{
    const TDGTexture right = LoadPicture("pyokuru0.bmp"), left = LoadPicture("pyokuru1.bmp");
    const uint32_t w = right.Width, h = right.Height;
    for (const TDGTexture* t : {&right, &left}) {
        EXPECT_FALSE(Opaque(*t, 0, 0));
        EXPECT_FALSE(Opaque(*t, w - 1, h - 1));
        // Its feet reach the 5 rows that overlap the barrel's top.
        EXPECT_GT(CountOpaque(*t, 0, h - 5, w, h), 0);
        EXPECT_GT(CountOpaque(*t, 0, 0, w, h), int(w * h / 3)) << "a full figure, not a speck";
    }
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            ASSERT_EQ(right.Pixel(x, y), left.Pixel(w - 1 - x, y)) << "the left-facing jumper mirrors the right one";
}

TEST(DataPictures, AppleSitsOnABarrelAndBannersFitTheMiddleOfTheWindow)
{
    const TDGTexture barrel = LoadPicture("taru.bmp"), apple = LoadPicture("apple.bmp");
    EXPECT_LE(apple.Width, barrel.Width);
    EXPECT_LE(apple.Height, 50u) << "the apple left of the jump gauge stays above the buttons";
    EXPECT_GT(CountOpaque(apple, 0, 0, apple.Width, apple.Height), int(apple.Width * apple.Height / 2));

    for (const char* name : BannerNames) {
        SCOPED_TRACE(name);
        const TDGTexture b = LoadPicture(name);
        EXPECT_LE(b.Width, 400u);
        EXPECT_LE(b.Height, 100u) << "a message line under the banner stays clear of the barrels";
        EXPECT_GE(b.Width, 150u);
        // Lettering, with see-through space round it.
        EXPECT_GT(CountOpaque(b, 0, 0, b.Width, b.Height), int(b.Width * b.Height / 8));
        EXPECT_FALSE(Opaque(b, 0, 0));
        EXPECT_FALSE(Opaque(b, b.Width - 1, b.Height - 1));
    }
    // The logo stands right-aligned, its bottom 20 pixels above the gauge at 368.
    const TDGTexture logo = LoadPicture("rogo.bmp");
    EXPECT_LE(logo.Width, 300u);
    EXPECT_LE(logo.Height, 80u);
    EXPECT_GT(CountOpaque(logo, 0, 0, logo.Width, logo.Height), int(logo.Width * logo.Height / 4));
}

// ---------------------------------------------------------------- background and cursor

struct JpegFailure {
    // Must stay the first member: libjpeg hands back a pointer to mgr, and OnJpegError casts it to
    // the whole struct to reach jump.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default ends the process. Jumping back
// to the setjmp turns a decoding error into a failed test.
void OnJpegError(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegFailure*>(c->err)->jump, 1); }

TEST(DataFiles, BackgroundDecodesWithLibjpegToTheClientSize)
{
    std::vector<uint8_t> bytes = ReadFile(DataDir + "haikei.jpg");
    ASSERT_GT(bytes.size(), 1000u);
    jpeg_decompress_struct d;
    JpegFailure err;
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnJpegError;
    // Returns 0 when called directly and 1 when OnJpegError jumps here. It has to run before the
    // decoding calls, or an error in them would have nowhere to return to.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        FAIL() << "libjpeg could not decode haikei.jpg";
    }
    jpeg_create_decompress(&d);
    // The decoder reads straight from this buffer, so bytes must stay alive and unchanged until
    // decoding ends.
    jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
    ASSERT_EQ(jpeg_read_header(&d, TRUE), JPEG_HEADER_OK);
    jpeg_start_decompress(&d);
    EXPECT_EQ(d.output_width, 560u);
    EXPECT_EQ(d.output_height, 432u);
    EXPECT_EQ(d.output_components, 3);
    std::vector<uint8_t> row(size_t(d.output_width) * 3);
    std::vector<double> brightness;
    // jpeg_read_scanlines advances output_scanline itself, which is what ends the loop.
    while (d.output_scanline < d.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&d, &r, 1);
        double sum = 0;
        for (uint8_t v : row)
            sum += v;
        brightness.push_back(sum / double(row.size()));
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    // A picture, not a flat fill: the sky and the ground differ.
    EXPECT_GT(std::abs(brightness[200] - brightness[420]), 20.0);
}

TEST(DataFiles, HandCursorHasOneImageWithItsHotSpotOnTheFinger)
{
    const std::vector<uint8_t> b = ReadFile(DataDir + "hand.cur");
    ASSERT_GE(b.size(), 22u + 40u);
    EXPECT_EQ(U16(b, 0), 0u);
    EXPECT_EQ(U16(b, 2), 2u) << "type 2: a cursor";
    EXPECT_EQ(U16(b, 4), 1u);
    const uint32_t w = b[6], h = b[7], hotX = U16(b, 10), hotY = U16(b, 12);
    EXPECT_EQ(w, 32u);
    EXPECT_EQ(h, 32u);
    EXPECT_LT(hotX, w);
    EXPECT_LT(hotY, h);
    const uint32_t size = U32(b, 14), offset = U32(b, 18);
    // A 6-byte header and one 16-byte directory entry come before the image.
    EXPECT_EQ(offset, 22u);
    EXPECT_EQ(size_t(offset) + size, b.size());
    EXPECT_EQ(U32(b, 22), 40u);
    EXPECT_EQ(S32(b, 26), 32);
    EXPECT_EQ(S32(b, 30), 64) << "colour rows and mask rows";
    EXPECT_EQ(U16(b, 36), 32u);
    // The AND mask (bottom-up, 4 bytes a row, 1 = see-through) shows the hot spot.
    const size_t mask = 22 + 40 + 32 * 32 * 4;
    ASSERT_EQ(b.size(), mask + 32 * 4);
    // Rows are stored bottom-up, so picture row 0 is stored row 31.
    const size_t row = 31 - hotY;
    // The leftmost pixel is the highest bit of its byte: a hot spot at x = 10 is tested in byte 1
    // with 0x20.
    EXPECT_EQ(b[mask + row * 4 + hotX / 8] & (0x80 >> (hotX % 8)), 0) << "the hot spot is on the hand";
    EXPECT_NE(b[mask + 31 * 4] & 0x80, 0) << "the top-left corner is see-through";

    // Qt's cursor reader takes it too.
    QImageReader reader(QString::fromStdString(DataDir + "hand.cur"));
    const QImage q = reader.read();
    ASSERT_FALSE(q.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(q.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(q.pixel(int(hotX), int(hotY))), 255);
}

// ---------------------------------------------------------------- sounds

struct Wave {
    // Stays 0 when ReadWave could not return samples; callers assert on it before dividing by it.
    int Rate = 0;
    std::vector<int16_t> Samples;
};

// Checks the RIFF structure as it goes; a failed check leaves Rate 0.
Wave ReadWave(const std::string& path)
{
    const std::vector<uint8_t> b = ReadFile(path);
    Wave w;
    // The ASSERT macros need a function returning void, so the size is checked twice: here to
    // record the failure, and below to return before indexing past the end.
    EXPECT_GE(b.size(), 44u);
    if (b.size() < 44)
        return w;
    EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
    EXPECT_EQ(U32(b, 4) + 8, b.size());
    EXPECT_EQ(std::memcmp(b.data() + 8, "WAVE", 4), 0);
    EXPECT_EQ(std::memcmp(b.data() + 12, "fmt ", 4), 0);
    EXPECT_EQ(U32(b, 16), 16u);
    EXPECT_EQ(U16(b, 20), 1u) << "PCM";
    EXPECT_EQ(U16(b, 22), 1u) << "mono";
    const uint32_t rate = U32(b, 24);
    EXPECT_TRUE(rate == 22050 || rate == 44100) << rate;
    // Bytes per second: one channel of 2-byte samples.
    EXPECT_EQ(U32(b, 28), rate * 2);
    EXPECT_EQ(U16(b, 32), 2u);
    EXPECT_EQ(U16(b, 34), 16u);
    EXPECT_EQ(std::memcmp(b.data() + 36, "data", 4), 0);
    const uint32_t size = U32(b, 40);
    EXPECT_EQ(size + 44, b.size());
    // What the copy below relies on: 16-bit mono PCM, with a data chunk that starts at byte 36 and
    // fills the rest of the file.
    const bool usable = std::memcmp(b.data() + 36, "data", 4) == 0 && size + 44 == b.size() && U16(b, 34) == 16 &&
                        U16(b, 22) == 1 && U16(b, 20) == 1;
    if (!usable)
        return w;
    w.Rate = int(rate);
    w.Samples.resize(size / 2);
    for (size_t i = 0; i < w.Samples.size(); ++i)
        w.Samples[i] = int16_t(U16(b, 44 + 2 * i));
    return w;
}

// The fundamental of a steady stretch, by autocorrelation between 150 Hz and 2500 Hz: the
// shortest lag that correlates nearly as well as the best, so that an octave below (twice
// the lag) is not taken for it.
double Pitch(const Wave& w, double from, double length)
{
    const size_t start = size_t(from * w.Rate), n = size_t(length * w.Rate);
    // The lag is a period in samples. At 44100 Hz the range is 17 to 294.
    const int minLag = w.Rate / 2500, maxLag = w.Rate / 150;
    std::vector<double> r(size_t(maxLag) + 2, 0.0);
    // Goes one lag past maxLag, because the peak test below compares each lag with the next one.
    for (int lag = minLag; lag <= maxLag + 1; ++lag) {
        double sum = 0, e0 = 0, e1 = 0;
        for (size_t i = start; i < start + n && i + size_t(lag) < w.Samples.size(); ++i) {
            const double a = w.Samples[i], b = w.Samples[i + size_t(lag)];
            sum += a * b;
            e0 += a * a;
            e1 += b * b;
        }
        // Dividing by the energy of both stretches makes lags comparable even though the note
        // fades. The added 1 avoids a division by zero on silence.
        r[size_t(lag)] = sum / std::sqrt(e0 * e1 + 1);
    }
    const double best = *std::max_element(r.begin() + minLag, r.end());
    // Takes the first local peak within 90% of the best. For 1046.5 Hz at 44100 Hz the period is
    // 42.1 samples, so lag 42 is met before its double, 84, and gives 1050 Hz. Starting at minLag
    // + 1 keeps the left neighbour a computed value.
    for (int lag = minLag + 1; lag <= maxLag; ++lag)
        if (r[size_t(lag)] >= 0.9 * best && r[size_t(lag)] >= r[size_t(lag) - 1] && r[size_t(lag)] >= r[size_t(lag) + 1])
            return double(w.Rate) / lag;
    return 0;
}

TEST(DataSounds, EveryEffectIsAShortAudiblePcmWaveThatEndsWithoutAClick)
{
    for (const char* name : SoundNames) {
        SCOPED_TRACE(name);
        const Wave w = ReadWave(DataDir + name);
        ASSERT_GT(w.Rate, 0);
        const double seconds = double(w.Samples.size()) / w.Rate;
        EXPECT_GE(seconds, 0.03);
        EXPECT_LE(seconds, 3.0);
        int peak = 0;
        for (int16_t s : w.Samples)
            peak = std::max(peak, std::abs(int(s)));
        EXPECT_GE(peak, 8000) << "audible";
        EXPECT_LT(peak, 32767) << "not clipped";
        // A wave that stops far from zero makes a jump in the signal, which is heard as a click.
        EXPECT_LT(std::abs(int(w.Samples.back())), 300);
    }
}

TEST(DataSounds, TakeOffNotesRiseThroughTheScaleOfC)
{
    const double expected[8] = {523.25, 587.33, 659.26, 698.46, 783.99, 880.0, 987.77, 1046.5};
    for (int n = 0; n < 8; ++n) {
        SCOPED_TRACE(n + 1);
        const Wave w = ReadWave(DataDir + "piano" + std::to_string(n + 1) + ".wav");
        ASSERT_GT(w.Rate, 0);
        // 2% absorbs the rounding of the period to whole samples yet keeps notes apart: the
        // closest pair, 659.26 and 698.46, differ by about 6%.
        EXPECT_NEAR(Pitch(w, 0.05, 0.1), expected[n], expected[n] * 0.02);
        // Struck, then dying away.
        double early = 0, late = 0;
        // Compares the first quarter with the fourth. Rounding down keeps 3 * q + i inside the
        // samples.
        const size_t q = w.Samples.size() / 4;
        for (size_t i = 0; i < q; ++i) {
            early += std::abs(double(w.Samples[i]));
            late += std::abs(double(w.Samples[3 * q + i]));
        }
        EXPECT_GT(early, 3 * late);
    }
}

// SDL_mixer plays the game's sounds and music; the dummy driver needs no device.
class Mixer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before SDL_Init, which picks the audio driver.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024), 0) << Mix_GetError();
    }
    void TearDown() override
    {
        Mix_CloseAudio();
        SDL_Quit();
    }
};

TEST_F(Mixer, LoadsEverySound)
{
    for (const char* name : SoundNames) {
        Mix_Chunk* c = Mix_LoadWAV((DataDir + name).c_str());
        // Does not stop the test, so one bad file does not hide the state of the others.
        EXPECT_NE(c, nullptr) << name << ": " << Mix_GetError();
        if (c)
            Mix_FreeChunk(c);
    }
}

TEST_F(Mixer, DecodesTheClearTune)
{
    Mix_Music* m = Mix_LoadMUS((DataDir + "tamsp13.mp3").c_str());
    ASSERT_NE(m, nullptr) << Mix_GetError();
    EXPECT_EQ(Mix_GetMusicType(m), MUS_MP3);
    // SDL_mixer reports an unknown duration as -1, which fails the lower bound.
    const double seconds = Mix_MusicDuration(m);
    EXPECT_GE(seconds, 18.0);
    EXPECT_LE(seconds, 40.0);
    Mix_FreeMusic(m);
}

TEST(DataSounds, ClearTuneIsAnId3TaggedChainOfMpegFrames)
{
    const std::vector<uint8_t> b = ReadFile(DataDir + "tamsp13.mp3");
    ASSERT_GT(b.size(), 10000u);
    size_t at = 0;
    if (std::memcmp(b.data(), "ID3", 3) == 0) {
        // The tag's size is four 7-bit bytes, after a 10-byte header.
        at = 10 + (size_t(b[6] & 0x7F) << 21 | size_t(b[7] & 0x7F) << 14 | size_t(b[8] & 0x7F) << 7 | size_t(b[9] & 0x7F));
    }
    // Layer III bit rates by header index, MPEG-1 in the first row and the lower-rate versions in
    // the second. The zeros at both ends are placeholders, as the loop rejects indexes 0 and 15.
    static const int Kbps[2][16] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
                                    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
    static const int Rates[3] = {44100, 48000, 32000};
    int frames = 0, rate = 0, perFrame = 0;
    while (at + 4 <= b.size()) {
        if (b.size() - at == 128 && std::memcmp(b.data() + at, "TAG", 3) == 0)
            break; // an ID3v1 tag may close the file
        const uint32_t h = uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
        ASSERT_EQ(h >> 21, 0x7FFu) << "frame sync at " << at << " after " << frames << " frames";
        const int version = (h >> 19) & 3, layer = (h >> 17) & 3, br = (h >> 12) & 15, sr = (h >> 10) & 3;
        ASSERT_EQ(layer, 1) << "layer III";
        ASSERT_NE(version, 1);
        // Besides rejecting unusable headers, this keeps the frame length above zero, so the loop
        // moves forward.
        ASSERT_TRUE(br > 0 && br < 15);
        ASSERT_LT(sr, 3);
        const bool mpeg1 = version == 3;
        // The table holds MPEG-1 rates; version 2 halves them and version 0 quarters them, so
        // 44100 becomes 22050 or 11025.
        const int r = Rates[sr] / (mpeg1 ? 1 : version == 2 ? 2 : 4);
        perFrame = mpeg1 ? 1152 : 576;
        // Frame length in bytes, rounded down, plus the padding bit. At 128 kbit/s and 44100 Hz,
        // 144 * 128000 / 44100 gives 417, or 418 with padding.
        const size_t len = size_t(perFrame / 8 * Kbps[mpeg1 ? 0 : 1][br] * 1000 / r) + ((h >> 9) & 1);
        rate = r;
        at += len;
        ++frames;
    }
    // A last frame cut short carries at past the end of the file, and then neither condition
    // holds.
    EXPECT_TRUE(at == b.size() || (b.size() - at == 128 && std::memcmp(b.data() + at, "TAG", 3) == 0))
        << "the frames fill the file: " << at << " of " << b.size();
    ASSERT_GT(rate, 0);
    // Uses the rate and frame size of the last frame for the whole tune: 1000 frames of 1152
    // samples at 44100 Hz last about 26.1 seconds.
    const double seconds = double(frames) * perFrame / rate;
    EXPECT_GE(seconds, 18.0);
    EXPECT_LE(seconds, 40.0);
}

} // namespace
