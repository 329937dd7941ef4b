// Whole games: from the title prompt to the clear at 30 solved by picking the right tiles,
// and a game lost after its first checkpoint that resumes there.
#include "play_support.h"

using namespace play;

namespace {

std::string ModeFile(const GameHarness& h, int mode) { return h.dir() + "Data/Mode" + std::to_string(mode) + ".dat"; }

int32_t RefillOf(int32_t apples) { return apples + 5 < 10 ? apples + 5 : 10; }

struct ClearCase {
    int mode;
    uint32_t seed;
    int32_t bestBefore;  // in the mode's file at start-up
};

void PrintTo(const ClearCase& c, std::ostream* os)
{
    *os << "mode " << c.mode << ", seed " << c.seed << ", best " << c.bestBefore;
}

class WholeGame : public testing::TestWithParam<ClearCase> {};

} // namespace

TEST_P(WholeGame, PlaysFromTheTitleToTheClear)
{
    const ClearCase c = GetParam();
    const std::string before = PatternRecord(c.bestBefore);
    GameHarness h({.seed = Seed(c.seed), .prepare = [&](const std::string& dir) {
                       WriteBytes(dir + "Data/Mode" + std::to_string(c.mode) + ".dat", before);
                   }});
    TForm1& f = h.form();
    h.StartGame(c.mode);
    ASSERT_EQ(f.Mode, c.mode);
    // The file is offered for continuing; the game starts afresh.
    ASSERT_EQ(h.dialogs.asked.size(), 2u);
    EXPECT_EQ(f.BestScore, c.bestBefore);

    Player p(h);
    p.withApples = c.mode == 1;
    const int32_t perIdiom = 4 * 1000 + 10 * 100 + 10000;  // four perfect hits, no miss, no hint
    for (int32_t idiom = 1; idiom <= 30; ++idiom) {
        SCOPED_TRACE(testing::Message() << "idiom " << idiom);
        // The first round's tiles fly all the way; in mode 0 the first fade-out from 10
        // solved runs its full length.
        p.fastFlights = idiom > 2;
        if (c.mode == 0 && idiom == 11) {
            p.fastFades = false;
            ASSERT_TRUE(p.WaitPickable());
            p.fastFades = true;
        }
        const int32_t applesBefore = f.AppleCount;
        const size_t musicBefore = h.music.size();
        TDGTexture bestTex = f.BestTex;
        ASSERT_TRUE(p.CollectGroup());

        EXPECT_EQ(f.Solved, idiom);
        EXPECT_EQ(f.Score, perIdiom * idiom);
        EXPECT_EQ(f.Wrong, 0);
        EXPECT_EQ(f.GameOver, 0);
        EXPECT_EQ(f.AnsCheckDone, 1);
        EXPECT_TRUE(ShowsText(f, f.SolvedTex, QStringLiteral("正解:") + QString::fromStdString(TForm1::ZeroPad(3, idiom)),
                              *f.FScoreWriter));
        EXPECT_TRUE(ShowsText(f, f.ScoreTex, QString::fromStdString(TForm1::ZeroPad(6, f.Score)), *f.FScoreWriter));
        if (c.mode == 1) {
            // One apple used up on each pick while any were left, then the perfect answer's
            // refill, and the checkpoint's.
            int32_t apples = applesBefore - std::min(applesBefore, 4);
            apples = RefillOf(apples);
            if (idiom == 10 || idiom == 20)
                apples = RefillOf(apples);
            EXPECT_EQ(f.AppleCount, apples);
        }
        if (idiom == 10 || idiom == 20) {
            const int k = idiom / 10;
            EXPECT_EQ(f.ScoreAt[k], f.Score);
            EXPECT_EQ(f.WrongAt[k], 0);
            if (c.mode == 1) {
                EXPECT_EQ(f.ApplesAt[k], f.AppleCount);
            }
            EXPECT_TRUE(ShowsPicture(f, f.BannerTex, std::to_string(idiom) + "toppa.bmp"));
        }
        if (idiom < 30) {
            EXPECT_EQ(f.Cleared, 0);
            if (idiom % 2 == 1) {
                ASSERT_TRUE(p.AwaitSecondIdiom());
            } else {
                ASSERT_TRUE(p.NextRound());
            }
            continue;
        }

        // The clear.
        EXPECT_EQ(f.Cleared, 1);
        const std::vector<std::string> music(h.music.begin() + long(musicBefore), h.music.end());
        EXPECT_EQ(music, (std::vector<std::string>{"close", "open " + h.dir() + "Data/tamsp13.mp3", "play"}));
        EXPECT_FALSE(f.S2->Enabled());
        EXPECT_FALSE(f.BtnPause->Enabled());
        EXPECT_TRUE(f.BtnLeft->Enabled());
        EXPECT_TRUE(f.BtnRight->Enabled());
        EXPECT_EQ(f.Jumper.Moving, 0);
        EXPECT_EQ(f.AnsCount, 0);
        const bool record = f.Score > c.bestBefore;
        EXPECT_EQ(f.BestScore, record ? f.Score : c.bestBefore);
        EXPECT_EQ(f.NewRecord, record ? 1 : 0);
        EXPECT_TRUE(ShowsPicture(f, f.BannerTex, "kaiden.bmp"));
        EXPECT_TRUE(ShowsText(f, f.Msg1Tex,
                              record ? QStringLiteral("記録更新おめでとうございます。")
                                     : QStringLiteral("おめでとうございます。"),
                              *f.FInfoWriter));
        EXPECT_TRUE(ShowsText(f, f.Msg2Tex, QStringLiteral("矢印ボタンを押すとゲームを再開します。"), *f.FInfoWriter));
        EXPECT_EQ(f.ShowMsg1, 1);
        EXPECT_EQ(f.ShowMsg2, 1);
        // The best score's text waits for the next game.
        EXPECT_EQ(f.BestTex.Pixels(), bestTex.Pixels());
        // The file: the record as it was read at start-up, cleared, with the best score.
        std::string expected = before;
        expected[offsetof(TSaveRecord, Cleared)] = 1;
        std::memcpy(&expected[offsetof(TSaveRecord, BestScore)], &f.BestScore, 4);
        EXPECT_EQ(ReadBytes(ModeFile(h, c.mode)), expected);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(ModeFile(h, 1 - c.mode))));
        EXPECT_TRUE(h.dialogs.told.empty());
    }

    // A few more frames change nothing; the next arrow starts a fresh game of the mode.
    h.Frames(5);
    EXPECT_EQ(f.Solved, 30);
    h.music.clear();
    ASSERT_TRUE(p.NextRound());
    EXPECT_EQ(h.music, std::vector<std::string>{"close"});
    EXPECT_EQ(f.Cleared, 0);
    EXPECT_EQ(f.Solved, 0);
    EXPECT_EQ(f.Score, 0);
    EXPECT_TRUE(ShowsText(f, f.BestTex, QString::fromStdString(TForm1::ZeroPad(6, f.BestScore)), *f.FScoreWriter));
}

