// The jumper: step timer, take-off and its note, the choice of the next jump in each mode,
// the apple, the jump count, the arc and the wrap, the latch, the fade and stopping.
#include "harness.h"

#include "random.h"

#include <QPushButton>
#include <gtest/gtest.h>
#include <deque>
#include <string>
#include <vector>

namespace {

// The jumper's geometry comes from the game's pictures: 52-pixel barrels 72 apart from X 2,
// the standing X and height from the jumper's size.
int Sx(const TForm1& f, int b) { return f.StandingX(b); }

// The arc's height: (x − apex)² × factor rounded to the nearest integer, halves to even,
// worked out exactly (factor in thousandths), plus 10.
int ArcY(int d, int jumpLen)
{
    static const long long thousandths[4] = {138, 37, 16, 9};
    const long long num = (long long)d * d * thousandths[jumpLen - 1];
    long long q = num / 1000;
    const long long r = num % 1000;
    if (r > 500 || (r == 500 && (q & 1)))
        q += 1;
    return int(q) + 10;
}

// Random draws scripted in order; every draw asked is recorded with its n.
struct Draws {
    std::deque<int> values;
    std::vector<int> asked;
    void Install()
    {
        SetRandomScript([this](int32_t n) {
            asked.push_back(n);
            if (values.empty())
                return 0;
            const int v = values.front();
            values.pop_front();
            return v;
        });
    }
    ~Draws() { SetRandomScript(nullptr); }
};

// A round of the mode running with `solved` idioms solved (its stage set as a round start
// sets it).
void StartAt(GameHarness& h, int mode, int solved)
{
    h.dialogs.answers = {mode == 1 ? mrYes : mrNo, mrNo};
    ASSERT_TRUE(h.FramesUntil([&] { return h->G1->Enabled(); }));
    h.dialogs.answers.clear();
    h->Solved = solved;
    h->BtnRight->Widget()->click();
    ASSERT_EQ(h->Waiting, 0);
    ASSERT_EQ(h->Jumper.Moving, 1);
}

// The next frame runs a step tick.
void Tick(GameHarness& h)
{
    h->LastStepTime = h->LastFrameTime + 20 - uint32_t(h->StepInterval);
    h.Frame();
}

// In flight from barrel `from` towards `to` (JumpLen |to − from|, no wrap), not near any
// take-off window, latch released.
void InFlight(GameHarness& h, int from, int to)
{
    TForm1& f = h.form();
    f.JumpFrom = from;
    f.JumpTo = to;
    f.JumpLen = std::abs(to - from);
    f.Jumper.DirLeft = to < from;
    f.Jumper.VX = to < from ? -2 : 2;
    f.TakeoffLatch = 0;
    f.Jumper.X = (Sx(f, from) + Sx(f, to)) / 2 + 1;
    f.Jumper.Y = 40;
}

// Standing on barrel b, ready to take off.
void OnBarrel(GameHarness& h, int b)
{
    TForm1& f = h.form();
    f.Jumper.X = Sx(f, b);
    f.Jumper.Y = f.StandingY();
    f.TakeoffLatch = 0;
}

std::vector<int> Notes(const std::vector<int>& sounds)
{
    std::vector<int> out;
    for (int s : sounds)
        if (s >= 9 && s <= 16)
            out.push_back(s);
    return out;
}

// Runs a scenario twice: as it is, and with the clock started so that it wraps round
// `wrapAfter` ms after the moment the scenario marks. Both runs must tell the same story.
struct Story {
    std::vector<std::string> events;
    uint32_t mark = 0;
    bool marked = false;
    void Mark(uint32_t t)
    {
        mark = t;
        marked = true;
    }
};

void AcrossTheWrap(uint32_t wrapAfter, const std::function<void(GameHarness&, Story&)>& scenario)
{
    Story plain, wrapped;
    {
        GameHarness h({.clockStart = 100000});
        scenario(h, plain);
    }
    ASSERT_TRUE(plain.marked);
    const uint32_t start = 0u - (plain.mark - 100000u) - wrapAfter;
    {
        GameHarness h({.clockStart = start});
        scenario(h, wrapped);
        EXPECT_LT(h.clock.now, start) << "the clock did not wrap";
    }
    EXPECT_EQ(wrapped.mark, 0u - wrapAfter);
    EXPECT_EQ(plain.events, wrapped.events);
}

} // namespace

TEST(JumperStepTimer, OneTickPerIntervalRoundedUpToWholeFrames)
{
    struct Case {
        int interval;
        const char* ticks;  // per frame, 20 ms apart, counted from a tick
    };
    for (const Case& c : {Case{18, "1111111111"}, Case{20, "1111111111"}, Case{21, "0101010101"},
                          Case{40, "0101010101"}, Case{41, "0010010010"}, Case{49, "0010010010"}}) {
        AcrossTheWrap(90, [&](GameHarness& h, Story& story) {
            StartAt(h, 0, 0);
            TForm1& f = h.form();
            h.Frames(3);
            InFlight(h, 3, 4);
            f.StepInterval = c.interval;
            f.LastStepTime = f.LastFrameTime;
            story.Mark(f.LastFrameTime);
            std::string ticks;
            for (int i = 0; i < 10; ++i) {
                const int x = f.Jumper.X;
                const uint32_t last = f.LastStepTime;
                h.Frame();
                const bool ticked = f.LastStepTime != last;
                ticks += ticked ? '1' : '0';
                // A tick moves the jumper 2 pixels; LastStepTime is the clock of that frame.
                EXPECT_EQ(f.Jumper.X - x, ticked ? 2 : 0);
                if (ticked) {
                    EXPECT_EQ(f.LastStepTime, f.LastFrameTime);
                }
            }
            EXPECT_EQ(ticks, c.ticks) << c.interval;
            story.events.push_back(ticks);
        });
    }
}

