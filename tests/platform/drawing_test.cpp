// Textures and the compositor, pixel by pixel.
#include "device.h"
#include "drawing_error.h"
#include "scene.h"
#include "texture.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {

// A texture of one colour.
TDGTexture Solid(uint32_t w, uint32_t h, uint32_t color)
{
    TDGTexture t;
    // Set before SetSize, because SetSize fills the new surface with the FillColor it finds at
    // that moment. In the other order the texels would not take the requested colour.
    t.FillColor = color;
    t.SetSize(w, h);
    return t;
}

// Opaque texels that tell where they came from: red = 16·x + 1, green = 16·y + 1.
TDGTexture Numbered(uint32_t w, uint32_t h)
{
    // The 16-step keeps neighbouring texels far apart, so a picture drawn one pixel off fails
    // clearly. Values fit a byte up to column or row 15, which gives 16·15 + 1 = 241. The + 1
    // keeps texel (0, 0) from having red and green of zero.
    TDGTexture t;
    t.SetSize(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            t.Pixels()[y * w + x] = ARGB(255, 16 * x + 1, 16 * y + 1, 7);
    return t;
}

// Fixture with a small frame cleared to a known opaque colour. Tests queue quads, call Render and
// read pixels back with At; a pixel that still equals Back was not touched. Nothing shows before
// Render, so a test that forgets it sees plain background.
class Compositing : public ::testing::Test {
protected:
    static constexpr int W = 16, H = 12;
    static constexpr uint32_t Back = 0xFF336699u;

    void SetUp() override
    {
        device.SetWindowMode(W, H);
        scene.Clear(Back);
    }

    // Queues a picture at its own size, as the game's sprites are queued.
    void Sprite(const TDGTexture* tex, int x, int y, uint32_t tint = 0xFFFFFFFFu)
    {
        // A null texture gives a quad of zero size with zero texture coordinates, so the call
        // still reaches AddQuad and tests what the scene does with a null pointer.
        const float w = tex ? float(tex->Width) : 0, h = tex ? float(tex->Height) : 0;
        const float u = tex ? tex->MaxU : 0, v = tex ? tex->MaxV : 0;
        // Corners go top left, top right, bottom left, bottom right, as position, colour, then u
        // and v. They are relative to the point passed to AddQuad. MaxU and MaxV are the texture
        // coordinates of the picture's far edges.
        const SpriteVertex corners[4] = {
            {0, 0, tint, 0, 0}, {w, 0, tint, u, 0}, {0, h, tint, 0, v}, {w, h, tint, u, v}};
        // The scene keeps the pointer and reads the texels in Render, so the texture must outlive
        // that call. Tests therefore hold their textures in locals and don't pass temporaries.
        scene.AddQuad(float(x), float(y), corners, tex);
    }

    // Rows lie W pixels apart without padding, so this holds only for the W × H mode chosen in
    // SetUp.
    uint32_t At(int x, int y) { return device.BackBuffer()[y * W + x]; }

    // Every pixel is the texel of the numbered w × h picture at (qx, qy) or the background.
    void ExpectNumberedAt(int qx, int qy, int w, int h)
    {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // The right and bottom edges are exclusive. With w and h of 0 nothing is inside,
                // and the whole frame must then be background; TexturesWithoutPictureDrawNothing
                // relies on this.
                const bool inside = x >= qx && x < qx + w && y >= qy && y < qy + h;
                const uint32_t want = inside ? ARGB(255, 16 * (x - qx) + 1, 16 * (y - qy) + 1, 7) : Back;
                ASSERT_EQ(At(x, y), want) << "pixel " << x << "," << y;
            }
    }

    // Must stay declared before the scene: members are built in this order, and the scene is
    // constructed from the device.
    TDGCarad device;
    TSXScene scene{device};
};

TEST_F(Compositing, ClearFillsTheWholeFrameOpaque)
{
    // The alpha of 0x80 is dropped: the frame has to come out with alpha 255. No Render is needed
    // before the pixels can be read.
    scene.Clear(0x80FF0000u);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(At(x, y), 0xFFFF0000u);
}