INSTANTIATE_TEST_SUITE_P(Modes, WholeGame,
                         testing::Values(ClearCase{0, 4242, 999999}, ClearCase{1, 2024, 1234}),
                         [](const testing::TestParamInfo<ClearCase>& i) {
                             return "Mode" + std::to_string(i.param.mode);
                         });

TEST(WholeGameLost, AtTwelveSolvedResumesFromTheCheckpointAtTen)
{
    GameHarness h({.seed = Seed(99)});
    TForm1& f = h.form();
    h.StartGame(1);
    Player p(h);
    p.withApples = true;

    // A wrong answer early on, so the checkpoint holds a wrong count; the right answer after
    // it ends the run of wrong answers.
    ASSERT_TRUE(p.PlayRound(true, false));
    EXPECT_EQ(f.Wrong, 1);
    EXPECT_EQ(f.ConsecWrong, 1);
    ASSERT_TRUE(p.NextRound());
    ASSERT_TRUE(p.CollectGroup());
    EXPECT_EQ(f.ConsecWrong, 0);
    ASSERT_TRUE(p.AwaitSecondIdiom());
    ASSERT_TRUE(p.CollectGroup());
    while (f.Solved < 10) {
        ASSERT_TRUE(p.NextRound());
        ASSERT_TRUE(p.CollectGroup());
        if (f.Solved < 10) {
            ASSERT_TRUE(p.AwaitSecondIdiom());
            ASSERT_TRUE(p.CollectGroup());
        }
    }
    ASSERT_EQ(f.Solved, 10);
    const int32_t scoreAt10 = f.Score, applesAt10 = f.AppleCount;
    EXPECT_EQ(f.ScoreAt[1], scoreAt10);
    EXPECT_EQ(f.WrongAt[1], 1);
    EXPECT_EQ(f.ApplesAt[1], applesAt10);
    ASSERT_TRUE(p.AwaitSecondIdiom());
    ASSERT_TRUE(p.CollectGroup());
    ASSERT_TRUE(p.NextRound());
    ASSERT_TRUE(p.CollectGroup());
    ASSERT_EQ(f.Solved, 12);

    // Five wrong answers in a row.
    ASSERT_TRUE(p.AwaitSecondIdiom());
    ASSERT_TRUE(p.CollectGroup(false));
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(p.NextRound());
        h.sounds.clear();
        ASSERT_TRUE(p.PlayRound(false, false));
    }
    ASSERT_EQ(f.GameOver, 1);
    EXPECT_EQ(f.Solved, 12);
    EXPECT_EQ(f.Wrong, 6);
    EXPECT_EQ(f.ConsecWrong, 5);
    ASSERT_GE(h.sounds.size(), 2u);
    EXPECT_EQ(std::vector<int>(h.sounds.end() - 2, h.sounds.end()), (std::vector<int>{1, 7}));
    EXPECT_TRUE(ShowsText(f, f.Msg1Tex, QStringLiteral("矢印ボタンを押すと10問正解後から再開します。"), *f.FInfoWriter));
    EXPECT_TRUE(ShowsPicture(f, f.BannerTex, "GO.bmp"));
    // The second group's tiles stay in their slots.
    EXPECT_EQ(f.AnsCount, 8);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(f.Tile[f.AnsBarrel[k]].Visible, 1);
        EXPECT_EQ(f.Tile[f.AnsBarrel[k]].Y, f.AnsSlot[k].Y);
    }
    h.Frames(3);
    EXPECT_EQ(f.Wrong, 6);

    // The arrow resumes from the checkpoint.
    ASSERT_TRUE(p.NextRound());
    EXPECT_EQ(f.GameOver, 0);
    EXPECT_EQ(f.Solved, 10);
    EXPECT_EQ(f.Score, scoreAt10);
    EXPECT_EQ(f.Wrong, 1);
    EXPECT_EQ(f.ConsecWrong, 0);
    EXPECT_EQ(f.AppleCount, applesAt10);
    for (int i = 0; i < f.AppleCount; ++i) {
        EXPECT_EQ(f.Apple[i].Active, 1);
        EXPECT_EQ(f.Apple[i].BarrelIdx, -1);
    }
    EXPECT_TRUE(ShowsText(f, f.SolvedTex, QStringLiteral("正解:010"), *f.FScoreWriter));
    EXPECT_TRUE(ShowsText(f, f.WrongTex, QStringLiteral("不正解:001"), *f.FScoreWriter));
    EXPECT_TRUE(ShowsText(f, f.ScoreTex, QString::fromStdString(TForm1::ZeroPad(6, scoreAt10)), *f.FScoreWriter));
    ASSERT_TRUE(p.CollectGroup());
    EXPECT_EQ(f.Solved, 11);
}
