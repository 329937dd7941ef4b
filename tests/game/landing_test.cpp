// The landing on a take-off tick: apples used up, hits with their points and launch,
// misses, the empty jump gauge, and what opens again after each outcome.
#include "round_driver.h"

#include <algorithm>

namespace {

using Landing = RoundDriver;

} // namespace

// Plays one hit and one miss from picks made during play, where the later tests set up a pending
// pick and force the landing. The hit comes first, so the miss can be checked against a score and
// a filled slot that must stay as they were.
TEST_F(Landing, HitAndMissThroughFrames)
{
    Start(1);
    TForm1& g = f();
    h->sounds.clear();
    const int b = PickNextLanding();
    ASSERT_GE(b, 0);
    // The pick's time is kept before the landing is judged, because the expected countdown below
    // is worked out from it.
    const uint32_t picked = g.PickTime;
    ASSERT_TRUE(UntilJudged());
    // Sound 5 for the pick, 3 for the hit; the countdown of the landing's frame is scored.
    EXPECT_EQ(Count(5), 1);
    EXPECT_EQ(Count(3), 1);
    EXPECT_EQ(g.Score, g.Countdown);
    EXPECT_EQ(g.RoundScore, g.Countdown);
    // The first 40 ms after a pick cost nothing, then each ms costs a point: 540 ms leave 500.
    // Past 1040 ms the unsigned subtraction wraps, and the cast to int turns it into a negative
    // number that the clamp raises to 0.
    EXPECT_EQ(g.Countdown, std::clamp(int(1040 - (g.LastFrameTime - picked)), 0, 1000));
    EXPECT_EQ(g.Tile[b].Moving, 1);
    // The slot is checked only after the flight has ended; at the hit itself the tile is merely on
    // its way.
    ASSERT_TRUE(UntilNoTileFlies());
    EXPECT_EQ(g.AnsCount, 1);
    EXPECT_EQ(g.AnsBarrel[0], b);

    const int score = g.Score;
    // Clearing the list makes the count of sound 4 below belong to the miss alone.
    h->sounds.clear();
    ASSERT_GE(PickOtherBarrel(), 0);
    ASSERT_TRUE(UntilJudged());
    EXPECT_EQ(Count(4), 1);
    EXPECT_EQ(g.Misses, 1);
    EXPECT_EQ(g.Score, score);
    EXPECT_EQ(g.RoundScore, score);
    EXPECT_EQ(g.ShowBanner, 1);
    // A miss fills no slot, so the count stays at the one tile of the earlier hit.
    EXPECT_EQ(g.AnsCount, 1);
}

// Lands on the barrel with the apple without a pick, with a right pick and with a wrong one, and
// once on another barrel. Only the landing's barrel decides whether the apple is used up; the pick
// decides nothing but the sound.
TEST_F(Landing, AppleIsUsedUpOnItsBarrelWhateverThePick)
{
    enum Pick { None, Hit, Miss, Elsewhere };
    for (Pick p : {None, Hit, Miss, Elsewhere}) {
        Fresh();
        Start(1);
        TForm1& g = f();
        g.AppleCount = 3;
        // The apple lying on a barrel is the last one counted, at index AppleCount - 1. With a
        // count of 3 that is Apple[2], and using it up must lower the count to 2 and clear that
        // same entry.
        g.Apple[2].BarrelIdx = 5;
        g.ForcedBarrel = 5;
        // In the Elsewhere case both the pick and the landing are on barrel 2, so it is a hit too,
        // while the apple waits on barrel 5.
        const int lands = p == Elsewhere ? 2 : 5;
        if (p == Hit)
            PendingPick(5);
        else if (p == Miss || p == Elsewhere)
            PendingPick(p == Miss ? 1 : 2);
        LandNextFrameOn(lands);
        h->sounds.clear();
        NextFrame();
        const bool used = p != Elsewhere;
        // -1 means that no barrel holds an apple; a landing elsewhere must leave the 5 for a later
        // one.
        EXPECT_EQ(g.ForcedBarrel, used ? -1 : 5) << p;
        EXPECT_EQ(g.AppleCount, used ? 2 : 3) << p;
        EXPECT_EQ(g.Apple[2].Active, used ? 0 : 1) << p;
        EXPECT_EQ(g.Apple[2].BarrelIdx, used ? -1 : 5) << p;
        EXPECT_EQ(Count(3), p == Hit || p == Elsewhere ? 1 : 0) << p;
        EXPECT_EQ(Count(4), p == Miss ? 1 : 0) << p;
    }
}

