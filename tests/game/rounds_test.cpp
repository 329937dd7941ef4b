// The start of a round: the question, the resets, gauges and picking by mode and stage,
// the resume from the last checkpoint after a game over and the fresh game after a clear.
#include "round_driver.h"

#include "random.h"

#include <algorithm>
#include <map>
#include <string>

namespace {

using RoundStart = RoundDriver;

// The jumper stands as at the end of a round, with leftovers of the round everywhere.
void LeftoversOfARound(TForm1& f)
{
    // The arrows came back, as the end of every round brings them.
    f.Jumper.Moving = 0;
    f.BtnLeft->SetEnabled(true);
    f.BtnRight->SetEnabled(true);
    f.AnsCount = 5;
    for (int j = 0; j < 2; ++j) {
        f.ShowReading[j] = 1;
        f.ShowMeaning[j] = 1;
        f.IdiomDone[j] = 1;
    }
    f.BtnHint->SetEnabled(false);
    f.HintUsed = 1;
    f.BtnCancel->SetEnabled(false);
    f.BtnPause->SetEnabled(false);
    f.S2->SetEnabled(false);
    f.RoundOver = 1;
    f.ShowBanner = 1;
    f.PerfectBlink = 1;
    f.RoundScore = 777;
    f.Misses = 3;
    f.Bonus = 1;
    f.TargetBarrel = 4;
    f.Perfects = -1;
    f.Jumps = 12;
    f.TakeoffLatch = 1;
    f.JumperAlpha = 40;
    f.Jumper.Visible = 0;
    f.PickEnabled = 0;
    f.SetCursor(0);
    f.ConsecWrong = 2;
    for (TSprite& t : f.Tile)
        t.Visible = 0;
}

} // namespace

