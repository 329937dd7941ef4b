// Tiles flying to the answer slots, what an arrival opens, the hint following the
// collected characters, and the check of each group of four.
#include "play_support.h"

using namespace play;

namespace {

// Four different characters, none of them in 四苦八苦, so a group mixed from the two can match neither
// idiom.
const QString kIchiseki = QStringLiteral("一石二鳥");
const QString kShiku = QStringLiteral("四苦八苦");
// Both begin with 一石.
const QString kIchisekiSan = QStringLiteral("一石三鳥");
// Entry k names the barrel that holds character k of the two idioms laid end to end: entries 0 to
// 3 are idiom 0's, 4 to 7 idiom 1's. In this order barrel 2 holds 二 of 一石二鳥 and barrel 5 the first
// 苦 of 四苦八苦.
constexpr std::array<int, 8> kInOrder = {0, 1, 2, 3, 4, 5, 6, 7};

// The harness is null until Start runs, so each test calls Start before f(). Start may be called
// again within one test, for another mode or a fresh game; a reference taken through f() must not
// be kept across such a call.
class Tiles : public testing::Test {
protected:
    // A round of the given mode runs; the jumper is held so that nothing lands.
    void Start(int mode, bool holdJumper = true)
    {
        // The old window goes first: its harness takes the seams with it.
        h.reset();
        h = std::make_unique<GameHarness>(HarnessOptions{.seed = Seed(12345)});
        QuickStart(*h, mode);
        // A held jumper leaves a test's own hand-set flights as the source of arrivals. Tests that
        // pick through Player, or wait for the second idiom, pass false, since they need the
        // jumper running.
        if (holdJumper) {
            f().Jumper.Moving = 0;
            f().PickEnabled = 0;
        }
    }
    TForm1& f() { return h->form(); }
    // The launcher records a command as the program's path followed by its arguments, with the
    // text converted to ANSI; the expected value has to be built the same way to compare equal.
    std::vector<std::string> Said(const QString& text) const
    {
        return {h->dir() + "softalk/SofTalk.exe", "/W:" + ToAnsi(text)};
    }
    std::unique_ptr<GameHarness> h;
};

} // namespace

TEST_F(Tiles, FlightStepsAFortiethOfTheWayEachFrameAndLandsOnTheSlot)
{
    Start(1, false);
    Player p(*h);
    // The flight has to run its full length here, because position and flags are checked on each
    // frame of it.
    p.fastFlights = false;
    const int t = p.NextTile();
    ASSERT_GE(t, 0);
    const int32_t x0 = f().Tile[t].X, y0 = f().Tile[t].Y;
    const TAnswerSlot slot = f().AnsSlot[0];
    ASSERT_TRUE(p.Pick(t));
    // Truncated towards zero, and the first step taken in the frame of the launch.
    const int32_t vx = (slot.X - x0) / 40, vy = (slot.Y - y0) / 40;
    EXPECT_EQ(f().Tile[t].VX, vx);
    EXPECT_EQ(f().Tile[t].VY, vy);
    EXPECT_EQ(f().Tile[t].Moving, 1);
    EXPECT_EQ(f().Tile[t].X, x0 + vx);
    EXPECT_EQ(f().Tile[t].Y, y0 + vy);
    int steps = 1;
    // The bound of 100 keeps a tile that never lands from hanging the test; the exact step count
    // is compared below.
    while (f().Tile[t].Moving == 1 && steps < 100) {
        EXPECT_EQ(f().AnsCount, 0);
        EXPECT_FALSE(f().BtnPause->Enabled());
        EXPECT_EQ(f().PickEnabled, 0);
        h->Frame();
        ++steps;
        // In the landing frame the tile is put on the slot itself, so the straight-line formula
        // holds only while it is still flying.
        if (f().Tile[t].Moving == 1) {
            EXPECT_EQ(f().Tile[t].X, x0 + steps * vx);
            EXPECT_EQ(f().Tile[t].Y, y0 + steps * vy);
        }
    }
    // Short of the slot after 40 steps, there a few steps later.
    int expectedSteps = 1;
    // Arrival needs the tile strictly above the slot, hence >=. With a rise of 410, vy is -10:
    // step 40 is 10 short, step 41 is level and still flying, step 42 arrives. The loop ends only
    // because vy is negative.
    while (y0 + expectedSteps * vy >= slot.Y)
        ++expectedSteps;
    EXPECT_GT(expectedSteps, 40);
    EXPECT_EQ(steps, expectedSteps);
    EXPECT_EQ(f().Tile[t].X, slot.X);
    EXPECT_EQ(f().Tile[t].Y, slot.Y);
    EXPECT_EQ(f().AnsCount, 1);
    EXPECT_EQ(f().AnsCheckDone, 0);
    EXPECT_TRUE(f().BtnPause->Enabled());
    EXPECT_EQ(f().PickEnabled, 1);
    EXPECT_EQ(f().Cursor(), 1);
}

