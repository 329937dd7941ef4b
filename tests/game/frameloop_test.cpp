// The frame loop: pacing, the title prompt, the mouse, the countdown and the device.
#include "harness.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs during the next frame's message pump.
void DuringNextFrame(std::function<void()> f) { QTimer::singleShot(0, QCoreApplication::instance(), std::move(f)); }

} // namespace

// A frame is due once 20 ms have passed since LastFrameTime, which holds the moment the last frame
// began, not when it ended. The clock is set by hand so that both sides of the limit are met
// exactly.
TEST(FramePacing, TwentyMillisecondsApart)
{
    GameHarness h;
    h.Idle();
    const uint32_t first = h->LastFrameTime;
    // The recorded sleep moves the test clock on, so after one idle call the clock stands 17 ms
    // past the start of the frame.
    EXPECT_EQ(first, h.clock.now - 17);  // the frame took no time and slept 17 ms
    EXPECT_EQ(h.clock.sleeps, std::vector<uint32_t>{17});
    const int presents = h->DG.PresentCount();

    // One millisecond short: the idle call must leave both the frame time and the present count
    // alone.
    h.clock.now = first + 19;
    h.Idle();
    EXPECT_EQ(h->LastFrameTime, first);
    EXPECT_EQ(h->DG.PresentCount(), presents);

    h.clock.now = first + 20;
    h.Idle();
    EXPECT_EQ(h->LastFrameTime, first + 20);
    EXPECT_EQ(h->DG.PresentCount(), presents + 1);
}

// The sleep is what is left of 20 ms after the frame's own work, less 3: a frame of 15 ms sleeps
// 20 - 15 - 3 = 2, one of 16 sleeps 1. From 17 ms on nothing is left, and no sleep may be asked
// for at all, not even one of 0.
TEST(FramePacing, SleepsUntilThreeMillisecondsBeforeTheNextFrame)
{
    struct Case {
        uint32_t frameTakes;
        std::vector<uint32_t> sleeps;
    };
    for (const Case& c : {Case{0, {17}}, Case{15, {2}}, Case{16, {1}}, Case{17, {}}, Case{25, {}}}) {
        GameHarness h;
        h.Frame();
        // The first frame has left a sleep of its own; it must not count for the case.
        h.clock.sleeps.clear();
        h.clock.now = h->LastFrameTime + 20;
        const uint32_t start = h.clock.now;
        // The message pump is part of the frame, so moving the clock there makes the frame take
        // that long.
        DuringNextFrame([&h, c] { h.clock.now += c.frameTakes; });
        h.Idle();
        EXPECT_EQ(h->LastFrameTime, start);
        EXPECT_EQ(h.clock.sleeps, c.sleeps) << "frame of " << c.frameTakes << " ms";
    }
}

// After a frame of 30 ms the next begins at start + 30. The beat is counted again from there: the
// loop neither waits for the next multiple of 20 nor draws extra frames to catch up.
TEST(FramePacing, LateFrameIsFollowedAtOnce)
{
    GameHarness h;
    h.Frame();
    h.clock.now = h->LastFrameTime + 20;
    const uint32_t start = h.clock.now;
    DuringNextFrame([&h] { h.clock.now += 30; });
    h.Idle();
    h.Idle();
    EXPECT_EQ(h->LastFrameTime, start + 30);
}

// The clock starts 256 ms before its 32-bit value wraps to 0, and 40 frames of 20 ms take about
// 800 ms, so the wrap falls in the middle of the run. Frame times must therefore be compared by
// unsigned difference, not by which is larger.
TEST(FramePacing, GoesOnAcrossTheClockWrap)
{
    GameHarness h({.clockStart = 0xFFFFFF00u});
    const int before = h->DG.PresentCount();
    h.Frames(40);
    EXPECT_LT(h.clock.now, 0x1000u);
    EXPECT_EQ(h->DG.PresentCount(), before + 40);
}