TEST(JumperStepTimer, AtMostOneTickPerFrameAndNoneWhileStopped)
{
    GameHarness h;
    StartAt(h, 0, 0);
    TForm1& f = h.form();
    h.Frames(3);
    InFlight(h, 3, 4);
    f.StepInterval = 18;
    // A frame late by a second still moves the jumper one step.
    h.Advance(1000);
    const int x = f.Jumper.X;
    h.Frame();
    EXPECT_EQ(f.Jumper.X, x + 2);
    EXPECT_EQ(f.LastStepTime, f.LastFrameTime);
    h.Frame();
    EXPECT_EQ(f.Jumper.X, x + 4);

    f.Jumper.Moving = 0;
    const uint32_t last = f.LastStepTime;
    h.Frames(10);
    EXPECT_EQ(f.Jumper.X, x + 4);
    EXPECT_EQ(f.LastStepTime, last);
}

TEST(JumperTakeOff, WithinTwoPixelsOfStandingXAndAtMostFiveAbove)
{
    GameHarness h;
    StartAt(h, 0, 0);
    TForm1& f = h.form();
    h.Frames(3);
    const int sx = Sx(f, 4), sy = f.StandingY();
    for (int dx : {-3, -2, 0, 2, 3}) {
        for (int dy : {-6, -5, 0, 4}) {
            InFlight(h, 3, 4);
            f.Jumper.X = sx + dx;
            f.Jumper.Y = sy + dy;
            h.sounds.clear();
            Tick(h);
            const bool takeOff = dx >= -2 && dx <= 2 && dy >= -5;
            EXPECT_EQ(Notes(h.sounds), takeOff ? std::vector<int>{13} : std::vector<int>{}) << dx << "," << dy;
            EXPECT_EQ(f.JumpFrom, takeOff ? 4 : 3) << dx << "," << dy;
            EXPECT_EQ(f.TakeoffLatch, takeOff ? 1 : 0) << dx << "," << dy;
            // Put exactly on the barrel, then the first step.
            EXPECT_EQ(f.Jumper.X, takeOff ? sx + 2 : sx + dx + 2) << dx << "," << dy;
            if (takeOff) {
                EXPECT_EQ(f.JumpTo, 5);
                EXPECT_EQ(f.Jumper.Y, ArcY(-34, 1));
            }
        }
    }
}

TEST(JumperTakeOff, NoteByBarrelExceptInTheOneBarrelModeFromTenSolved)
{
    struct Case {
        int mode, solved;
        bool notes;
    };
    for (const Case& c : {Case{0, 0, true}, Case{0, 9, true}, Case{0, 10, false}, Case{1, 0, true}, Case{1, 25, true}}) {
        GameHarness h;
        StartAt(h, c.mode, c.solved);
        h.Frames(3);
        for (int b = 0; b < 8; ++b) {
            OnBarrel(h, b);
            h.sounds.clear();
            Tick(h);
            EXPECT_EQ(h->JumpFrom, b);
            EXPECT_EQ(Notes(h.sounds), c.notes ? std::vector<int>{9 + b} : std::vector<int>{})
                << "mode " << c.mode << " solved " << c.solved << " barrel " << b;
        }
    }
}

TEST(JumperTakeOff, LatchHoldsUntilMoreThanEightPixelsUp)
{
    GameHarness h;
    StartAt(h, 0, 0);
    TForm1& f = h.form();
    h.Frames(3);
    const int sy = f.StandingY();
    struct Case {
        int dy;
        uint8_t latchAfter;
    };
    for (const Case& c : {Case{0, 1}, Case{-5, 1}, Case{-8, 1}, Case{-9, 0}}) {
        InFlight(h, 3, 4);
        f.TakeoffLatch = 1;
        f.Jumper.X = Sx(f, 4);
        f.Jumper.Y = sy + c.dy;
        h.sounds.clear();
        Tick(h);
        EXPECT_TRUE(Notes(h.sounds).empty()) << c.dy;
        EXPECT_EQ(f.JumpFrom, 3) << c.dy;
        EXPECT_EQ(f.TakeoffLatch, c.latchAfter) << c.dy;
    }
    // Released, the same spot takes off.
    InFlight(h, 3, 4);
    f.Jumper.X = Sx(f, 4);
    f.Jumper.Y = sy - 5;
    Tick(h);
    EXPECT_EQ(f.JumpFrom, 4);

    // In a real jump the latch goes on the first tick that finds the jumper more than 8
    // pixels up, and the jumper takes off at the next barrel only.
    OnBarrel(h, 2);
    std::vector<int> from;
    int releasedAt = -1;
    for (int i = 0; i < 80; ++i) {
        const int y = f.Jumper.Y;
        Tick(h);
        if (releasedAt < 0 && f.TakeoffLatch == 0) {
            releasedAt = i;
            EXPECT_LT(y, sy - 8);
        }
        if (from.empty() || from.back() != f.JumpFrom)
            from.push_back(f.JumpFrom);
    }
    EXPECT_EQ(releasedAt, 1);
    EXPECT_EQ(from, (std::vector<int>{2, 3, 4}));
}