// Lays the apple with the mouse on the barrel the jumper is already heading for. This checks that
// an apple laid during the jump is still noticed by the landing that ends it.
TEST_F(Landing, AppleLaidWhereTheJumperIsHeadedIsUsedUpOnArrival)
{
    Start(1);
    TForm1& g = f();
    ASSERT_TRUE(ReadyToPick(false));
    const int next = NextLanding();
    h->PointAt(h->BarrelPoint(next));
    h->SetButtons(false, true);
    h->Frame();
    // The button is down for a single frame and released before the jumper arrives, so that the
    // press lays one apple and no more.
    h->SetButtons(false, false);
    ASSERT_EQ(g.ForcedBarrel, next);
    // Laying an apple does not lower the count; it falls from 5 to 4 only when the jumper lands on
    // it.
    ASSERT_EQ(g.AppleCount, 5);
    EXPECT_EQ(UntilTakeOff(), next);
    EXPECT_EQ(g.ForcedBarrel, -1);
    EXPECT_EQ(g.AppleCount, 4);
    EXPECT_EQ(g.Apple[4].Active, 0);
}

// Each row judges a hit a given time after its pick. A full 1000 points lengthens the chain of
// perfect hits, anything less sets Perfects to -1, and a chain at -1 stays there even after
// another 1000.
TEST_F(Landing, HitScoresTheCountdownAndExtendsOrBreaksTheChain)
{
    struct Case {
        uint32_t since;  // ms from the pick to the landing's frame
        int perfects, points, perfectsAfter;
    };
    // The rows at 40 and 41 ms stand on both sides of the limit: 1040 - 40 gives 1000 and takes
    // the chain from 2 to 3, while 1040 - 41 gives 999 and breaks it. At 2000 ms the hit still
    // counts, for 0 points.
    for (const Case& c : {Case{0, 0, 1000, 1}, Case{40, 2, 1000, 3}, Case{41, 2, 999, -1}, Case{40, -1, 1000, -1},
                          Case{540, 0, 500, -1}, Case{2000, 3, 0, -1}}) {
        Fresh();
        Start(0);
        TForm1& g = f();
        // Different starting values for the total and the round show that the points are added to
        // both, not written over them.
        g.Score = 1200;
        g.RoundScore = 200;
        g.Perfects = c.perfects;
        // The banner is put up by hand, so that the 0 expected below proves the hit took it down.
        g.ShowBanner = 1;
        const int t = BarrelOf(1, 2);
        PendingPick(t, c.since);
        LandNextFrameOn(t);
        h->sounds.clear();
        NextFrame();
        const std::string at = std::to_string(c.since) + " ms";
        EXPECT_EQ(g.Countdown, c.points) << at;
        EXPECT_EQ(g.Score, 1200 + c.points) << at;
        EXPECT_EQ(g.RoundScore, 200 + c.points) << at;
        // The score is drawn with six digits and leading zeros, so 1200 + 1000 must appear as
        // 002200.
        EXPECT_TRUE(Shows(g.ScoreTex, QStringLiteral("%1").arg(1200 + c.points, 6, 10, QChar('0')), *g.FScoreWriter))
            << at;
        EXPECT_EQ(g.Perfects, c.perfectsAfter) << at;
        // The broken chain's -1 is never shown: both the gauge and its text stop at 0.
        EXPECT_EQ(g.PBRenzokuPerfectClickCount->Position(), std::max(0, c.perfectsAfter)) << at;
        EXPECT_TRUE(Shows(g.PerfectTex, QStringLiteral("連続完全クリック:%1").arg(std::max(0, c.perfectsAfter)),
                          *g.FInfoWriter))
            << at;
        EXPECT_EQ(h->sounds, (std::vector<int>{9 + t, 3})) << at;  // the take-off's note, then the hit
        EXPECT_EQ(g.ShowBanner, 0) << at;
        EXPECT_EQ(g.TargetBarrel, -1) << at;
        EXPECT_EQ(g.Tile[t].Moving, 1) << at;
    }
}