// The hook has to be in place before the form is created, because the notice is raised inside its
// start-up. Form1 is already set by then, so an idle event can reach a form that is only half
// built.
TEST(FramePacing, NothingRunsBeforeStartUpHasFinished)
{
    // A notice box during start-up runs the message loop, which raises the idle event.
    int idleCalls = 0;
    GameHarness h({.beforeCreate = [&](GameHarness& g) {
        g.launcher.failStarts = true;
        g.dialogs.onTell = [&](const QString&) {
            ASSERT_NE(Form1, nullptr);
            // Starts as true, so the check below proves that the handler itself wrote false even
            // though it did no frame.
            bool done = true;
            const uint32_t before = Form1->LastFrameTime;
            Form1->ApplicationEvents1Idle(done);
            EXPECT_FALSE(done);
            EXPECT_EQ(Form1->LastFrameTime, before);
            ++idleCalls;
        };
    }});
    EXPECT_EQ(idleCalls, 1);
    EXPECT_EQ(h->DG.PresentCount(), 0);
    h.dialogs.onTell = nullptr;
    h.Frame();
    EXPECT_EQ(h->DG.PresentCount(), 1);
}

// Mode 1 is answered and no save exists, so the mode question is the only one that can come.
TEST(TitlePrompt, NotBeforeFiveSecondsAndOnlyOnce)
{
    GameHarness h;
    const uint32_t start = h->StartTime;
    h.dialogs.defaultAnswer = mrYes;
    ASSERT_TRUE(h.FramesUntil([&] { return h.clock.now - start >= 4990; }));
    EXPECT_TRUE(h.dialogs.asked.empty());
    EXPECT_FALSE(h->G1->Enabled());
    ASSERT_TRUE(h.FramesUntil([&] { return h->G1->Enabled(); }, 2000));
    EXPECT_GE(h->LastFrameTime - start, 5000u);
    ASSERT_EQ(h.dialogs.asked.size(), 1u);
    EXPECT_EQ(h.dialogs.asked[0], QStringLiteral("「気まぐれジャンプ」でゲームを始めますか？"));
    // The jumper stands at its height, where it was.
    EXPECT_EQ(h->Jumper.Moving, 0);
    EXPECT_EQ(h->Jumper.Y, h->StandingY());
    EXPECT_GE(h->Jumper.X, h->Barrel[0].X);
    EXPECT_LE(h->Jumper.X, h->Barrel[7].X);
    EXPECT_TRUE(h->BtnLeft->Enabled());
    EXPECT_TRUE(h->BtnRight->Enabled());
    EXPECT_EQ(h->BtnLeft->FontColor(), clRed);
    EXPECT_TRUE(h->S1->Enabled());
    EXPECT_TRUE(h->H1->Enabled());
    EXPECT_EQ(h->ShowMsg1, 1);
    EXPECT_EQ(h->Waiting, 1);
    // 300 frames are about six seconds, longer than the first wait, so a prompt that armed itself
    // again would be seen.
    h.Frames(300);
    EXPECT_EQ(h.dialogs.asked.size(), 1u);
}

// Time is already up here, so only the place of the jumper decides. Y grows downwards: standing
// height - 9 is too high, - 8 is near enough. Sideways, the X of the first and of the last barrel
// are both still inside.
TEST(TitlePrompt, WaitsForTheJumperNearItsHeightOverTheRow)
{
    GameHarness h;
    h.Advance(6000);
    // In the air, more than 8 pixels above its standing height: no prompt.
    h->Jumper.Moving = 0;
    h->Jumper.X = h->Barrel[3].X;
    h->Jumper.Y = h->StandingY() - 9;
    h.Frame();
    EXPECT_FALSE(h->G1->Enabled());
    // Beyond the last barrel: no prompt.
    h->Jumper.Y = h->StandingY() - 8;
    // The height passes from here on, so a refusal can only come from X.
    h->Jumper.X = h->Barrel[7].X + 1;
    h.Frame();
    EXPECT_FALSE(h->G1->Enabled());
    h->Jumper.X = h->Barrel[0].X - 1;
    h.Frame();
    EXPECT_FALSE(h->G1->Enabled());
    // 8 pixels above, over the row: the prompt, and the jumper is set down there.
    h->Jumper.X = h->Barrel[0].X;
    h.Frame();
    EXPECT_TRUE(h->G1->Enabled());
    EXPECT_EQ(h->Jumper.X, h->Barrel[0].X);
    EXPECT_EQ(h->Jumper.Y, h->StandingY());
}