TEST(JumperFirstJump, BesideOrOnAnyBarrelTheRoundTakesOffFromThatBarrel)
{
    // The title prompt stops the jumper on a barrel or a step or two of 2 pixels beside it,
    // on either side; whichever arrow starts the round, it takes off from that barrel, the
    // two at the ends of the row as any other.
    GameHarness h;
    TForm1& f = h.form();
    h.Advance(6000);
    h.dialogs.answers = {mrNo, mrNo};
    ASSERT_TRUE(h.FramesUntil([&] { return f.G1->Enabled(); }, 2000));
    h.dialogs.defaultAnswer = mrYes;
    for (int b = 0; b < 8; ++b) {
        for (int dx : {-4, -2, 0, 2, 4}) {
            for (bool left : {false, true}) {
                const std::string at = "barrel " + std::to_string(b) + (dx < 0 ? " " : " +") + std::to_string(dx) +
                                       (left ? " ←" : " →");
                f.Jumper.X = Sx(f, b) + dx;
                f.Jumper.Y = f.StandingY();
                f.NewGameMode0();
                ASSERT_EQ(f.Jumper.X, Sx(f, b) + dx) << at;
                (left ? f.BtnLeft : f.BtnRight)->Widget()->click();
                ASSERT_EQ(f.Jumper.Moving, 1) << at;
                EXPECT_EQ(f.Jumper.X, Sx(f, b)) << at;
                EXPECT_EQ(f.Jumper.Y, f.StandingY()) << at;
                h.sounds.clear();
                Tick(h);
                EXPECT_EQ(Notes(h.sounds), std::vector<int>{9 + b}) << at;
                EXPECT_EQ(f.JumpFrom, b) << at;
                EXPECT_EQ(f.Jumper.X, Sx(f, b) + (left ? -2 : 2)) << at;
            }
        }
    }
}

TEST(JumperNextJump, OneBarrelModeDrawsADirectionOnlyForAPendingPick)
{
    struct Case {
        int target, ansCount, dirBefore;
        std::vector<int> asked;
        int dirAfter;
    };
    for (const Case& c : {Case{-1, 0, 0, {}, 0}, Case{-1, 3, 1, {}, 1}, Case{6, 0, 0, {2}, 1}, Case{6, 6, 1, {2}, 0},
                          Case{6, 7, 0, {}, 0}}) {
        GameHarness h;
        StartAt(h, 0, 0);
        TForm1& f = h.form();
        h.Frames(3);
        InFlight(h, 3, 4);
        f.JumpLen = 3;
        f.Jumper.DirLeft = c.dirBefore;
        f.Jumper.VX = c.dirBefore ? -2 : 2;
        OnBarrel(h, 4);
        f.AnsCount = c.ansCount;
        f.TargetBarrel = c.target;
        f.PickEnabled = c.target >= 0 ? 0 : 1;
        Draws draws;
        draws.values = {c.dirBefore ? 0 : 1};
        draws.Install();
        Tick(h);
        EXPECT_EQ(draws.asked, c.asked) << c.target << " " << c.ansCount;
        EXPECT_EQ(f.Jumper.DirLeft, c.dirAfter);
        EXPECT_EQ(f.JumpLen, 1);
        EXPECT_EQ(f.JumpTo, c.dirAfter ? 3 : 5);
        EXPECT_EQ(f.Jumper.VX, c.dirAfter ? -2 : 2);
        EXPECT_EQ(f.BtnRight->FontColor(), c.dirAfter ? clRed : clGreen);
        EXPECT_EQ(f.BtnLeft->FontColor(), c.dirAfter ? clGreen : clRed);
        EXPECT_EQ(f.Jumps, 0);
        // The pick was judged on this tick: a miss.
        EXPECT_EQ(f.TargetBarrel, -1);
    }
}