TEST_F(RoundStart, AsksANewQuestionAndClearsTheIdiomInProgress)
{
    for (int mode : {0, 1}) {
        Fresh();
        Start(mode);
        TForm1& g = f();
        const QString before[2] = {g.CurIdiom[0], g.CurIdiom[1]};
        LeftoversOfARound(g);
        const int solved = g.Solved, score = g.Score, wrong = g.Wrong;
        const uint32_t now = h->clock.now;
        g.BtnLeft->Widget()->click();

        // Two new idioms, their eight characters one to a barrel, every tile shown on it.
        EXPECT_NE(g.CurIdiom[0], g.CurIdiom[1]);
        EXPECT_NE(g.CurIdiom[0], before[0]);
        EXPECT_NE(g.CurIdiom[1], before[1]);
        QString chars, want = g.CurIdiom[0] + g.CurIdiom[1];
        for (int b = 0; b < 8; ++b) {
            chars += g.TileChar[b];
            EXPECT_EQ(g.Tile[b].Visible, 1);
            EXPECT_TRUE(Carries(b));
            EXPECT_EQ(g.TileChar[b], want.mid(g.Tile[b].AnsIdx, 1));
        }
        std::sort(chars.begin(), chars.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(chars, want);

        // The jumper runs on a fresh step timer, from where it stood.
        EXPECT_EQ(g.Jumper.Moving, 1);
        EXPECT_EQ(g.Jumper.Visible, 1);
        EXPECT_EQ(g.JumperAlpha, 255);
        EXPECT_EQ(g.LastStepTime, now);
        EXPECT_EQ(g.TargetBarrel, -1);
        EXPECT_EQ(g.Perfects, 0);
        EXPECT_EQ(g.Jumps, 0);
        EXPECT_EQ(g.TakeoffLatch, 0);

        // Everything of the idiom in progress starts again.
        EXPECT_EQ(g.AnsCount, 0);
        for (int j = 0; j < 2; ++j) {
            EXPECT_EQ(g.ShowReading[j], 0);
            EXPECT_EQ(g.ShowMeaning[j], 0);
            EXPECT_EQ(g.IdiomDone[j], 0);
        }
        EXPECT_TRUE(g.BtnHint->Enabled());
        EXPECT_EQ(g.HintUsed, 0);
        EXPECT_TRUE(g.BtnCancel->Enabled());
        EXPECT_TRUE(g.BtnPause->Enabled());
        EXPECT_TRUE(g.S2->Enabled());
        EXPECT_EQ(g.RoundOver, 0);
        EXPECT_EQ(g.ShowBanner, 0);
        EXPECT_EQ(g.PerfectBlink, 0);
        EXPECT_EQ(g.RoundScore, 0);
        EXPECT_EQ(g.Misses, 0);
        EXPECT_EQ(g.Bonus, 0);
        EXPECT_EQ(g.PickEnabled, 1);
        EXPECT_EQ(g.Cursor(), 1);

        // The game's counters and the consecutive wrong answers carry over.
        EXPECT_EQ(g.Solved, solved);
        EXPECT_EQ(g.Score, score);
        EXPECT_EQ(g.Wrong, wrong);
        EXPECT_EQ(g.ConsecWrong, 2);
        EXPECT_EQ(g.ProgressBarRenzokuFuseikai->Position(), 3);
        EXPECT_TRUE(Shows(g.ConsecWrongTex, QStringLiteral("連続不正解残り:3"), *g.FInfoWriter));
        EXPECT_EQ(g.PBRenzokuPerfectClickCount->Position(), 0);
        EXPECT_TRUE(Shows(g.MissTex, QStringLiteral("クリックミス残り:5"), *g.FInfoWriter));
    }
}

TEST_F(RoundStart, GaugesAndPickingByModeAndStage)
{
    struct Case {
        int mode, solved;
        int missMax;
        bool jumpShown;
        int jumpMax;
        bool picking;
    };
    for (const Case& c : {Case{0, 0, 5, false, 0, true}, Case{0, 9, 5, false, 0, true}, Case{0, 10, 10, false, 0, false},
                          Case{0, 19, 10, false, 0, false}, Case{0, 20, 10, false, 0, false},
                          Case{0, 29, 10, false, 0, false}, Case{1, 0, 5, true, 40, true}, Case{1, 9, 5, true, 40, true},
                          Case{1, 10, 5, true, 30, true}, Case{1, 19, 5, true, 30, true}, Case{1, 20, 5, true, 20, true},
                          Case{1, 29, 5, true, 20, true}}) {
        Fresh();
        Start(c.mode);
        TForm1& g = f();
        LeftoversOfARound(g);
        g.Solved = c.solved;
        g.PBJumpCount->SetVisible(!c.jumpShown);
        g.BtnRight->Widget()->click();
        const std::string at = "mode " + std::to_string(c.mode) + ", " + std::to_string(c.solved) + " solved";
        EXPECT_EQ(g.ProgressBarMissCount->Max(), c.missMax) << at;
        EXPECT_EQ(g.ProgressBarMissCount->Position(), c.missMax) << at;
        EXPECT_EQ(g.PBJumpCount->Visible(), c.jumpShown) << at;
        if (c.jumpShown) {
            EXPECT_EQ(g.PBJumpCount->Max(), c.jumpMax) << at;
            EXPECT_EQ(g.PBJumpCount->Position(), c.jumpMax) << at;
            EXPECT_TRUE(Shows(g.JumpsTex, QStringLiteral("ジャンプ回数残り:%1").arg(c.jumpMax), *g.FInfoWriter)) << at;
        }
        EXPECT_TRUE(Shows(g.MissTex, QStringLiteral("クリックミス残り:%1").arg(c.missMax), *g.FInfoWriter)) << at;
        EXPECT_EQ(g.ProgressBarRenzokuFuseikai->Max(), 5) << at;
        EXPECT_EQ(g.PBRenzokuPerfectClickCount->Max(), 4) << at;
        EXPECT_EQ(g.PickEnabled, c.picking ? 1 : 0) << at;
        EXPECT_EQ(g.Cursor(), c.picking ? 1 : 0) << at;
    }
}

TEST_F(RoundStart, StepIntervalRangeByMode)
{
    // The first draw of the round start is the step interval; the rest comes from a
    // generator of the test's own.
    struct Case {
        int mode;
        bool high;
        int interval;
    };
    for (const Case& c : {Case{0, false, 20}, Case{0, true, 49}, Case{1, false, 18}, Case{1, true, 21}}) {
        Fresh();
        Start(c.mode);
        TForm1& g = f();
        LeftoversOfARound(g);
        bool first = true;
        uint32_t seed = 7;
        SetRandomScript([&](int32_t n) {
            if (first) {
                first = false;
                return c.high ? n - 1 : 0;
            }
            seed = seed * 1103515245u + 12345u;
            return int32_t((seed >> 8) % uint32_t(n));
        });
        g.BtnLeft->Widget()->click();
        SetRandomScript(nullptr);
        EXPECT_EQ(g.StepInterval, c.interval) << c.mode << (c.high ? " high" : " low");
    }
}

TEST_F(RoundStart, OnTheTitleScreenOnlyTheJumperStarts)
{
    TForm1& g = f();
    // The start-up's own round start: no idioms, no tiles, no picking.
    EXPECT_TRUE(g.CurIdiom[0].isEmpty());
    EXPECT_TRUE(g.CurIdiom[1].isEmpty());
    for (const TSprite& t : g.Tile)
        EXPECT_EQ(t.Visible, 0);
    EXPECT_EQ(g.PickEnabled, 0);
    EXPECT_EQ(g.Jumper.Moving, 1);
    EXPECT_GE(g.StepInterval, 18);
    EXPECT_LE(g.StepInterval, 21);
    EXPECT_FALSE(g.BtnHint->Enabled());
    EXPECT_FALSE(g.S2->Enabled());

    // A round start while the title shows stops after starting the jumper.
    g.Jumper.Moving = 0;
    g.TakeoffLatch = 1;
    g.Misses = 3;
    g.TargetBarrel = 2;
    g.Perfects = -1;
    ASSERT_EQ(g.Waiting, 1);
    g.StartRound();
    EXPECT_EQ(g.Jumper.Moving, 1);
    EXPECT_EQ(g.TargetBarrel, -1);
    EXPECT_EQ(g.Perfects, 0);
    EXPECT_EQ(g.TakeoffLatch, 1);
    EXPECT_EQ(g.Misses, 3);
    EXPECT_TRUE(g.CurIdiom[0].isEmpty());
    EXPECT_EQ(g.PickEnabled, 0);
    EXPECT_EQ(g.Cursor(), 0);
    EXPECT_FALSE(g.BtnHint->Enabled());
}

using RoundResume = RoundDriver;

TEST_F(RoundResume, FromTheLastCheckpointAfterAGameOver)
{
    struct Case {
        int mode, solvedAtLoss;
        int solved, score, wrong, apples;
    };
    for (const Case& c : {Case{0, 17, 10, 830, 4, 0}, Case{1, 17, 10, 830, 4, 7}, Case{0, 9, 0, 0, 0, 0},
                          Case{1, 9, 0, 0, 0, 5}, Case{0, 20, 20, 2500, 9, 0}, Case{1, 20, 20, 2500, 9, 3},
                          Case{1, 23, 20, 2500, 9, 3}}) {
        Fresh();
        Start(c.mode);
        TForm1& g = f();
        const std::string at = "mode " + std::to_string(c.mode) + ", lost at " + std::to_string(c.solvedAtLoss);
        g.ScoreAt[1] = 830, g.ScoreAt[2] = 2500;
        g.WrongAt[1] = 4, g.WrongAt[2] = 9;
        g.ApplesAt[1] = 7, g.ApplesAt[2] = 3;
        g.Solved = c.solvedAtLoss;
        g.Score = 4321;
        g.Wrong = 12;
        g.BestScore = 9000;
        g.RenderTextTexture(g.BestTex, TForm1::NoBackTex, TForm1::ZeroPad(6, g.BestScore), *g.FScoreWriter);
        if (c.mode == 1) {
            // An apple laid when the game is lost, and one past the checkpoint's count.
            for (TApple& a : g.Apple)
                a.Active = 0, a.BarrelIdx = 4;
            g.AppleCount = 2;
            g.Apple[0] = {0, 0, -1, 1};
            g.Apple[1] = {0, 0, 6, 1};
            g.ForcedBarrel = 6;
        }
        // The fifth wrong answer in a row, by cancel.
        g.ConsecWrong = 4;
        g.BtnCancel->Widget()->click();
        ASSERT_EQ(g.GameOver, 1) << at;

        g.BtnRight->Widget()->click();
        EXPECT_EQ(g.GameOver, 0) << at;
        EXPECT_EQ(g.Solved, c.solved) << at;
        EXPECT_EQ(g.Score, c.score) << at;
        EXPECT_EQ(g.Wrong, c.wrong) << at;
        EXPECT_EQ(g.ConsecWrong, 0) << at;
        EXPECT_EQ(g.ProgressBarRenzokuFuseikai->Position(), 5) << at;
        EXPECT_TRUE(Shows(g.SolvedTex, QStringLiteral("正解:%1").arg(c.solved, 3, 10, QChar('0')), *g.FScoreWriter))
            << at;
        EXPECT_TRUE(Shows(g.WrongTex, QStringLiteral("不正解:%1").arg(c.wrong, 3, 10, QChar('0')), *g.FScoreWriter))
            << at;
        EXPECT_TRUE(Shows(g.ScoreTex, QStringLiteral("%1").arg(c.score, 6, 10, QChar('0')), *g.FScoreWriter)) << at;
        EXPECT_EQ(g.BestScore, 9000) << at;
        EXPECT_TRUE(Shows(g.BestTex, QStringLiteral("009000"), *g.FScoreWriter)) << at;
        if (c.mode == 1) {
            EXPECT_EQ(g.AppleCount, c.apples) << at;
            for (int i = 0; i < 10; ++i) {
                EXPECT_EQ(g.Apple[i].BarrelIdx, i < c.apples ? -1 : 4) << at << ", apple " << i;
                EXPECT_EQ(g.Apple[i].Active, i < c.apples ? 1 : 0) << at << ", apple " << i;
            }
            EXPECT_EQ(g.ForcedBarrel, -1) << at;
            EXPECT_TRUE(Shows(g.AppleCountTex, QStringLiteral("残り:%1").arg(c.apples), *g.FInfoWriter)) << at;
        }
        // And the round runs.
        EXPECT_EQ(g.Jumper.Moving, 1) << at;
        EXPECT_EQ(g.PickEnabled, c.mode == 1 || c.solved < 10 ? 1 : 0) << at;
        EXPECT_EQ(g.ShowBanner, 0) << at;
        EXPECT_EQ(g.ProgressBarMissCount->Max(), c.mode == 0 && c.solved >= 10 ? 10 : 5) << at;
    }
}

TEST_F(RoundResume, FreshGameAfterAClear)
{
    for (int mode : {0, 1}) {
        Fresh();
        Start(mode);
        TForm1& g = f();
        // The 30th idiom answered right: the round's first group arrives complete.
        g.Solved = 29;
        g.Wrong = 6;
        g.Score = 52000;
        g.BestScore = 40000;
        g.ConsecWrong = 1;
        if (mode == 1) {
            g.AppleCount = 8;
            g.Apple[7].BarrelIdx = 2;
            g.ForcedBarrel = 2;
        }
        Collected(0, 3);
        ArrivesNextFrame(BarrelOf(0, 3));
        g.PickEnabled = 0;
        NextFrame();
        ASSERT_EQ(g.Cleared, 1);
        EXPECT_EQ(g.BestScore, g.Score);
        EXPECT_EQ(g.NewRecord, 1);
        const int best = g.BestScore;
        h->music.clear();

        g.BtnLeft->Widget()->click();
        EXPECT_EQ(h->music, std::vector<std::string>{"close"});
        EXPECT_EQ(g.Cleared, 0);
        EXPECT_EQ(g.GameOver, 0);
        EXPECT_EQ(g.Solved, 0);
        EXPECT_EQ(g.Wrong, 0);
        EXPECT_EQ(g.Score, 0);
        EXPECT_EQ(g.ConsecWrong, 0);
        EXPECT_TRUE(Shows(g.SolvedTex, QStringLiteral("正解:000"), *g.FScoreWriter));
        EXPECT_TRUE(Shows(g.WrongTex, QStringLiteral("不正解:000"), *g.FScoreWriter));
        EXPECT_TRUE(Shows(g.ScoreTex, QStringLiteral("000000"), *g.FScoreWriter));
        EXPECT_EQ(g.BestScore, best);
        EXPECT_TRUE(Shows(g.BestTex, QStringLiteral("%1").arg(best, 6, 10, QChar('0')), *g.FScoreWriter));
        EXPECT_EQ(g.NewRecord, 0);
        EXPECT_EQ(g.RecordVisible, 1);
        if (mode == 1) {
            EXPECT_EQ(g.AppleCount, 5);
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(g.Apple[i].BarrelIdx, -1);
                EXPECT_EQ(g.Apple[i].Active, 1);
            }
            EXPECT_EQ(g.ForcedBarrel, -1);
            EXPECT_TRUE(Shows(g.AppleCountTex, QStringLiteral("残り:5"), *g.FInfoWriter));
            EXPECT_EQ(g.PBJumpCount->Max(), 40);
        }
        EXPECT_EQ(g.ProgressBarMissCount->Max(), 5);
        EXPECT_EQ(g.PickEnabled, 1);
        EXPECT_EQ(g.Jumper.Moving, 1);
        // The score no longer blinks.
        h->Frames(30);
        EXPECT_EQ(g.RecordVisible, 1);
    }
}

