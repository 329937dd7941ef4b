// Frames composed only where they changed come out exactly as frames composed whole.
#include "device.h"
#include "scene.h"
#include "texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int W = 64, H = 48;

// The texture is borrowed, so it must outlive each frame that lists it. Random frames are built
// with pointers into the fixture's sprites, which stays put because nothing is pushed to it after
// SetUp.
struct Sprite {
    const TDGTexture* tex;
    int x, y;
    uint32_t tint;
};

// Draws the texture unscaled at (x, y). The corners go top left, top right, bottom left, bottom
// right, and MaxU and MaxV are the texture coordinates of the far edges.
void Queue(TSXScene& scene, const Sprite& s)
{
    const float w = float(s.tex->Width), h = float(s.tex->Height);
    const SpriteVertex v[4] = {{0, 0, s.tint, 0, 0},
                               {w, 0, s.tint, s.tex->MaxU, 0},
                               {0, h, s.tint, 0, s.tex->MaxV},
                               {w, h, s.tint, s.tex->MaxU, s.tex->MaxV}};
    scene.AddQuad(float(s.x), float(s.y), v, s.tex);
}

// A frame composed on a device of its own, from nothing.
std::vector<uint32_t> Whole(const std::vector<Sprite>& frame)
{
    TDGCarad device;
    device.SetWindowMode(W, H);
    TSXScene scene(device);
    // The fresh scene starts from a known picture, so the result depends on the sprites alone.
    scene.Clear(0xFFFFFFFFu);
    for (const Sprite& s : frame)
        Queue(scene, s);
    scene.Render();
    device.Present();
    std::vector<uint32_t> out(size_t(W) * H);
    // Copied row by row, since only the start of each scan line is asked of the image. W * 4 is
    // the bytes of one row of 32-bit pixels.
    for (int y = 0; y < H; ++y)
        std::memcpy(out.data() + size_t(y) * W, device.FrontImage().constScanLine(y), W * 4);
    return out;
}

