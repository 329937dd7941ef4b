// The play buttons: the arrows, the hint, cancel, and pause and resume.
#include "round_driver.h"

#include <QCursor>
#include <cstdlib>

namespace {

using ArrowButtons = RoundDriver;

// Clicks the play buttons of a running game and checks the state of the form afterwards: jumper
// direction, button colours and enabling, score, saved visibility, sounds. The fixtures are
// RoundDriver under several names, plus one subclass that launches a tile. Tests drive the game
// frame by frame, set form fields directly to reach a situation, click a widget, then compare.
// Where a table calls Fresh per case, the form reference is taken again after it. Sounds are
// cleared just before the step whose silence or notes are being checked.
TBitBtn& Arrow(TForm1& f, bool left) { return left ? *f.BtnLeft : *f.BtnRight; }

} // namespace

TEST_F(ArrowButtons, FirstClickLeavesTheTitleScreenAndStartsTheRound)
{
    // All four combinations of mode and arrow run, since the mode decides whether the arrows stay
    // enabled after the click and the arrow decides direction, speed and colours.
    for (int mode : {0, 1})
        for (bool left : {true, false}) {
            Fresh();
            TForm1& g = f();
            // The queued answer picks the mode at the title's question: Yes gives mode 1, No gives
            // mode 0. It has to be queued before the frames run, because the question comes up
            // while waiting for G1 to be enabled.
            h->dialogs.answers = {mode == 1 ? mrYes : mrNo};
            ASSERT_TRUE(h->FramesUntil([&] { return g.G1->Enabled(); }));
            ASSERT_EQ(g.Waiting, 1);
            ASSERT_EQ(g.ShowBanner, 1);
            ASSERT_EQ(g.SavedFlag, 1);
            Arrow(g, left).Widget()->click();
            const std::string at = "mode " + std::to_string(mode) + (left ? ", ←" : ", →");
            EXPECT_EQ(g.ShowBanner, 0) << at;
            EXPECT_EQ(g.Waiting, 0) << at;
            EXPECT_EQ(g.SavedFlag, 0) << at;
            // DirLeft and VX must agree: 1 goes with -2 and 0 with 2. The green arrow shows the
            // same direction a third time, so a change to one of them needs the other two.
            EXPECT_EQ(g.Jumper.DirLeft, left ? 1 : 0) << at;
            EXPECT_EQ(g.Jumper.VX, left ? -2 : 2) << at;
            EXPECT_EQ(g.Jumper.Moving, 1) << at;
            EXPECT_FALSE(g.CurIdiom[0].isEmpty()) << at;
            EXPECT_EQ(g.BtnLeft->FontColor(), left ? clGreen : clRed) << at;
            EXPECT_EQ(g.BtnRight->FontColor(), left ? clRed : clGreen) << at;
            // The random-jump mode takes the direction over until the round ends.
            EXPECT_EQ(g.BtnLeft->Enabled(), mode == 0) << at;
            EXPECT_EQ(g.BtnRight->Enabled(), mode == 0) << at;
            EXPECT_TRUE(g.BtnPause->Enabled()) << at;
            EXPECT_TRUE(g.BtnHint->Enabled()) << at;
            EXPECT_TRUE(g.BtnCancel->Enabled()) << at;
        }
}