TEST_F(Compositing, AClearPresentedUndrawnShowsItsColour)
{
    // Presents the background from SetUp first, so the region checked below belongs to the second
    // clear alone. That clear queues no quad, yet the full 16 × 12 frame has to count as changed.
    device.Present();
    scene.Clear(0xFF00FF00u);
    device.Present();
    EXPECT_EQ(device.PresentedRegion(), QRegion(0, 0, W, H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(reinterpret_cast<const uint32_t*>(device.FrontImage().constScanLine(y))[x], 0xFF00FF00u);
}

// Texels over the background, by the compositor's rounding: x·y/255 rounded half up.
TEST_F(Compositing, TintAndBlending)
{
    struct Case {
        const char* what;
        uint32_t texel, tint, back, want;
    };
    // Texel and tint multiply channel by channel, alpha included, and the result is laid over the
    // backdrop. For the translucent tint, alpha is 0x99 = 153 and red 0xF7 = 247: 247·153/255 =
    // 148.2, so 0x94 over black. For the half-transparent texel over white, green is 0·128/255 +
    // 255·127/255 = 127, so 0x7F.
    const Case cases[] = {
        {"white tint keeps the texel", 0xFF808080u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF808080u},
        {"white text takes the tint's colour", 0xFFFFFFFFu, 0xFF24E347u, 0xFF000000u, 0xFF24E347u},
        {"colours multiply", 0xFF808080u, 0xFF808080u, 0xFFFFFFFFu, 0xFF404040u},
        {"half-transparent texel", 0x80FF0000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFF7F7Fu},
        {"translucent tint", 0xFFFFFFFFu, 0x99F7B50Fu, 0xFF000000u, 0xFF946D09u},
        {"both alphas multiply", 0x80FFFFFFu, 0x80FFFFFFu, 0xFF000000u, 0xFF404040u},
        {"coverage times tint", 0x80FFFFFFu, 0xFF25E7F1u, 0xFF000000u, 0xFF137479u},
        {"backdrop unchanged by white", 0xBB4F4D4Du, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF7E7C7Cu},
        {"transparent texel", 0x00FFFFFFu, 0xFF25E7F1u, 0xFF123456u, 0xFF123456u},
        {"tint alpha 0", 0xFF102030u, 0x00FFFFFFu, 0xFF123456u, 0xFF123456u},
        {"opaque texel, coloured tint", 0xFF8040FFu, 0xFFFF8000u, 0xFF123456u, 0xFF802000u},
        {"128/255 rounds up", 0xFF808080u, 0xFF010101u, 0xFF123456u, 0xFF010101u},
        {"127/255 rounds down", 0xFF7F7F7Fu, 0xFF010101u, 0xFF123456u, 0xFF000000u},
    };
    // Rows of whole blocks and a remainder, blocks of mixed texels, and a scaled picture: each
    // way through the compositor gives the same pixels.
    const bool used[9] = {true, false, true, true, false, true, false, false, true};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene.Clear(c.back);
        // Nine texels do not divide evenly into blocks of two, four or eight, so a row handled in
        // such blocks leaves a remainder to draw.
        const TDGTexture solid = Solid(9, 1, c.texel);
        TDGTexture mixed = Solid(9, 1, 0);
        for (int i = 0; i < 9; ++i)
            if (used[i])
                mixed.Pixels()[size_t(i)] = c.texel;
        Sprite(&solid, 1, 1, c.tint);
        Sprite(&mixed, 1, 3, c.tint);
        // Six by two pixels from a texture of three by one, so the quad is stretched to twice its
        // size and cannot be copied texel for pixel.
        const SpriteVertex doubled[4] = {
            {0, 0, c.tint, 0, 0}, {6, 0, c.tint, 1, 0}, {0, 2, c.tint, 0, 1}, {6, 2, c.tint, 1, 1}};
        const TDGTexture small = Solid(3, 1, c.texel);
        scene.AddQuad(2, 5, doubled, &small);
        scene.Render();
        // Clear makes the frame opaque whatever alpha it is given, so untouched pixels are
        // expected with alpha 255.
        const uint32_t back = c.back | 0xFF000000u;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool drawn = (y == 1 && x >= 1 && x < 10) || (y == 3 && x >= 1 && x < 10 && used[x - 1]) ||
                                   ((y == 5 || y == 6) && x >= 2 && x < 8);
                ASSERT_EQ(At(x, y), drawn ? c.want : back) << x << "," << y;
            }
    }
}

