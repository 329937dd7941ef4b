#pragma once
// A fixture for playing rounds through the harness: picks made with the mouse, landings
// waited for or set up for the next frame, and texts read back from their textures.
#include "harness.h"

#include <QPushButton>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class RoundDriver : public testing::Test {
protected:
    void SetUp() override { Fresh(); }
    // A new program on a new folder; the old window goes first, with its seams.
    void Fresh()
    {
        h.reset();
        h = std::make_unique<GameHarness>();
    }

    TForm1& f() { return h->form(); }

    // Past the title prompt; the first round of the mode runs.
    void Start(int mode)
    {
        h->StartGame(mode);
        ASSERT_EQ(f().Waiting, 0);
        ASSERT_EQ(f().Jumper.Moving, 1);
    }

    // The barrel the jumper comes down on next, once it is in the air.
    int NextLanding() { return ((f().JumpTo % 8) + 8) % 8; }
    bool Carries(int b) { return f().Tile[b].Y > f().Barrel[b].Y; }
    bool InTheAir() { return f().Jumper.Y < f().StandingY() - 8; }

    // Frames until the jumper is in the air, picking is open and half a second has passed
    // since the last pick; with `landingWithTile`, also until the next landing barrel still
    // carries its tile.
    bool ReadyToPick(bool landingWithTile)
    {
        return h->FramesUntil(
            [&] {
                return InTheAir() && f().PickEnabled == 1 && h->clock.now - f().PickTime > 520 &&
                       (!landingWithTile || Carries(NextLanding()));
            },
            5000);
    }

    // The left button pressed over barrel b for one frame.
    void Press(int b)
    {
        h->PointAt(h->BarrelPoint(b));
        h->SetButtons(true, false);
        h->Frame();
        h->SetButtons(false, false);
    }

    // Picks the barrel of the next landing; -1 when no pick could be made.
    int PickNextLanding()
    {
        if (!ReadyToPick(true))
            return -1;
        const int b = NextLanding();
        Press(b);
        return f().TargetBarrel == b || f().Tile[b].Moving == 1 ? b : -1;
    }

    // Picks a barrel with its tile that the jumper does not land on next; -1 when none.
    int PickOtherBarrel()
    {
        if (!ReadyToPick(false))
            return -1;
        const int next = NextLanding();
        for (int b = 0; b < 8; ++b) {
            if (b != next && Carries(b)) {
                Press(b);
                return f().TargetBarrel == b ? b : -1;
            }
        }
        return -1;
    }

    // Frames until the next take-off; the barrel it left (-1 when none came).
    int UntilTakeOff()
    {
        if (!h->FramesUntil([&] { return f().TakeoffLatch == 0; }, 2000))
            return -1;
        if (!h->FramesUntil([&] { return f().TakeoffLatch == 1; }, 2000))
            return -1;
        return f().JumpFrom;
    }

    // Frames until the pending pick has been judged.
    bool UntilJudged() { return h->FramesUntil([&] { return f().TargetBarrel < 0; }, 2000); }
    bool UntilNoTileFlies()
    {
        return h->FramesUntil(
            [&] {
                for (const TSprite& t : f().Tile)
                    if (t.Moving)
                        return false;
                return true;
            },
            500);
    }

    // The clock at the start of the next frame (frames are 20 ms apart).
    uint32_t NextFrameTime()
    {
        const uint32_t t = f().LastFrameTime + 20;
        if (int32_t(h->clock.now - t) < 0)
            h->clock.now = t;
        return h->clock.now;
    }

    // The next frame's step tick is a take-off from barrel b, and so a landing on it.
    void LandNextFrameOn(int b)
    {
        TForm1& g = f();
        g.Jumper.Moving = 1;
        g.Jumper.X = g.StandingX(b);
        g.Jumper.Y = g.StandingY();
        g.TakeoffLatch = 0;
        g.LastStepTime = NextFrameTime() - 1000;
    }

    // A pick of barrel t made `since` ms before the next frame, as the mouse leaves it.
    void PendingPick(int t, uint32_t since = 0)
    {
        TForm1& g = f();
        g.TargetBarrel = t;
        g.PickEnabled = 0;
        g.PickTime = NextFrameTime() - since;
        g.ShowCountdown = 1;
        g.SetCursor(0);
        g.BtnLeft->SetEnabled(false);
        g.BtnRight->SetEnabled(false);
        g.BtnPause->SetEnabled(false);
    }

    // The next frame, exactly at its time.
    void NextFrame()
    {
        NextFrameTime();
        h->Idle();
    }

    // Barrel of the character p of idiom k.
    int BarrelOf(int k, int p)
    {
        for (int b = 0; b < 8; ++b)
            if (f().Tile[b].AnsIdx == 4 * k + p)
                return b;
        return -1;
    }

    // Characters 0 to n - 1 of idiom k already in the answer slots, as their landings left them.
    void Collected(int k, int n)
    {
        TForm1& g = f();
        for (int p = 0; p < n; ++p) {
            const int b = BarrelOf(k, p);
            g.AnsBarrel[p] = b;
            g.Tile[b].X = g.AnsSlot[p].X;
            g.Tile[b].Y = g.AnsSlot[p].Y;
            g.Tile[b].Moving = 0;
        }
        g.AnsCount = n;
    }

    // Tile b launched towards slot AnsCount mod 4 so that it arrives in the next frame.
    void ArrivesNextFrame(int b)
    {
        TForm1& g = f();
        const int k = g.AnsCount % 4;
        g.AnsBarrel[k] = b;
        g.Tile[b].Moving = 1;
        g.Tile[b].VX = 0;
        g.Tile[b].VY = -1000;
        g.TargetBarrel = -1;
    }

    // Whether the texture holds the text as the writer renders it.
    bool Shows(const TDGTexture& tex, const QString& text, TSXTextWriter& writer)
    {
        TDGTexture ref;
        f().RenderTextTexture(ref, TForm1::NoBackTex, ToAnsi(text), writer);
        return ref.Width == tex.Width && ref.Height == tex.Height && ref.Pixels() == tex.Pixels();
    }
    bool ShowsPicture(const TDGTexture& tex, const char* entry)
    {
        TDGTexture ref;
        f().LoadArchiveTexture(ref, entry);
        return ref.Width == tex.Width && ref.Height == tex.Height && ref.Pixels() == tex.Pixels();
    }

    // Whether the last presented frame shows the background picture alone.
    bool BackgroundAlone()
    {
        const QImage& img = f().DG.FrontImage();
        const TDGTexture& bg = f().BackgroundTex;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const uint32_t want = uint32_t(x) < bg.Width && uint32_t(y) < bg.Height
                                          ? (bg.Pixel(uint32_t(x), uint32_t(y)) | 0xFF000000u)
                                          : 0xFFFFFFFFu;
                if ((img.pixel(x, y) | 0xFF000000u) != want)
                    return false;
            }
        return true;
    }

    int Count(int sound) const
    {
        int n = 0;
        for (int s : h->sounds)
            n += s == sound;
        return n;
    }

    std::unique_ptr<GameHarness> h;
};