TEST(JumperNextJump, RandomJumpModeRandomOrLookAhead)
{
    struct Case {
        const char* name;
        int from, dirBefore, jumps, ansCount;
        std::vector<int> tiles;  // barrels still carrying their tile
        bool random;             // else the look-ahead
        int jumpLen;             // of the look-ahead
    };
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7};
    for (const Case& c : {
             Case{"first jump of the idiom", 6, 1, 0, 7, {2, 6}, true, 0},
             Case{"left, 4 to the last tile", 6, 1, 3, 7, {2, 6}, false, 4},
             Case{"right, nothing ahead in the row", 6, 0, 3, 7, {2, 6}, true, 0},
             Case{"nearest first", 6, 1, 3, 7, {2, 5, 6}, false, 1},
             Case{"five away is out of reach", 6, 1, 3, 7, {1, 6}, true, 0},
             Case{"never wraps", 1, 1, 3, 7, {1, 7}, true, 0},
             Case{"from a barrel without its tile", 3, 0, 3, 7, {7}, false, 4},
             Case{"not the last character", 6, 1, 3, 6, {2, 6}, true, 0},
             Case{"mid-round", 6, 1, 3, 2, all, true, 0},
         }) {
        GameHarness h;
        StartAt(h, 1, 0);
        TForm1& f = h.form();
        h.Frames(3);
        InFlight(h, c.from - 1, c.from);
        f.Jumper.DirLeft = c.dirBefore;
        f.Jumper.VX = c.dirBefore ? -2 : 2;
        OnBarrel(h, c.from);
        for (int b = 0; b < 8; ++b)
            f.Tile[b].Y = 30;
        for (int b : c.tiles)
            f.Tile[b].Y = f.Barrel[b].Y + 11;
        f.AnsCount = c.ansCount;
        f.Jumps = c.jumps;
        f.StepInterval = 30;
        Draws draws;
        draws.values = {1, c.dirBefore ? 0 : 1, 2};  // interval 19, the other direction, 3 barrels
        draws.Install();
        Tick(h);
        EXPECT_EQ(f.StepInterval, 19) << c.name;
        if (c.random) {
            EXPECT_EQ(draws.asked, (std::vector<int>{4, 2, 4})) << c.name;
            EXPECT_EQ(f.Jumper.DirLeft, 1 - c.dirBefore) << c.name;
            EXPECT_EQ(f.JumpLen, 3) << c.name;
        } else {
            EXPECT_EQ(draws.asked, (std::vector<int>{4})) << c.name;
            EXPECT_EQ(f.Jumper.DirLeft, c.dirBefore) << c.name;
            EXPECT_EQ(f.JumpLen, c.jumpLen) << c.name;
        }
        const int dir = f.Jumper.DirLeft ? -1 : 1;
        EXPECT_EQ(f.JumpTo, c.from + dir * f.JumpLen) << c.name;
        EXPECT_EQ(f.Jumper.VX, 2 * dir) << c.name;
        EXPECT_EQ(f.BtnRight->FontColor(), dir > 0 ? clGreen : clRed) << c.name;
        EXPECT_EQ(f.BtnLeft->FontColor(), dir > 0 ? clRed : clGreen) << c.name;
    }
}

TEST(JumperNextJump, AppleSteersTheJumpTheShorterWayRound)
{
    struct Case {
        int apple, from;
        int eDir, eLen;  // what the random jump draws
        int dirLeft, jumpLen, jumpTo;
    };
    for (const Case& c : {
             Case{1, 6, 1, 1, 0, 3, 9},  // out at the right edge, in on barrel 1
             Case{1, 6, 0, 2, 0, 3, 9},
             Case{2, 6, 0, 1, 1, 4, 2},  // exactly 4: straight
             Case{4, 0, 1, 2, 0, 4, 4},  // left drawn, turned right
             Case{5, 0, 0, 1, 1, 3, -3},
             Case{7, 2, 0, 4, 1, 3, -1},
             Case{3, 4, 0, 2, 1, 1, 3},
             Case{6, 6, 0, 2, 0, 2, 8},  // the apple under the jumper does not steer
         }) {
        GameHarness h;
        StartAt(h, 1, 0);
        TForm1& f = h.form();
        h.Frames(3);
        InFlight(h, c.from == 0 ? 1 : c.from - 1, c.from);
        OnBarrel(h, c.from);
        f.Apple[4].BarrelIdx = c.apple;
        f.ForcedBarrel = c.apple;
        Draws draws;
        draws.values = {0, c.eDir, c.eLen - 1};
        draws.Install();
        h.sounds.clear();
        Tick(h);
        const std::string name = "apple " + std::to_string(c.apple) + " from " + std::to_string(c.from);
        EXPECT_EQ(draws.asked, (std::vector<int>{4, 2, 4})) << name;
        EXPECT_EQ(f.JumpFrom, c.from) << name;
        EXPECT_EQ(f.Jumper.DirLeft, c.dirLeft) << name;
        EXPECT_EQ(f.Jumper.VX, c.dirLeft ? -2 : 2) << name;
        EXPECT_EQ(f.JumpLen, c.jumpLen) << name;
        EXPECT_EQ(f.JumpTo, c.jumpTo) << name;
        // The arrows show the direction the random jump drew.
        EXPECT_EQ(f.BtnLeft->FontColor(), c.eDir ? clGreen : clRed) << name;
        EXPECT_EQ(f.BtnRight->FontColor(), c.eDir ? clRed : clGreen) << name;
        if (c.apple == c.from) {
            // Used up by the landing of the same tick.
            EXPECT_EQ(f.ForcedBarrel, -1) << name;
            EXPECT_EQ(f.AppleCount, 4) << name;
            EXPECT_EQ(f.Apple[4].Active, 0) << name;
        } else {
            EXPECT_EQ(f.ForcedBarrel, c.apple) << name;
            EXPECT_EQ(f.AppleCount, 5) << name;
        }
    }
}

TEST(JumperNextJump, AppleJumpLeavesTheRowAndLandsOnTheApple)
{
    GameHarness h;
    StartAt(h, 1, 0);
    TForm1& f = h.form();
    h.Frames(3);
    InFlight(h, 5, 6);
    OnBarrel(h, 6);
    f.StepInterval = 18;
    f.Apple[4].BarrelIdx = 1;
    f.ForcedBarrel = 1;
    h.sounds.clear();
    Tick(h);
    ASSERT_EQ(f.JumpTo, 9);
    bool wrapped = false;
    ASSERT_TRUE(h.FramesUntil([&] {
        wrapped = wrapped || f.Jumper.X < 0;
        return f.JumpFrom != 6;
    }, 400));
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(f.JumpFrom, 1);
    EXPECT_EQ(Notes(h.sounds), (std::vector<int>{15, 10}));
    EXPECT_EQ(f.ForcedBarrel, -1);
    EXPECT_EQ(f.AppleCount, 4);
}