// Reads the picture that the device last presented, in the same layout as Whole, so that the two
// vectors compare directly.
std::vector<uint32_t> Front(const TDGCarad& device)
{
    std::vector<uint32_t> out(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        std::memcpy(out.data() + size_t(y) * W, device.FrontImage().constScanLine(y), W * 4);
    return out;
}

TDGTexture Random(std::mt19937& rng, uint32_t w, uint32_t h, bool opaque)
{
    TDGTexture t;
    t.SetSize(w, h);
    // An opaque texture has its top byte, the alpha, forced to FF. Otherwise alpha is as random as
    // the colours, which makes blending order matter.
    for (uint32_t& p : t.Pixels())
        p = opaque ? rng() | 0xFF000000u : rng();
    return t;
}

class Incremental : public ::testing::Test {
protected:
    // The background covers the whole window and is opaque, the base that partial composing needs.
    // Sprite sides run from 3 to 22 pixels, which the fixed positions in the tests below count on.
    void SetUp() override
    {
        device.SetWindowMode(W, H);
        background = Random(rng, W, H, true);
        for (int i = 0; i < 5; ++i)
            sprites.push_back(Random(rng, 3 + rng() % 20, 3 + rng() % 20, false));
    }

    // Composes the frame on the one long-lived device, as the game does, and checks the
    // picture against the frame composed whole.
    void Show(const std::vector<Sprite>& frame)
    {
        for (const Sprite& s : frame)
            Queue(scene, s);
        scene.Render();
        device.Present();
        // A failing ASSERT leaves Show only, and the calling test goes on with its next frame. The
        // frame number in the message tells which step of a random run failed first.
        ASSERT_EQ(Front(device), Whole(frame)) << "frame " << frames;
        ++frames;
    }

    // The seed is fixed, so a failing frame number comes up again on the next run.
    std::mt19937 rng{20261218};
    TDGCarad device;
    // Built on device, so it must stay declared after it: members are made in this order and
    // destroyed in reverse.
    TSXScene scene{device};
    TDGTexture background;
    std::vector<TDGTexture> sprites;
    int frames = 0;
};

TEST_F(Incremental, RandomFramesMatchFramesComposedWhole)
{
    const uint32_t tints[] = {0xFFFFFFFFu, 0x80FFFFFFu, 0xFF24E347u, 0x20FF0000u};
    std::vector<Sprite> frame = {{&background, 0, 0, 0xFFFFFFFFu}};
    // x runs from -10 to 69 and y from -10 to 49, so that some sprites hang over an edge of the 64
    // by 48 window or lie outside it.
    for (int i = 0; i < 8; ++i)
        frame.push_back({&sprites[rng() % sprites.size()], int(rng() % 80) - 10, int(rng() % 60) - 10, tints[rng() % 4]});
    for (int n = 0; n < 300; ++n) {
        // Each frame moves, retints, adds, removes or repaints something, or nothing.
        switch (rng() % 7) {
        // The 1 + keeps the background at index 0 out of every edit, as a moved or tinted one
        // would be no base. The modulus needs at least one sprite after it.
        case 0: frame[1 + rng() % (frame.size() - 1)].x += int(rng() % 5) - 2; break;
        case 1: frame[1 + rng() % (frame.size() - 1)].tint = tints[rng() % 4]; break;
        case 2:
            // The offset runs from 1 to frame.size(), so a sprite can go in right above the
            // background, between others or on top.
            frame.insert(frame.begin() + 1 + long(rng() % frame.size()),
                         {&sprites[rng() % sprites.size()], int(rng() % 70) - 5, int(rng() % 50) - 5, tints[rng() % 4]});
            break;
        case 3:
            // Leaves the background and at least one sprite, since the other cases would divide by
            // zero with size() - 1 at 0.
            if (frame.size() > 2)
                frame.erase(frame.begin() + 1 + long(rng() % (frame.size() - 1)));
            break;
        // Flips two colour bytes of one pixel and leaves alpha alone. The list of sprites stays
        // equal, so the change shows in the texture's content only.
        case 4: sprites[rng() % sprites.size()].Pixels()[0] ^= 0x00FF00FFu; break;
        // Changes the drawing order alone. Both picks may be the same sprite, and then the frame
        // stays as it was.
        case 5: std::swap(frame[1 + rng() % (frame.size() - 1)], frame[1 + rng() % (frame.size() - 1)]); break;
        default: break;
        }
        Show(frame);
    }
}

TEST_F(Incremental, OnlyTheChangeIsComposedAgain)
{
    Show({{&background, 0, 0, 0xFFFFFFFFu}, {&sprites[0], 5, 5, 0xFFFFFFFFu}, {&sprites[1], 30, 20, 0x80FFFFFFu}});
    Show({{&background, 0, 0, 0xFFFFFFFFu}, {&sprites[0], 5, 5, 0xFFFFFFFFu}, {&sprites[1], 32, 20, 0x80FFFFFFu}});
    // Even at 22 pixels a side, the moved sprite ends at x 54 and y 42, inside the window, so no
    // clipping enters the expected region. The sprite at 5, 5 ends at 27 at most and stays clear
    // of it.
    const QRect before(30, 20, int(sprites[1].Width), int(sprites[1].Height));
    // Both places count: the old one must show the background again, the new one the sprite. A
    // move by 2 gives a region two pixels wider than the sprite.
    EXPECT_EQ(scene.LastComposed(), QRegion(before) + before.translated(2, 0));
    EXPECT_EQ(device.PresentedRegion(), scene.LastComposed());
    Show({{&background, 0, 0, 0xFFFFFFFFu}, {&sprites[0], 5, 5, 0xFFFFFFFFu}, {&sprites[1], 32, 20, 0x80FFFFFFu}});
    EXPECT_TRUE(scene.LastComposed().isEmpty());
}

TEST_F(Incremental, AChangedTextureIsComposedAgainWhereItIsDrawn)
{
    const std::vector<Sprite> frame = {{&background, 0, 0, 0xFFFFFFFFu}, {&sprites[2], 10, 10, 0xFFFFFFFFu}};
    Show(frame);
    // The same sprites follow at the same places, so only the repainted pixels can cause the
    // second frame to be composed there.
    sprites[2].FillRect(Rect(0, 0, int32_t(sprites[2].Width), int32_t(sprites[2].Height)), 0xFF00FF00u, false);
    Show(frame);
    EXPECT_EQ(scene.LastComposed(), QRegion(10, 10, int(sprites[2].Width), int(sprites[2].Height)));
}

TEST_F(Incremental, WithoutAnOpaqueBaseEveryFrameIsComposedWhole)
{
    TDGTexture translucent = Random(rng, W, H, false);
    const std::vector<Sprite> frame = {{&translucent, 0, 0, 0xFFFFFFFFu}, {&sprites[0], 1, 1, 0xFFFFFFFFu}};
    // The same frame is queued twice. Over an opaque base the second render would compose nothing,
    // so a full region afterwards shows that the translucent base rules out partial composing.
    for (const Sprite& s : frame)
        Queue(scene, s);
    scene.Render();
    for (const Sprite& s : frame)
        Queue(scene, s);
    scene.Render();
    EXPECT_EQ(scene.LastComposed(), QRegion(0, 0, W, H));
    // A tinted background is no base either.
    for (const uint32_t tint : {0xFEFFFFFFu, 0xFFFFFFFEu}) {
        // Each tint is one step off plain white, the first in alpha and the second in the lowest
        // colour byte. Even that little must count as tinted.
        Queue(scene, {&background, 0, 0, tint});
        scene.Render();
        Queue(scene, {&background, 0, 0, tint});
        scene.Render();
        EXPECT_EQ(scene.LastComposed(), QRegion(0, 0, W, H));
    }
}

TEST_F(Incremental, ClearOrAResetComposesTheNextFrameWhole)
{
    const std::vector<Sprite> frame = {{&background, 0, 0, 0xFFFFFFFFu}, {&sprites[0], 3, 3, 0xFFFFFFFFu}};
    Show(frame);
    // The frame after it equals the one before, so only the clear can account for composing the
    // whole window.
    scene.Clear(0xFFFFFFFFu);
    Show(frame);
    EXPECT_EQ(scene.LastComposed(), QRegion(0, 0, W, H));
    // Puts the device in the state that asks for a reset, then resets it. The scene must not rely
    // on the picture composed before.
    device.ForceState(TDGCarad::D3DERR_DEVICENOTRESET);
    device.ResetDevice();
    Show(frame);
    EXPECT_EQ(scene.LastComposed(), QRegion(0, 0, W, H));
    // The whole composing happens once after the reset. The next equal frame is again composed
    // nowhere.
    Show(frame);
    EXPECT_TRUE(scene.LastComposed().isEmpty());
}

} // namespace