TEST_F(RoundResume, AWholeLostGameResumesThroughFrames)
{
    // Mode 0 below 10 solved: five misses end the game, the arrow resumes from the start.
    Start(0);
    TForm1& g = f();
    g.Score = 1500;
    for (int miss = 0; miss < 5; ++miss) {
        ASSERT_GE(PickOtherBarrel(), 0) << "miss " << miss;
        ASSERT_TRUE(UntilJudged());
    }
    ASSERT_EQ(g.GameOver, 1);
    EXPECT_EQ(g.Score, 1500);
    h->Frames(3);
    g.BtnLeft->Widget()->click();
    EXPECT_EQ(g.GameOver, 0);
    EXPECT_EQ(g.Score, 0);
    EXPECT_EQ(g.Misses, 0);
    EXPECT_EQ(g.Jumper.DirLeft, 1);
    EXPECT_EQ(g.PickEnabled, 1);
    // The new round plays: a hit collects a tile.
    const int b = PickNextLanding();
    ASSERT_GE(b, 0);
    ASSERT_TRUE(UntilJudged());
    ASSERT_TRUE(UntilNoTileFlies());
    EXPECT_EQ(g.AnsCount, 1);
    EXPECT_EQ(g.AnsBarrel[0], b);
}

namespace {

// From an arrow click that starts a round to the jumper's first landing.
struct FirstJump {
    int frames = 0;
    int bad = 0;            // frames below the standing height, or complete without the jumper
    std::string firstBad;
    int landedOn = -1;      // the barrel of the first take-off
    bool putOnIt = false;   // and the jumper was put on it there
};

FirstJump ClickAndFollow(GameHarness& h, bool left)
{
    TForm1& f = h.form();
    FirstJump j;
    h.sounds.clear();
    (left ? f.BtnLeft : f.BtnRight)->Widget()->click();
    int32_t x = f.Jumper.X;
    bool wrapped = false;
    while (j.landedOn < 0 && j.frames < 400 && f.Jumper.Moving == 1) {
        h.Frame();
        ++j.frames;
        for (int s : h.sounds)
            if (s >= 9 && s <= 16)
                j.landedOn = s - 9;
        // The step that wraps past an end of the row is drawn from the arc it leaves, as
        // always, and shows until the next step.
        if (f.Jumper.X != x)
            wrapped = std::abs(f.Jumper.X - x) > 2;
        x = f.Jumper.X;
        bool drawn = false;
        for (const TSXScene::Quad& q : f.FScene->LastRendered())
            drawn = drawn || q.tex == &f.JumperTexR || q.tex == &f.JumperTexL;
        const bool complete = f.FScene->LastRendered().size() > 1;
        if (!wrapped && (f.Jumper.Y > f.StandingY() || (complete && !drawn)) && j.bad++ == 0)
            j.firstBad = "frame " + std::to_string(j.frames) + " at (" + std::to_string(f.Jumper.X) + ", " +
                         std::to_string(f.Jumper.Y) + ")";
    }
    // Put on the barrel by the take-off, then its first step.
    j.putOnIt = j.landedOn >= 0 && f.JumpFrom == j.landedOn && std::abs(f.Jumper.X - f.StandingX(j.landedOn)) == 2;
    return j;
}

} // namespace

