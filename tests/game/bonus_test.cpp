// Bonus tiles: when a tile is marked, which one, and the life of the mark.
#include "play_support.h"

using namespace play;

namespace {

// The first two idioms share 一石 and part at the third character, so a group that begins 一石 can
// still become either. 四苦八苦 shares no character with them, which leaves just one idiom open.
const QString kIchiseki = QStringLiteral("一石二鳥");
const QString kIchisekiSan = QStringLiteral("一石三鳥");
const QString kShiku = QStringLiteral("四苦八苦");
// Laid in this order, barrels 0 to 3 carry idiom 0 and barrels 4 to 7 idiom 1, so a character's
// place in its idiom can be read off the barrel number.
constexpr std::array<int, 8> kInOrder = {0, 1, 2, 3, 4, 5, 6, 7};

class Bonus : public testing::Test {
protected:
    // The tests call TryBonus themselves, so the jumper is stopped and picking switched off once
    // the game has started.
    void SetUp() override
    {
        QuickStart(h, 0);
        f().Jumper.Moving = 0;
        f().PickEnabled = 0;
    }
    TForm1& f() { return h.form(); }
    // The stage and misses in which a mark may be given.
    void Eligible()
    {
        // 12 solved and 6 misses lie inside both ranges, from 10 solved and from 5 to 9 misses.
        // Bonus and ShowMsg1 are reset too, because a mark left by the previous case would rule
        // out a new one.
        f().Solved = 12;
        f().Misses = 6;
        f().RoundOver = 0;
        f().Bonus = 0;
        f().ShowMsg1 = 0;
    }
    bool Marked(int tile)
    {
        // The sound list must be exactly one entry, so a test has to clear it before the call it
        // checks.
        return f().Bonus == 1 && f().BonusTile == tile && h.sounds == std::vector<int>{2} && f().ShowMsg1 == 1 &&
               ShowsText(f(), f().Msg1Tex, QStringLiteral("ボーナス!!"), *f().FInfoWriter);
    }
    // BonusTile is left out, since its value carries no meaning while Bonus is 0.
    bool Unmarked() { return f().Bonus == 0 && h.sounds.empty() && f().ShowMsg1 == 0; }

    // GoogleTest builds a new fixture for each test, so each one gets its own game, started from
    // the same seed.
    GameHarness h{{.seed = Seed(12345)}};
};

} // namespace

TEST_F(Bonus, OnlyFromTenSolvedWithFiveToNineMissesOutsideAJudgedGroupAndUnmarked)
{
    struct Case {
        int32_t solved, misses;
        uint8_t roundOver, bonus;
        bool marks;
    };
    // The cases stand on the edges: 10 solved passes and 9 does not, 5 and 9 misses pass and 4 and
    // 10 do not. The last two break one flag each with the counts in range.
    for (const Case& c : {Case{10, 5, 0, 0, true}, Case{10, 9, 0, 0, true}, Case{29, 7, 0, 0, true},
                          Case{9, 7, 0, 0, false}, Case{0, 5, 0, 0, false}, Case{10, 4, 0, 0, false},
                          Case{10, 10, 0, 0, false}, Case{10, 7, 1, 0, false}, Case{10, 7, 0, 1, false}}) {
        SCOPED_TRACE(testing::Message() << "solved " << c.solved << ", misses " << c.misses << ", round over "
                                        << int(c.roundOver) << ", marked " << int(c.bonus));
        Lay(f(), kIchiseki, kShiku, kInOrder);
        f().Solved = c.solved;
        f().Misses = c.misses;
        f().RoundOver = c.roundOver;
        f().Bonus = c.bonus;
        // Tile 0 is the one that would be marked, so a 5 that is still there afterwards shows that
        // nothing was written.
        f().BonusTile = 5;
        f().ShowMsg1 = 0;
        h.sounds.clear();
        Draws draws;
        draws.Install();
        f().TryBonus();
        if (c.marks) {
            EXPECT_TRUE(Marked(0));
            // One draw with a limit of 10. The winning value is 0; the next test shows that 1 and
            // 9 give no mark.
            EXPECT_EQ(draws.asked, std::vector<int32_t>{10});
        } else {
            // Nothing drawn, nothing changed.
            EXPECT_TRUE(draws.asked.empty());
            EXPECT_EQ(f().Bonus, c.bonus);
            EXPECT_EQ(f().BonusTile, 5);
            EXPECT_TRUE(h.sounds.empty());
            EXPECT_EQ(f().ShowMsg1, 0);
        }
    }
}