// A launched tile gets a fixed step per frame, a fortieth of the way to its slot, with the
// fraction dropped. -279 / 40 is -6.975 and gives -6, where rounding down would give -7; -39 / 40
// gives 0, so that tile does not move sideways at all.
TEST_F(Landing, LaunchStepIsTheDistanceOverFortyTruncatedTowardZero)
{
    struct Case {
        int ansCount;
        int dx, dy;  // slot minus tile
        int vx, vy;
    };
    for (const Case& c : {Case{0, -85, -250, -2, -6}, Case{1, 85, -250, 2, -6}, Case{2, -39, -279, 0, -6},
                          Case{6, 120, -241, 3, -6}, Case{3, 0, -40, 0, -1}}) {
        Fresh();
        Start(1);
        TForm1& g = f();
        const int t = 4;
        // The slots are used again for each group of four, so an AnsCount of 6 sends the tile to
        // slot 2.
        const int k = c.ansCount % 4;
        g.AnsCount = c.ansCount;
        // The tile is placed backwards from its slot, which makes the distance exactly the dx and
        // dy of the row.
        g.Tile[t].X = g.AnsSlot[k].X - c.dx;
        g.Tile[t].Y = g.AnsSlot[k].Y - c.dy;
        PendingPick(t);
        LandNextFrameOn(t);
        NextFrame();
        const std::string at = "AnsCount " + std::to_string(c.ansCount);
        EXPECT_EQ(g.Tile[t].VX, c.vx) << at;
        EXPECT_EQ(g.Tile[t].VY, c.vy) << at;
        EXPECT_EQ(g.AnsBarrel[k], t) << at;
        // The first step is taken in the frame of the launch.
        EXPECT_EQ(g.Tile[t].Moving, 1) << at;
        EXPECT_EQ(g.Tile[t].X, g.AnsSlot[k].X - c.dx + c.vx) << at;
        EXPECT_EQ(g.Tile[t].Y, g.AnsSlot[k].Y - c.dy + c.vy) << at;
    }
}

// The hit that completes the eight tiles stops the jumper upright on the barrel it reached and
// locks the buttons, in both modes. Its frame shows the background alone, so the tile starts to
// move one frame later than after other hits.
TEST_F(Landing, EighthTileStopsTheJumperOnItsBarrel)
{
    for (int mode : {0, 1}) {
        Fresh();
        Start(mode);
        TForm1& g = f();
        g.AnsCount = 7;
        const int t = 6;
        // A copy of the tile from before the launch, to tell whether the launching frame moved it.
        const TSprite tile = g.Tile[t];
        PendingPick(t);
        LandNextFrameOn(t);
        // Counting the presents shows that the landing's frame puts up one picture, not a bare
        // background followed by a full scene.
        const int presents = g.DG.PresentCount();
        NextFrame();
        ASSERT_EQ(g.DG.PresentCount(), presents + 1);
        EXPECT_TRUE(BackgroundAlone()) << mode;
        EXPECT_EQ(g.Jumper.Moving, 0) << mode;
        EXPECT_EQ(g.Jumper.VX, 0) << mode;
        EXPECT_EQ(g.Jumper.X, g.StandingX(t)) << mode;
        EXPECT_EQ(g.Jumper.Y, g.StandingY()) << mode;
        EXPECT_EQ(g.TargetBarrel, -1) << mode;
        EXPECT_EQ(g.BtnLeft->FontColor(), clRed) << mode;
        EXPECT_EQ(g.BtnRight->FontColor(), clRed) << mode;
        for (TBitBtn* b : {g.BtnLeft.get(), g.BtnRight.get(), g.BtnHint.get(), g.BtnCancel.get(), g.BtnPause.get()})
            EXPECT_FALSE(b->Enabled()) << mode;
        // The tile is launched and takes its first step in the next frame, a whole one.
        EXPECT_EQ(g.Tile[t].Moving, 1) << mode;
        EXPECT_EQ(g.Tile[t].X, tile.X) << mode;
        EXPECT_EQ(g.Tile[t].Y, tile.Y) << mode;
        h->Frame();
        EXPECT_FALSE(BackgroundAlone()) << mode;
        EXPECT_EQ(g.Tile[t].Y, tile.Y + g.Tile[t].VY) << mode;
        EXPECT_EQ(g.Jumper.X, g.StandingX(t)) << mode;
    }
}