TEST_F(Tiles, ArrivesOnlyOnceItsTopIsAboveTheSlot)
{
    Start(1);
    Lay(f(), kIchiseki, kShiku, kInOrder);
    const TAnswerSlot slot = f().AnsSlot[0];
    TSprite& tile = f().Tile[5];
    // The first slot is the target because nothing has been collected yet; the flight is set by
    // hand so that its heights are known exactly.
    f().AnsBarrel[0] = 5;
    tile.Moving = 1;
    tile.VX = -3;
    tile.VY = -5;
    // One step of -5 brings the tile level with the slot, the next puts it 5 above, so the two
    // frames fall on either side of the arrival condition.
    tile.Y = slot.Y + 5;
    const int32_t x = tile.X;
    h->Frame();
    // Exactly at the slot's height: still flying.
    EXPECT_EQ(tile.Y, slot.Y);
    EXPECT_EQ(tile.X, x - 3);
    EXPECT_EQ(tile.Moving, 1);
    EXPECT_EQ(f().AnsCount, 0);
    h->Frame();
    EXPECT_EQ(tile.Moving, 0);
    EXPECT_EQ(tile.X, slot.X);
    EXPECT_EQ(tile.Y, slot.Y);
    EXPECT_EQ(f().AnsCount, 1);
    // Tiles in their slots stay there.
    h->Frames(3);
    EXPECT_EQ(tile.X, slot.X);
    EXPECT_EQ(tile.Y, slot.Y);
    EXPECT_EQ(f().AnsCount, 1);
}

TEST_F(Tiles, HiddenTileNeitherMovesNorArrives)
{
    Start(1);
    Lay(f(), kIchiseki, kShiku, kInOrder);
    OnItsWay(f(), 2);
    f().Tile[2].Visible = 0;
    const int32_t y = f().Tile[2].Y;
    h->Frames(2);
    EXPECT_EQ(f().Tile[2].Y, y);
    EXPECT_EQ(f().AnsCount, 0);
    // The flight was only suspended: Moving stayed set, so the tile arrives in the first frame in
    // which it is visible again.
    f().Tile[2].Visible = 1;
    h->Frame();
    EXPECT_EQ(f().AnsCount, 1);
}

TEST_F(Tiles, ArrivalOpensPickingAndPauseAsTheModeAndGroupAllow)
{
    for (int mode : {0, 1}) {
        Start(mode);
        // These stand on either side of the limit at 10 solved, from which an arrival in mode 0 no
        // longer opens picking.
        for (int32_t solved : {9, 10}) {
            for (int before = 0; before < 8; ++before) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << ", solved " << solved << ", tiles before "
                                                << before);
                Lay(f(), kIchiseki, kShiku, kInOrder);
                // Tiles 0 to 3 form the first group and 4 to 7 the second. With 5 before, base is
                // 4, tile 4 is already in its slot and tile 5 arrives as the sixth.
                const int base = before < 4 ? 0 : 4;
                std::vector<int> in;
                for (int k = 0; k < before - base; ++k)
                    in.push_back(base + k);
                Collected(f(), base, in);
                // The flags start at the opposite of what an opening arrival sets, so a value left
                // untouched cannot pass for one that was set.
                f().AnsCheckDone = 1;
                f().Solved = solved;
                f().ConsecWrong = 0;
                f().Cleared = 0;
                f().PickEnabled = 0;
                f().SetCursor(0);
                f().BtnPause->SetEnabled(false);
                OnItsWay(f(), before);
                h->Frame();
                const int after = before + 1;
                EXPECT_EQ(f().Tile[before].Moving, 0);
                EXPECT_EQ(f().BtnPause->Enabled(), after < 8);
                // A full group closes picking in either mode. With 2 before, the third arrival
                // opens it in mode 1 at 9 and 10 solved, but in mode 0 only at 9.
                const bool opens = after % 4 != 0 && (mode == 1 || solved < 10);
                EXPECT_EQ(f().PickEnabled, opens ? 1 : 0);
                EXPECT_EQ(f().Cursor(), opens ? 1 : 0);
                // The fourth and eighth arrivals are judged in the same frame, which changes the
                // count or the check flag again, so these two hold only for an unfinished group.
                if (after % 4 != 0) {
                    EXPECT_EQ(f().AnsCount, after);
                    EXPECT_EQ(f().AnsCheckDone, 0);
                }
            }
        }
    }
}