TEST_F(Compositing, LaterQuadsLieOverEarlierOnes)
{
    const TDGTexture red = Solid(4, 4, 0xFFFF0000u), blue = Solid(4, 4, 0xFF0000FFu);
    const TDGTexture halfWhite = Solid(2, 1, 0x80FFFFFFu);
    Sprite(&red, 2, 2);
    Sprite(&blue, 4, 4);
    // The strip covers (3, 4) and (4, 4). Red alone lies under the first and blue over red under
    // the second, so one quad shows blending over both. Over red, green becomes 255·128/255 = 128,
    // or 0x80, while red stays 128 + 127 = 255.
    Sprite(&halfWhite, 3, 4);
    scene.Render();
    EXPECT_EQ(At(2, 2), 0xFFFF0000u);
    EXPECT_EQ(At(5, 5), 0xFF0000FFu); // blue over red
    EXPECT_EQ(At(3, 4), 0xFFFF8080u); // white over red
    EXPECT_EQ(At(4, 4), 0xFF8080FFu); // white over blue over red
    EXPECT_EQ(At(1, 1), Back);
    EXPECT_EQ(scene.QueuedCount(), 0);
}

TEST_F(Compositing, ClipsAtEveryEdge)
{
    const TDGTexture pic = Numbered(6, 4);
    struct Case {
        const char* what;
        int x, y;
    };
    // The positions at -6 and at H put an edge exactly on the frame's border, where an off-by-one
    // would leak a column or row. The far one checks coordinates well outside the frame.
    const Case cases[] = {
        {"inside", 5, 4},       {"half out left", -3, 4},        {"half out top", 5, -2},
        {"half out right", W - 3, 4}, {"half out bottom", 5, H - 2}, {"over a corner", -2, -1},
        {"bottom right corner", W - 1, H - 1}, {"wholly left", -6, 4}, {"wholly below", 5, H},
        {"far away", -100000, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene.Clear(Back);
        Sprite(&pic, c.x, c.y);
        scene.Render();
        // The expectation counts from the unclipped origin, so clipping must also skip texels. At
        // x = -3 the frame's column 0 has to show texel column 3, with red 16·3 + 1 = 49.
        ExpectNumberedAt(c.x, c.y, 6, 4);
    }
}

TEST_F(Compositing, PictureLargerThanTheFrame)
{
    const TDGTexture pic = Numbered(W + 9, H + 9);
    // Spans columns -5 to 19 and rows -7 to 13, so it overhangs all four sides at once and no
    // background remains. Pixel (0, 0) shows texel (5, 7).
    Sprite(&pic, -5, -7);
    scene.Render();
    ExpectNumberedAt(-5, -7, W + 9, H + 9);
}

TEST_F(Compositing, TexturesWithoutPictureDrawNothing)
{
    const TDGTexture neverSized;
    const TDGTexture empty = Solid(0, 0, 0xFFFF0000u);
    EXPECT_EQ(empty.MaxU, 0.f);
    EXPECT_EQ(empty.MaxV, 0.f);
    Sprite(&neverSized, 0, 0);
    Sprite(&empty, 0, 0);
    Sprite(nullptr, 0, 0);
    // Corners of a real size over a texture with no surface.
    const SpriteVertex corners[4] = {{0, 0, ~0u, 0, 0}, {8, 0, ~0u, 1, 0}, {0, 8, ~0u, 0, 1}, {8, 8, ~0u, 1, 1}};
    scene.AddQuad(0, 0, corners, &neverSized);
    scene.AddQuad(0, 0, corners, nullptr);
    scene.Render();
    ExpectNumberedAt(W, H, 0, 0);
}

TEST_F(Compositing, TextureIsReadWhenRendered)
{
    TDGTexture t = Solid(2, 2, 0xFFFF0000u);
    Sprite(&t, 1, 1);
    // Changed after queueing but before Render, so the new green must appear; a copy taken by
    // AddQuad would still show red.
    t.FillRect(Rect(0, 0, 2, 2), 0xFF00FF00u, false);
    scene.Render();
    EXPECT_EQ(At(1, 1), 0xFF00FF00u);
    // The queue is empty: a second render draws nothing again.
    scene.Clear(Back);
    scene.Render();
    EXPECT_EQ(At(1, 1), Back);
}

TEST_F(Compositing, ScaledQuadsSampleNearest)
{
    const TDGTexture pic = Numbered(2, 2);
    // Twice the size: each texel covers 2 × 2 pixels.
    const SpriteVertex big[4] = {{0, 0, ~0u, 0, 0}, {4, 0, ~0u, 1, 0}, {0, 4, ~0u, 0, 1}, {4, 4, ~0u, 1, 1}};
    scene.AddQuad(3, 2, big, &pic);
    // The right half of the picture, one column, at its own size.
    const SpriteVertex half[4] = {{0, 0, ~0u, 0.5f, 0}, {1, 0, ~0u, 1, 0}, {0, 2, ~0u, 0.5f, 1}, {1, 2, ~0u, 1, 1}};
    // With two columns, u from 0.5 to 1 lies in column 1, so red is 16·1 + 1 = 17 in both pixels.
    scene.AddQuad(10, 2, half, &pic);
    scene.Render();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(At(3 + x, 2 + y), ARGB(255, 16 * (x / 2) + 1, 16 * (y / 2) + 1, 7)) << x << "," << y;
    EXPECT_EQ(At(10, 2), ARGB(255, 17, 1, 7));
    EXPECT_EQ(At(10, 3), ARGB(255, 17, 17, 7));
    EXPECT_EQ(At(11, 2), Back);
    // The big quad starts at column 3 and is 4 wide, so its last column is 6. Columns 2 and 7 must
    // stay background.
    EXPECT_EQ(At(2, 2), Back);
    EXPECT_EQ(At(7, 2), Back);
}

// --- Textures -----------------------------------------------------------------------------

TEST(Texture, SetSizeAllocatesAFreshSurface)
{
    TDGTexture t;
    EXPECT_EQ(t.Width, 0u);
    EXPECT_EQ(t.Pixels().size(), 0u);
    t.FillColor = 0x12345678u;
    t.SetSize(5, 3);
    EXPECT_EQ(t.Width, 5u);
    EXPECT_EQ(t.Height, 3u);
    EXPECT_EQ(t.TexWidth, 5u);
    EXPECT_EQ(t.TexHeight, 3u);
    EXPECT_EQ(t.MaxU, 1.f);
    EXPECT_EQ(t.MaxV, 1.f);
    ASSERT_EQ(t.Pixels().size(), 15u);
    for (uint32_t p : t.Pixels())
        EXPECT_EQ(p, 0x12345678u);
    // Spoils a texel and changes FillColor before resizing, so leftovers of the old surface would
    // show among the new texels.
    t.Pixels()[0] = 0;
    t.FillColor = 0;
    t.SetSize(2, 2);
    ASSERT_EQ(t.Pixels().size(), 4u);
    for (uint32_t p : t.Pixels())
        EXPECT_EQ(p, 0u);
}

TEST(Texture, FillRectIsClippedToTheSurface)
{
    TDGTexture t = Solid(4, 3, 0u);
    t.FillRect(Rect(2, 1, 9, 9), 0x00FFFFFFu, false);
    // Right and bottom are exclusive, so after clipping this rectangle covers just texel (0, 0).
    t.FillRect(Rect(-5, -5, 1, 1), 0xBB4F4D4Du, false);
    t.FillRect(Rect(3, 0, 1, 2), 0xFFFFFFFFu, false); // right < left: nothing
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            const uint32_t want = (x == 0 && y == 0) ? 0xBB4F4D4Du : (x >= 2 && y >= 1) ? 0x00FFFFFFu : 0u;
            EXPECT_EQ(t.Pixel(x, y), want) << x << "," << y;
        }
    // With true, the colour is replaced but each texel keeps its own alpha: 0xBB stays at (0, 0)
    // and 0x00 at (3, 2).
    t.FillRect(Rect(0, 0, 4, 3), 0x11223344u, true);
    EXPECT_EQ(t.Pixel(0, 0), 0xBB223344u);
    EXPECT_EQ(t.Pixel(3, 2), 0x00223344u);

    // Without a surface, both calls must return quietly and must not create one.
    TDGTexture never;
    never.FillRect(Rect(0, 0, 10, 10), 1, false);
    never.SetColorKey(Rect(0, 0, 10, 10), 0);
    EXPECT_TRUE(never.Pixels().empty());
}