// Hits the bonus tile and, for comparison, an ordinary one while the mark is on tile 3. Only the
// bonus hit sets the misses back to 0, with sound 8 after the hit's own.
TEST_F(Landing, BonusTileHitClearsTheMisses)
{
    for (bool onBonus : {true, false}) {
        Fresh();
        Start(0);
        TForm1& g = f();
        g.Solved = 10;
        // Solved is written directly, so the gauge's late-stage maximum of 10 has to be set by
        // hand as well. The gauge shows the misses left: 10 - 7 = 3 before the bonus, 10 after it.
        g.ProgressBarMissCount->SetMax(10);
        g.Misses = 7;
        g.UpdateBarCaption(*g.ProgressBarMissCount);
        g.Bonus = 1;
        g.BonusTile = 3;
        g.Score = 0;
        const int t = onBonus ? 3 : 5;
        PendingPick(t, 100);
        LandNextFrameOn(t);
        h->sounds.clear();
        NextFrame();
        EXPECT_EQ(h->sounds, onBonus ? (std::vector<int>{3, 8}) : std::vector<int>{3});
        EXPECT_EQ(g.Misses, onBonus ? 0 : 7);
        EXPECT_EQ(g.ProgressBarMissCount->Position(), onBonus ? 10 : 3);
        if (onBonus) {
            EXPECT_TRUE(Shows(g.MissTex, QStringLiteral("クリックミス残り:10"), *g.FInfoWriter));
        }
        // The pick is 100 ms old, so either tile earns 1040 - 100 = 940; the bonus adds no points.
        EXPECT_EQ(g.Score, 940);
        // The mark goes when that tile arrives, not at the hit.
        EXPECT_EQ(g.Bonus, 1);
        ASSERT_TRUE(UntilNoTileFlies());
        EXPECT_EQ(g.Bonus, onBonus ? 0 : 1);
    }
}

// The pick is on barrel 2 and the jumper lands on 6. The miss takes one from the gauge, breaks the
// chain and puts up the banner, but must not touch either score or launch either tile.
TEST_F(Landing, MissCountsAgainstTheIdiomAndLeavesTheScore)
{
    Start(0);
    TForm1& g = f();
    g.Score = 3000;
    g.RoundScore = 1900;
    g.Misses = 1;
    g.Perfects = 2;
    // Starting without a banner makes sure that the one seen below was put up by this miss.
    g.ShowBanner = 0;
    PendingPick(2, 300);
    LandNextFrameOn(6);
    h->sounds.clear();
    NextFrame();
    EXPECT_EQ(h->sounds, (std::vector<int>{9 + 6, 4}));
    EXPECT_EQ(g.Score, 3000);
    EXPECT_EQ(g.RoundScore, 1900);
    EXPECT_EQ(g.Misses, 2);
    // Two misses out of the gauge's five leave 3.
    EXPECT_EQ(g.ProgressBarMissCount->Position(), 3);
    EXPECT_TRUE(Shows(g.MissTex, QStringLiteral("クリックミス残り:3"), *g.FInfoWriter));
    EXPECT_EQ(g.Perfects, -1);
    EXPECT_EQ(g.PBRenzokuPerfectClickCount->Position(), 0);
    EXPECT_EQ(g.ShowBanner, 1);
    EXPECT_TRUE(ShowsPicture(g.BannerTex, "miss.bmp"));
    EXPECT_EQ(g.ShowCountdown, 0);
    // The pick is spent by a miss as well; if it stayed, the next landing would be judged against
    // it again.
    EXPECT_EQ(g.TargetBarrel, -1);
    EXPECT_EQ(g.Tile[2].Moving, 0);
    EXPECT_EQ(g.Tile[6].Moving, 0);
    EXPECT_EQ(g.GameOver, 0);

    // The banner goes at the next landing without a pick, or with a hit.
    LandNextFrameOn(4);
    NextFrame();
    EXPECT_EQ(g.ShowBanner, 0);
}