TEST_F(Tiles, EighthTileTakesItsFirstStepInTheNextFrame)
{
    Start(1, false);
    Lay(f(), kIchiseki, kShiku, kInOrder);
    for (int b = 0; b < 4; ++b)
        f().Tile[b].Visible = 0;
    // Seven tiles are now in: the whole first group, hidden above, and three of the second.
    Collected(f(), 4, {4, 5, 6});
    f().PickEnabled = 1;
    const int32_t y0 = f().Tile[7].Y;
    Player p(*h);
    p.fastFlights = false;
    ASSERT_TRUE(p.Pick(7));
    // The launch ended the frame.
    EXPECT_EQ(f().Tile[7].Moving, 1);
    EXPECT_EQ(f().Tile[7].Y, y0);
    EXPECT_EQ(f().Jumper.Moving, 0);
    h->Frame();
    EXPECT_EQ(f().Tile[7].Y, y0 + f().Tile[7].VY);
    ASSERT_TRUE(p.AwaitArrival());
    // The slots are used again by the second group, so the eighth tile goes to slot 3.
    EXPECT_EQ(f().Tile[7].Y, f().AnsSlot[3].Y);
    EXPECT_EQ(f().Solved, 1);
    // The right answer ends the round: the count returns to zero, pausing is closed and the right
    // arrow waits for the player.
    EXPECT_EQ(f().AnsCount, 0);
    EXPECT_FALSE(f().BtnPause->Enabled());
    EXPECT_TRUE(f().BtnRight->Enabled());
}

TEST_F(Tiles, ArrivalOfTheMarkedTileClearsTheMark)
{
    Start(0);
    Lay(f(), kIchiseki, kShiku, kInOrder);
    f().Solved = 12;
    f().Bonus = 1;
    f().BonusTile = 1;
    // Tile 4 is not the marked one, so its arrival must leave the mark; only tile 1's takes it
    // away.
    OnItsWay(f(), 4);
    h->Frame();
    EXPECT_EQ(f().AnsCount, 1);
    EXPECT_EQ(f().Bonus, 1);
    OnItsWay(f(), 1);
    h->Frame();
    EXPECT_EQ(f().AnsCount, 2);
    EXPECT_EQ(f().Bonus, 0);
}

TEST_F(Tiles, HintFollowsTheCollectedCharactersBetweenIdiomsThatShareThem)
{
    for (bool talk : {true, false}) {
        SCOPED_TRACE(talk ? "speech on" : "speech off");
        Start(1);
        ASSERT_TRUE(f().MenuTalk->Enabled());
        f().MenuTalk->SetChecked(talk);
        Lay(f(), kIchiseki, kIchisekiSan, kInOrder);
        // The hint showed idiom 0's meaning.
        f().HintUsed = 1;
        f().ShowMeaning[0] = 1;
        // Only commands launched by the arrivals below are to be counted.
        h->launcher.commands.clear();

        struct Step {
            int tile;
            uint8_t meaning0, meaning1;
            const char* spoken;  // the meaning spoken, or none
        };
        // 一 begins both: idiom 1's turn; 一石 too: back to idiom 0; 一石二 is idiom 0's alone,
        // already shown: nothing changes.
        for (const Step& s : {Step{4, 0, 1, "いみ1"}, Step{1, 1, 0, "いみ0"}, Step{2, 1, 0, nullptr}}) {
            const size_t before = h->launcher.commands.size();
            // The tiles come from both idioms, 一 from idiom 1 and 石 from idiom 0, so the hint has
            // to compare characters and not ask which idiom a tile was laid for.
            OnItsWay(f(), s.tile);
            h->Frame();
            EXPECT_EQ(f().ShowMeaning[0], s.meaning0) << "tile " << s.tile;
            EXPECT_EQ(f().ShowMeaning[1], s.meaning1) << "tile " << s.tile;
            // With speech off the meanings still change over, but no command may be launched.
            if (s.spoken && talk) {
                ASSERT_EQ(h->launcher.commands.size(), before + 1);
                EXPECT_EQ(h->launcher.commands.back(), Said(QString::fromUtf8(s.spoken)));
            } else {
                EXPECT_EQ(h->launcher.commands.size(), before);
            }
        }
    }
}