TEST(Texture, ColorKeyingAndRekeying)
{
    TDGTexture t = Solid(5, 1, 0);
    const uint32_t colours[5] = {0xFF000000u, 0x00010000u, 0x80000001u, 0x7FFF0000u, 0xFF000100u};
    std::memcpy(t.Pixels().data(), colours, sizeof colours);

    // The key is compared by colour without alpha: its alpha is 0, yet it matches opaque black.
    // Matching texels get alpha 0 and the others 255, whatever they had before.
    t.SetColorKey(Rect(0, 0, 5, 1), ARGB(0, 0, 0, 0));
    EXPECT_EQ(t.Pixel(0, 0), 0x00000000u); // pure black: transparent
    EXPECT_EQ(t.Pixel(1, 0), 0xFF010000u); // red 1: opaque, whatever alpha it had
    EXPECT_EQ(t.Pixel(2, 0), 0xFF000001u);
    EXPECT_EQ(t.Pixel(3, 0), 0xFFFF0000u);
    EXPECT_EQ(t.Pixel(4, 0), 0xFF000100u);

    // Keying on red replaces the first keying: black comes back, red goes.
    t.SetColorKey(Rect(0, 0, 5, 1), 0xFFFF0000u);
    EXPECT_EQ(t.Pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(t.Pixel(1, 0), 0xFF010000u);
    EXPECT_EQ(t.Pixel(3, 0), 0x00FF0000u);

    // Only the rectangle is keyed.
    t.SetColorKey(Rect(4, 0, 99, 1), 0x00000100u);
    EXPECT_EQ(t.Pixel(4, 0), 0x00000100u);
    EXPECT_EQ(t.Pixel(0, 0), 0xFF000000u);
}

TEST(Texture, SpansAndOneColourFollowTheTexels)
{
    // The span [begin, end) runs from the first texel with nonzero alpha to just past the last. It
    // is opaque if the texels in it have alpha 255. The colour is the one shared by the visible
    // texels, with alpha zeroed, or nullopt if they differ; hidden texels inside the span do not
    // count.
    struct Case {
        const char* what;
        std::vector<uint32_t> row; // the texture's only row
        uint32_t begin, end;
        bool opaque;
        std::optional<uint32_t> colour;
    };
    const Case cases[] = {
        {"white text", {0x00FFFFFFu, 0x80FFFFFFu, 0xFFFFFFFFu, 0x00FFFFFFu}, 1, 3, false, 0x00FFFFFFu},
        {"a hidden texel of another colour", {0x00123456u, 0x10FFFFFFu, 0x00FF0000u, 0x20FFFFFFu}, 1, 4, false,
         0x00FFFFFFu},
        {"blue differs by one", {0xFFFFFFFFu, 0x01FFFFFEu}, 0, 2, false, std::nullopt},
        {"red differs", {0xFF00FFFFu, 0xFFFFFFFFu}, 0, 2, true, std::nullopt},
        {"a keyed picture", {0x00000000u, 0xFF102030u, 0xFF102030u, 0xFF405060u, 0x00000000u}, 1, 4, true,
         std::nullopt},
        {"opaque but for one", {0xFF102030u, 0xFE102030u, 0xFF102030u}, 0, 3, false, 0x00102030u},
        {"all transparent", {0x00FFFFFFu, 0x00000000u}, 0, 0, false, 0u},
        {"one texel", {0x00000000u, 0x00000000u, 0x01ABCDEFu}, 2, 3, false, 0x00ABCDEFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDGTexture t = Solid(uint32_t(c.row.size()), 1, 0);
        std::copy(c.row.begin(), c.row.end(), t.Pixels().begin());
        ASSERT_EQ(t.RowSpans().size(), 1u);
        const auto [begin, end, opaque] = t.RowSpans()[0];
        if (c.begin < c.end) {
            EXPECT_EQ(begin, c.begin);
            EXPECT_EQ(end, c.end);
            EXPECT_EQ(opaque, c.opaque);
        } else {
            // An empty span may sit anywhere, so its position is not checked, only that it has no
            // length.
            EXPECT_EQ(begin, end);
        }
        if (c.begin < c.end) {
            EXPECT_EQ(t.OneColour(), c.colour);
        }
        // Written again, the texture is looked at again: a texel of yet another colour shows.
        t.Pixels()[0] = 0xFF000001u;
        EXPECT_EQ(t.RowSpans()[0].Begin, 0u);
        // Rows with a visible texel keep one of another colour after this write, hence nullopt. In
        // the all-transparent row the new texel is the sole visible one, so its colour 0x000001 is
        // the answer.
        EXPECT_EQ(t.OneColour(), c.begin < c.end ? std::nullopt : std::optional<uint32_t>(1u));
    }
}

// A BMP file with the given rows (top row first), in 24 or 32 bits, stored bottom-up unless
// topDown.
std::vector<uint8_t> MakeBmp(int w, int h, int bits, bool topDown, const std::vector<uint32_t>& argb)
{
    // BMP rows are padded to a multiple of four bytes: three pixels in 24 bits take 9 bytes and
    // are stored in 12.
    const int stride = (w * bits / 8 + 3) & ~3;
    // 54 bytes is the 14-byte file header plus the 40-byte information header. Fields not set
    // below stay zero, among them compression, where zero means uncompressed.
    std::vector<uint8_t> b(54 + size_t(stride) * h, 0);
    auto put16 = [&](size_t at, uint32_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF), put16(at + 2, v >> 16); };
    b[0] = 'B', b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    // A negative height marks a file whose rows are stored from the top down.
    put32(22, uint32_t(topDown ? -h : h));
    put16(26, 1);
    put16(28, uint32_t(bits));
    put32(34, uint32_t(stride * h));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b.data() + 54 + size_t(stride) * (topDown ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = argb[size_t(y) * w + x];
            uint8_t* px = row + x * bits / 8;
            // BMP stores blue, green, red, which is the order of an ARGB value's low bytes.
            px[0] = uint8_t(p), px[1] = uint8_t(p >> 8), px[2] = uint8_t(p >> 16);
            if (bits == 32)
                px[3] = uint8_t(p >> 24);
        }
    }
    return b;
}