// The game ends on the miss that brings the count up to the gauge's maximum. That is 5, or 10 in
// mode 0 from 10 solved on, so 4 earlier misses are fatal at 0 solved but not at 10.
TEST_F(Landing, LastMissOnTheGaugeEndsTheGame)
{
    struct Case {
        int mode, solved, missesBefore;
        bool over;
    };
    for (const Case& c : {Case{0, 0, 3, false}, Case{0, 0, 4, true}, Case{0, 10, 4, false}, Case{0, 10, 8, false},
                          Case{0, 10, 9, true}, Case{0, 25, 9, true}, Case{1, 0, 4, true}, Case{1, 15, 3, false}}) {
        Fresh();
        Start(c.mode);
        TForm1& g = f();
        // The message names mode, stage and misses, since a failure inside the loop would not show
        // which row it came from.
        const std::string at = "mode " + std::to_string(c.mode) + ", " + std::to_string(c.solved) + " solved, " +
                               std::to_string(c.missesBefore) + " misses";
        g.Solved = c.solved;
        g.ProgressBarMissCount->SetMax(c.mode == 0 && c.solved >= 10 ? 10 : 5);
        g.Misses = c.missesBefore;
        PendingPick(1);
        LandNextFrameOn(0);
        h->sounds.clear();
        const int presents = g.DG.PresentCount();
        NextFrame();
        EXPECT_EQ(g.Misses, c.missesBefore + 1) << at;
        EXPECT_EQ(g.GameOver, c.over ? 1 : 0) << at;
        // The take-off's note first, but in the silent late stage of mode 0.
        std::vector<int> sounds;
        // The landing is on barrel 0, whose note is 9 + 0.
        if (c.mode == 1 || c.solved < 10)
            sounds.push_back(9);
        sounds.push_back(4);
        if (c.over)
            sounds.push_back(7);
        EXPECT_EQ(h->sounds, sounds) << at;
        EXPECT_EQ(g.TargetBarrel, -1) << at;
        if (c.over) {
            EXPECT_EQ(g.DG.PresentCount(), presents + 1) << at;
            EXPECT_TRUE(BackgroundAlone()) << at;
            EXPECT_TRUE(ShowsPicture(g.BannerTex, "GO.bmp")) << at;
            EXPECT_EQ(g.Jumper.Moving, 0) << at;
        }
    }
}

// The jump gauge is already empty when the miss is judged. With a single miss on the miss gauge,
// only the jumps can be what ends the game.
TEST_F(Landing, MissEmptyingTheJumpGaugeEndsTheGame)
{
    Start(1);
    TForm1& g = f();
    g.Jumps = g.PBJumpCount->Max();
    g.UpdateBarCaption(*g.PBJumpCount);
    PendingPick(1);
    LandNextFrameOn(0);
    h->sounds.clear();
    NextFrame();
    EXPECT_EQ(g.Misses, 1);
    EXPECT_EQ(g.GameOver, 1);
    EXPECT_EQ(h->sounds, (std::vector<int>{9, 4, 7}));
}