TEST_F(Tiles, HintNeverShowsAnIdiomAlreadyAnsweredRight)
{
    Start(1);
    struct Case {
        uint8_t shown0, shown1;  // before the arrival
        uint8_t after0, after1;
    };
    // Both 一 and 一石 fit either idiom, yet each start must end on idiom 1. From {1, 0}, swapping on
    // each arrival as between two open idioms would go to idiom 1 and back to idiom 0, which is
    // already done.
    for (const Case& c : {Case{0, 1, 0, 1}, Case{0, 0, 0, 1}, Case{1, 0, 0, 1}}) {
        Lay(f(), kIchiseki, kIchisekiSan, kInOrder);
        // Idiom 0 was the first group; its tiles have gone.
        for (int b = 0; b < 4; ++b)
            f().Tile[b].Visible = 0;
        f().IdiomDone[0] = 1;
        Collected(f(), 4, {});
        f().AnsCheckDone = 1;
        f().HintUsed = 1;
        f().ShowMeaning[0] = c.shown0;
        f().ShowMeaning[1] = c.shown1;
        OnItsWay(f(), 4);
        h->Frame();
        OnItsWay(f(), 5);
        h->Frame();
        EXPECT_EQ(f().AnsCount, 6);
        EXPECT_EQ(f().ShowMeaning[0], c.after0) << int(c.shown0) << int(c.shown1);
        EXPECT_EQ(f().ShowMeaning[1], c.after1) << int(c.shown0) << int(c.shown1);
    }
}

TEST_F(Tiles, WithoutTheHintArrivalsLeaveTheMeaningsAlone)
{
    Start(1);
    Lay(f(), kIchiseki, kIchisekiSan, kInOrder);
    f().HintUsed = 0;
    f().ShowMeaning[1] = 1;
    h->launcher.commands.clear();
    // It stops at three because a fourth arrival would be judged. 一 and 一石 fit both idioms and
    // would move the meaning if the hint were in use.
    for (int b : {0, 1, 2}) {
        OnItsWay(f(), b);
        h->Frame();
        EXPECT_EQ(f().ShowMeaning[0], 0);
        EXPECT_EQ(f().ShowMeaning[1], 1);
    }
    EXPECT_TRUE(h->launcher.commands.empty());
}

TEST_F(Tiles, FourthArrivalIsJudgedWithoutTheHintFollowUp)
{
    Start(1);
    // 一石二 then idiom 1's 石: no idiom, a wrong answer, which leaves the meanings alone.
    Lay(f(), kIchiseki, QStringLiteral("石一二鳥"), kInOrder);
    Collected(f(), 0, {0, 1, 2});
    f().HintUsed = 1;
    // Set after the three tiles are placed, so the hint stands on idiom 1 although 一石二 begins only
    // idiom 0; the judged arrival must not move it.
    f().ShowMeaning[1] = 1;
    h->launcher.commands.clear();
    OnItsWay(f(), 4);
    h->Frame();
    EXPECT_EQ(f().Wrong, 1);
    EXPECT_EQ(f().AnsCheckDone, 1);
    EXPECT_EQ(f().ShowMeaning[0], 0);
    EXPECT_EQ(f().ShowMeaning[1], 1);
    EXPECT_TRUE(h->launcher.commands.empty());
}