TEST(JumperJumpCount, CountsTakeOffsFromATileWhilePickingIsOpen)
{
    struct Case {
        const char* name;
        uint8_t pickEnabled;
        bool tile;
        uint8_t waiting;
        bool counted;
    };
    for (const Case& c : {Case{"counted", 1, true, 0, true}, Case{"picking closed", 0, true, 0, false},
                          Case{"tile gone", 1, false, 0, false}, Case{"title screen", 1, true, 1, false}}) {
        GameHarness h;
        StartAt(h, 1, 0);
        TForm1& f = h.form();
        h.Frames(3);
        InFlight(h, 2, 3);
        OnBarrel(h, 3);
        f.Jumps = 7;
        f.UpdateBarCaption(*f.PBJumpCount);
        f.PickEnabled = c.pickEnabled;
        f.TargetBarrel = -1;
        if (!c.tile)
            f.Tile[3].Y = 30;
        f.Waiting = c.waiting;
        Tick(h);
        EXPECT_EQ(f.JumpFrom, 3) << c.name;
        EXPECT_EQ(f.Jumps, c.counted ? 8 : 7) << c.name;
        EXPECT_EQ(f.PBJumpCount->Position(), c.counted ? 32 : 33) << c.name;
        TDGTexture want;
        f.RenderTextTexture(want, TForm1::NoBackTex,
                            ToAnsi(QStringLiteral("ジャンプ回数残り:")) + (c.counted ? "32" : "33"), *f.FInfoWriter);
        EXPECT_EQ(f.JumpsTex.Pixels(), want.Pixels()) << c.name;
    }
    // The one-barrel mode counts nothing.
    GameHarness h;
    StartAt(h, 0, 0);
    h.Frames(3);
    InFlight(h, 2, 3);
    OnBarrel(h, 3);
    Tick(h);
    EXPECT_EQ(h->JumpFrom, 3);
    EXPECT_EQ(h->Jumps, 0);
}

TEST(JumperJumpCount, FortiethCountedTakeOffEndsTheGameOnThatTick)
{
    GameHarness h;
    StartAt(h, 1, 0);
    TForm1& f = h.form();
    h.Frames(3);
    ASSERT_EQ(f.PBJumpCount->Max(), 40);
    InFlight(h, 2, 3);
    OnBarrel(h, 3);
    f.Jumps = 39;
    f.UpdateBarCaption(*f.PBJumpCount);
    h.sounds.clear();
    Tick(h);
    EXPECT_EQ(f.Jumps, 40);
    EXPECT_EQ(f.PBJumpCount->Position(), 0);
    EXPECT_EQ(f.GameOver, 1);
    EXPECT_EQ(h.sounds, (std::vector<int>{12, 7}));
    // The frame ended in the landing: no step, only the background drawn.
    EXPECT_EQ(f.Jumper.X, Sx(f, 3));
    EXPECT_EQ(f.Jumper.Y, f.StandingY());
    EXPECT_EQ(f.FScene->LastRendered().size(), 1u);
}

TEST(JumperArc, ParabolaOfEachLengthWithHalvesRoundedToEven)
{
    // The heights at 50 pixels from the apex are exact halves for two and four barrels:
    // 2500 × 0.037 = 92.5 and 2500 × 0.009 = 22.5.
    EXPECT_EQ(ArcY(50, 2), 102);
    EXPECT_EQ(ArcY(-50, 4), 32);
    struct Case {
        int from, dirLeft, jumpLen;
    };
    for (const Case& c : {Case{2, 0, 1}, Case{2, 0, 2}, Case{2, 0, 3}, Case{2, 0, 4}, Case{5, 1, 1}, Case{5, 1, 2},
                          Case{5, 1, 3}, Case{5, 1, 4}}) {
        GameHarness h;
        StartAt(h, 1, 0);
        TForm1& f = h.form();
        h.Frames(3);
        InFlight(h, c.from - 1, c.from);
        OnBarrel(h, c.from);
        f.StepInterval = 18;
        Draws draws;
        draws.values = {0, c.dirLeft, c.jumpLen - 1};
        draws.Install();
        const int dir = c.dirLeft ? -1 : 1;
        const int apex = Sx(f, c.from) + dir * 36 * c.jumpLen;
        int ticks = 0, halves = 0;
        for (;;) {
            const uint32_t last = f.LastStepTime;
            Tick(h);
            ASSERT_NE(f.LastStepTime, last);
            if (ticks > 0 && f.JumpFrom != c.from)
                break;
            const int d = f.Jumper.X - apex;
            ASSERT_EQ(f.Jumper.Y, ArcY(d, c.jumpLen)) << "from " << c.from << " len " << c.jumpLen << " d " << d;
            halves += (d == 50 || d == -50) && (c.jumpLen == 2 || c.jumpLen == 4);
            ++ticks;
            ASSERT_LT(ticks, 200);
            draws.values = {0, c.dirLeft, c.jumpLen - 1};
        }
        // Take-off tick included, one tick per 2 pixels, landing on the barrel aimed at; a
        // tick early where the arc is within 5 pixels of the standing height 2 pixels short
        // of the barrel (from two barrels on, the arc comes down steeply enough for that).
        const bool early = ArcY(36 * c.jumpLen - 2, c.jumpLen) >= f.StandingY() - 5;
        EXPECT_EQ(early, c.jumpLen > 1) << c.jumpLen;
        EXPECT_EQ(ticks, early ? 36 * c.jumpLen - 1 : 36 * c.jumpLen) << c.jumpLen;
        EXPECT_EQ(f.JumpFrom, c.from + dir * c.jumpLen);
        EXPECT_EQ(halves, c.jumpLen == 2 || c.jumpLen == 4 ? 2 : 0);
    }
}