// Without a pick, an empty jump gauge ends the game in mode 1 only. It goes on when AnsCount is 3
// or 7, three tiles into a group of four, and picking is closed; with picking open, or at 2, it
// ends.
TEST_F(Landing, WithoutAPickTheBannerGoesAndAnEmptyJumpGaugeEndsTheGame)
{
    struct Case {
        int mode, ansCount;
        bool picking, jumpsLeft, over;
    };
    for (const Case& c : {Case{1, 0, true, false, true}, Case{1, 2, false, false, true}, Case{1, 3, false, false, false},
                          Case{1, 7, false, false, false}, Case{1, 3, true, false, true}, Case{1, 0, true, true, false},
                          Case{0, 0, true, false, false}}) {
        Fresh();
        Start(c.mode);
        TForm1& g = f();
        const std::string at = "mode " + std::to_string(c.mode) + ", AnsCount " + std::to_string(c.ansCount) +
                               (c.picking ? ", picking" : ", no picking") + (c.jumpsLeft ? ", jumps left" : "");
        g.AnsCount = c.ansCount;
        g.PickEnabled = c.picking;
        // Jumps and gauge are set to agree: 3 jumps of 40 leave 37, and 100 jumps are past the
        // maximum and leave 0.
        g.Jumps = c.jumpsLeft ? 3 : 100;
        g.PBJumpCount->SetMax(40);
        g.PBJumpCount->SetPosition(c.jumpsLeft ? 37 : 0);
        g.ShowBanner = 1;
        // Over barrel 4, no note but its own.
        g.Tile[4].Y = g.Barrel[4].Y;
        LandNextFrameOn(4);
        h->sounds.clear();
        NextFrame();
        // The landing takes the banner down unless the game ends, when a banner has to stay up.
        EXPECT_EQ(g.ShowBanner, c.over ? 1 : 0) << at;
        EXPECT_EQ(g.GameOver, c.over ? 1 : 0) << at;
        const std::vector<int> note{9 + 4};
        EXPECT_EQ(h->sounds, c.over ? (std::vector<int>{9 + 4, 7}) : note) << at;
    }
}

// One jump is left, and the take-off that uses it must end the game by itself, without waiting for
// a further landing.
TEST_F(Landing, CountedTakeOffThatEmptiesTheJumpGaugeEndsTheGameOnThatTick)
{
    Start(1);
    TForm1& g = f();
    ASSERT_TRUE(ReadyToPick(false));
    g.Jumps = g.PBJumpCount->Max() - 1;
    g.UpdateBarCaption(*g.PBJumpCount);
    ASSERT_TRUE(h->FramesUntil([&] { return g.GameOver == 1; }, 2000));
    EXPECT_EQ(g.Jumps, g.PBJumpCount->Max());
    EXPECT_EQ(g.TakeoffLatch, 1);
    // The size is checked first because back() on an empty list is undefined.
    ASSERT_GE(h->sounds.size(), 2u);
    EXPECT_EQ(h->sounds.back(), 7);
    // The jumper still stands on the barrel it was leaving, which shows that the end came on the
    // take-off's own tick.
    EXPECT_EQ(g.Jumper.X, g.StandingX(g.JumpFrom));
}

// The empty jump gauge set here would end a game in mode 1, but while the title screen waits, two
// landings in a row must neither end anything nor take its banner down.
TEST_F(Landing, TitleScreenLandingsChangeNothing)
{
    TForm1& g = f();
    ASSERT_EQ(g.Waiting, 1);
    ASSERT_EQ(g.ShowBanner, 1);
    g.Jumps = 100;
    g.PBJumpCount->SetPosition(0);
    ASSERT_GE(UntilTakeOff(), 0);
    ASSERT_GE(UntilTakeOff(), 0);
    EXPECT_EQ(g.ShowBanner, 1);
    EXPECT_EQ(g.GameOver, 0);
}