TEST_F(Tiles, GroupIsJudgedOnceInTheFrameOfItsFourthArrival)
{
    Start(1);
    Lay(f(), kIchiseki, kShiku, kInOrder);
    Collected(f(), 0, {0, 1, 2});
    // One frame short of its slot.
    OnItsWay(f(), 3);
    f().Tile[3].Y += 1;
    h->sounds.clear();
    h->Frame();
    EXPECT_EQ(f().AnsCount, 3);
    EXPECT_EQ(f().Solved, 0);
    EXPECT_TRUE(h->sounds.empty());
    h->Frame();
    EXPECT_EQ(f().AnsCount, 4);
    EXPECT_EQ(f().AnsCheckDone, 1);
    EXPECT_EQ(f().Solved, 1);
    EXPECT_EQ(h->sounds, std::vector<int>{0});
    // The tiles remain in their slots with four collected, so it is the check flag that must keep
    // later frames from scoring the group or playing the sound again.
    h->Frames(5);
    EXPECT_EQ(f().Solved, 1);
    EXPECT_EQ(h->sounds, std::vector<int>{0});
}

TEST_F(Tiles, AnswerIsRightWhenItEqualsEitherIdiom)
{
    Start(1);
    struct Case {
        const char* name;
        QString idiom0, idiom1;
        std::array<int, 8> at;
        std::vector<int> order;  // barrels in the order collected
        bool right;
        uint8_t done0, done1;
    };
    // In the second case the last four entries, 1, 6, 3 and 4, hold 四苦八苦 in order, so collecting
    // those barrels answers idiom 1. In the last case 一 and 二 come from idiom 1's tiles, 石 and 鳥
    // from idiom 0's; the text equals both idioms, so both are marked done while the solved count
    // rises only from 3 to 4.
    const Case cases[] = {
        {"idiom 0", kIchiseki, kShiku, kInOrder, {0, 1, 2, 3}, true, 1, 0},
        {"idiom 1", kIchiseki, kShiku, {7, 2, 5, 0, 1, 6, 3, 4}, {1, 6, 3, 4}, true, 0, 1},
        {"idiom 0 out of order", kIchiseki, kShiku, kInOrder, {1, 0, 2, 3}, false, 0, 0},
        {"half of each", kIchiseki, kShiku, kInOrder, {0, 1, 6, 7}, false, 0, 0},
        // 一 twice: either of its tiles may stand in either place.
        {"repeated character", QStringLiteral("一進一退"), kShiku, {3, 1, 6, 0, 2, 4, 5, 7}, {6, 1, 3, 0}, true, 1, 0},
        {"one idiom's characters twice", kIchiseki, kIchiseki, {0, 2, 4, 6, 1, 3, 5, 7}, {1, 2, 5, 6}, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lay(f(), c.idiom0, c.idiom1, c.at);
        // One game serves all the cases, so the counters are put back each time; otherwise the
        // wrong answers would add up from case to case.
        f().Solved = 3;
        f().Wrong = 0;
        f().ConsecWrong = 0;
        Collected(f(), 0, {c.order[0], c.order[1], c.order[2]});
        OnItsWay(f(), c.order[3]);
        h->Frame();
        EXPECT_EQ(f().AnsCheckDone, 1);
        EXPECT_EQ(f().Solved, c.right ? 4 : 3);
        EXPECT_EQ(f().Wrong, c.right ? 0 : 1);
        EXPECT_EQ(f().IdiomDone[0], c.done0);
        EXPECT_EQ(f().IdiomDone[1], c.done1);
    }
}

TEST_F(Tiles, SameCharactersAnsweredAgainCountAgain)
{
    Start(1, false);
    // Idiom 0 lies in the even barrels and idiom 1 in the odd ones. The first answer already marks
    // both idioms done, and the second must still count.
    Lay(f(), kIchiseki, kIchiseki, {0, 2, 4, 6, 1, 3, 5, 7});
    Collected(f(), 0, {0, 2, 4});
    OnItsWay(f(), 6);
    h->Frame();
    ASSERT_EQ(f().Solved, 1);
    Player p(*h);
    ASSERT_TRUE(p.AwaitSecondIdiom());
    // The jumper had to run for the second idiom to begin; it is held again so that no landing
    // disturbs the tiles placed by hand.
    f().Jumper.Moving = 0;
    Collected(f(), 4, {1, 3, 5});
    OnItsWay(f(), 7);
    h->Frame();
    EXPECT_EQ(f().Solved, 2);
    EXPECT_EQ(f().Wrong, 0);
    EXPECT_EQ(f().AnsCount, 0);
}
