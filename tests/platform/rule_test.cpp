// Every way through the compositor (each processor's row version, copies of opaque pictures,
// rows cut to their texels, fills made only where nothing covers them) gives the pixels of
// the rule written out plainly here.
#include "device.h"
#include "pixelrow.h"
#include "scene.h"
#include "texture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// x·y/255 rounded half up.
uint32_t Mul(uint32_t x, uint32_t y) { return (2 * x * y + 255) / 510; }

// A texel times a tint, over an opaque pixel.
uint32_t Over(uint32_t texel, uint32_t tint, uint32_t dst)
{
    const uint32_t a = Mul(texel >> 24, tint >> 24);
    uint32_t out = 0xFF000000u;
    for (const int shift : {16, 8, 0}) {
        const uint32_t s = Mul(texel >> shift & 0xFF, tint >> shift & 0xFF), d = dst >> shift & 0xFF;
        out |= (2 * (s * a + d * (255 - a)) + 255) / 510 << shift;
    }
    return out;
}

const uint32_t kTints[] = {0xFFFFFFFFu, 0xFF24E347u, 0x99F7B50Fu, 0x01FFFFFFu, 0xFF000000u,
                           0x80FFFFFFu, 0xFEFFFFFFu, 0xFFFFFFFEu, 0xC0FFFFFFu, 0xAAFAE1FCu};

// Texels in runs of one kind: transparent, opaque, or of any alpha, as pictures and texts have.
void FillRuns(std::mt19937& rng, uint32_t* p, size_t n)
{
    for (size_t i = 0; i < n;) {
        const uint32_t kind = rng() % 3;
        for (size_t run = 1 + rng() % 12; run > 0 && i < n; --run, ++i) {
            const uint32_t colour = rng() & 0x00FFFFFFu;
            p[i] = kind == 0 ? colour : kind == 1 ? colour | 0xFF000000u : colour | (rng() << 24);
        }
    }
}

TEST(PixelRows, EveryVersionFollowsTheRule)
{
    std::mt19937 rng(1217);
    for (const pixelrow::Kernel k : pixelrow::Available()) {
        SCOPED_TRACE(pixelrow::Name(k));
        for (int n = 1; n <= 70; ++n) {
            std::vector<uint32_t> tints(std::begin(kTints), std::end(kTints));
            for (int i = 0; i < 4; ++i)
                tints.push_back(rng() | 0x01000000u);
            for (const uint32_t tint : tints) {
                // Texels of any colours, and texels of one colour (texts are white) told as such.
                for (const bool oneColour : {false, true}) {
                    SCOPED_TRACE(testing::Message() << n << " pixels, tint " << std::hex << tint
                                                    << (oneColour ? ", one colour" : ""));
                    // Exactly n texels, so that a read past them is a read past the allocation.
                    std::vector<uint32_t> texels(static_cast<size_t>(n)), frame(static_cast<size_t>(n) + 16), want;
                    FillRuns(rng, texels.data(), texels.size());
                    const uint32_t colour = rng() % 2 ? 0x00FFFFFFu : rng() & 0x00FFFFFFu;
                    if (oneColour)
                        for (uint32_t& t : texels)
                            t = (t & 0xFF000000u) | colour;
                    for (uint32_t& p : frame)
                        p = rng() | 0xFF000000u;
                    want = frame;
                    for (int i = 0; i < n; ++i)
                        want[size_t(8 + i)] = Over(texels[size_t(i)], tint, frame[size_t(8 + i)]);
                    const pixelrow::Brush row =
                        oneColour ? pixelrow::Row(k, tint, colour) : pixelrow::Row(k, tint);
                    row(frame.data() + 8, texels.data(), n);
                    ASSERT_EQ(frame, want);
                }
            }
        }
    }
}

TEST(PixelRows, SampledColumnsFollowTheRule)
{
    std::mt19937 rng(1218);
    std::vector<uint32_t> texels(50);
    FillRuns(rng, texels.data(), texels.size());
    for (const uint32_t tint : kTints) {
        std::vector<int32_t> cols(37);
        std::vector<uint32_t> frame(cols.size()), want(cols.size());
        for (size_t i = 0; i < cols.size(); ++i) {
            cols[i] = int32_t(rng() % texels.size());
            frame[i] = rng() | 0xFF000000u;
            want[i] = Over(texels[size_t(cols[i])], tint, frame[i]);
        }
        pixelrow::OverIndexed(frame.data(), texels.data(), cols.data(), int(cols.size()), tint);
        EXPECT_EQ(frame, want) << std::hex << tint;
    }
}