TEST(JumperArc, OneBarrelModeWrapsPastEitherEnd)
{
    struct Case {
        int from, dirLeft, lands;
        int wrapFrom, wrapTo;  // X before and after the wrapping tick's step
    };
    for (const Case& c : {Case{7, 0, 0, 520, -38}, Case{0, 1, 7, -40, 518}}) {
        GameHarness h;
        StartAt(h, 0, 0);
        TForm1& f = h.form();
        h.Frames(3);
        f.StepInterval = 18;
        InFlight(h, c.dirLeft ? 1 : 6, c.from);
        f.Jumper.DirLeft = c.dirLeft;
        f.Jumper.VX = c.dirLeft ? -2 : 2;
        OnBarrel(h, c.from);
        h.sounds.clear();
        Tick(h);
        ASSERT_EQ(f.JumpFrom, c.from);
        ASSERT_EQ(f.JumpTo, c.dirLeft ? -1 : 8);
        const int dir = c.dirLeft ? -1 : 1;
        int apex = Sx(f, c.from) + dir * 36;
        ASSERT_EQ(f.Jumper.Y, ArcY(f.Jumper.X - apex, 1));
        bool wrapped = false;
        for (int i = 0; i < 60 && f.JumpFrom == c.from; ++i) {
            const int x = f.Jumper.X;
            Tick(h);
            if (f.JumpFrom != c.from)
                break;
            if (x == c.wrapFrom) {
                // The wrapping tick: the height still from the old apex.
                wrapped = true;
                EXPECT_EQ(f.Jumper.X, c.wrapTo);
                EXPECT_EQ(f.Jumper.Y, ArcY(c.wrapTo - apex, 1));
                apex = Sx(f, c.lands) - dir * 36;
                continue;
            }
            EXPECT_EQ(f.Jumper.X, x + 2 * dir);
            EXPECT_EQ(f.Jumper.Y, ArcY(f.Jumper.X - apex, 1)) << f.Jumper.X;
        }
        EXPECT_TRUE(wrapped);
        EXPECT_EQ(f.JumpFrom, c.lands);
        EXPECT_EQ(f.JumpTo, c.lands + dir);
        EXPECT_EQ(Notes(h.sounds), (std::vector<int>{9 + c.from, 9 + c.lands}));
    }
}

TEST(JumperArc, TurnedRoundOnAWrappingJumpItFliesBackAlongTheSameArc)
{
    // A rightward jump from barrel 7 over the edge, turned round before and after the wrap:
    // the apex stays where it was and the jumper comes down on barrel 7 again.
    for (const int turnAt : {506, -30}) {
        GameHarness h;
        StartAt(h, 0, 0);
        TForm1& f = h.form();
        h.Frames(3);
        f.StepInterval = 18;
        InFlight(h, 6, 7);
        OnBarrel(h, 7);
        Tick(h);
        ASSERT_EQ(f.JumpTo, 8);
        ASSERT_TRUE(h.FramesUntil([&] { return f.Jumper.X == turnAt; }, 100));
        int apex = turnAt > 0 ? Sx(f, 7) + 36 : Sx(f, 0) - 36;
        f.BtnLeftClick();
        ASSERT_EQ(f.JumpFrom, 0);
        ASSERT_EQ(f.JumpTo, -1);
        bool wrappedBack = false;
        for (int i = 0; i < 60; ++i) {
            const int x = f.Jumper.X;
            Tick(h);
            if (f.JumpFrom != 0)
                break;
            if (x == -40) {
                // Back over the edge, the height of this tick still from the apex left of it.
                wrappedBack = true;
                EXPECT_EQ(f.Jumper.Y, ArcY(518 - apex, 1));
                apex = Sx(f, 7) + 36;
                continue;
            }
            EXPECT_EQ(f.Jumper.X, x - 2);
            EXPECT_EQ(f.Jumper.Y, ArcY(f.Jumper.X - apex, 1)) << "turned at " << turnAt << " x " << f.Jumper.X;
        }
        EXPECT_EQ(wrappedBack, turnAt < 0);
        EXPECT_EQ(f.JumpFrom, 7) << turnAt;
    }
}