// Only yes gives mode 1; no and a closed box both give mode 0. The continue question depends on
// the save of the chosen mode alone, and a cleared save raises none, although its best score is
// still taken.
TEST(TitlePrompt, AnswersChooseTheModeAndTheContinueQuestion)
{
    struct Case {
        const char* name;
        int answer;               // to the mode question
        // Which save files lie in Data before the start; cleared0 matters only together with
        // file0.
        bool file0, cleared0, file1;
        int mode;
        bool continueAsked;
    };
    for (const Case& c : {Case{"yes", mrYes, false, false, false, 1, false},
                          Case{"no", mrNo, false, false, false, 0, false},
                          Case{"closed", mrCancel, false, false, false, 0, false},
                          Case{"saved0", mrNo, true, false, false, 0, true},
                          Case{"cleared0", mrNo, true, true, false, 0, false},
                          Case{"saved1", mrYes, false, false, true, 1, true},
                          Case{"otherModeSaved", mrYes, true, false, false, 1, false}}) {
        GameHarness h({.prepare = [&](const std::string& dir) {
            auto write = [&](int n, bool cleared) {
                TSaveRecord r{};
                r.Mode = n;
                r.Cleared = cleared;
                // A different score for each mode, 1234 and 1235, shows which file was read.
                r.BestScore = 1234 + n;
                QFile f(QString::fromStdString(dir + "Data/Mode" + std::to_string(n) + ".dat"));
                f.open(QIODevice::WriteOnly);
                f.write(reinterpret_cast<const char*>(&r), sizeof r);
            };
            if (c.file0)
                write(0, c.cleared0);
            if (c.file1)
                write(1, false);
        }});
        // The second answer is for the continue question and goes unused in the cases that do not
        // ask it.
        h.dialogs.answers = {c.answer, mrNo};
        ASSERT_TRUE(h.FramesUntil([&] { return h->G1->Enabled(); })) << c.name;
        EXPECT_EQ(h->Mode, c.mode) << c.name;
        EXPECT_EQ(h.dialogs.asked.size(), c.continueAsked ? 2u : 1u) << c.name;
        if (c.continueAsked) {
            EXPECT_EQ(h.dialogs.asked[1], QStringLiteral("以前の続きからゲームを始めますか？"));
        }
        EXPECT_EQ(h->MenuMode0->Checked(), c.mode == 0) << c.name;
        EXPECT_EQ(h->MenuMode1->Checked(), c.mode == 1) << c.name;
        const bool hasFile = c.mode == 0 ? c.file0 : c.file1;
        EXPECT_EQ(h->BestScore, hasFile ? 1234 + c.mode : 0) << c.name;
        // The best score in six digits.
        EXPECT_EQ(h->BestTex.Width, uint32_t(h->FScoreWriter->TextWidth(TForm1::ZeroPad(6, h->BestScore)) +
                                             h->FScoreWriter->TextWidth("a") / 2));
    }
}

class Play : public testing::Test {
protected:
    void SetUp() override { h = std::make_unique<GameHarness>(); }
    // A round of the given mode running, picking open.
    void Start(int mode)
    {
        h->StartGame(mode);
        ASSERT_EQ(h->form().Waiting, 0);
    }
    // The first barrel that carries its tile, other than `not`.
    int BarrelWithTile(int notThis = -1)
    {
        // Y grows downwards and a tile on its barrel is centred in it, so its Y is larger than the
        // barrel's; a tile that has left for its answer place does not pass.
        for (int i = 0; i < 8; ++i)
            if (i != notThis && h->form().Tile[i].Y > h->form().Barrel[i].Y)
                return i;
        return -1;
    }
    std::unique_ptr<GameHarness> h;
};