TEST_F(Bonus, AtAGroupsStartTheLowestVisibleTileWithTheFirstCharacterOfAnIdiomNotDone)
{
    struct Case {
        const char* name;
        int32_t draw;
        std::vector<int> hidden;
        uint8_t done0, done1;
        int marked;  // -1: none
    };
    // 一進一退 has 一 on barrels 2 and 5; 四苦八苦 begins on barrel 0.
    const std::array<int, 8> at = {5, 1, 2, 6, 0, 3, 4, 7};
    // Idiom 0 goes first: 一 on barrel 2 is taken although barrel 0, holding 四, is lower. With 2
    // hidden the other 一 on 5 serves, even though it is the idiom's own first character. When
    // idiom 0 is done, 四 on barrel 0 gets its turn.
    for (const Case& c : {Case{"draw not 0", 1, {}, 0, 0, -1}, Case{"draw 9", 9, {}, 0, 0, -1},
                          Case{"lowest index", 0, {}, 0, 0, 2}, Case{"the other 一", 0, {2}, 0, 0, 5},
                          Case{"idiom 0 done", 0, {}, 1, 0, 0}, Case{"both done", 0, {}, 1, 1, -1},
                          Case{"first characters gone", 0, {2, 5, 0}, 0, 0, -1}}) {
        SCOPED_TRACE(c.name);
        Lay(f(), QStringLiteral("一進一退"), kShiku, at);
        for (int b : c.hidden)
            f().Tile[b].Visible = 0;
        f().IdiomDone[0] = c.done0;
        f().IdiomDone[1] = c.done1;
        Eligible();
        h.sounds.clear();
        Draws draws;
        draws.values = {c.draw};
        draws.Install();
        f().TryBonus();
        // The draw is asked for even where no tile can be marked, so it comes before the search
        // for one.
        EXPECT_EQ(draws.asked, std::vector<int32_t>{10});
        if (c.marked >= 0) {
            EXPECT_TRUE(Marked(c.marked)) << f().BonusTile;
        } else {
            EXPECT_TRUE(Unmarked());
        }
    }
}

TEST_F(Bonus, WithCharactersCollectedEachIdiomTheyBeginGetsItsOwnDraw)
{
    struct Case {
        const char* name;
        QString idiom1;
        int base;                // 0 or 4: the round's first or second group
        std::vector<int> taken;  // barrels collected in this group
        std::deque<int32_t> draws;
        uint8_t done0;
        bool idiom0NextGone;  // idiom 0's next character has left its barrel
        size_t asked;
        int marked;
    };
    // Idiom 0 is 一石二鳥 on barrels 0 to 3, idiom 1 on barrels 4 to 7.
    const Case cases[] = {
        {"idiom 0 first", kIchisekiSan, 0, {0, 1}, {0}, 0, false, 1, 2},
        {"idiom 1 when idiom 0's draw fails", kIchisekiSan, 0, {0, 1}, {3, 0}, 0, false, 2, 6},
        {"both draws fail", kIchisekiSan, 0, {0, 1}, {3, 3}, 0, false, 2, -1},
        {"idiom 0's next gone", kIchisekiSan, 0, {0, 1}, {0, 0}, 0, true, 2, 6},
        {"idiom 0 done", kIchisekiSan, 4, {4, 5}, {0}, 1, false, 1, 6},
        {"one character, shared", kIchisekiSan, 0, {4}, {0}, 0, false, 1, 1},
        {"only idiom 1 begins so", kShiku, 0, {4}, {0}, 0, false, 1, 5},
        {"neither begins so", kShiku, 0, {1}, {0}, 0, false, 0, -1},
        {"second group", kShiku, 4, {0, 1}, {0}, 0, false, 1, 2},
    };
    // What is marked is the next character of an idiom that starts with what was collected. After
    // 一石 that is barrel 2 for idiom 0, and if its draw is 3, a second draw of 0 marks barrel 6 for
    // idiom 1. An idiom that is done, or whose next tile is gone, uses up no draw. With barrel 4
    // taken, its 一 also begins idiom 0, so barrel 1 is marked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lay(f(), kIchiseki, c.idiom1, kInOrder);
        // By the second group some tiles have left. Those neither collected now nor possible marks
        // (2, 5 and 6) are hidden: with 4 and 5 taken, that hides 0, 1, 3 and 7.
        if (c.base == 4)
            for (int b = 0; b < 8; ++b)
                if (std::find(c.taken.begin(), c.taken.end(), b) == c.taken.end() && b != 2 && b != 6 && b != 5)
                    f().Tile[b].Visible = 0;
        f().IdiomDone[0] = c.done0;
        Collected(f(), c.base, c.taken);
        // The tile is moved up to the row of the answers, so a test of Visible alone would still
        // accept it.
        if (c.idiom0NextGone)
            f().Tile[2].Y = f().AnsSlot[0].Y;  // visible, but off its barrel
        Eligible();
        h.sounds.clear();
        Draws draws;
        draws.values = c.draws;
        // A draw beyond the listed ones gives 7, which marks nothing but still shows in the count
        // of draws asked.
        draws.otherwise = 7;
        draws.Install();
        f().TryBonus();
        EXPECT_EQ(draws.asked.size(), c.asked);
        for (int32_t n : draws.asked)
            EXPECT_EQ(n, 10);
        if (c.marked >= 0) {
            EXPECT_TRUE(Marked(c.marked)) << f().BonusTile;
        } else {
            EXPECT_TRUE(Unmarked());
        }
    }
}