TEST_F(ArrowButtons, TurnTheJumperInFlight)
{
    // Mode 0: a jump from `from` to the right; arrows clicked in the air, before or after
    // the jumper has crossed the right edge; the barrel it comes down on.
    struct Case {
        const char* name;
        int from;
        bool pastTheEdge;
        const char* clicks;
        int jumpFrom, jumpTo;  // after the clicks
        int landsOn;
    };
    // Reversing a jump swaps its ends: 2→3 becomes 3→2, and a second ← leaves that alone. At the
    // right edge, 8 stands for barrel 0, so 7→8 turned round is written 0→-1, where -1 wraps to
    // barrel 7. Turned back with →, it is 7→8 again and comes down on barrel 0.
    for (const Case& c : {Case{"2→3, ←", 2, false, "L", 3, 2, 2}, Case{"2→3, ← ←", 2, false, "LL", 3, 2, 2},
                          Case{"2→3, ← →", 2, false, "LR", 2, 3, 3}, Case{"2→3, →", 2, false, "R", 2, 3, 3},
                          Case{"7→8, ←", 7, false, "L", 0, -1, 7}, Case{"7→8 past the edge, ←", 7, true, "L", 0, -1, 7},
                          Case{"7→8, ← →", 7, false, "LR", 7, 8, 0}}) {
        Fresh();
        Start(0);
        TForm1& g = f();
        // Direction and speed are set as a pair, so the take-off forced on the next frame goes
        // right whatever direction the round started with. The asserts on JumpFrom and JumpTo
        // confirm that before any arrow is clicked.
        g.Jumper.DirLeft = 0;
        g.Jumper.VX = 2;
        LandNextFrameOn(c.from);
        NextFrame();
        ASSERT_EQ(g.JumpFrom, c.from) << c.name;
        ASSERT_EQ(g.JumpTo, c.from + 1) << c.name;
        ASSERT_TRUE(h->FramesUntil([&] { return InTheAir(); })) << c.name;
        if (c.pastTheEdge) {
            // A jumper leaving barrel 7 to the right is far beyond barrel 0's standing X, so its X
            // can only fall below that value once it has passed the right edge and come back in on
            // the left.
            ASSERT_TRUE(h->FramesUntil([&] { return g.Jumper.X < g.StandingX(0); }, 200)) << c.name;
        }
        for (const char* k = c.clicks; *k; ++k) {
            const bool left = *k == 'L';
            // The jump is remembered before each click, because a click on the arrow already in
            // force must leave both ends as they were. In the "LL" case the second ← is such a
            // click.
            const int from = g.JumpFrom, to = g.JumpTo, dir = g.Jumper.DirLeft;
            Arrow(g, left).Widget()->click();
            if (dir == (left ? 1 : 0)) {
                // The arrow of the current direction does nothing.
                EXPECT_EQ(g.JumpFrom, from) << c.name;
                EXPECT_EQ(g.JumpTo, to) << c.name;
            }
            EXPECT_EQ(g.Jumper.DirLeft, left ? 1 : 0) << c.name;
            EXPECT_EQ(g.Jumper.VX, left ? -2 : 2) << c.name;
            EXPECT_EQ(g.BtnLeft->FontColor(), left ? clGreen : clRed) << c.name;
            EXPECT_EQ(g.BtnRight->FontColor(), left ? clRed : clGreen) << c.name;
            EXPECT_TRUE(g.BtnLeft->Enabled()) << c.name;
        }
        EXPECT_EQ(g.JumpFrom, c.jumpFrom) << c.name;
        EXPECT_EQ(g.JumpTo, c.jumpTo) << c.name;
        EXPECT_EQ(g.JumpLen, 1) << c.name;
        // Back along the same arc, never more than a step at a time but at the edge.
        int lastX = g.Jumper.X, jumps = 0;
        // A take-off shows as TakeoffLatch going from 0 to 1. The latch may still be 1 from the
        // take-off before, so a 0 has to be seen first; otherwise the wait could end at once, in
        // the middle of the jump.
        bool released = false;
        ASSERT_TRUE(h->FramesUntil(
            [&] {
                // A step moves the jumper by 2, so a larger change between frames is a leap. One
                // is allowed for the passage round the edge; a second would mean the turn itself
                // threw the jumper to another place.
                if (std::abs(g.Jumper.X - lastX) > 2)
                    ++jumps;
                lastX = g.Jumper.X;
                released = released || g.TakeoffLatch == 0;
                return released && g.TakeoffLatch == 1;
            },
            400))
            << c.name;
        EXPECT_LE(jumps, 1) << c.name;
        // The take-off from the barrel it came down on.
        EXPECT_EQ(g.JumpFrom, c.landsOn) << c.name;
        // On the take-off tick the jumper has already made its first step, so X is one VX beyond
        // the barrel: standing X + 2 going right, - 2 going left. Subtracting VX gives back the
        // barrel's own X.
        EXPECT_EQ(g.Jumper.X - g.Jumper.VX, g.StandingX(c.landsOn)) << c.name;
        EXPECT_EQ(g.Solved, 0) << c.name;
    }
}

TEST_F(ArrowButtons, RandomModeTakesOnlyClicksWhileTheJumperStands)
{
    // In mode 1 the arrows are disabled during a round, so the test needs the cancel to reach a
    // standing jumper. The idiom is noted before the arrow click, because a different idiom
    // afterwards is the proof that a new round was drawn.
    Start(1);
    TForm1& g = f();
    EXPECT_FALSE(g.BtnLeft->Enabled());
    // Cancel stops the jumper and brings the arrows back; a click starts the next round
    // and takes them away again.
    g.BtnCancel->Widget()->click();
    EXPECT_TRUE(g.BtnLeft->Enabled());
    EXPECT_EQ(g.BtnLeft->FontColor(), clRed);
    EXPECT_EQ(g.BtnRight->FontColor(), clRed);
    const QString first = g.CurIdiom[0];
    g.BtnLeft->Widget()->click();
    EXPECT_NE(g.CurIdiom[0], first);
    EXPECT_EQ(g.Jumper.Moving, 1);
    EXPECT_FALSE(g.BtnLeft->Enabled());
    EXPECT_FALSE(g.BtnRight->Enabled());
    EXPECT_EQ(g.BtnLeft->FontColor(), clGreen);
}

