// What a judged group brings: points, counters, banners, checkpoints, the game over after
// five wrong answers, the clear and its file, the closing steps and the mid-round reset.
#include "permissions.h"
#include "play_support.h"

#include <QDir>

using namespace play;

namespace {

// Puts a game form into a chosen state, lets one frame judge a group, and compares the form's
// fields, pictures, sounds, speech commands, music and files with what that answer should bring.
// Start builds a fresh harness, a test then sets fields directly, and Judge lays the board and
// runs the frame in which the fourth tile lands. Start has to come first, because f() and Judge
// reach through the harness pointer it fills. Loops often judge several cases on one form, so a
// field that a case neither sets nor has reset by Judge carries over from the case before.
const QString kIchiseki = QStringLiteral("一石二鳥");
const QString kShiku = QStringLiteral("四苦八苦");
// Tiles stay in index order, so tiles 0 to 3 carry the first idiom and 4 to 7 the second. The 4 *
// j arithmetic in Judge depends on this.
constexpr std::array<int, 8> kInOrder = {0, 1, 2, 3, 4, 5, 6, 7};

// Pads with the form's own ZeroPad, so expected captions follow the game's padding: n is the
// width, and Digits(3, 6) gives 006.
QString Digits(int n, int32_t v) { return QString::fromStdString(TForm1::ZeroPad(n, v)); }

class Scoring : public testing::Test {
protected:
    // Replaces any earlier game. The mid-round reset comes on a step tick, so tests that wait for
    // it, or that watch the jumper being stopped, pass holdJumper as false.
    void Start(int mode, HarnessOptions options = {}, bool holdJumper = true)
    {
        // Destroys the old harness before the new one is built; assigning alone would let both
        // exist for a moment.
        h.reset();
        // Has to happen before options is moved into the harness on the next line.
        options.seed = Seed(options.seed);
        h = std::make_unique<GameHarness>(std::move(options));
        QuickStart(*h, mode);
        if (holdJumper)
            f().Jumper.Moving = 0;
        f().PickEnabled = 0;
    }
    // The reference dies with its harness, so fetch it again after each Start.
    TForm1& f() { return h->form(); }

    // The group in progress (the round's first or second) ends with idiom j's characters,
    // or with a wrong order of them; its fourth tile arrives in the next frame, and the
    // frame is run.
    void Judge(int group, bool right, int j = 0)
    {
        // Judge lays the board anew each time, so a test that needs a hint's meaning showing has
        // to set it after Lay and write these steps out itself.
        Lay(f(), kIchiseki, kShiku, kInOrder);
        // For j = 1, b is 4: a right answer collects tiles 4, 5, 6 and then 7, a wrong one 5, 4, 6
        // and then 7. The wrong answer thus has the right characters and only their order is off.
        const int b = 4 * j;
        // By the second group the other idiom's tiles are already gone, as after a mid-round
        // reset: j = 0 hides tiles 4 to 7.
        if (group == 1)
            for (int i = 0; i < 4; ++i)
                f().Tile[4 * (1 - j) + i].Visible = 0;
        // The second group starts at position 4, so the landing tile brings AnsCount to 4 for
        // group 0 and to 8 for group 1.
        Collected(f(), 4 * group, right ? std::vector<int>{b, b + 1, b + 2} : std::vector<int>{b + 1, b, b + 2});
        // A previous Judge on the same form may have left these set. Clearing them also means that
        // a 1 seen afterwards was set by this frame.
        f().RoundOver = 0;
        f().Cleared = 0;
        OnItsWay(f(), b + 3);
        // Emptied last, so that what the tests find there comes from the judging frame alone. The
        // music list is not emptied here; tests that check it do so themselves.
        h->sounds.clear();
        h->launcher.commands.clear();
        h->Frame();
    }

    // Null until Start runs, so f() must not be called before it.
    std::unique_ptr<GameHarness> h;
};

} // namespace