TEST_F(Bonus, NeverForAGroupsFourthCharacter)
{
    // With 一石二 collected, idiom 0 lacks just 鳥, and its tile is still there on barrel 3. No draw
    // is asked for, so the refusal comes before chance has a say.
    for (int base : {0, 4}) {
        Lay(f(), kIchiseki, kIchisekiSan, kInOrder);
        Collected(f(), base, {0, 1, 2});
        Eligible();
        h.sounds.clear();
        Draws draws;
        draws.Install();
        f().TryBonus();
        EXPECT_TRUE(draws.asked.empty());
        EXPECT_TRUE(Unmarked());
    }
}

TEST_F(Bonus, NoTileAfterAWrongFirstGroupTookBothFirstCharacters)
{
    Lay(f(), kIchiseki, kShiku, kInOrder);
    // 一 and 四 went with the wrong first group; the reset hid its tiles.
    for (int b : {0, 4, 1, 5})
        f().Tile[b].Visible = 0;
    // The second group starts with nothing collected, and 二, 鳥, 八 and 苦 are left, none of which
    // begins an idiom. As at any group's start, the one draw is still made.
    Collected(f(), 4, {});
    Eligible();
    h.sounds.clear();
    Draws draws;
    draws.Install();
    f().TryBonus();
    EXPECT_EQ(draws.asked, std::vector<int32_t>{10});
    EXPECT_TRUE(Unmarked());
}