// A pick closes picking, gives back the plain cursor, starts the countdown and locks the pause and
// direction buttons, all within the frame that reads the mouse.
TEST_F(Play, LeftPressOnABarrelPicksIt)
{
    Start(1);
    TForm1& f = h->form();
    ASSERT_EQ(f.PickEnabled, 1);
    EXPECT_EQ(f.Cursor(), 1);
    h->sounds.clear();
    h->PointAt(h->BarrelPoint(2));
    h->SetButtons(true, false);
    const uint32_t now = h->clock.now;
    h->Frame();
    EXPECT_EQ(f.TargetBarrel, 2);
    EXPECT_GE(f.PickTime, now);
    EXPECT_EQ(f.PickEnabled, 0);
    EXPECT_EQ(f.Cursor(), 0);
    EXPECT_EQ(f.ShowCountdown, 1);
    EXPECT_FALSE(f.BtnPause->Enabled());
    EXPECT_FALSE(f.BtnLeft->Enabled());
    ASSERT_FALSE(h->sounds.empty());
    EXPECT_EQ(h->sounds[0], 5);
}

// All edges belong to the rectangle: X runs from x - 10 to x + bw and Y from y to y + bh + 20.
// Each miss lies exactly one pixel outside one edge.
TEST_F(Play, HitRectangleReachesTenLeftAndTwentyBelow)
{
    Start(1);
    TForm1& f = h->form();
    // Barrels are placed in client coordinates while the pointer is set on the screen, so the
    // origin is added.
    const QPoint o = h->ClientOrigin();
    const int x = f.Barrel[4].X, y = f.Barrel[4].Y, bw = f.BarrelWidth(), bh = f.BarrelHeight();
    struct Case {
        QPoint p;
        bool hit;
    };
    for (const Case& c : {Case{{x - 10, y}, true}, Case{{x - 11, y}, false}, Case{{x + bw, y + bh + 20}, true},
                          Case{{x + bw + 1, y}, false}, Case{{x, y + bh + 21}, false}, Case{{x, y - 1}, false}}) {
        f.PickEnabled = 1;
        f.TargetBarrel = -1;
        // Far enough back that the half second between picks cannot refuse the click.
        f.PickTime = h->clock.now - 1000;
        h->PointAt(o + c.p);
        h->SetButtons(true, false);
        h->Frame();
        EXPECT_EQ(f.TargetBarrel, c.hit ? 4 : -1) << c.p.x() << "," << c.p.y();
        EXPECT_EQ(f.PickEnabled, c.hit ? 0 : 1);
    }
}

TEST_F(Play, NoPickWithinHalfASecondOrOnABarrelWithoutItsTile)
{
    Start(1);
    TForm1& f = h->form();
    // In the air, far from the next landing, which would judge a pick at once.
    ASSERT_TRUE(h->FramesUntil([&] { return f.Jumper.Y < f.StandingY() - 20; }, 100));
    f.PickTime = h->clock.now;
    h->PointAt(h->BarrelPoint(1));
    h->SetButtons(true, false);
    h->Frame();
    EXPECT_EQ(f.TargetBarrel, -1);
    f.PickTime = h->clock.now - 500;
    h->Frame();
    // More than 500 ms have passed by now: the held button picks.
    EXPECT_EQ(f.TargetBarrel, 1);

    f.TargetBarrel = -1;
    f.PickEnabled = 1;
    // The wait is over and picking is open, so only the missing tile can refuse. A tile level with
    // its barrel already counts as gone, since the comparison is strict.
    f.PickTime = h->clock.now - 1000;
    f.Tile[3].Y = f.Barrel[3].Y;
    h->PointAt(h->BarrelPoint(3));
    h->Frame();
    EXPECT_EQ(f.TargetBarrel, -1);
    EXPECT_EQ(f.PickEnabled, 1);
}