TEST_F(Scoring, RightAnswerScoresByMissesAndHint)
{
    // From 10 solved in mode 0 an idiom may take up to nine misses.
    Start(0);
    // All twenty cases run on one form, which is why every field that matters is set again each
    // time round.
    for (int32_t misses = 0; misses <= 9; ++misses) {
        for (uint8_t hint : {0, 1}) {
            SCOPED_TRACE(testing::Message() << misses << " misses, hint " << int(hint));
            // Alternates the idiom that gets completed: even misses finish idiom 0, odd ones idiom
            // 1.
            const int j = misses % 2;
            // The answer makes 13, which is no checkpoint and not the clear, so the plain banner
            // is expected; it is also past 10, where mode 0 allows the higher miss counts.
            f().Solved = 12;
            f().Score = 5000;
            // Must not enter the sum for a right answer, yet must be back at 0 once the group is
            // closed.
            f().RoundScore = 4000;
            f().Misses = misses;
            f().HintUsed = hint;
            // One short of the four that bring the bonus.
            f().Perfects = 3;
            // One short of the game over, so a right answer has to bring the counter to 0 and the
            // bar back to its full 5.
            f().ConsecWrong = 4;
            Judge(0, true, j);
            // Each miss takes 100 off 1000, and a hint halves the result: 3 misses give 700
            // without a hint and 350 with one, 9 misses with a hint still give 50.
            EXPECT_EQ(f().Score, 5000 + (10 - misses) * (hint ? 50 : 100));
            EXPECT_TRUE(ShowsText(f(), f().ScoreTex, Digits(6, f().Score), *f().FScoreWriter));
            EXPECT_EQ(f().Solved, 13);
            EXPECT_TRUE(ShowsText(f(), f().SolvedTex, QStringLiteral("正解:013"), *f().FScoreWriter));
            EXPECT_EQ(h->sounds, std::vector<int>{0});
            EXPECT_EQ(f().ShowBanner, 1);
            EXPECT_TRUE(ShowsPicture(f(), f().BannerTex, "seikai.bmp"));
            EXPECT_EQ(f().ConsecWrong, 0);
            EXPECT_EQ(f().ProgressBarRenzokuFuseikai->Position(), 5);
            EXPECT_TRUE(ShowsText(f(), f().ConsecWrongTex, QStringLiteral("連続不正解残り:5"), *f().FInfoWriter));
            EXPECT_EQ(f().IdiomDone[j], 1);
            // The other idiom was completed in the previous round of misses, so this holds only if
            // its flag has been cleared since.
            EXPECT_EQ(f().IdiomDone[1 - j], 0);
            EXPECT_EQ(f().ShowMeaning[j], 1);
            EXPECT_EQ(f().ShowReading[j], 1);
            EXPECT_EQ(f().ShowMeaning[1 - j], 0);
            // The reading, then the meaning.
            ASSERT_EQ(h->launcher.commands.size(), 1u);
            EXPECT_EQ(h->launcher.commands[0][1],
                      "/W:" + ToAnsi(QStringLiteral("よみ%1、いみ%1").arg(j)));
            EXPECT_EQ(f().RoundScore, 0);
            EXPECT_EQ(f().PerfectBlink, 0);
        }
    }
}

TEST_F(Scoring, RightAnswerHidesTheHintsMeaningOfTheOtherIdiom)
{
    Start(1);
    // With talking switched off no command may be launched, while the reading and the meaning
    // still appear on screen.
    f().MenuTalk->SetChecked(false);
    Lay(f(), kIchiseki, kShiku, kInOrder);
    // Idiom 1 is being completed while the hint shows the meaning of idiom 0. Finishing idiom 1
    // must hide that meaning and show its own.
    Collected(f(), 0, {4, 5, 6});
    f().HintUsed = 1;
    f().ShowMeaning[0] = 1;
    OnItsWay(f(), 7);
    h->launcher.commands.clear();
    h->Frame();
    EXPECT_EQ(f().ShowMeaning[0], 0);
    EXPECT_EQ(f().ShowMeaning[1], 1);
    EXPECT_EQ(f().ShowReading[0], 0);
    EXPECT_EQ(f().ShowReading[1], 1);
    EXPECT_TRUE(h->launcher.commands.empty());
}

TEST_F(Scoring, FourPerfectPicksAddTenThousandAndRefillTheApples)
{
    // Only mode 1 gains apples: four perfect picks add 5 up to a limit of 10, so 2 becomes 7 and 8
    // becomes 10. Mode 0 gets the points but keeps its 5.
    struct Case {
        int mode;
        int32_t perfects;
        int32_t apples, applesAfter;
    };
    const Case cases[] = {{0, 4, 5, 5}, {0, 3, 5, 5}, {0, -1, 5, 5}, {1, 4, 2, 7}, {1, 4, 8, 10},
                          {1, 4, 10, 10}, {1, 4, 0, 5}, {1, 3, 2, 2}, {1, -1, 8, 8}};
    // Matches no case, so the first one calls Start. Later cases reuse the form until the mode
    // changes, so keep the table grouped by mode.
    int mode = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", perfects " << c.perfects << ", apples "
                                        << c.apples);
        if (c.mode != mode)
            Start(mode = c.mode);
        f().Solved = 12;
        f().Score = 300;
        f().Misses = 2;
        f().HintUsed = 0;
        f().Perfects = c.perfects;
        f().PerfectBlink = 0;
        f().AppleCount = c.apples;
        // Active apples fill the array from index 0 without gaps, and a BarrelIdx of -1 marks an
        // apple that is not laid.
        for (int i = 0; i < 10; ++i) {
            f().Apple[i].Active = i < c.apples ? 1 : 0;
            f().Apple[i].BarrelIdx = -1;
        }
        // One apple laid: refilled apples are all unlaid, but the jumper still goes there.
        f().ForcedBarrel = -1;
        if (c.apples > 0) {
            f().Apple[c.apples - 1].BarrelIdx = 6;
            f().ForcedBarrel = 6;
        }
        // The blink phase may be either value here; what counts is that the judging frame leaves
        // it as it was.
        const uint8_t blinkOn = f().PerfectBlinkOn;
        Judge(0, true);
        const bool perfect = c.perfects == 4;
        // Two misses without a hint bring 800, so the score goes from 300 to 1100, or to 11100
        // with the bonus.
        EXPECT_EQ(f().Score, 300 + 800 + (perfect ? 10000 : 0));
        EXPECT_EQ(h->sounds, perfect ? (std::vector<int>{0, 8}) : std::vector<int>{0});
        EXPECT_EQ(f().PerfectBlink, perfect ? 1 : 0);
        if (perfect) {
            // The blinking starts from now: nothing has blinked yet in this frame.
            EXPECT_EQ(f().PerfectBlinkTime, f().LastFrameTime);
            EXPECT_EQ(f().PerfectBlinkOn, blinkOn);
        }
        EXPECT_EQ(f().AppleCount, c.applesAfter);
        EXPECT_EQ(f().ForcedBarrel, c.apples > 0 ? 6 : -1);
        // Where the count stays the same the caption is not compared: AppleCount was set directly,
        // so AppleCountTex need not match it.
        if (c.applesAfter != c.apples) {
            for (int i = 0; i < c.applesAfter; ++i) {
                EXPECT_EQ(f().Apple[i].Active, 1) << i;
                EXPECT_EQ(f().Apple[i].BarrelIdx, -1) << i;
            }
            EXPECT_TRUE(ShowsText(f(), f().AppleCountTex, QStringLiteral("残り:%1").arg(c.applesAfter),
                                  *f().FInfoWriter));
        }
    }
}