TEST(JumperArc, OneBarrelModeKeepsItsDirectionFromBarrelToBarrel)
{
    GameHarness h;
    StartAt(h, 0, 0);
    TForm1& f = h.form();
    h.Frames(3);
    f.StepInterval = 18;
    InFlight(h, 4, 5);
    OnBarrel(h, 5);
    h.sounds.clear();
    ASSERT_TRUE(h.FramesUntil([&] { return Notes(h.sounds).size() == 10; }, 2000));
    EXPECT_EQ(Notes(h.sounds), (std::vector<int>{14, 15, 16, 9, 10, 11, 12, 13, 14, 15}));
}

TEST(JumperArc, EveryJumpLandsOnItsBarrelDrawnAllTheWayAndJudgedOnlyThere)
{
    // Each length from each barrel both ways, stepped through the game's ticks with its
    // pictures: the jumper comes down on the barrel aimed at and is drawn in every frame but
    // the one whose step wraps past an end of the row. A banner up at the take-off stays up
    // until the landing: the landing is judged on the take-off tick and nowhere in the air.
    GameHarness h;
    StartAt(h, 1, 0);
    TForm1& f = h.form();
    h.Frames(3);
    Draws draws;
    draws.Install();
    auto jumperDrawn = [&] {
        for (const TSXScene::Quad& q : f.FScene->LastRendered())
            if (q.tex == &f.JumperTexR || q.tex == &f.JumperTexL)
                return true;
        return false;
    };
    for (int len = 1; len <= 4; ++len)
        for (int from = 0; from < 8; ++from)
            for (int dirLeft : {0, 1}) {
                const int aim = dirLeft ? from - len : from + len;
                const int lands = (aim + 8) % 8;
                const std::string at = "from " + std::to_string(from) + (dirLeft ? " left " : " right ") +
                                       std::to_string(len);
                f.Jumps = 0;
                OnBarrel(h, from);
                draws.values = {0, dirLeft, len - 1};
                Tick(h);
                ASSERT_EQ(f.JumpFrom, from) << at;
                ASSERT_EQ(f.JumpLen, len) << at;
                ASSERT_EQ(f.JumpTo, aim) << at;
                EXPECT_TRUE(jumperDrawn()) << at << ", the take-off";
                f.ShowBanner = 1;
                int wraps = 0, judgedInTheAir = 0;
                std::vector<std::string> notDrawn;
                for (int tick = 1; f.JumpFrom == from; ++tick) {
                    ASSERT_LT(tick, 200) << at << ", never landed";
                    const int x = f.Jumper.X;
                    Tick(h);
                    if (f.JumpFrom != from)
                        break;
                    if (f.ShowBanner != 1 && judgedInTheAir == 0)
                        judgedInTheAir = tick;
                    if (std::abs(f.Jumper.X - x) > 2)
                        ++wraps;
                    else if (!jumperDrawn())
                        notDrawn.push_back("tick " + std::to_string(tick) + " at (" + std::to_string(f.Jumper.X) +
                                           ", " + std::to_string(f.Jumper.Y) + ")");
                }
                EXPECT_EQ(judgedInTheAir, 0) << at << ", a landing judged in the air at that tick";
                EXPECT_EQ(notDrawn, std::vector<std::string>{}) << at << ", standing height " << f.StandingY();
                EXPECT_EQ(f.JumpFrom, lands) << at;
                EXPECT_EQ(f.ShowBanner, 0) << at << ", the landing";
                EXPECT_TRUE(jumperDrawn()) << at << ", the landing";
                EXPECT_EQ(wraps, aim != lands ? 1 : 0) << at;
            }
}

TEST(JumperFade, OneBarrelModeFromTenSolvedFadesThenOpensPicking)
{
    // Picking opens at the first step tick 3000 ms or more after the fade: on the 20 ms
    // grid of the fade's last tick exactly 3000 ms after; with the ticks shifted 4 ms off
    // it, 3004 ms after.
    for (const uint32_t shift : {0u, 7u})
    AcrossTheWrap(1000, [shift](GameHarness& h, Story& story) {
        StartAt(h, 0, 10);
        TForm1& f = h.form();
        ASSERT_EQ(f.PickEnabled, 0);
        f.StepInterval = 18;
        f.Misses = 5;  // a bonus chance at the end of the fade
        h.sounds.clear();
        Draws draws;
        draws.Install();
        std::vector<int> alphas;
        int ticks = 0;
        while (f.Jumper.Visible == 1 && ticks < 300) {
            const uint32_t last = f.LastStepTime;
            h.Frame();
            if (f.LastStepTime == last)
                continue;
            ++ticks;
            alphas.push_back(f.JumperAlpha);
            // TryBonus draws only at the end of the fade.
            EXPECT_EQ(draws.asked.size(), f.Jumper.Visible ? 0u : 1u);
        }
        EXPECT_EQ(ticks, 128);
        ASSERT_EQ(alphas.size(), 128u);
        for (int i = 0; i < 127; ++i)
            EXPECT_EQ(alphas[size_t(i)], 253 - 2 * i);
        EXPECT_EQ(alphas.back(), 0);
        EXPECT_EQ(f.Jumper.Visible, 0);
        EXPECT_EQ(f.FadeEndTime, f.LastStepTime);
        EXPECT_EQ(draws.asked, std::vector<int>{10});
        EXPECT_EQ(f.Bonus, 1);
        EXPECT_EQ(h.sounds.back(), 2);
        EXPECT_TRUE(Notes(h.sounds).empty());
        story.Mark(f.FadeEndTime);

        h.sounds.clear();
        h.Advance(shift);
        ASSERT_TRUE(h.FramesUntil([&] { return f.PickEnabled == 1; }, 400));
        const uint32_t openedAfter = f.LastStepTime - f.FadeEndTime;
        EXPECT_EQ(openedAfter, shift ? 3004u : 3000u);
        EXPECT_EQ(h.sounds, std::vector<int>{6});
        EXPECT_EQ(f.Cursor(), 1);
        EXPECT_EQ(f.JumperAlpha, 0);
        story.events.push_back("opened " + std::to_string(openedAfter));
    });
}