// Apples are used from the end: with 3 left, Apple[2] is laid. The caption shows 2 at once, but
// AppleCount stays 3 while the apple lies there. The button is still held over barrel 6, and
// ForcedBarrel being taken blocks a second apple.
TEST_F(Play, RightPressLaysOneAppleAtATime)
{
    Start(1);
    TForm1& f = h->form();
    f.AppleCount = 3;
    h->PointAt(h->BarrelPoint(5));
    h->SetButtons(false, true);
    h->Frame();
    EXPECT_EQ(f.ForcedBarrel, 5);
    EXPECT_EQ(f.Apple[2].BarrelIdx, 5);
    EXPECT_EQ(f.AppleCount, 3);
    auto width = [&](const QString& s) {
        return uint32_t(f.FInfoWriter->TextWidth(ToAnsi(s)) + f.FInfoWriter->TextWidth("a") / 2);
    };
    EXPECT_EQ(f.AppleCountTex.Width, width(QStringLiteral("残り:2")));
    h->PointAt(h->BarrelPoint(6));
    h->Frame();
    EXPECT_EQ(f.ForcedBarrel, 5);
    EXPECT_EQ(f.Apple[1].BarrelIdx, -1);
}

TEST_F(Play, NoAppleWithoutApplesOrInTheOneBarrelMode)
{
    Start(0);
    TForm1& f = h->form();
    h->PointAt(h->BarrelPoint(5));
    h->SetButtons(false, true);
    h->Frame();
    EXPECT_EQ(f.ForcedBarrel, -1);
    // The button stays down; now the mode allows apples and the empty count has to refuse.
    f.Mode = 1;
    f.AppleCount = 0;
    h->Frame();
    EXPECT_EQ(f.ForcedBarrel, -1);
}

// The value is 1000 - (since - 40), held between 0 and 1000: 41 ms gives 999, 540 gives 500, 1040
// gives 0, and 5000 stays at 0.
TEST_F(Play, CountdownFallsFromAThousandAfterFortyMilliseconds)
{
    Start(1);
    TForm1& f = h->form();
    struct Case {
        uint32_t since;
        int32_t value;
    };
    for (const Case& c : {Case{0, 1000}, Case{40, 1000}, Case{41, 999}, Case{540, 500}, Case{1040, 0}, Case{5000, 0}}) {
        f.TargetBarrel = 6;
        f.PickEnabled = 0;
        f.Jumper.Moving = 1;
        // No step tick, so nothing lands.
        f.StepInterval = 1 << 30;
        f.LastStepTime = h->clock.now;
        // Exactly one frame interval on, so the idle call runs a frame at this very time and the
        // age of the pick is c.since to the millisecond.
        h->clock.now = f.LastFrameTime + 20;
        f.PickTime = h->clock.now - c.since;
        h->Idle();
        EXPECT_EQ(f.Countdown, c.value) << c.since;
        EXPECT_EQ(f.TargetBarrel, 6);
    }
}

// In mode 0 with 20 solved, a pick is not left waiting for the landing: once its time is up it is
// dropped, counted as a miss and shown by the banner, and the pause button comes back. The gauge
// shows what remains, 10 - 1 = 9.
TEST_F(Play, LateStagePickThatRunsOutIsAMiss)
{
    Start(0);
    TForm1& f = h->form();
    f.Solved = 20;
    f.ProgressBarMissCount->SetMax(10);
    f.Misses = 0;
    f.TargetBarrel = 2;
    f.PickEnabled = 0;
    f.StepInterval = 1 << 30;
    f.LastStepTime = h->clock.now;
    h->clock.now = f.LastFrameTime + 20;
    // One millisecond beyond the 1040 at which the countdown reaches 0.
    f.PickTime = h->clock.now - 1041;
    h->sounds.clear();
    h->Idle();
    EXPECT_EQ(f.TargetBarrel, -1);
    EXPECT_EQ(f.Misses, 1);
    EXPECT_EQ(f.ShowBanner, 1);
    EXPECT_EQ(f.ProgressBarMissCount->Position(), 9);
    EXPECT_EQ(h->sounds, std::vector<int>{4});
    EXPECT_TRUE(f.BtnPause->Enabled());
    EXPECT_EQ(f.GameOver, 0);

    // The miss that empties the gauge ends the game; that idle call draws nothing.
    f.Misses = 9;
    f.TargetBarrel = 2;
    h->clock.now = f.LastFrameTime + 20;
    f.PickTime = h->clock.now - 2000;
    h->sounds.clear();
    // The tenth miss reaches the gauge's maximum of 10. The game ends within the idle call, which
    // leaves before presenting; the next frame draws again.
    const int presents = f.DG.PresentCount();
    h->Idle();
    EXPECT_EQ(f.GameOver, 1);
    EXPECT_EQ(h->sounds, (std::vector<int>{4, 7}));
    EXPECT_EQ(f.DG.PresentCount(), presents);
    h->Frame();
    EXPECT_EQ(f.DG.PresentCount(), presents + 1);
}