TEST(BonusPlay, MarkedAfterAFadeOutAndCollectedItClearsTheMisses)
{
    // A round of the late stage of mode 0, and six real misses on its first idiom.
    GameHarness g({.seed = Seed(12345)});
    StartAt(g, 0, 12);
    TForm1& f = g.form();
    // The bar's maximum is pinned here because the check after the bonus expects it at 10, which
    // is full, with no misses left.
    ASSERT_EQ(f.ProgressBarMissCount->Max(), 10);
    Draws draws;
    draws.otherwise = 1;  // no mark yet
    draws.Install();
    Player p(g);
    // A second barrel given to Pick, three further on and wrapping after 7, makes the pick a miss:
    // tile 6 goes with barrel 1. From the fifth miss on a mark would be possible, and the draws of
    // 1 hold it back.
    for (int miss = 1; miss <= 6; ++miss) {
        ASSERT_TRUE(p.WaitPickable());
        const int t = p.NextTile();
        ASSERT_GE(t, 0);
        ASSERT_TRUE(p.Pick(t, (t + 3) % 8));
        ASSERT_EQ(f.Misses, miss);
    }
    EXPECT_EQ(f.Bonus, 0);
    // The next fade-out draws a 0: idiom 0's first character is marked.
    draws.otherwise = 0;
    int expected = -1;
    // Counting down leaves the lowest matching barrel in expected, the same choice TryBonus makes
    // when the character appears twice.
    for (int i = 7; i >= 0; --i)
        if (f.TileChar[i] == f.CurIdiom[0].left(1))
            expected = i;
    g.sounds.clear();
    // With the alpha almost used up, the fade ends within the ten frames allowed, and the mark is
    // given as the jumper vanishes.
    f.JumperAlpha = 1;
    ASSERT_TRUE(g.FramesUntil([&] { return f.Jumper.Visible == 0; }, 10));
    EXPECT_EQ(f.Bonus, 1);
    EXPECT_EQ(f.BonusTile, expected);
    EXPECT_EQ(g.sounds, std::vector<int>{2});
    EXPECT_TRUE(ShowsText(f, f.Msg1Tex, QStringLiteral("ボーナス!!"), *f.FInfoWriter));
    EXPECT_EQ(f.ShowMsg1, 1);

    // The landing on it: the hit's sound, then the bonus sound, and the misses are gone.
    ASSERT_TRUE(p.WaitPickable());
    // Cleared after the wait, so the list holds just the sounds of this pick and landing.
    g.sounds.clear();
    ASSERT_TRUE(p.Pick(expected));
    EXPECT_EQ(f.Tile[expected].Moving, 1);
    EXPECT_EQ(g.sounds, (std::vector<int>{5, 3, 8}));
    EXPECT_EQ(f.Misses, 0);
    EXPECT_EQ(f.ProgressBarMissCount->Position(), 10);
    // Collected only when it arrives.
    EXPECT_EQ(f.Bonus, 1);
    ASSERT_TRUE(p.AwaitArrival());
    EXPECT_EQ(f.Bonus, 0);
}

TEST(BonusPlay, MarkOutlivesOtherPicksAndEndsWhenTheGroupIsJudged)
{
    GameHarness g({.seed = Seed(12345)});
    StartAt(g, 0, 12);
    TForm1& f = g.form();
    // The round's own idioms are replaced by known ones, so the barrel numbers below are fixed.
    Lay(f, kIchiseki, kShiku, kInOrder);
    f.Misses = 6;
    f.RoundOver = 0;
    f.Bonus = 0;
    {
        // The draws are set up for this one call and go out of scope before play begins.
        Draws draws;
        draws.Install();
        f.TryBonus();
    }
    ASSERT_EQ(f.Bonus, 1);
    ASSERT_EQ(f.BonusTile, 0);
    Player p(g);
    // A miss, then 四苦八苦 picked tile by tile: the mark on 一 stays until the judgement.
    ASSERT_TRUE(p.WaitPickable());
    // Aimed at tile 5 with barrel 3, this is a miss. It brings the count to 7, and neither the
    // miss nor the new count takes the mark away.
    ASSERT_TRUE(p.Pick(5, 3));
    EXPECT_EQ(f.Misses, 7);
    EXPECT_EQ(f.Bonus, 1);
    for (int b = 4; b < 8; ++b) {
        ASSERT_TRUE(p.WaitPickable());
        ASSERT_TRUE(p.Pick(b));
        EXPECT_EQ(f.Bonus, 1) << b;
        ASSERT_TRUE(p.AwaitArrival());
        // The fourth tile is left out here: its arrival completes the group, and the judgement
        // that follows ends the mark. Until it arrives the mark still stands, as the check after
        // the pick shows.
        if (b < 7) {
            EXPECT_EQ(f.Bonus, 1) << b;
        }
    }
    EXPECT_EQ(f.Solved, 13);
    EXPECT_EQ(f.Bonus, 0);
}

TEST_F(Bonus, MarkIsClearedAtTheStartOfARound)
{
    // The jumper is stopped first so that the click can start a round; the mark is then set by
    // hand, without a draw.
    f().StopJumper();
    f().Bonus = 1;
    f().BonusTile = 3;
    f().BtnRightClick();
    // This proves that the click did start the round; without it, a cleared mark would say nothing
    // about when it was cleared.
    ASSERT_EQ(f().Jumper.Moving, 1);
    EXPECT_EQ(f().Bonus, 0);
}