TEST(JumperFade, HoldsWhileAPickIsPendingOrAnIdiomWasJustJudgedAndNotWhenStopped)
{
    GameHarness h;
    StartAt(h, 0, 10);
    TForm1& f = h.form();
    f.StepInterval = 18;
    h.Frames(5);
    InFlight(h, 2, 3);
    f.JumperAlpha = 101;
    // A pending pick, judged on the landing tick, holds the fade on that tick too: the fade
    // comes before the landing within the tick.
    f.Jumper.X = Sx(f, 3) - 10;
    f.Jumper.Y = ArcY(-46, 1);
    f.TargetBarrel = 5;
    f.PickEnabled = 0;
    int tick = 0;
    while (f.TargetBarrel == 5 && tick < 20) {
        Tick(h);
        ++tick;
        EXPECT_EQ(f.JumperAlpha, 101) << tick;
    }
    EXPECT_EQ(f.JumpFrom, 3);
    Tick(h);
    EXPECT_EQ(f.JumperAlpha, 99);
    // An idiom just judged.
    f.RoundOver = 1;
    Tick(h);
    Tick(h);
    EXPECT_EQ(f.JumperAlpha, 99);
    f.RoundOver = 0;
    Tick(h);
    EXPECT_EQ(f.JumperAlpha, 97);

    // Faded out, then paused: stopped, the jumper neither fades nor opens picking.
    f.JumperAlpha = 1;
    Tick(h);
    ASSERT_EQ(f.Jumper.Visible, 0);
    f.BtnPauseClick();
    EXPECT_EQ(f.Jumper.Visible, 1);
    EXPECT_EQ(f.JumperAlpha, 255);
    h.sounds.clear();
    h.Frames(250);
    EXPECT_EQ(f.JumperAlpha, 255);
    EXPECT_EQ(f.PickEnabled, 0);
    EXPECT_TRUE(h.sounds.empty());
}

TEST(JumperFade, NoneInTheOtherModesOrBelowTenSolved)
{
    struct Case {
        int mode, solved;
    };
    for (const Case& c : {Case{0, 9}, Case{1, 10}}) {
        GameHarness h;
        StartAt(h, c.mode, c.solved);
        h->StepInterval = 18;
        h.Frames(200);
        EXPECT_EQ(h->JumperAlpha, 255);
        EXPECT_EQ(h->Jumper.Visible, 1);
    }
}

TEST(StopJumper, StopsAndSetsTheJumperDownOnBarrelThreeWhenInTheAir)
{
    struct Case {
        int dy;
        bool setDown;
    };
    for (const Case& c : {Case{0, false}, Case{-1, true}, Case{1, true}, Case{-100, true}}) {
        GameHarness h;
        StartAt(h, 1, 0);
        TForm1& f = h.form();
        h.Frames(3);
        InFlight(h, 5, 6);
        // Between two barrels.
        const int between = (Sx(f, 5) + Sx(f, 6)) / 2;
        const int xAfter = c.setDown ? Sx(f, 3) : between;
        f.Jumper.X = between;
        f.Jumper.Y = f.StandingY() + c.dy;
        f.JumperAlpha = 40;
        f.Jumper.Visible = 0;
        f.TakeoffLatch = 1;
        ASSERT_EQ(f.PickEnabled, 1);
        ASSERT_TRUE(f.BtnHint->Enabled());
        f.SetCursor(1);
        f.BtnRight->SetFontColor(clGreen);
        f.StopJumper();
        EXPECT_EQ(f.Jumper.Moving, 0);
        EXPECT_EQ(f.Jumper.Visible, 1);
        EXPECT_EQ(f.JumperAlpha, 255);
        EXPECT_EQ(f.Jumper.X, xAfter) << c.dy;
        EXPECT_EQ(f.Jumper.Y, f.StandingY()) << c.dy;
        EXPECT_EQ(f.PickEnabled, 0);
        EXPECT_EQ(f.BtnLeft->FontColor(), clRed);
        EXPECT_EQ(f.BtnRight->FontColor(), clRed);
        EXPECT_FALSE(f.BtnHint->Enabled());
        EXPECT_FALSE(f.BtnCancel->Enabled());
        EXPECT_EQ(f.Cursor(), 0);
        // The jump itself is kept.
        EXPECT_EQ(f.JumpFrom, 5);
        EXPECT_EQ(f.JumpTo, 6);
        EXPECT_EQ(f.JumpLen, 1);
        EXPECT_EQ(f.Jumper.DirLeft, 0);
        EXPECT_EQ(f.Jumper.VX, 2);
        EXPECT_EQ(f.TakeoffLatch, 1);
        // And it stands: frames do not move it.
        h.Frames(5);
        EXPECT_EQ(f.Jumper.X, xAfter);
    }
}