TEST_F(Scoring, CheckpointsAtTenAndTwentyStoreScoreWrongAnswersAndApples)
{
    // A checkpoint and four perfect picks each add 5 apples in mode 1, with 10 as the limit: 3
    // apples with both would make 13 and end at 10. Solved 20 going to 21 with perfect picks gets
    // only the one refill, 4 to 9.
    struct Case {
        int mode;
        int32_t solvedBefore;
        bool perfect;
        int32_t apples, applesAfter;
    };
    const Case cases[] = {{0, 9, false, 5, 5},  {0, 19, true, 5, 5},   {0, 10, false, 5, 5},
                          {1, 9, false, 3, 8},  {1, 9, false, 8, 10},  {1, 9, true, 8, 10},
                          {1, 9, true, 3, 10},  {1, 19, true, 0, 10},  {1, 19, false, 4, 9},
                          {1, 10, false, 4, 4}, {1, 20, true, 4, 9}};
    int mode = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", solved " << c.solvedBefore << ", perfect "
                                        << c.perfect << ", apples " << c.apples);
        if (c.mode != mode)
            Start(mode = c.mode);
        // No score or count here comes out as -7, so a slot still holding it was not written.
        for (int k = 0; k < 3; ++k) {
            f().ScoreAt[k] = -7;
            f().WrongAt[k] = -7;
            f().ApplesAt[k] = -7;
        }
        f().Solved = c.solvedBefore;
        f().Score = 12345;
        f().Wrong = 4;
        f().Misses = 0;
        f().HintUsed = 0;
        f().Perfects = c.perfect ? 4 : 0;
        f().AppleCount = c.apples;
        f().ForcedBarrel = -1;
        Judge(0, true);
        const int32_t solved = c.solvedBefore + 1;
        EXPECT_EQ(f().Score, 12345 + 1000 + (c.perfect ? 10000 : 0));
        EXPECT_EQ(f().AppleCount, c.applesAfter);
        // 30 is left out because it is the clear, which has its own tests.
        const bool checkpoint = solved == 10 || solved == 20;
        EXPECT_TRUE(ShowsPicture(f(), f().BannerTex, checkpoint ? std::to_string(solved) + "toppa.bmp" : "seikai.bmp"));
        EXPECT_EQ(f().ShowBanner, 1);
        for (int k = 0; k < 3; ++k) {
            // 10 is stored in slot 1 and 20 in slot 2; slot 0 must stay untouched. The checkpoint
            // condition is needed because 11 / 10 is 1 as well.
            const bool stored = checkpoint && k == solved / 10;
            // The stored score already includes this answer: 12345 + 1000 + 10000 = 23345 for a
            // perfect twentieth.
            EXPECT_EQ(f().ScoreAt[k], stored ? f().Score : -7) << k;
            EXPECT_EQ(f().WrongAt[k], stored ? 4 : -7) << k;
            // Apples are stored in mode 1 only, and after both refills.
            EXPECT_EQ(f().ApplesAt[k], stored && c.mode == 1 ? c.applesAfter : -7) << k;
        }
    }
}