// The title prompt stops the jumper wherever it is near a barrel over the row, set down to
// its standing height: on the barrel, short of the one it was coming down on, or just past
// the one it had left. Whichever arrow starts the round, in either mode, the jumper is drawn
// in every frame from the click to its first landing, never below its standing height but
// on the step that wraps past an end of the row, and that landing is a take-off from a
// barrel.
TEST(RoundFirstJump, FromWhereTheTitlePromptStoppedTheJumper)
{
    std::map<std::string, int> kinds;  // where it stopped: the bad frames after
    int starts = 0, bad = 0;
    std::string firstBad;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        for (int mode : {0, 1}) {
            for (bool left : {false, true}) {
                GameHarness h({.seed = seed * 7919u});
                TForm1& f = h.form();
                h.dialogs.answers = {mode == 1 ? mrYes : mrNo, mrNo};
                // The five seconds run out at another moment of the title's jumps each time:
                // whenever they do, or as the jumper has just left a barrel, or two steps
                // after it has left one on a jump of four barrels (the flattest arc, which
                // stays near the barrel's height longest).
                const int moment = starts++ % 3;
                if (moment == 0) {
                    h.Advance(uint32_t(starts * 397 % 4000));
                } else {
                    const int past = moment == 1 ? 2 : 4;
                    h.FramesUntil(
                        [&] {
                            const int dir = f.Jumper.DirLeft ? -1 : 1;
                            return f.G1->Enabled() ||
                                   (f.TakeoffLatch == 1 && (moment == 1 || f.JumpLen == 4) &&
                                    f.Jumper.X == f.StandingX(f.JumpFrom) + dir * past &&
                                    f.Barrel[0].X <= f.Jumper.X && f.Jumper.X <= f.Barrel[7].X);
                        },
                        2000);
                    h.Advance(5000);
                }
                ASSERT_TRUE(h.FramesUntil([&] { return f.G1->Enabled(); }, 2000));
                h.dialogs.answers.clear();

                // Where it stopped along the jump it was on: on a barrel, short of one (< 0)
                // or past one (> 0); and whether the arrow turns it.
                const bool wasLeft = f.Jumper.DirLeft == 1;
                int nearest = 0;
                for (int b = 1; b < 8; ++b)
                    if (std::abs(f.Jumper.X - f.StandingX(b)) < std::abs(f.Jumper.X - f.StandingX(nearest)))
                        nearest = b;
                const int off = (f.Jumper.X - f.StandingX(nearest)) * (wasLeft ? -1 : 1);
                const std::string kind = std::to_string(off) + (left == wasLeft ? " on" : " turned");
                const std::string at = "seed " + std::to_string(seed * 7919u) + " mode " + std::to_string(mode) +
                                       (left ? " ←" : " →") + ", stopped " + kind + " at barrel " +
                                       std::to_string(nearest) + " on a jump of " + std::to_string(f.JumpLen);
                h.Frames(3);

                const FirstJump j = ClickAndFollow(h, left);
                kinds[kind] += j.bad;
                if (j.bad > 0 && bad == 0)
                    firstBad = at + ", " + j.firstBad;
                bad += j.bad;
                EXPECT_GE(j.landedOn, 0) << at << ": no landing";
                EXPECT_TRUE(j.putOnIt) << at;
            }
        }
    }
    std::string seen;
    for (const auto& [k, n] : kinds)
        seen += k + ": " + std::to_string(n) + "; ";
    EXPECT_EQ(bad, 0) << "frames below the standing height or not drawn, over " << starts << " starts (by where the "
                      << "jumper stopped: " << seen << "); the first: " << firstBad;
    // Every kind of place the prompt stops the jumper at, with the round going on that way
    // and turned round.
    for (const char* k : {"0 on", "0 turned", "-2 on", "-2 turned", "2 on", "2 turned", "-4 on", "-4 turned",
                          "4 on", "4 turned"})
        EXPECT_TRUE(kinds.count(k)) << k << " not seen; seen: " << seen;
}