TEST(Texture, LoadsBitmaps)
{
    // Three columns: the 24-bit rows need padding.
    const std::vector<uint32_t> rows = {0xFF000000u, 0xFF010203u, 0xFFFF0000u,  //
                                        0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    struct Case {
        const char* what;
        int bits;
        bool topDown;
    };
    for (const Case& c : {Case{"24-bit bottom-up", 24, false}, Case{"32-bit bottom-up", 32, false},
                          Case{"24-bit top-down", 24, true}}) {
        SCOPED_TRACE(c.what);
        TDGTexture t;
        t.LoadBMPBytes(MakeBmp(3, 2, c.bits, c.topDown, rows));
        ASSERT_EQ(t.Width, 3u);
        ASSERT_EQ(t.Height, 2u);
        EXPECT_EQ(t.MaxU, 1.f);
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 3; ++x)
                EXPECT_EQ(t.Pixel(x, y), rows[y * 3 + x]) << x << "," << y;
    }
}

TEST(Texture, LoadThenKeyAsTheGameDoes)
{
    TDGTexture t;
    t.LoadBMPBytes(MakeBmp(3, 1, 24, false, {0xFF000000u, 0xFF010000u, 0xFF000000u}));
    t.SetColorKey(Rect(0, 0, int32_t(t.Width), int32_t(t.Height)), ARGB(0, 0, 0, 0));
    EXPECT_EQ(t.Pixel(0, 0), 0u);
    EXPECT_EQ(t.Pixel(1, 0), 0xFF010000u);
    EXPECT_EQ(t.Pixel(2, 0), 0u);
}