TEST_F(Scoring, WrongAnswerCostsAThousandAndTheIdiomsPointsNeverBelowZero)
{
    Start(1);
    struct Case {
        int32_t score, roundScore, after;
    };
    // Wrong and ConsecWrong are not set per case, so these two follow them through the loop: wrong
    // runs from 1 to 6, consec from 1 to 4 and then starts again at 1.
    int32_t wrong = 0, consec = 0;
    // The third case lands exactly on 0, the second just above it at 2200 - 1000 - 1199 = 1. The
    // fourth would be -300 and stops at 0.
    for (const Case& c : {Case{5000, 1200, 2800}, Case{2200, 1199, 1}, Case{2200, 1200, 0}, Case{1500, 800, 0},
                          Case{999, 0, 0}, Case{0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.score << " - 1000 - " << c.roundScore);
        f().Score = c.score;
        f().RoundScore = c.roundScore;
        f().Solved = 4;
        // Neither the miss nor the hint changes the price of a wrong answer.
        f().Misses = 1;
        f().HintUsed = 1;
        Judge(0, false);
        ++wrong;
        ++consec;
        EXPECT_EQ(f().Score, c.after);
        EXPECT_TRUE(ShowsText(f(), f().ScoreTex, Digits(6, c.after), *f().FScoreWriter));
        EXPECT_EQ(f().Solved, 4);
        EXPECT_EQ(f().Wrong, wrong);
        EXPECT_TRUE(ShowsText(f(), f().WrongTex, QStringLiteral("不正解:") + Digits(3, wrong), *f().FScoreWriter));
        EXPECT_EQ(h->sounds, std::vector<int>{1});
        EXPECT_TRUE(ShowsPicture(f(), f().BannerTex, "fuseikai.bmp"));
        EXPECT_EQ(f().ShowBanner, 1);
        EXPECT_EQ(f().RoundScore, 0);
        EXPECT_EQ(f().RoundOver, 1);
        EXPECT_EQ(f().AnsCheckDone, 1);
        EXPECT_EQ(f().IdiomDone[0], 0);
        EXPECT_EQ(f().IdiomDone[1], 0);
        EXPECT_TRUE(h->launcher.commands.empty());
        // A right answer is put in after the fourth wrong one, since a fifth in a row would end
        // the game and the remaining cases could not run.
        if (consec == 4) {
            EXPECT_EQ(f().ProgressBarRenzokuFuseikai->Position(), 1);
            // A right answer ends the run.
            Judge(0, true);
            consec = 0;
            EXPECT_EQ(f().ConsecWrong, 0);
            EXPECT_EQ(f().ProgressBarRenzokuFuseikai->Position(), 5);
        } else {
            EXPECT_EQ(f().ConsecWrong, consec);
            EXPECT_EQ(f().ProgressBarRenzokuFuseikai->Position(), 5 - consec);
        }
    }
}

TEST_F(Scoring, WrongAnswerLeavesTheHintsMeaningShown)
{
    Start(1);
    Lay(f(), kIchiseki, kShiku, kInOrder);
    // The group fails on idiom 0's characters while the hint shows idiom 1. Unlike a right answer,
    // a wrong one must neither hide that meaning nor reveal idiom 0's.
    Collected(f(), 0, {1, 0, 2});
    f().HintUsed = 1;
    f().ShowMeaning[1] = 1;
    OnItsWay(f(), 3);
    h->Frame();
    EXPECT_EQ(f().Wrong, 1);
    EXPECT_EQ(f().ShowMeaning[0], 0);
    EXPECT_EQ(f().ShowMeaning[1], 1);
}

TEST_F(Scoring, FifthWrongAnswerInARowEndsTheGame)
{
    struct Case {
        int32_t solved;
        int group;
        const char* message;
    };
    // The restart point is the last ten reached, so 19 goes back to 10, and 5 to the beginning.
    // Both groups are covered because the game over cuts in before either one's closing steps.
    for (const Case& c : {Case{19, 0, "矢印ボタンを押すと10問正解後から再開します。"},
                          Case{5, 1, "矢印ボタンを押すと最初から再開します。"},
                          Case{20, 1, "矢印ボタンを押すと20問正解後から再開します。"},
                          Case{29, 0, "矢印ボタンを押すと20問正解後から再開します。"}}) {
        SCOPED_TRACE(c.solved);
        Start(0, {}, false);
        f().Solved = c.solved;
        f().ConsecWrong = 4;
        // 20000 - 1000 - 2500 leaves the 16500 expected below.
        f().Score = 20000;
        f().RoundScore = 2500;
        // In the air, and no step tick in the judging frame.
        f().Jumper.Y -= 20;
        // The next tick is a full 49 ms away, so the jumper's new place comes from the game over
        // and not from a step.
        f().StepInterval = 49;
        f().LastStepTime = h->clock.now;
        // The judging frame breaks off early but must still be presented, exactly once.
        const int presents = f().DG.PresentCount();
        Judge(c.group, false);
        ASSERT_EQ(f().DG.PresentCount(), presents + 1);
        // The wrong answer's sound comes first, then the one for the game over.
        EXPECT_EQ(h->sounds, (std::vector<int>{1, 7}));
        EXPECT_EQ(f().GameOver, 1);
        EXPECT_EQ(f().ConsecWrong, 5);
        EXPECT_EQ(f().ProgressBarRenzokuFuseikai->Position(), 0);
        EXPECT_EQ(f().Score, 16500);
        EXPECT_EQ(f().AnsCheckDone, 1);
        EXPECT_TRUE(ShowsPicture(f(), f().BannerTex, "GO.bmp"));
        EXPECT_TRUE(ShowsText(f(), f().Msg1Tex, QString::fromUtf8(c.message), *f().FInfoWriter));
        EXPECT_EQ(f().ShowMsg1, 1);
        EXPECT_EQ(f().Jumper.Moving, 0);
        EXPECT_EQ(f().Jumper.X, f().StandingX(3));
        EXPECT_FALSE(f().BtnPause->Enabled());
        EXPECT_TRUE(f().BtnLeft->Enabled());
        EXPECT_TRUE(f().BtnRight->Enabled());
        // The closing steps did not run.
        EXPECT_EQ(f().AnsCount, 4 * c.group + 4);
        EXPECT_EQ(f().RoundOver, 0);
        EXPECT_EQ(f().RoundScore, 2500);
        // Nothing was queued after the check in that frame; the next frame is complete.
        EXPECT_FALSE(MissCaptionDrawn(f()));
        h->Frame();
        EXPECT_TRUE(MissCaptionDrawn(f()));
        // The collected tiles stay in their slots.
        h->Advance(10000);
        h->Frames(3);
        for (int k = 0; k < 4; ++k) {
            const TSprite& t = f().Tile[f().AnsBarrel[k]];
            EXPECT_EQ(t.Visible, 1) << k;
            EXPECT_EQ(t.X, f().AnsSlot[k].X) << k;
            EXPECT_EQ(t.Y, f().AnsSlot[k].Y) << k;
        }
        // Still 1 after the extra frames: the group lying in the slots is not judged a second
        // time.
        EXPECT_EQ(f().Wrong, 1);
    }
}

TEST_F(Scoring, ShowGameOverNamesTheCheckpoint)
{
    Start(1, {}, false);
    struct Case {
        int32_t solved;
        const char* where;
    };
    // The values sit on both sides of each checkpoint: 9 and 10, 19 and 20.
    for (const Case& c : {Case{0, "最初"}, Case{9, "最初"}, Case{10, "10問正解後"}, Case{19, "10問正解後"},
                          Case{20, "20問正解後"}, Case{29, "20問正解後"}}) {
        f().Solved = c.solved;
        // The jumper, the buttons and the display flags start out opposite to what is expected, so
        // each check below shows a real change.
        f().Jumper.Moving = 1;
        f().BtnPause->SetEnabled(true);
        f().BtnLeft->SetEnabled(false);
        f().BtnRight->SetEnabled(false);
        f().ShowBanner = 0;
        f().ShowMsg1 = 0;
        h->sounds.clear();
        f().GameOver = 1;
        f().ShowGameOver();
        EXPECT_TRUE(ShowsText(f(), f().Msg1Tex,
                              QStringLiteral("矢印ボタンを押すと") + QString::fromUtf8(c.where) +
                                  QStringLiteral("から再開します。"),
                              *f().FInfoWriter))
            << c.solved;
        EXPECT_EQ(f().ShowMsg1, 1);
        EXPECT_EQ(f().ShowBanner, 1);
        EXPECT_TRUE(ShowsPicture(f(), f().BannerTex, "GO.bmp"));
        EXPECT_EQ(f().Jumper.Moving, 0);
        EXPECT_EQ(f().PickEnabled, 0);
        EXPECT_FALSE(f().BtnPause->Enabled());
        EXPECT_FALSE(f().BtnHint->Enabled());
        EXPECT_TRUE(f().BtnLeft->Enabled());
        EXPECT_TRUE(f().BtnRight->Enabled());
        // ShowGameOver makes no sound itself; sound 7 belongs to the judging that leads to it.
        EXPECT_TRUE(h->sounds.empty());
    }
}

TEST_F(Scoring, ClosingStepsOfTheFirstAndSecondGroup)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        Start(mode);
        Draws draws;
        // The draw is made to answer 29, the largest value below the bound of 30, which gives an
        // interval of 20 + 29 = 49. Installing it after Start keeps draws made during start-up out
        // of the asked list.
        draws.values = {29};
        draws.Install();
        f().StepInterval = 33;
        f().BtnHint->SetEnabled(true);
        // A marker: the first group has to replace it with the frame's time, the second has to
        // leave it alone, since no mid-round reset follows that one.
        f().RoundEndTime = 7;
        Judge(0, true);
        EXPECT_FALSE(f().BtnHint->Enabled());
        EXPECT_EQ(f().RoundEndTime, f().LastFrameTime);
        EXPECT_EQ(f().RoundOver, 1);
        // Stays at 4 so that the second group is collected behind the first; only closing the
        // second group returns it to 0.
        EXPECT_EQ(f().AnsCount, 4);
        // Mode 0 draws the second idiom's step interval, 20 to 49 ms.
        EXPECT_EQ(draws.asked, mode == 0 ? std::vector<int32_t>{30} : std::vector<int32_t>{});
        EXPECT_EQ(f().StepInterval, mode == 0 ? 49 : 33);

        draws.asked.clear();
        f().RoundEndTime = 7;
        f().BtnLeft->SetEnabled(false);
        f().BtnRight->SetEnabled(false);
        f().BtnHint->SetEnabled(true);
        // Judged wrong on purpose: a wrong answer goes through the same closing steps as long as
        // it does not end the game.
        Judge(1, false);
        EXPECT_EQ(f().AnsCount, 0);
        EXPECT_FALSE(f().BtnHint->Enabled());
        EXPECT_TRUE(f().BtnLeft->Enabled());
        EXPECT_TRUE(f().BtnRight->Enabled());
        EXPECT_EQ(f().RoundEndTime, 7u);
        EXPECT_EQ(f().RoundOver, 1);
        EXPECT_TRUE(draws.asked.empty());
        EXPECT_EQ(f().StepInterval, mode == 0 ? 49 : 33);
    }
}