// What opens again after each outcome, by mode and stage; the state before the landing
// is what a pick leaves.
TEST_F(Landing, WhatOpensAgainAfterEachOutcome)
{
    enum Outcome { HitEarly, HitFourth, Miss, HitEighth, MissEndsGame };
    const char* names[] = {"hit on tile 3", "hit on a group's fourth tile", "miss", "hit on the eighth tile",
                           "miss that ends the game"};
    struct Stage {
        int mode, solved;
    };
    // What reopens after a miss changes at 10 solved in the one-barrel mode; from 20 its
    // countdown counts misses of its own, which changes nothing here.
    for (Stage s : {Stage{0, 2}, Stage{0, 9}, Stage{0, 10}, Stage{0, 12}, Stage{0, 19}, Stage{0, 20}, Stage{1, 2},
                    Stage{1, 9}, Stage{1, 10}, Stage{1, 19}, Stage{1, 20}})
        for (Outcome o : {HitEarly, HitFourth, Miss, HitEighth, MissEndsGame}) {
            Fresh();
            Start(s.mode);
            TForm1& g = f();
            const std::string at =
                "mode " + std::to_string(s.mode) + ", " + std::to_string(s.solved) + " solved, " + names[o];
            const bool mode0 = s.mode == 0;
            // Only mode 0 has a late stage; mode 1 keeps the same rules past 10 solved.
            const bool late = mode0 && s.solved >= 10;
            g.Solved = s.solved;
            g.ProgressBarMissCount->SetMax(late ? 10 : 5);
            // AnsCount is the number of tiles before this landing, so 2 makes the hit the third, 3
            // the last of a group and 7 the eighth.
            g.AnsCount = o == HitEarly ? 2 : o == HitFourth ? 3 : o == HitEighth ? 7 : 1;
            // One miss short of the maximum, 4 of 5 or 9 of 10, so that the next one ends the
            // game.
            g.Misses = o == MissEndsGame ? g.ProgressBarMissCount->Max() - 1 : 0;
            g.UpdateBarCaption(*g.ProgressBarMissCount);
            const bool miss = o == Miss || o == MissEndsGame;
            const int t = 5;
            PendingPick(t);
            LandNextFrameOn(miss ? 2 : t);
            NextFrame();

            // Right after the landing, only a miss that does not end the game reopens picking, and
            // not in the late stage; after a hit it waits for the tile at least.
            const bool picking = o == Miss && !late;
            EXPECT_EQ(g.PickEnabled, picking ? 1 : 0) << at;
            EXPECT_EQ(g.Cursor(), picking ? 1 : 0) << at;
            // The arrows open in mode 0 while the round goes on, and in both modes once a miss has
            // ended the game. After the eighth tile they stay shut.
            const bool arrows = (mode0 && (o == HitEarly || o == HitFourth || o == Miss)) || o == MissEndsGame;
            EXPECT_EQ(g.BtnLeft->Enabled(), arrows) << at;
            EXPECT_EQ(g.BtnRight->Enabled(), arrows) << at;
            EXPECT_EQ(g.BtnPause->Enabled(), o == Miss) << at;
            const bool stopped = o == HitEighth || o == MissEndsGame;
            EXPECT_EQ(g.Jumper.Moving, stopped ? 0 : 1) << at;
            EXPECT_EQ(g.BtnHint->Enabled(), !stopped) << at;
            EXPECT_EQ(g.BtnCancel->Enabled(), !stopped) << at;
            if (stopped) {
                EXPECT_EQ(g.BtnLeft->FontColor(), clRed) << at;
                EXPECT_EQ(g.BtnRight->FontColor(), clRed) << at;
            }
            EXPECT_EQ(g.TargetBarrel, -1) << at;
            if (o != HitEarly && o != HitFourth)
                continue;

            // The tile's arrival: the pause button; picking within a group where the mode
            // reopens it at once.
            ASSERT_TRUE(UntilNoTileFlies()) << at;
            EXPECT_TRUE(g.BtnPause->Enabled()) << at;
            const bool opens = o == HitEarly && !late;
            EXPECT_EQ(g.PickEnabled, opens ? 1 : 0) << at;
            EXPECT_EQ(g.Cursor(), opens ? 1 : 0) << at;
            if (o == HitFourth) {
                // Judged at once; the mid-round reset reopens picking, but not in the late stage.
                EXPECT_EQ(g.RoundOver, 1) << at;
                ASSERT_TRUE(h->FramesUntil([&] { return g.RoundOver == 0; }, 600)) << at;
                EXPECT_EQ(g.PickEnabled, late ? 0 : 1) << at;
            }
        }
}