TEST(Texture, BadBitmapsThrow)
{
    const std::vector<uint8_t> good = MakeBmp(4, 4, 24, false, std::vector<uint32_t>(16, 0xFF808080u));
    // Returns a good file with one byte replaced, so a single field is wrong. Offset 18 is the low
    // byte of the width, turning 4 into 0; offset 21 is its high byte, where 0x80 sets the sign.
    auto with = [&](size_t at, uint8_t v) {
        auto b = good;
        b[at] = v;
        return b;
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + long(n)); };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"file header only", cut(14)},
        {"half an information header", cut(30)},
        {"not BM", with(0, 'X')},
        {"zero width", with(18, 0)},
        {"bits per pixel 7", with(28, 7)},
        {"garbage", std::vector<uint8_t>(200, 0xA5)},
        {"compression unknown", with(30, 99)},
        {"negative width", with(21, 0x80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDGTexture t;
        EXPECT_THROW(t.LoadBMPBytes(c.bytes), EDrawingError);
    }
}

TEST(Texture, LoadBMPFailuresBecomeDrawingErrors)
{
    TDGTexture t;
    EXPECT_THROW(t.LoadBMP("taru.bmp", "/nonexistent/Data/data.qda"), EDrawingError);
}

TEST(Texture, LoadFromBitmapCopiesPixels)
{
    QImage opaque(2, 1, QImage::Format_RGB32);
    // RGB32 has no meaningful alpha, so the texel must come out opaque although 0 is given here.
    opaque.setPixel(0, 0, 0x00102030u);
    opaque.setPixel(1, 0, 0x00FFFFFFu);
    TDGTexture t;
    t.LoadFromBitmap(opaque);
    ASSERT_EQ(t.Width, 2u);
    EXPECT_EQ(t.Pixel(0, 0), 0xFF102030u);
    EXPECT_EQ(t.Pixel(1, 0), 0xFFFFFFFFu);

    QImage translucent(1, 1, QImage::Format_ARGB32_Premultiplied);
    translucent.setPixel(0, 0, 0x80800000u); // premultiplied red at half alpha
    t.LoadFromBitmap(translucent);
    // The texture holds colour that is not premultiplied: red 128 at alpha 128 becomes 128·255/128
    // = 255.
    EXPECT_EQ(t.Pixel(0, 0), 0x80FF0000u);

    // A null image must replace the earlier picture and leave a texture of size zero, not keep the
    // old one.
    t.LoadFromBitmap(QImage());
    EXPECT_EQ(t.Width, 0u);
    EXPECT_EQ(t.MaxU, 0.f);
}

} // namespace