TEST_F(Scoring, StepIntervalOfTheSecondIdiomStaysWithinTwentyToFortyNine)
{
    Start(0);
    // Here the draws are real ones, so this checks the range and not single values.
    for (int i = 0; i < 40; ++i) {
        // Set back each time; left to grow, the count would reach the checkpoints and finally the
        // clear within 40 rounds.
        f().Solved = 3;
        Judge(0, true);
        EXPECT_GE(f().StepInterval, 20);
        EXPECT_LE(f().StepInterval, 49);
    }
}

TEST_F(Scoring, MidRoundResetAtTheFirstStepTickSevenSecondsOnAcrossTheClockWrap)
{
    // The 32-bit millisecond clock starts about 20 seconds before it wraps to 0.
    Start(0, {.clockStart = 0xFFFFFFFFu - 20000}, false);
    // Judged a little before the clock wraps round.
    h->Advance(0xFFFFFFFFu - 3000 - h->clock.now);
    Judge(0, true);
    const uint32_t judged = f().RoundEndTime;
    ASSERT_EQ(judged, f().LastFrameTime);
    // Within the last 4095 ms of the range, so seven seconds later is certain to lie past the
    // wrap.
    ASSERT_GT(judged, 0xFFFFF000u);
    // Set after Judge, because closing the first group in mode 0 draws a new interval.
    f().StepInterval = 49;
    // Step ticks before the wrap, then past it.
    h->Frames(10);
    EXPECT_EQ(f().RoundOver, 1);
    ASSERT_GT(h->clock.now, judged);
    // Unsigned arithmetic gives the right distance even though now is already a small number and
    // judged a huge one. It stops 50 ms short of seven seconds, so that an early reset would be
    // noticed.
    h->Advance(judged + 6950 - h->clock.now);
    uint32_t lastTick = f().LastStepTime;
    int frames = 0;
    // The limit of 50 frames keeps a reset that never comes from hanging the test.
    while (f().RoundOver == 1 && frames < 50) {
        h->Frame();
        ++frames;
        // A tick shows only as a change of LastStepTime, so the previous value is kept from frame
        // to frame.
        const bool ticked = f().LastStepTime != lastTick;
        lastTick = f().LastStepTime;
        if (f().RoundOver == 1) {
            // No tick yet at seven seconds or later.
            EXPECT_TRUE(!ticked || lastTick - judged < 7000) << lastTick - judged;
        } else {
            EXPECT_TRUE(ticked);
            EXPECT_GE(lastTick - judged, 7000u);
        }
    }
    EXPECT_EQ(f().RoundOver, 0);
    // The reset came after the wrap.
    EXPECT_LT(h->clock.now, 0x10000u);
    // Room for one interval of 49 ms and a little more: the reset has to use the first tick that
    // qualifies, not a later one.
    EXPECT_LT(lastTick - judged, 7000u + 60);
}