// Frames of random pictures on one long-lived device, against the rule applied in order to
// a frame of our own that, like the device's, keeps what the last one left.
class RandomFrames : public ::testing::Test {
protected:
    static constexpr int W = 61, H = 37;

    void SetUp() override
    {
        device.SetWindowMode(W, H);
        expected.assign(size_t(W) * H, 0xFFFFFFFFu);
        background.SetSize(W, H);
        for (uint32_t& p : background.Pixels())
            p = rng() | 0xFF000000u;
        for (int i = 0; i < 12; ++i) {
            TDGTexture& t = pictures.emplace_back();
            // A row of 70 is wider than the frame; most are smaller, some under a vector.
            t.SetSize(i == 0 ? 70 : 1 + rng() % 45, 1 + rng() % 30);
            Repaint(t);
        }
    }

    // Opaque pictures, pictures with transparent margins and empty rows, text-like ones, ones
    // of one colour but for a single texel, and keyed ones: opaque between transparent margins.
    void Repaint(TDGTexture& t)
    {
        std::vector<uint32_t>& px = t.Pixels();
        const uint32_t kind = rng() % 5;
        for (uint32_t y = 0; y < t.Height; ++y) {
            uint32_t* row = px.data() + size_t(y) * t.TexWidth;
            if (kind == 0) {
                for (uint32_t x = 0; x < t.Width; ++x)
                    row[x] = rng() | 0xFF000000u;
                continue;
            }
            FillRuns(rng, row, t.Width);
            if (kind == 4)
                for (uint32_t x = 0; x < t.Width; ++x)
                    row[x] |= 0xFF000000u;
            const uint32_t margin = rng() % (t.Width + 1), right = rng() % (t.Width + 1);
            for (uint32_t x = 0; x < t.Width; ++x) {
                if (kind >= 2)
                    row[x] |= 0x00FFFFFFu;
                if (x < margin || x >= t.Width - std::min(right, t.Width) || (kind != 4 && rng() % 8 == 0))
                    row[x] &= 0x00FFFFFFu;
            }
        }
        if (kind == 3)
            px[rng() % px.size()] = 0xFFFFFFFFu ^ (1u << (rng() % 24));
    }

    void Draw(const TDGTexture& t, int x, int y, uint32_t tint)
    {
        const float w = float(t.Width), h = float(t.Height);
        const SpriteVertex v[4] = {{0, 0, tint, 0, 0}, {w, 0, tint, t.MaxU, 0}, {0, h, tint, 0, t.MaxV},
                                   {w, h, tint, t.MaxU, t.MaxV}};
        scene.AddQuad(float(x), float(y), v, &t);
        for (int py = std::max(y, 0); py < std::min(y + int(t.Height), H); ++py)
            for (int px = std::max(x, 0); px < std::min(x + int(t.Width), W); ++px) {
                uint32_t& p = expected[size_t(py) * W + size_t(px)];
                p = Over(t.Pixel(uint32_t(px - x), uint32_t(py - y)), tint, p);
            }
    }

    std::mt19937 rng{1219};
    TDGCarad device;
    TSXScene scene{device};
    TDGTexture background;
    std::vector<TDGTexture> pictures;
    std::vector<uint32_t> expected;
};

TEST_F(RandomFrames, EveryFrameFollowsTheRule)
{
    for (int frame = 0; frame < 400; ++frame) {
        if (rng() % 3 == 0) {
            const uint32_t colour = rng() | 0xFF000000u;
            scene.Clear(colour);
            expected.assign(expected.size(), colour);
        }
        if (rng() % 2)
            Draw(background, 0, 0, rng() % 4 ? 0xFFFFFFFFu : kTints[rng() % std::size(kTints)]);
        for (int n = int(rng() % 9); n > 0; --n)
            Draw(pictures[rng() % pictures.size()], int(rng() % (W + 40)) - 30, int(rng() % (H + 30)) - 25,
                 kTints[rng() % std::size(kTints)]);
        scene.Render();
        device.Present();
        const QImage& shown = device.FrontImage();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(reinterpret_cast<const uint32_t*>(shown.constScanLine(y))[x], expected[size_t(y) * W + x])
                    << "frame " << frame << " pixel " << x << "," << y;
        if (rng() % 4 == 0)
            Repaint(pictures[rng() % pictures.size()]);
    }
}

} // namespace