TEST_F(ArrowButtons, ButtonsKeepTheDefaultCursor)
{
    Start(0);
    TForm1& g = f();
    ASSERT_EQ(g.Cursor(), 1);
    g.BtnLeftMouseMove();
    g.BtnRightMouseMove();
    g.BtnHintMouseMove();
    g.BtnCancelMouseMove();
    // The form's own cursor is 1 during play, and a child widget could take it over. The move
    // handlers are called directly, then the buttons, pause included, must still show the plain
    // arrow while the form keeps its cursor.
    for (TBitBtn* b : {g.BtnLeft.get(), g.BtnRight.get(), g.BtnHint.get(), g.BtnCancel.get(), g.BtnPause.get()})
        EXPECT_EQ(b->Widget()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(g.Cursor(), 1);
}

using HintButton = RoundDriver;

TEST_F(HintButton, ShowsTheMeaningOfTheIdiomTheCollectedCharactersBegin)
{
    Start(0);
    TForm1& g = f();
    struct Case {
        const char* idiom0;
        const char* idiom1;
        const char* collected;  // the current group's characters in their slots
        int done;               // idiom answered right this round, -1 none
        bool secondGroup;
        int shown;
    };
    // The hint goes to idiom 1 only if the collected characters begin it and do not begin idiom 0.
    // With 一期一会 and 一日千秋, 一 fits both and gives 0, while 一日 gives 1. Characters that begin
    // neither, such as 死, fall back to 0. Once one idiom is done, the other is shown whatever has
    // been collected.
    for (const Case& c : {Case{"半死半生", "一期一会", "", -1, false, 0}, Case{"半死半生", "一期一会", "一", -1, false, 1},
                          Case{"半死半生", "一期一会", "死", -1, false, 0},
                          Case{"一期一会", "一日千秋", "一", -1, false, 0},
                          Case{"一期一会", "一日千秋", "一日", -1, false, 1},
                          Case{"一期一会", "一日千秋", "一期一", -1, false, 0},
                          Case{"半死半生", "一期一会", "", 0, true, 1}, Case{"半死半生", "一期一会", "半", 0, true, 1},
                          Case{"一期一会", "一日千秋", "一日", 1, true, 0},
                          Case{"一期一会", "一日千秋", "", 1, false, 0}}) {
        const QString at = QStringLiteral("%1/%2 with 「%3」").arg(c.idiom0, c.idiom1, c.collected);
        // The cases share one game without Fresh, so whatever the previous click changed is put
        // back by hand. The button needs enabling again too, since a hint disables it.
        g.IdiomDone[0] = g.IdiomDone[1] = 0;
        g.ShowMeaning[0] = g.ShowMeaning[1] = 0;
        g.HintUsed = 0;
        g.BtnHint->SetEnabled(true);
        g.CurIdiom[0] = QString::fromUtf8(c.idiom0);
        g.CurIdiom[1] = QString::fromUtf8(c.idiom1);
        g.MeaningLine[0] = QStringLiteral("前の意味の一行目");
        g.MeaningLine[1] = QStringLiteral("と二行目");
        g.MeaningLine[2] = QStringLiteral("後の意味");
        g.MeaningLine[3].clear();
        const QString collected = QString::fromUtf8(c.collected);
        // The characters are laid on barrels 6, 5, 4 in slot order, so slot and barrel numbers
        // differ. A lookup that read TileChar by slot instead of going through AnsBarrel would
        // find the wrong characters.
        for (int k = 0; k < collected.size(); ++k) {
            g.AnsBarrel[k] = 6 - k;
            g.TileChar[6 - k] = collected.mid(k, 1);
        }
        // AnsCount runs on through the round rather than restarting for the second group: one
        // character collected there makes it 5, not 1, and an empty second group is 4.
        g.AnsCount = collected.size() + (c.secondGroup ? 4 : 0);
        if (c.done >= 0)
            g.IdiomDone[c.done] = 1;
        // The wrong meaning is switched on beforehand, so the click must both show the right one
        // and take the other away.
        g.ShowMeaning[1 - c.shown] = 1;
        const size_t spoken = h->launcher.commands.size();
        ASSERT_TRUE(g.BtnHint->Enabled());
        g.BtnHint->Widget()->click();
        EXPECT_EQ(g.ShowMeaning[c.shown], 1) << at.toStdString();
        EXPECT_EQ(g.ShowMeaning[1 - c.shown], 0) << at.toStdString();
        EXPECT_EQ(g.HintUsed, 1) << at.toStdString();
        EXPECT_FALSE(g.BtnHint->Enabled()) << at.toStdString();
        ASSERT_EQ(h->launcher.commands.size(), spoken + 1) << at.toStdString();
        EXPECT_EQ(h->launcher.commands.back(),
                  (std::vector<std::string>{h->dir() + "softalk/SofTalk.exe",
                                            "/W:" + ToAnsi(g.MeaningLine[2 * c.shown] + g.MeaningLine[2 * c.shown + 1])}))
            << at.toStdString();
    }
}

TEST_F(HintButton, SilentWhileSpeechIsOff)
{
    Start(1);
    TForm1& g = f();
    // The menu handler toggles speech, and the assert confirms it ended up off. The meaning must
    // still appear on the hint click; only the launch of the speech program is left out, which the
    // unchanged command count shows.
    g.MenuTalkClick();
    ASSERT_FALSE(g.MenuTalk->Checked());
    const size_t spoken = h->launcher.commands.size();
    g.BtnHint->Widget()->click();
    EXPECT_EQ(g.ShowMeaning[0], 1);
    EXPECT_EQ(h->launcher.commands.size(), spoken);
    // Once used, the button stays disabled for the idiom in progress.
    g.BtnHint->Widget()->click();
    EXPECT_EQ(g.HintUsed, 1);
    EXPECT_FALSE(g.BtnHint->Enabled());
}

using CancelButton = RoundDriver;

TEST_F(CancelButton, TakesBackThePointsOfTheIdiomInProgress)
{
    struct Case {
        const char* name;
        bool afterJudgement;
        int score, roundScore, wantScore;
    };
    // A cancel subtracts RoundScore: 2750 - 750 = 2000, or nothing when no points were won. In the
    // last case the wrong answer has already taken 1000 and the 600, so 5600 is down to 4000 and
    // the cancel must not take the 600 a second time.
    for (const Case& c : {Case{"750 won", false, 2750, 750, 2000}, Case{"nothing won", false, 2750, 0, 2750},
                          Case{"right after a wrong answer", true, 5600, 600, 4000}}) {
        Fresh();
        Start(0);
        TForm1& g = f();
        g.Score = c.score;
        g.RoundScore = c.roundScore;
        g.Wrong = 3;
        g.ConsecWrong = 1;
        g.Misses = 2;
        g.HintUsed = 1;
        g.ShowMeaning[1] = 1;
        if (c.afterJudgement) {
            // The first group arrives wrong: 1000 and the round's points go.
            Collected(1, 3);
            ArrivesNextFrame(BarrelOf(0, 0));
            // Picking is closed as it is while a tile is in flight, so the arrival on the next
            // frame meets the state it would have in play.
            g.PickEnabled = 0;
            NextFrame();
            ASSERT_EQ(g.RoundOver, 1) << c.name;
            ASSERT_EQ(g.Wrong, 4) << c.name;
            // The judgement has itself counted a wrong answer, so the counters go back to their
            // starting values. That lets all three cases share the expectations below: 3 becomes 4
            // and 1 becomes 2.
            g.Wrong = 3;
            g.ConsecWrong = 1;
            g.ShowMeaning[1] = 1;
        }
        const int ansCount = g.AnsCount;
        // Cleared after the judgement, whose own sound would otherwise fail the check that a
        // cancel makes none.
        h->sounds.clear();
        g.BtnCancel->Widget()->click();
        EXPECT_EQ(g.Score, c.wantScore) << c.name;
        EXPECT_TRUE(Shows(g.ScoreTex, QStringLiteral("%1").arg(c.wantScore, 6, 10, QChar('0')), *g.FScoreWriter))
            << c.name;
        EXPECT_EQ(g.RoundScore, 0) << c.name;
        EXPECT_EQ(g.Wrong, 4) << c.name;
        EXPECT_TRUE(Shows(g.WrongTex, QStringLiteral("不正解:004"), *g.FScoreWriter)) << c.name;
        EXPECT_EQ(g.ConsecWrong, 2) << c.name;
        // The bar shows how many wrong answers in a row are still left before the game ends: the
        // limit is 5, and with 2 made it stands at 3, like the text beside it.
        EXPECT_EQ(g.ProgressBarRenzokuFuseikai->Position(), 3) << c.name;
        EXPECT_TRUE(Shows(g.ConsecWrongTex, QStringLiteral("連続不正解残り:3"), *g.FInfoWriter)) << c.name;
        EXPECT_EQ(g.GameOver, 0) << c.name;
        // The round ends: the jumper stands, only the arrows can be clicked.
        EXPECT_EQ(g.Jumper.Moving, 0) << c.name;
        EXPECT_EQ(g.PickEnabled, 0) << c.name;
        EXPECT_EQ(g.Cursor(), 0) << c.name;
        EXPECT_TRUE(g.BtnLeft->Enabled()) << c.name;
        EXPECT_TRUE(g.BtnRight->Enabled()) << c.name;
        EXPECT_EQ(g.BtnLeft->FontColor(), clRed) << c.name;
        EXPECT_EQ(g.BtnRight->FontColor(), clRed) << c.name;
        EXPECT_FALSE(g.BtnHint->Enabled()) << c.name;
        EXPECT_FALSE(g.BtnCancel->Enabled()) << c.name;
        EXPECT_FALSE(g.BtnPause->Enabled()) << c.name;
        // Nothing else of the round changes.
        EXPECT_EQ(g.AnsCount, ansCount) << c.name;
        EXPECT_EQ(g.Misses, 2) << c.name;
        EXPECT_EQ(g.HintUsed, 1) << c.name;
        EXPECT_EQ(g.ShowMeaning[1], 1) << c.name;
        EXPECT_TRUE(h->sounds.empty()) << c.name;
    }
}

TEST_F(CancelButton, PendingPickIsNeverJudged)
{
    Start(1);
    TForm1& g = f();
    // The pick is left waiting for its landing when the round is cancelled. The jumper then never
    // comes down, so 200 frames must bring neither a hit nor a miss: no sound, no miss counted,
    // and the tile still on its barrel.
    const int b = PickNextLanding();
    ASSERT_GE(b, 0);
    ASSERT_EQ(g.TargetBarrel, b);
    g.BtnCancel->Widget()->click();
    h->sounds.clear();
    h->Frames(200);
    EXPECT_TRUE(h->sounds.empty());
    EXPECT_EQ(g.Misses, 0);
    EXPECT_EQ(g.Tile[b].Moving, 0);
    EXPECT_TRUE(Carries(b));
    // The next round start clears it.
    g.BtnRight->Widget()->click();
    EXPECT_EQ(g.TargetBarrel, -1);
}

TEST_F(CancelButton, FifthWrongAnswerInARowEndsTheGameSilently)
{
    struct Case {
        int before;
        bool over;
    };
    // The cancel adds one before the limit is tested: 3 becomes 4 and play can go on, 4 becomes 5
    // and the game is over. Starting from 5 and 8 checks that the test is "at least 5", not
    // "exactly 5".
    for (const Case& c : {Case{3, false}, Case{4, true}, Case{5, true}, Case{8, true}}) {
        Fresh();
        Start(0);
        TForm1& g = f();
        g.ConsecWrong = c.before;
        h->sounds.clear();
        g.BtnCancel->Widget()->click();
        h->Frames(3);
        const std::string at = std::to_string(c.before) + " before";
        EXPECT_EQ(g.ConsecWrong, c.before + 1) << at;
        EXPECT_EQ(g.GameOver, c.over ? 1 : 0) << at;
        EXPECT_TRUE(h->sounds.empty()) << at;
        EXPECT_EQ(g.ShowBanner, c.over ? 1 : 0) << at;
        if (c.over) {
            EXPECT_TRUE(ShowsPicture(g.BannerTex, "GO.bmp")) << at;
            EXPECT_EQ(g.ShowMsg1, 1) << at;
            EXPECT_TRUE(Shows(g.Msg1Tex, QStringLiteral("矢印ボタンを押すと最初から再開します。"), *g.FInfoWriter)) << at;
        }
        // The arrows stay enabled even after a game over, because they are the way to start again,
        // as the message on the screen says.
        EXPECT_TRUE(g.BtnLeft->Enabled()) << at;
        EXPECT_TRUE(g.BtnRight->Enabled()) << at;
        EXPECT_FALSE(g.BtnPause->Enabled()) << at;
    }
}

// A hit on the group's next character, its tile in flight.
class CancelInFlight : public RoundDriver {
protected:
    // Characters 0 to n - 1 of idiom 0 collected; character n hit and launched.
    void LaunchNext(int n)
    {
        // The pick is set on the same barrel the jumper is made to land on, so the next frame
        // judges it a hit. From then until the arrival the tile already has its slot in
        // AnsBarrel[n] while AnsCount is still n; callers rely on this in-between state.
        Collected(0, n);
        const int b = BarrelOf(0, n);
        PendingPick(b);
        LandNextFrameOn(b);
        NextFrame();
        ASSERT_EQ(f().Tile[b].Moving, 1);
        ASSERT_EQ(f().AnsCount, n);
        ASSERT_EQ(f().AnsBarrel[n], b);
    }
};

TEST_F(CancelInFlight, TileStillLandsButOpensNothing)
{
    for (int mode : {0, 1}) {
        Fresh();
        Start(mode);
        TForm1& g = f();
        const int b = PickNextLanding();
        ASSERT_GE(b, 0);
        ASSERT_TRUE(UntilJudged());
        ASSERT_EQ(g.Tile[b].Moving, 1);
        g.BtnCancel->Widget()->click();
        ASSERT_TRUE(UntilNoTileFlies());
        // The cancel does not call the flight back: the tile reaches slot 0 and is counted. What
        // is held back is the rest of an arrival in play, which would open picking and set the
        // cursor to 1.
        EXPECT_EQ(g.AnsCount, 1);
        EXPECT_EQ(g.Tile[b].X, g.AnsSlot[0].X);
        EXPECT_EQ(g.Tile[b].Y, g.AnsSlot[0].Y);
        EXPECT_EQ(g.PickEnabled, 0);
        EXPECT_EQ(g.Cursor(), 0);
        EXPECT_FALSE(g.BtnPause->Enabled());
        EXPECT_FALSE(g.BtnHint->Enabled());
        EXPECT_FALSE(g.BtnCancel->Enabled());
        EXPECT_TRUE(g.BtnLeft->Enabled());
        // No pick, and the jumper stands.
        const int x = g.Jumper.X;
        h->Frames(30);
        // Another barrel than b is pressed, since b's tile has gone to its slot and a press there
        // could be refused for that reason alone.
        Press(b == 0 ? 1 : 0);
        EXPECT_EQ(g.TargetBarrel, -1);
        EXPECT_EQ(g.Jumper.X, x);
        EXPECT_EQ(g.Jumper.Moving, 0);
    }
}

TEST_F(CancelInFlight, GroupCompletedAfterTheRoundIsGivenUpIsNotJudged)
{
    enum How { Cancel, FifthCancel, GameOverElsewhere };
    // The round is given up in three ways: by a plain cancel, by a cancel that is the fifth wrong
    // answer in a row, and by a game over set without any click. In each the fourth tile completes
    // a right answer after the round has ended.
    for (How how : {Cancel, FifthCancel, GameOverElsewhere}) {
        Fresh();
        Start(0);
        TForm1& g = f();
        // Four wrong answers beforehand make the cancel the fifth, which ends the game.
        g.ConsecWrong = how == FifthCancel ? 4 : 0;
        // The fourth character of a right answer is on its way.
        LaunchNext(3);
        h->sounds.clear();
        if (how == GameOverElsewhere) {
            // As loading a game that was over does.
            g.GameOver = 1;
            g.ShowGameOver();
        } else {
            g.BtnCancel->Widget()->click();
        }
        const bool over = how != Cancel;
        ASSERT_EQ(g.GameOver, over ? 1 : 0) << how;
        ASSERT_TRUE(UntilNoTileFlies()) << how;
        EXPECT_EQ(g.AnsCount, 4) << how;
        EXPECT_EQ(g.Solved, 0) << how;
        EXPECT_EQ(g.IdiomDone[0], 0) << how;
        EXPECT_EQ(g.RoundOver, 0) << how;
        // The cancel is what counts as a wrong answer: 4 + 1 = 5, 0 + 1 = 1, and 0 where the game
        // over came without one. The arrival of the fourth tile must add nothing to these.
        EXPECT_EQ(g.ConsecWrong, how == FifthCancel ? 5 : how == Cancel ? 1 : 0) << how;
        EXPECT_TRUE(h->sounds.empty()) << how;
        EXPECT_EQ(g.ShowBanner, over ? 1 : 0) << how;
        // Nothing comes back until the next round starts.
        h->Advance(8000);
        h->Frames(20);
        EXPECT_FALSE(g.BtnPause->Enabled()) << how;
        EXPECT_FALSE(g.BtnHint->Enabled()) << how;
        EXPECT_EQ(g.PickEnabled, 0) << how;
        EXPECT_EQ(g.Jumper.Moving, 0) << how;
        EXPECT_TRUE(h->sounds.empty()) << how;

        // The same click starts a new round after a cancel and a new game after a game over. It
        // must also empty the count that the late tile had brought to 4, or the new group would
        // start out full.
        g.BtnRight->Widget()->click();
        EXPECT_EQ(g.GameOver, 0) << how;
        EXPECT_EQ(g.AnsCount, 0) << how;
        EXPECT_TRUE(g.BtnPause->Enabled()) << how;
        // The new round judges its groups again.
        Collected(0, 3);
        ArrivesNextFrame(BarrelOf(0, 3));
        g.PickEnabled = 0;
        NextFrame();
        EXPECT_EQ(g.Solved, 1) << how;
        EXPECT_EQ(g.RoundOver, 1) << how;
    }
}

TEST_F(CancelInFlight, RoundStartStopsEveryFlight)
{
    Start(1);
    TForm1& g = f();
    LaunchNext(1);
    g.BtnCancel->Widget()->click();
    // Clicked at once, while the tile still flies.
    g.BtnLeft->Widget()->click();
    // The start of a round puts the tiles back on their barrels. A flight left running would go on
    // pulling its tile away and raise AnsCount on arrival, so both are checked again after 80
    // frames.
    for (int b = 0; b < 8; ++b) {
        EXPECT_EQ(g.Tile[b].Moving, 0);
        EXPECT_TRUE(Carries(b));
    }
    h->Frames(80);
    EXPECT_EQ(g.AnsCount, 0);
    for (int b = 0; b < 8; ++b)
        EXPECT_TRUE(Carries(b));
}

using PauseButton = RoundDriver;

TEST_F(PauseButton, PauseHidesAndResumeBringsBack)
{
    struct Case {
        int mode, solved;
        bool hintUsed;
        int dirLeft;
        bool picking;
    };
    // In mode 0 picking reopens on resume with 9 solved but not with 10, the stages from which the
    // jumper fades; there it stays closed at first. Mode 1 has no such limit and reopens even with
    // 20.
    for (const Case& c : {Case{0, 0, false, 0, true}, Case{0, 9, true, 1, true}, Case{0, 10, false, 1, false},
                          Case{0, 25, true, 0, false}, Case{1, 0, false, 1, true}, Case{1, 20, true, 0, true}}) {
        Fresh();
        Start(c.mode);
        TForm1& g = f();
        const std::string at = "mode " + std::to_string(c.mode) + ", " + std::to_string(c.solved) + " solved";
        g.Solved = c.solved;
        g.HintUsed = c.hintUsed;
        g.Jumper.DirLeft = c.dirLeft;
        g.Jumper.VX = c.dirLeft ? -2 : 2;
        // One character in its slot, one tile of an earlier group hidden, a meaning and a
        // reading shown, a pick pending.
        Collected(0, 1);
        // A tile that was already hidden before the pause. Resume must restore the saved
        // visibility of each tile, not simply show all eight, or this one would come back.
        const int gone = BarrelOf(1, 3);
        g.Tile[gone].Visible = 0;
        g.ShowMeaning[0] = 1;
        g.ShowReading[1] = 1;
        const int picked = BarrelOf(1, 0);
        PendingPick(picked);
        g.BtnPause->SetEnabled(true);
        const int x = g.Jumper.X;

        g.BtnPause->Widget()->click();
        EXPECT_EQ(g.Paused, 1) << at;
        EXPECT_EQ(g.Jumper.Moving, 0) << at;
        for (int b = 0; b < 8; ++b) {
            EXPECT_EQ(g.Tile[b].Visible, 0) << at;
            EXPECT_EQ(g.SavedTileVisible[b], b == gone ? 0 : 1) << at;
        }
        EXPECT_EQ(g.ShowMeaning[0], 0) << at;
        EXPECT_EQ(g.ShowReading[1], 0) << at;
        // The meaning is saved on pause and comes back on resume. The reading is just switched off
        // and stays off, as the checks after the resume show.
        EXPECT_EQ(g.SavedShowMeaning[0], 1) << at;
        EXPECT_EQ(g.SavedShowMeaning[1], 0) << at;
        EXPECT_EQ(g.TargetBarrel, -1) << at;
        EXPECT_EQ(g.PickEnabled, 0) << at;
        EXPECT_EQ(g.Cursor(), 0) << at;
        EXPECT_EQ(g.BtnPause->Caption(), QStringLiteral("再開")) << at;
        EXPECT_TRUE(g.BtnPause->Enabled()) << at;
        EXPECT_FALSE(g.BtnLeft->Enabled()) << at;
        EXPECT_FALSE(g.BtnRight->Enabled()) << at;
        EXPECT_EQ(g.BtnLeft->FontColor(), clRed) << at;
        EXPECT_EQ(g.BtnRight->FontColor(), clRed) << at;
        EXPECT_FALSE(g.BtnHint->Enabled()) << at;
        EXPECT_FALSE(g.BtnCancel->Enabled()) << at;

        // Paused: nothing moves, nothing is judged.
        h->sounds.clear();
        h->Frames(60);
        EXPECT_TRUE(h->sounds.empty()) << at;
        EXPECT_EQ(g.Jumper.Y, g.StandingY()) << at;
        const int standX = g.Jumper.X;
        // A jumper standing at the pause keeps its place, while one in the air is moved to barrel
        // 3, so either X is right, but always at standing height.
        EXPECT_TRUE(standX == x || standX == g.StandingX(3)) << at;

        // These fields are set to the opposite of what resume should leave, so the checks below
        // prove that it writes them and does not merely find them right.
        g.SavedFlag = 1;
        g.TakeoffLatch = 1;
        g.S2->SetEnabled(false);
        g.SetCursor(0);
        const uint32_t now = h->clock.now;
        g.BtnPause->Widget()->click();
        EXPECT_EQ(g.Paused, 0) << at;
        EXPECT_EQ(g.SavedFlag, 0) << at;
        EXPECT_EQ(g.Waiting, 0) << at;
        EXPECT_EQ(g.TakeoffLatch, 0) << at;
        EXPECT_EQ(g.Jumper.Moving, 1) << at;
        EXPECT_EQ(g.JumperAlpha, 255) << at;
        // The step clock restarts at the moment of resuming. If it kept the time from before the
        // pause, the whole pause would count as time since the last step.
        EXPECT_EQ(g.LastStepTime, now) << at;
        EXPECT_EQ(g.PickEnabled, c.picking ? 1 : 0) << at;
        EXPECT_EQ(g.Cursor(), c.picking ? 1 : 0) << at;
        EXPECT_EQ(g.BtnHint->Enabled(), !c.hintUsed) << at;
        EXPECT_TRUE(g.BtnCancel->Enabled()) << at;
        EXPECT_EQ(g.BtnLeft->Enabled(), c.mode == 0) << at;
        EXPECT_EQ(g.BtnRight->Enabled(), c.mode == 0) << at;
        EXPECT_EQ(g.BtnLeft->FontColor(), c.dirLeft ? clGreen : clRed) << at;
        EXPECT_EQ(g.BtnRight->FontColor(), c.dirLeft ? clRed : clGreen) << at;
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ(g.Tile[b].Visible, b == gone ? 0 : 1) << at;
        EXPECT_EQ(g.ShowMeaning[0], 1) << at;
        EXPECT_EQ(g.ShowMeaning[1], 0) << at;
        EXPECT_EQ(g.ShowReading[1], 0) << at;
        EXPECT_EQ(g.BtnPause->Caption(), QStringLiteral("一時停止")) << at;
        EXPECT_TRUE(g.S2->Enabled()) << at;
        EXPECT_EQ(g.TargetBarrel, -1) << at;
    }
}

TEST_F(PauseButton, JumperInTheAirIsPutOnBarrelThreeAndTakesOffThere)
{
    for (int mode : {0, 1}) {
        Fresh();
        Start(mode);
        TForm1& g = f();
        // The moment is chosen so that barrel 3 is neither where the jump began nor where it ends.
        // Finding the jumper there after the pause can then only come from the pause itself.
        ASSERT_TRUE(h->FramesUntil([&] { return InTheAir() && g.JumpFrom != 3 && NextLanding() != 3; }));
        g.BtnPause->Widget()->click();
        EXPECT_EQ(g.Jumper.X, g.StandingX(3));
        EXPECT_EQ(g.Jumper.Y, g.StandingY());
        h->Frames(20);
        h->sounds.clear();
        g.BtnPause->Widget()->click();
        EXPECT_EQ(UntilTakeOff(), 3);
        ASSERT_FALSE(h->sounds.empty());
        // A take-off sounds the note 9 + barrel, so barrel 3 gives 12. It must be the first sound
        // after resuming, with no note from the interrupted jump before it.
        EXPECT_EQ(h->sounds[0], 9 + 3);
    }
}

// A menu's pause and the pause button give the same pause; resuming then must leave
// picking closed while a collected tile still flies.
TEST_F(PauseButton, ResumeWhileATileFliesWaitsForItsArrival)
{
    for (int mode : {0, 1})
        for (bool byMenu : {true, false}) {
            Fresh();
            Start(mode);
            TForm1& g = f();
            const std::string at = "mode " + std::to_string(mode) + (byMenu ? ", menu" : ", button");
            const int first = PickNextLanding();
            ASSERT_GE(first, 0) << at;
            ASSERT_TRUE(UntilJudged()) << at;
            ASSERT_EQ(g.Tile[first].Moving, 1) << at;
            if (byMenu) {
                g.G1Click();
                EXPECT_TRUE(g.BtnPause->Enabled()) << at;
            } else {
                // The handler is called directly instead of clicking the widget, so this path does
                // not depend on whether the button is enabled at that moment; a click on a
                // disabled button does nothing in Qt.
                g.BtnPauseClick();
            }
            ASSERT_EQ(g.Paused, 1) << at;
            const TSprite still = g.Tile[first];
            h->Frames(20);
            EXPECT_EQ(g.Tile[first].X, still.X) << at;
            EXPECT_EQ(g.Tile[first].Y, still.Y) << at;
            if (byMenu)
                g.BtnPause->Widget()->click();
            else
                g.BtnPauseClick();
            ASSERT_EQ(g.Paused, 0) << at;
            EXPECT_EQ(g.PickEnabled, 0) << at;
            EXPECT_EQ(g.Cursor(), 0) << at;
            // A press while the tile flies picks nothing.
            int other = -1;
            for (int b = 0; b < 8 && other < 0; ++b)
                if (b != first && Carries(b))
                    other = b;
            // The clock is moved on so that the press does not come too soon after the last pick.
            // Its refusal is then down to the flying tile, and the assert after it confirms the
            // tile was in fact still flying.
            h->clock.now += 600;
            Press(other);
            EXPECT_EQ(g.TargetBarrel, -1) << at;
            ASSERT_TRUE(g.Tile[first].Moving) << at;
            // Its arrival opens picking, and the next tile goes to the next slot.
            ASSERT_TRUE(UntilNoTileFlies()) << at;
            EXPECT_EQ(g.AnsCount, 1) << at;
            EXPECT_EQ(g.Tile[first].X, g.AnsSlot[0].X) << at;
            EXPECT_EQ(g.Tile[first].Y, g.AnsSlot[0].Y) << at;
            EXPECT_EQ(g.PickEnabled, 1) << at;
            EXPECT_EQ(g.Cursor(), 1) << at;
            EXPECT_TRUE(g.BtnPause->Enabled()) << at;
            const int second = PickNextLanding();
            ASSERT_GE(second, 0) << at;
            ASSERT_TRUE(UntilJudged()) << at;
            ASSERT_TRUE(UntilNoTileFlies()) << at;
            EXPECT_EQ(g.AnsCount, 2) << at;
            // The second tile must take slot 1. Had picking opened during the first flight, both
            // tiles could have been given the same slot, since AnsCount rises only on arrival.
            EXPECT_EQ(g.AnsBarrel[0], first) << at;
            EXPECT_EQ(g.AnsBarrel[1], second) << at;
            EXPECT_EQ(g.Tile[second].X, g.AnsSlot[1].X) << at;
        }
}

TEST_F(PauseButton, ResumeDuringTheWaitAfterTheFirstJudgementLeavesPickingToTheReset)
{
    for (int mode : {0, 1}) {
        Fresh();
        Start(mode);
        TForm1& g = f();
        const std::string at = "mode " + std::to_string(mode);
        Collected(0, 3);
        const int fourth = BarrelOf(0, 3);
        ArrivesNextFrame(fourth);
        g.PickEnabled = 0;
        NextFrame();
        ASSERT_EQ(g.Solved, 1) << at;
        ASSERT_EQ(g.RoundOver, 1) << at;
        EXPECT_FALSE(g.BtnHint->Enabled()) << at;
        EXPECT_EQ(g.PickEnabled, 0) << at;
        const uint32_t judged = g.RoundEndTime;
        h->Frames(100);

        ASSERT_TRUE(g.BtnPause->Enabled()) << at;
        g.BtnPause->Widget()->click();
        h->Frames(10);
        g.BtnPause->Widget()->click();
        // The hint comes back with the resume but picking does not: the first group still lies in
        // the slots and RoundOver is still 1, so opening picking is left to the reset that ends
        // the wait.
        EXPECT_EQ(g.PickEnabled, 0) << at;
        EXPECT_EQ(g.Cursor(), 0) << at;
        EXPECT_TRUE(g.BtnHint->Enabled()) << at;

        // The button held over a barrel with its tile picks nothing until the reset.
        int other = -1;
        for (int b = 0; b < 8 && other < 0; ++b)
            if (Carries(b))
                other = b;
        h->sounds.clear();
        h->PointAt(h->BarrelPoint(other));
        h->SetButtons(true, false);
        // The mouse button is held until just before the wait ends, measured from the judgement
        // and with the pause included. A pick taken at any time in between would show in
        // TargetBarrel or in AnsCount, which must still be 4.
        ASSERT_TRUE(h->FramesUntil([&] { return h->clock.now - judged >= 6900; })) << at;
        EXPECT_EQ(Count(5), 0) << at;
        EXPECT_EQ(g.TargetBarrel, -1) << at;
        EXPECT_EQ(g.AnsCount, 4) << at;
        h->SetButtons(false, false);

        ASSERT_TRUE(h->FramesUntil([&] { return g.RoundOver == 0; }, 200)) << at;
        EXPECT_EQ(g.PickEnabled, 1) << at;
        EXPECT_EQ(g.Cursor(), 1) << at;
        // The reset hides the first group's four tiles but keeps AnsCount at 4. The next tile
        // therefore makes it 5 while going to slot 0, so the slot is the count within the group,
        // not AnsCount itself.
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(g.Tile[BarrelOf(0, p)].Visible, 0) << at;
        EXPECT_EQ(g.AnsCount, 4) << at;
        // The second group fills its slots from the first.
        const int b = PickNextLanding();
        ASSERT_GE(b, 0) << at;
        ASSERT_TRUE(UntilJudged()) << at;
        ASSERT_TRUE(UntilNoTileFlies()) << at;
        EXPECT_EQ(g.AnsCount, 5) << at;
        EXPECT_EQ(g.AnsBarrel[0], b) << at;
        EXPECT_EQ(g.Tile[b].Y, g.AnsSlot[0].Y) << at;
    }
}