TEST_F(Scoring, PauseDefersTheMidRoundReset)
{
    Start(1, {}, false);
    Judge(0, true);
    const uint32_t judged = f().RoundEndTime;
    // Short of seven seconds, so the pause begins with the reset still due.
    h->Advance(2000);
    h->Frame();
    f().BtnPauseClick();
    ASSERT_EQ(f().Paused, 1);
    h->Advance(60000);
    h->Frames(5);
    EXPECT_EQ(f().RoundOver, 1);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(f().Tile[k].Y, f().AnsSlot[k].Y);
        // During the pause the tiles' visibility is held in SavedTileVisible, so it is read from
        // there and not from the tiles.
        EXPECT_EQ(f().SavedTileVisible[k], 1);
    }
    f().BtnPauseClick();
    ASSERT_EQ(f().Paused, 0);
    // The clock ran on during the pause, so the seven seconds are long over and the reset comes at
    // once instead of waiting out the rest.
    ASSERT_TRUE(h->FramesUntil([&] { return f().RoundOver == 0; }, 5));
    EXPECT_GT(f().LastStepTime - judged, 60000u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(f().Tile[i].Visible, i < 4 ? 0 : 1) << i;
}

TEST_F(Scoring, MidRoundResetPreparesTheSecondIdiom)
{
    // In mode 0, from 10 solved on, the miss limit rises from 5 to 10 and picking is not switched
    // on. Mode 1 keeps 5 misses and always picks, but its jump limit falls from 20 to 15 to 10.
    struct Case {
        int mode;
        int32_t solved;  // after the first idiom
        int missMax, jumpMax;
        bool picking;
    };
    int mode = -1;
    for (const Case& c : {Case{0, 5, 5, 0, true}, Case{0, 15, 10, 0, false}, Case{0, 25, 10, 0, false},
                          Case{1, 5, 5, 20, true}, Case{1, 15, 5, 15, true}, Case{1, 25, 5, 10, true}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", solved " << c.solved);
        if (c.mode != mode)
            Start(mode = c.mode, {}, false);
        // Judge adds the missing one, giving 5, 15 or 25, none of them a checkpoint.
        f().Solved = c.solved - 1;
        f().Misses = 0;
        // Four perfect picks start the blinking, so that the reset has something to stop.
        f().Perfects = 4;
        f().Jumps = 5;
        Judge(0, true);
        ASSERT_EQ(f().RoundOver, 1);
        ASSERT_EQ(f().PerfectBlink, 1);
        const int32_t score = f().Score;
        // Spoilt only after the judging frame, so the values found after the reset are the work of
        // the reset alone.
        f().Misses = 3;
        f().Perfects = 2;
        f().ConsecWrong = 2;
        f().HintUsed = 1;
        f().PickEnabled = 0;
        f().SetCursor(0);
        f().Bonus = 1;
        // 7 and 33 match no expected limit, so a maximum left unset would show.
        f().ProgressBarMissCount->SetMax(7);
        if (c.mode == 1)
            f().PBJumpCount->SetMax(33);
        h->Advance(7000);
        ASSERT_TRUE(h->FramesUntil([&] { return f().RoundOver == 0; }, 5));
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(f().Tile[i].Visible, i < 4 ? 0 : 1) << i;
        EXPECT_EQ(f().ShowMeaning[0], 0);
        EXPECT_EQ(f().ShowReading[0], 0);
        EXPECT_EQ(f().ShowBanner, 0);
        EXPECT_EQ(f().PerfectBlink, 0);
        EXPECT_EQ(f().PickEnabled, c.picking ? 1 : 0);
        EXPECT_EQ(f().Cursor(), c.picking ? 1 : 0);
        EXPECT_TRUE(f().BtnHint->Enabled());
        EXPECT_EQ(f().HintUsed, 0);
        EXPECT_EQ(f().Misses, 0);
        EXPECT_EQ(f().ProgressBarMissCount->Max(), c.missMax);
        EXPECT_EQ(f().ProgressBarMissCount->Position(), c.missMax);
        EXPECT_EQ(f().Perfects, 0);
        EXPECT_EQ(f().PBRenzokuPerfectClickCount->Position(), 0);
        if (c.mode == 1) {
            EXPECT_EQ(f().PBJumpCount->Max(), c.jumpMax);
            EXPECT_EQ(f().Jumps, 0);
            EXPECT_EQ(f().PBJumpCount->Position(), c.jumpMax);
        }
        // The run of wrong answers, the score and Bonus belong to more than one idiom, so the
        // reset has to leave them alone.
        EXPECT_EQ(f().ConsecWrong, 2);
        EXPECT_EQ(f().Score, score);
        EXPECT_EQ(f().Bonus, 1);
        // The next case may reuse this form and must not start with Bonus set.
        f().Bonus = 0;
    }
}