// Standing between two barrels, anywhere (as a game continued at the title, which waits
// paused where its jumper was, leaves it for a new game of the menu), the jumper goes on
// from there as if in flight: drawn all the way, down on the next barrel on. Within 5 pixels
// of a barrel, where a jump of four barrels is still within 8 pixels of the standing height,
// it stands on that barrel and takes off from it.
TEST(RoundFirstJump, FromBetweenTwoBarrels)
{
    int bad = 0;
    std::string firstBad;
    for (int mode : {0, 1}) {
        for (bool left : {false, true}) {
            GameHarness h;
            TForm1& f = h.form();
            h.Advance(6000);
            h.dialogs.answers = {mode == 1 ? mrYes : mrNo, mrNo};
            ASSERT_TRUE(h.FramesUntil([&] { return f.G1->Enabled(); }, 2000));
            h.dialogs.defaultAnswer = mrYes;
            // Every place the jumper's steps of 2 pixels reach between barrels 3 and 4,
            // after moving either way.
            for (int dx = 0; dx <= 72; dx += 2) {
                const int32_t x = f.StandingX(3) + dx;
                f.Jumper.X = x;
                f.Jumper.Y = f.StandingY();
                f.Jumper.DirLeft = dx / 2 % 2;
                mode == 0 ? f.NewGameMode0() : f.NewGameMode1();
                ASSERT_EQ(f.Jumper.X, x);
                ASSERT_EQ(f.Jumper.Moving, 0);
                const std::string at = "mode " + std::to_string(mode) + (left ? " ←" : " →") + " from X " +
                                       std::to_string(x) + " after moving " + (dx / 2 % 2 ? "left" : "right");
                const FirstJump j = ClickAndFollow(h, left);
                if (j.bad > 0 && bad == 0)
                    firstBad = at + ", " + j.firstBad;
                bad += j.bad;
                const int next = dx <= 5 ? 3 : dx >= 72 - 5 ? 4 : left ? 3 : 4;
                EXPECT_EQ(j.landedOn, next) << at;
                EXPECT_TRUE(j.putOnIt) << at;
                // Within a one-barrel jump.
                EXPECT_LE(j.frames, 40 * 3 + 1) << at;
            }
        }
    }
    EXPECT_EQ(bad, 0) << "frames below the standing height or not drawn; the first: " << firstBad;
}