// 25 solved is more than the 20 that sufficed in mode 0, yet in mode 1 the pick stays and no miss
// is counted, however long the countdown has stood at 0.
TEST_F(Play, RunOutPickBelowTheLateStageWaitsForTheLanding)
{
    Start(1);
    TForm1& f = h->form();
    f.Solved = 25;
    f.TargetBarrel = 2;
    f.PickEnabled = 0;
    f.StepInterval = 1 << 30;
    f.LastStepTime = h->clock.now;
    h->clock.now = f.LastFrameTime + 20;
    f.PickTime = h->clock.now - 3000;
    h->Idle();
    EXPECT_EQ(f.Countdown, 0);
    EXPECT_EQ(f.TargetBarrel, 2);
    EXPECT_EQ(f.Misses, 0);
}

// Row 30 still belongs to the band and row 31 does not. Moving back down to 200 does not bring
// cursor 1 back by itself.
TEST_F(Play, CursorBandAtTheTop)
{
    Start(1);
    TForm1& f = h->form();
    ASSERT_EQ(f.Cursor(), 1);
    f.FormMouseMove(100, 31);
    EXPECT_EQ(f.Cursor(), 1);
    f.FormMouseMove(100, 30);
    EXPECT_EQ(f.Cursor(), 0);
    f.FormMouseMove(100, 200);
    EXPECT_EQ(f.Cursor(), 0);
}

TEST_F(Play, LostDeviceDrawsNothingWhileInputGoesOn)
{
    Start(1);
    TForm1& f = h->form();
    f.DG.ForceState(TDGCarad::D3DERR_DEVICELOST);
    const int presents = f.DG.PresentCount();
    // A copy, to compare with after the frames: with the device lost the jumper must stand still
    // as well, while the mouse is still read and a pick taken.
    const TSprite jumper = f.Jumper;
    h->PointAt(h->BarrelPoint(BarrelWithTile()));
    h->SetButtons(true, false);
    h->Frames(5);
    EXPECT_EQ(f.DG.PresentCount(), presents);
    EXPECT_EQ(f.Jumper.X, jumper.X);
    EXPECT_GE(f.TargetBarrel, 0);
    // A device that needs a reset is reset, and that frame draws nothing.
    f.DG.ForceState(TDGCarad::D3DERR_DEVICENOTRESET);
    h->Frame();
    EXPECT_EQ(f.DG.PresentCount(), presents);
    h->Frame();
    EXPECT_EQ(f.DG.PresentCount(), presents + 1);
}

// G1Click asks for a frame while another is still running. The inner request must be dropped, or
// one pass would present twice and the frame code would run inside itself.
TEST_F(Play, FrameAskedForInsideAFrameIsNotDrawn)
{
    Start(1);
    TForm1& f = h->form();
    const int presents = f.DG.PresentCount();
    // Opening a top menu while a frame pumps its messages pauses the game; the frame in
    // progress shows it.
    DuringNextFrame([&f] { f.G1Click(); });
    h->Frame();
    EXPECT_EQ(f.Paused, 1);
    // One more present, not two: only the outer frame was drawn, and it already shows the pause.
    EXPECT_EQ(f.DG.PresentCount(), presents + 1);
}