TEST_F(Scoring, ClearOnTheFirstGroupTakesNoRoundEndTime)
{
    Start(1, {}, false);
    // One short of the 30 that clear the game, so this first group is the last answer.
    f().Solved = 29;
    f().RoundEndTime = 7;
    Judge(0, true);
    EXPECT_EQ(f().Cleared, 1);
    // An ordinary first group would put the frame's time here; after a clear the marker stays.
    EXPECT_EQ(f().RoundEndTime, 7u);
    EXPECT_FALSE(f().BtnHint->Enabled());
    EXPECT_EQ(f().AnsCount, 4);
    EXPECT_EQ(f().RoundOver, 1);
    EXPECT_TRUE(f().BtnRight->Enabled());
    // The jumper stands: no reset hides the tiles.
    h->Advance(8000);
    h->Frames(3);
    EXPECT_EQ(f().RoundOver, 1);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(f().Tile[k].Visible, 1);
}

TEST_F(Scoring, ClearComparesTheScoreWithTheBestAndWritesTheModesFile)
{
    // Only a higher score is a record, and the comparison includes the last answer: 50000 + 1000
    // against 51000 is a tie and changes nothing, while 50000 + 11000 beats 55000.
    struct Case {
        int mode;
        int32_t score;  // before the last answer
        bool perfect;
        int32_t best;
        bool record;
    };
    // The last answer brings 1000, or 11000 with four perfect picks.
    for (const Case& c : {Case{1, 50000, false, 40000, true}, Case{0, 50000, false, 51000, false},
                          Case{1, 50000, false, 60000, false}, Case{0, 50000, true, 55000, true},
                          Case{1, 50000, true, 61000, false}, Case{0, 0, false, 0, true}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", best " << c.best << ", perfect " << c.perfect);
        const std::string before = PatternRecord(c.best);
        // The file has to be in place before the form starts, since the best score is read from it
        // then; the assertion after Start confirms that it was.
        Start(c.mode, {.prepare = [&](const std::string& dir) {
                  WriteBytes(dir + "Data/Mode" + std::to_string(c.mode) + ".dat", before);
              }},
              false);
        ASSERT_EQ(f().BestScore, c.best);
        f().Solved = 29;
        f().Score = c.score;
        f().Misses = 0;
        f().Perfects = c.perfect ? 4 : 0;
        f().BtnPause->SetEnabled(true);
        const std::vector<uint32_t> bestTex = f().BestTex.Pixels();
        h->music.clear();
        Judge(1, true);
        const int32_t score = c.score + 1000 + (c.perfect ? 10000 : 0);
        ASSERT_EQ(f().Score, score);
        EXPECT_EQ(f().Solved, 30);
        EXPECT_EQ(f().Cleared, 1);
        EXPECT_EQ(h->music, (std::vector<std::string>{"close", "open " + h->dir() + "Data/tamsp13.mp3", "play"}));
        EXPECT_FALSE(f().S2->Enabled());
        EXPECT_FALSE(f().BtnPause->Enabled());
        EXPECT_EQ(f().Jumper.Moving, 0);
        EXPECT_EQ(f().BestScore, c.record ? score : c.best);
        EXPECT_EQ(f().NewRecord, c.record ? 1 : 0);
        if (c.record) {
            EXPECT_EQ(f().RecordBlinkTime, f().LastFrameTime);
        }
        // Even with a new record the picture of the best score is not redrawn in the judging
        // frame.
        EXPECT_EQ(f().BestTex.Pixels(), bestTex);
        EXPECT_TRUE(ShowsPicture(f(), f().BannerTex, "kaiden.bmp"));
        EXPECT_EQ(f().ShowBanner, 1);
        EXPECT_TRUE(ShowsText(f(), f().Msg1Tex,
                              c.record ? QStringLiteral("記録更新おめでとうございます。")
                                       : QStringLiteral("おめでとうございます。"),
                              *f().FInfoWriter));
        EXPECT_EQ(f().ShowMsg1, 1);
        EXPECT_TRUE(ShowsText(f(), f().Msg2Tex, QStringLiteral("矢印ボタンを押すとゲームを再開します。"),
                              *f().FInfoWriter));
        EXPECT_EQ(f().ShowMsg2, 1);
        // Each line on its backdrop.
        EXPECT_EQ(f().MsgBack1Tex.Width, f().Msg1Tex.Width);
        EXPECT_EQ(f().MsgBack2Tex.Width, f().Msg2Tex.Width);
        EXPECT_TRUE(f().BtnLeft->Enabled());
        EXPECT_TRUE(f().BtnRight->Enabled());
        EXPECT_EQ(f().AnsCount, 0);
        // The file must keep every old byte except Cleared and BestScore. Without a record
        // BestScore is written back unchanged, so only Cleared differs.
        std::string expected = before;
        expected[offsetof(TSaveRecord, Cleared)] = 1;
        std::memcpy(&expected[offsetof(TSaveRecord, BestScore)], &f().BestScore, 4);
        EXPECT_EQ(ReadBytes(h->dir() + "Data/Mode" + std::to_string(c.mode) + ".dat"), expected);
        EXPECT_EQ(f().Save[c.mode].Cleared, 1);
        EXPECT_TRUE(h->dialogs.told.empty());
    }
}

