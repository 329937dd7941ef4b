// Text into textures, and the fonts behind it.
#include "ansi.h"
#include "font.h"
#include "textwriter.h"
#include "texture.h"

#include <QRect>
#include <gtest/gtest.h>

namespace {

// These tests pin how a font's size and face name resolve, how text is measured, and which texture
// pixels drawing it changes. The drawing tests mostly share one method: fill a texture with a
// marker colour, draw, then tell written pixels from untouched ones by that marker. Positions and
// texture sizes come from the writer's own TextWidth and TextHeight, so the checks follow the
// installed font instead of fixed pixel counts.
TSXTextWriter Writer(const char* face, int px, bool bold = false, bool italic = false)
{
    TSXTextWriter w;
    w.Font.Name = QString::fromUtf8(face);
    w.Font.Height = -px;
    w.Font.Bold = bold;
    w.Font.Italic = italic;
    return w;
}

// Built before main runs, so ToAnsi has to work without an application object.
const AnsiString Yon = ToAnsi(QStringLiteral("四"));

TEST(Font, SetSizeIsPointsAtNinetySixDotsPerInch)
{
    struct Case {
        int points, height;
    };
    // Height is the negated points * 96 / 72, rounded to nearest: 20 points give 26.67, so -27.
    // Size must round too, since 37 * 72 / 96 is 27.75 and has to come back as 28.
    for (const Case c : {Case{12, -16}, Case{20, -27}, Case{9, -12}, Case{10, -13}, Case{28, -37}}) {
        TFont f;
        f.SetSize(c.points);
        EXPECT_EQ(f.Height, c.height) << c.points;
        EXPECT_EQ(f.Size(), c.points) << c.points;
    }
}

TEST(Font, WindowsFacesMapToIpaFaces)
{
    EXPECT_EQ(MapFaceName(QStringLiteral("ＭＳ ゴシック")), QStringLiteral("IPAGothic"));
    EXPECT_EQ(MapFaceName(QStringLiteral("ＭＳ Ｐゴシック")), QStringLiteral("IPAPGothic"));
    // A name that needs no mapping comes back unchanged.
    EXPECT_EQ(MapFaceName(QStringLiteral("IPAMincho")), QStringLiteral("IPAMincho"));
}

TEST(TextWriter, MeasuresInItsFont)
{
    const TSXTextWriter tile = Writer("IPAPGothic", 37, true);
    const int w = tile.TextWidth(Yon);
    // Ranges rather than exact values, because the advance and line height depend on the font's
    // own metrics.
    EXPECT_GE(w, 33);
    EXPECT_LE(w, 42);
    EXPECT_GE(tile.TextHeight(Yon), 37);
    EXPECT_LE(tile.TextHeight(Yon), 50);
    EXPECT_EQ(tile.TextWidth(""), 0);
    EXPECT_GT(tile.TextWidth(ToAnsi(QStringLiteral("四字熟語"))), 3 * w);

    const TSXTextWriter small = Writer("IPAPGothic", 16);
    EXPECT_LT(small.TextWidth(Yon), w);
    EXPECT_LT(small.TextHeight(Yon), tile.TextHeight(Yon));
}

// A texture filled with a colour that no glyph pixel has.
TDGTexture Marked(uint32_t w, uint32_t h)
{
    TDGTexture t;
    // Set before SetSize, as the tests count on every pixel holding it afterwards. Its low 24 bits
    // are not white, so even a fully transparent glyph pixel, 0x00FFFFFF, differs from it.
    t.FillColor = 0x12345678u;
    t.SetSize(w, h);
    return t;
}

// The rectangle of pixels that no longer hold the mark.
QRect Written(const TDGTexture& t)
{
    // Starts null and grows by union, so it stays null when nothing was written.
    QRect r;
    for (uint32_t y = 0; y < t.Height; ++y)
        for (uint32_t x = 0; x < t.Width; ++x)
            if (t.Pixel(x, y) != 0x12345678u)
                r |= QRect(int(x), int(y), 1, 1);
    return r;
}

TEST(TextWriter, GlyphsAreWhiteWithCoverageAsAlpha)
{
    const TSXTextWriter writer = Writer("IPAPGothic", 24);
    const AnsiString s = ToAnsi(QStringLiteral("四字A"));
    const int w = writer.TextWidth(s), h = writer.TextHeight(s);
    const int px = 5, py = 4;
    TDGTexture t = Marked(uint32_t(w + 20), uint32_t(h + 10));
    writer.TextOut(px, py, s, t);

    // The text's cell is overwritten, and at most a stray pixel of ink around it.
    const QRect cell(px, py, w, h), box = Written(t);
    EXPECT_TRUE(box.contains(cell)) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    EXPECT_TRUE(cell.adjusted(-2, -2, 2, 2).contains(box));

    int full = 0, partial = 0, clear = 0;
    for (uint32_t y = 0; y < t.Height; ++y)
        for (uint32_t x = 0; x < t.Width; ++x) {
            const uint32_t p = t.Pixel(x, y);
            if (!box.contains(int(x), int(y))) {
                ASSERT_EQ(p, 0x12345678u) << "outside the text at " << x << "," << y;
                continue;
            }
            // A pixel inside the box that still held the mark would fail here, so this also proves
            // the text overwrites its background without gaps.
            ASSERT_EQ(p & 0x00FFFFFFu, 0x00FFFFFFu) << "not white at " << x << "," << y;
            const uint32_t a = p >> 24;
            (a == 255 ? full : a == 0 ? clear : partial)++;
        }
    EXPECT_GT(full, 20);
    EXPECT_GT(partial, 20);
    EXPECT_GT(clear, full);
}

TEST(TextWriter, ClipsToThePicture)
{
    const TSXTextWriter writer = Writer("IPAGothic", 30, true);
    const AnsiString s = ToAnsi(QStringLiteral("四字熟語"));
    const int w = writer.TextWidth(s), h = writer.TextHeight(s);

    // The same text whole, and pushed partly off a small picture on every side.
    constexpr int margin = 20;
    TDGTexture whole = Marked(uint32_t(w + 2 * margin), uint32_t(h + 2 * margin));
    writer.TextOut(margin, margin, s, whole);
    struct Case {
        int x, y;
        uint32_t tw, th;
    };
    // In turn: cut at the left and top, cut at the right and bottom, only the cell's last three
    // columns showing, and a single pixel.
    const Case cases[] = {{-7, -5, 25, 20}, {10, 10, 25, 20}, {-w + 3, 2, 30, 30}, {0, 0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        TDGTexture part = Marked(c.tw, c.th);
        writer.TextOut(c.x, c.y, s, part);
        ASSERT_EQ(part.Pixels().size(), size_t(c.tw) * c.th);
        for (uint32_t y = 0; y < c.th; ++y)
            for (uint32_t x = 0; x < c.tw; ++x) {
                // Moves a pixel of the part to the same spot of the text in the whole: with c.x =
                // -7, x = 0 becomes 0 + 7 + 20 = 27, column 7 of the cell.
                const int wx = int(x) - c.x + margin, wy = int(y) - c.y + margin;
                const bool inWhole = wx >= 0 && wx < int(whole.Width) && wy >= 0 && wy < int(whole.Height);
                ASSERT_EQ(part.Pixel(x, y), inWhole ? whole.Pixel(uint32_t(wx), uint32_t(wy)) : 0x12345678u)
                    << x << "," << y;
            }
    }

    // Wholly outside, or on a texture with no picture: nothing happens.
    TDGTexture t = Marked(8, 8);
    // Three pixels of gap here and above, since ink may stray slightly outside the cell.
    writer.TextOut(8 + 3, 0, s, t);
    writer.TextOut(0, -h - 3, s, t);
    for (uint32_t p : t.Pixels())
        ASSERT_EQ(p, 0x12345678u);
    TDGTexture never;
    writer.TextOut(0, 0, s, never);
    EXPECT_TRUE(never.Pixels().empty());
}

TEST(TextWriter, EmptyTextWritesNothing)
{
    const TSXTextWriter writer = Writer("IPAPGothic", 16);
    TDGTexture t = Marked(10, 10);
    writer.TextOut(0, 0, "", t);
    for (uint32_t p : t.Pixels())
        ASSERT_EQ(p, 0x12345678u);
}

// The slant of an italic's last glyph reaches past the text's advance, into the room the game
// leaves for it (half the width of "a").
TEST(TextWriter, ItalicSlantIsKept)
{
    const TSXTextWriter writer = Writer("IPAPGothic", 24, false, true);
    const AnsiString s = "lll";
    const int w = writer.TextWidth(s), h = writer.TextHeight(s), extra = writer.TextWidth("a") / 2;
    TDGTexture t;
    t.SetSize(uint32_t(w + extra), uint32_t(h));
    // White with zero alpha, so any alpha found later comes from drawn ink.
    t.FillRect(Rect(0, 0, int32_t(t.TexWidth), int32_t(t.TexHeight)), 0x00FFFFFFu, false);
    writer.TextOut(0, 0, s, t);
    int inked = 0;
    // Only columns from w on are counted, those past the advance.
    for (uint32_t y = 0; y < t.Height; ++y)
        for (uint32_t x = uint32_t(w); x < t.Width; ++x)
            inked += (t.Pixel(x, y) >> 24) != 0;
    EXPECT_GT(inked, 0);
}

} // namespace