TEST_F(Scoring, ClearWithoutAFileWritesTheRecordOfStartUp)
{
    Start(0, {}, false);
    f().Solved = 29;
    f().Score = 7000;
    Judge(1, true);
    // With no file to read, the record starts as all zeros; the clear fills in two fields, with
    // 7000 + 1000 as the best score.
    TSaveRecord expected{};
    expected.Cleared = 1;
    expected.BestScore = 8000;
    EXPECT_EQ(ReadBytes(h->dir() + "Data/Mode0.dat"),
              std::string(reinterpret_cast<const char*>(&expected), sizeof expected));
    // Clearing one mode must not create the other mode's file.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(h->dir() + "Data/Mode1.dat")));
}

TEST_F(Scoring, ClearWhoseFileCannotBeWrittenIsReportedAndCompletes)
{
    struct Case {
        const char* name;
        bool readOnlyFolder;  // else a folder stands where the file goes
        QString reason;       // the system's reason the player is given
    };
    for (const Case& c : {Case{"folder in the way", false, QStringLiteral("フォルダーです。")},
                          Case{"read-only Data folder", true, QStringLiteral("アクセスが拒否されました。")}}) {
        SCOPED_TRACE(c.name);
        const FilePermissionsHold hold;
        Start(1);
        const std::string data = h->dir() + "Data";
        // Done after Start, because the folder belongs to the harness and does not exist earlier.
        // Without write permission no new file can be created in it.
        if (c.readOnlyFolder) {
            QFile::setPermissions(QString::fromStdString(data), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        } else {
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(data + "/Mode1.dat")));
        }
        // Frames asked for while the message is up are not drawn inside the judging frame.
        int told = 0;
        h->dialogs.onTell = [&](const QString&) {
            ++told;
            for (int i = 0; i < 3; ++i) {
                h->Advance(20);
                h->Idle();
            }
        };
        f().Solved = 29;
        // 100 + 1000 beats the empty record, so a new best score has to stand in the running game
        // although it cannot be stored.
        f().Score = 100;
        h->music.clear();
        Judge(1, true);
        // The handler holds a reference to told, which ends with this round of the loop, while the
        // harness lives on.
        h->dialogs.onTell = nullptr;
        // Given back before the first ASSERT below, which would leave the test on failure with the
        // folder still locked.
        if (c.readOnlyFolder)
            QFile::setPermissions(QString::fromStdString(data), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                     QFileDevice::ExeOwner);
        EXPECT_EQ(told, 1);
        ASSERT_EQ(h->dialogs.told.size(), 1u);
        EXPECT_EQ(h->dialogs.told[0], QStringLiteral("「Data/Mode1.dat」に書き込めません。今回の記録は保存されません。\r") +
                                          c.reason);
        EXPECT_EQ(f().Cleared, 1);
        EXPECT_EQ(f().Solved, 30);
        EXPECT_EQ(f().BestScore, 1100);
        EXPECT_EQ(f().NewRecord, 1);
        EXPECT_EQ(h->music, (std::vector<std::string>{"close", "open " + h->dir() + "Data/tamsp13.mp3", "play"}));
        EXPECT_TRUE(ShowsPicture(f(), f().BannerTex, "kaiden.bmp"));
        EXPECT_EQ(f().ShowMsg1, 1);
        EXPECT_EQ(f().ShowMsg2, 1);
        EXPECT_TRUE(f().BtnRight->Enabled());
        EXPECT_EQ(f().AnsCount, 0);
        EXPECT_EQ(h->sounds, std::vector<int>{0});
        // Further frames must neither judge the group again nor repeat the message.
        h->Frames(5);
        EXPECT_EQ(f().Solved, 30);
        EXPECT_EQ(h->sounds, std::vector<int>{0});
        EXPECT_EQ(h->dialogs.told.size(), 1u);
        if (!c.readOnlyFolder) {
            // The failed write must leave the folder that was in its way untouched.
            EXPECT_TRUE(QFileInfo(QString::fromStdString(data + "/Mode1.dat")).isDir());
        }
    }
}
