// Saved games continued: at the title a game saved running waits paused and nothing of it
// is judged; a tile still flying is judged only while its round goes on; a new game has no
// round points to take back.
#include "play_support.h"
#include "snapshot.h"

#include <QPushButton>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

std::string Bytes(const TSaveRecord& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

std::string ModeFile(const std::string& dir, int mode) { return dir + "Data/Mode" + std::to_string(mode) + ".dat"; }

TSaveRecord RecordOf(const std::string& bytes)
{
    TSaveRecord r{};
    std::memcpy(static_cast<void*>(&r), bytes.data(), std::min(bytes.size(), sizeof r));
    return r;
}

} // namespace

// --- The cases mended, one row each ---------------------------------------------------

namespace {

std::string SaveFile(const GameHarness& h, int mode) { return ModeFile(h.dir(), mode); }

// "保存(&S)" and Yes; the game menu is opened first unless it is open already.
void SaveFromTheMenu(GameHarness& h, bool menuOpen = false)
{
    if (!menuOpen)
        h->G1Click();
    h.dialogs.answers = {mrYes};
    h->S2->Action()->trigger();
    ASSERT_EQ(h->SavedFlag, 1);
}

bool TileInFlight(const TForm1& f)
{
    for (const TSprite& t : f.Tile)
        if (t.Moving == 1)
            return true;
    return false;
}

// A round whose jumper stopped on its last character while that tile flies to its place:
// barrels 7, 0 and 5 hold question 1's first three characters in the answer places, the
// tile of barrel 2 brings its fourth.
TSaveRecord OnTheLastCharacter(const TForm1& f, int mode)
{
    TSaveRecord r = snap::MakeRecord(f, mode);
    r.Paused = 0;
    r.Bonus = 0;
    r.RoundOver = 0;
    r.Jumper.Moving = 0;
    r.Jumper.VX = 0;
    r.Jumper.X = f.StandingX(2);
    r.Perfects = 2;
    r.TargetBarrel = -1;
    r.IdiomDone[0] = 1;
    r.IdiomDone[1] = 0;
    r.Solved = 5;
    r.AnsCount = 7;
    r.AnsCheckDone = 1;
    const int group[4] = {7, 0, 5, 2};
    for (int b = 0; b < 8; ++b) {
        r.Tile[b].X = f.AnsSlot[b % 4].X;
        r.Tile[b].Y = f.AnsSlot[b % 4].Y;
        r.Tile[b].VX = r.Tile[b].VY = 0;
        r.Tile[b].Moving = 0;
        r.Tile[b].Visible = 1;
    }
    for (int k = 0; k < 4; ++k)
        r.AnsBarrel[k] = group[k];
    TSprite& last = r.Tile[2];
    last.X = 200;
    last.Y = 250;
    last.VX = -3;
    last.VY = -6;
    last.Moving = 1;
    return r;
}

// Continues `mode` in a new run at the title: through the prompt, or through the mode
// menu while the title still waits.
void ContinueAtTheTitle(GameHarness& h, int mode, bool throughTheMenu)
{
    h.dialogs.answers.clear();
    h.Restart();
    TForm1& f = h.form();
    h.dialogs.told.clear();
    h.Advance(5000);
    if (!throughTheMenu) {
        h.dialogs.answers = {mode == 1 ? mrYes : mrNo, mrYes};
        ASSERT_TRUE(h.FramesUntil([&] { return f.G1->Enabled(); }, 2000));
    } else {
        h.dialogs.answers = {mode == 1 ? mrNo : mrYes, mrNo};
        ASSERT_TRUE(h.FramesUntil([&] { return f.G1->Enabled(); }, 2000));
        h.dialogs.answers = {mrYes};
        (mode == 0 ? f.MenuMode0 : f.MenuMode1)->Action()->trigger();
    }
    h.dialogs.answers.clear();
    ASSERT_TRUE(h.dialogs.told.empty()) << h.dialogs.told.front().toStdString();
    ASSERT_EQ(f.Mode, mode);
    ASSERT_EQ(f.Waiting, 1);
}

struct TitleCase {
    const char* name;
    int mode;
    bool throughTheMenu;
    // Plays and saves, or writes the saved game.
    std::function<void(GameHarness&, int mode)> save;
    bool running;  // the game was saved running
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class ContinuedAtTheTitle : public testing::TestWithParam<TitleCase> {};

void PickPending(GameHarness& h, int mode)
{
    h.StartGame(mode);
    ASSERT_TRUE(drive::CollectOne(h));
    ASSERT_GE(drive::PickWhereItLands(h), 0);
    SaveFromTheMenu(h);
    ASSERT_EQ(h->Save[mode].Paused, 0);
    ASSERT_GE(h->Save[mode].TargetBarrel, 0);
}

// The menu opened while the pick is pending, and 保存 once its tile flies.
void TileFlying(GameHarness& h, int mode)
{
    h.StartGame(mode);
    ASSERT_GE(drive::PickWhereItLands(h), 0);
    h->G1Click();
    ASSERT_TRUE(h.FramesUntil([&] { return TileInFlight(h.form()); }, 200));
    SaveFromTheMenu(h, true);
    ASSERT_EQ(h->Save[mode].Jumper.Moving, 1);
}

void LastTileFlying(GameHarness& h, int mode)
{
    WriteBytes(SaveFile(h, mode), Bytes(OnTheLastCharacter(h.form(), mode)));
}

} // namespace

// A game saved while it ran (the menu does not pause while a pick is pending) waits under
// the title, paused; nothing of it moves or is judged until the player goes on.
TEST_P(ContinuedAtTheTitle, NothingIsJudgedAndThePlayerGoesOn)
{
    const TitleCase& c = GetParam();
    GameHarness h;
    c.save(h, c.mode);
    const TSaveRecord saved = RecordOf(ReadBytes(SaveFile(h, c.mode)));
    ContinueAtTheTitle(h, c.mode, c.throughTheMenu);
    TForm1& f = h.form();

    h.Frame();
    const TGameState before = f;
    const size_t sounds = h.sounds.size();
    h.Frames(150);
    std::vector<std::string> changed;
#define CHANGED(field)                                                                                             \
    if (!snap::Same(f.field, before.field))                                                                        \
        changed.push_back(#field);
    SNAP_GAME_FIELDS(CHANGED)
#undef CHANGED
    EXPECT_TRUE(changed.empty()) << "changed under the title: " << snap::Joined(changed);
    EXPECT_EQ(h.sounds.size(), sounds);
    EXPECT_EQ(f.Waiting, 1);

    if (c.running) {
        // Paused, the pick dropped: "再開" leaves the title and the round goes on.
        EXPECT_EQ(f.Paused, 1);
        EXPECT_EQ(f.Jumper.Moving, 0);
        EXPECT_EQ(f.TargetBarrel, -1);
        EXPECT_EQ(f.BtnPause->Caption(), QStringLiteral("再開"));
        EXPECT_TRUE(f.BtnPause->Enabled());
        EXPECT_FALSE(f.BtnLeft->Enabled());
        EXPECT_FALSE(f.BtnRight->Enabled());
        for (const TSprite& t : f.Tile)
            EXPECT_EQ(t.Visible, 0);
        f.BtnPause->Widget()->click();
        EXPECT_EQ(f.Waiting, 0);
        EXPECT_EQ(f.ShowBanner, 0);
        EXPECT_EQ(f.Jumper.Moving, 1);
        EXPECT_TRUE(f.BtnCancel->Enabled());
        const int32_t collected = saved.AnsCount + (TileInFlight(f) ? 1 : 0);
        ASSERT_TRUE(h.FramesUntil([&] { return f.PickEnabled == 1; }, 200));
        ASSERT_TRUE(drive::CollectOne(h));
        EXPECT_EQ(f.AnsCount, collected + 1);
    } else {
        // The arrow leaves the title; the last tile lands and is judged first, then the
        // next arrow click starts the next round.
        EXPECT_TRUE(f.BtnRight->Enabled());
        f.BtnRight->Widget()->click();
        EXPECT_EQ(f.Waiting, 0);
        EXPECT_EQ(f.Jumper.Moving, 0);
        ASSERT_TRUE(h.FramesUntil([&] { return !TileInFlight(f); }, 200));
        h.Frame();
        EXPECT_EQ(f.Solved, saved.Solved + 1);
        EXPECT_EQ(f.IdiomDone[1], 1);
        EXPECT_EQ(f.AnsCount, 0);
        EXPECT_NE(std::find(h.sounds.begin(), h.sounds.end(), 0), h.sounds.end());
        f.BtnRight->Widget()->click();
        EXPECT_EQ(f.Jumper.Moving, 1);
        EXPECT_EQ(f.PickEnabled, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Continue, ContinuedAtTheTitle,
    testing::Values(TitleCase{"pickPendingMode0", 0, false, PickPending, true},
                    TitleCase{"pickPendingMode1", 1, false, PickPending, true},
                    TitleCase{"pickPendingThroughTheMenuMode0", 0, true, PickPending, true},
                    TitleCase{"pickPendingThroughTheMenuMode1", 1, true, PickPending, true},
                    TitleCase{"tileFlyingMode0", 0, false, TileFlying, true},
                    TitleCase{"tileFlyingThroughTheMenuMode1", 1, true, TileFlying, true},
                    TitleCase{"lastTileFlyingMode0", 0, false, LastTileFlying, false},
                    TitleCase{"lastTileFlyingThroughTheMenuMode1", 1, true, LastTileFlying, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A tile still flying in a saved game is judged once loaded only if its round goes on:
// not after キャンセル, a game over or a new game.
namespace {

struct FlightCase {
    const char* name;
    int mode;
    // A game played and saved in a run of its own, or a record made from MakeRecord.
    std::function<TSaveRecord()> played;
    std::function<void(TSaveRecord&, const TForm1&)> edit;
    bool judged;
};

void PrintTo(const FlightCase& c, std::ostream* os) { *os << c.name; }

class FlightWhenSaved : public testing::TestWithParam<FlightCase> {};

// The group's fourth tile flying, the jumper standing: as キャンセル leaves it.
void FourthInFlight(TSaveRecord& r, const TForm1&)
{
    r.Paused = 0;
    r.Bonus = 0;
    r.RoundOver = 0;
    r.Jumper.Moving = 0;
    r.AnsCount = 3;
    r.AnsCheckDone = 1;
    r.Tile[4].Visible = 1;
}

TSaveRecord CancelledInFlight(int mode)
{
    GameHarness h;
    h.StartGame(mode);
    TForm1& f = h.form();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(drive::CollectOne(h));
    EXPECT_GE(drive::PickWhereItLands(h), 0);
    EXPECT_TRUE(h.FramesUntil([&] { return TileInFlight(f); }, 200));
    f.BtnCancel->Widget()->click();
    f.SaveGame(mode);
    EXPECT_TRUE(TileInFlight(f));
    return f.Save[mode];
}

} // namespace

TEST_P(FlightWhenSaved, IsJudgedOnlyWhileItsRoundGoesOn)
{
    const FlightCase& c = GetParam();
    const TSaveRecord played = c.played ? c.played() : TSaveRecord{};
    GameHarness h;
    h.StartGame(1 - c.mode);
    TForm1& f = h.form();
    TSaveRecord r = played;
    if (c.edit) {
        r = snap::MakeRecord(f, c.mode);
        c.edit(r, f);
    }
    f.Save[c.mode] = r;
    ASSERT_TRUE(f.LoadGame(c.mode));
    const int32_t score = f.Score, wrong = f.Wrong, solved = f.Solved, collected = f.AnsCount;
    h.sounds.clear();
    ASSERT_TRUE(h.FramesUntil([&] { return !TileInFlight(f); }, 200));
    h.Frame();
    const bool judged = std::find(h.sounds.begin(), h.sounds.end(), 0) != h.sounds.end() ||
                        std::find(h.sounds.begin(), h.sounds.end(), 1) != h.sounds.end();
    EXPECT_EQ(judged, c.judged);
    if (!c.judged) {
        EXPECT_EQ(f.AnsCount, collected + 1);
        EXPECT_EQ(f.AnsCheckDone, 1);
        EXPECT_EQ(f.Score, score);
        EXPECT_EQ(f.Wrong, wrong);
        EXPECT_EQ(f.Solved, solved);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Continue, FlightWhenSaved,
    testing::Values(
        FlightCase{"afterCancelMode0", 0, [] { return CancelledInFlight(0); }, nullptr, false},
        FlightCase{"afterCancelMode1", 1, [] { return CancelledInFlight(1); }, nullptr, false},
        FlightCase{"afterCancelRecord", 0, nullptr, FourthInFlight, false},
        FlightCase{"afterGameOver", 1, nullptr,
                   [](TSaveRecord& r, const TForm1& f) { FourthInFlight(r, f), r.GameOver = 1; }, false},
        FlightCase{"afterNewGameOnTheLastCharacter", 0, nullptr,
                   [](TSaveRecord& r, const TForm1& f) {
                       r = OnTheLastCharacter(f, 0);
                       r.Perfects = 0;
                       r.Solved = 0;
                       r.Score = 0;
                   },
                   false},
        FlightCase{"onTheLastCharacter", 1, nullptr,
                   [](TSaveRecord& r, const TForm1& f) { r = OnTheLastCharacter(f, 1); }, true},
        FlightCase{"whileRunning", 0, nullptr,
                   [](TSaveRecord& r, const TForm1& f) {
                       FourthInFlight(r, f);
                       r.Jumper.Moving = 1;
                   },
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// A new game has no round points: continued from the mode menu while a pick is pending
// (キャンセル stays enabled), a cancel leaves the score at 0, and the game saves and
// continues again.
namespace {

struct RoundPointsCase {
    const char* name;
    std::function<void(GameHarness&)> makeMode0;  // leaves a saved game of mode 0
};

void PrintTo(const RoundPointsCase& c, std::ostream* os) { *os << c.name; }

class RoundPointsAfterANewGame : public testing::TestWithParam<RoundPointsCase> {};

} // namespace

TEST_P(RoundPointsAfterANewGame, CancelKeepsTheScoreAtZero)
{
    GameHarness h;
    h.StartGame(1);
    TForm1& f = h.form();
    GetParam().makeMode0(h);
    // A round of mode 1 with a pick pending; over to the saved game of mode 0.
    if (f.Mode != 1 || f.Jumper.Moving != 1) {
        h.dialogs.answers = {mrYes};  // a new game (the game of mode 0 has just been saved)
        f.MenuMode1->Action()->trigger();
        f.BtnRight->Widget()->click();
    }
    ASSERT_EQ(f.Mode, 1);
    ASSERT_GE(drive::PickWhereItLands(h), 0);
    ASSERT_TRUE(f.BtnCancel->Enabled());
    h.dialogs.answers = {mrNo, mrYes};  // not saving mode 1; continuing mode 0
    f.MenuMode0->Action()->trigger();
    ASSERT_EQ(f.Mode, 0);
    ASSERT_TRUE(h.dialogs.told.empty());
    ASSERT_TRUE(f.BtnCancel->Enabled());
    f.BtnCancel->Widget()->click();
    EXPECT_EQ(f.Score, 0);
    EXPECT_TRUE(snap::Shows(f.ScoreTex, f, QStringLiteral("000000"), *f.FScoreWriter));
    f.SaveGame(0);
    EXPECT_TRUE(ValidSaveRecord(f.Save[0], 0));
    ContinueAtTheTitle(h, 0, false);
}

INSTANTIATE_TEST_SUITE_P(
    Continue, RoundPointsAfterANewGame,
    testing::Values(
        // Points won in mode 1, then a new game of mode 0 saved before its first round.
        RoundPointsCase{"savedAfterANewGame",
                        [](GameHarness& h) {
                            play::Player p(h);
                            ASSERT_TRUE(p.WaitPickable());
                            ASSERT_TRUE(p.Pick(p.NextTile()));
                            ASSERT_EQ(h->RoundScore, 1000);
                            h.dialogs.answers = {mrNo, mrYes};  // not saving; a new game
                            h->MenuMode0->Action()->trigger();
                            ASSERT_EQ(h->Mode, 0);
                            EXPECT_EQ(h->RoundScore, 0);
                            h.dialogs.answers = {mrYes};
                            h->S2Click();
                            ASSERT_TRUE(fs::exists(SaveFile(h, 0)));
                            EXPECT_EQ(h->Save[0].Score, 0);
                            EXPECT_EQ(h->Save[0].RoundScore, 0);
                        }},
        // Such a game as a record that kept the round's points: score 0, 1000 round points.
        RoundPointsCase{"recordWithRoundPoints",
                        [](GameHarness& h) {
                            TSaveRecord r = snap::MakeRecord(h.form(), 0);
                            r.Score = 0;
                            r.RoundScore = 1000;
                            r.Paused = 0;
                            r.Bonus = 0;
                            r.RoundOver = 0;
                            r.Tile[4].Moving = 0;
                            h->Save[0] = r;
                            WriteBytes(SaveFile(h, 0), Bytes(r));
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

// Resuming a saved game opens picking unless a tile still flies or the wait after the
// round's first judgement is on; a game whose wait was cut short by a resume (older
// versions opened picking then) has more than four collected and no wait to come.
namespace {

struct ResumeCase {
    const char* name;
    int32_t collected;
    uint8_t roundOver;
    bool picking;
};

void PrintTo(const ResumeCase& c, std::ostream* os) { *os << c.name; }

class ResumeOfASavedGame : public testing::TestWithParam<ResumeCase> {};

} // namespace

TEST_P(ResumeOfASavedGame, OpensPickingUnlessTheWaitIsOn)
{
    const ResumeCase& c = GetParam();
    GameHarness h;
    h.StartGame(0);
    TForm1& f = h.form();
    TSaveRecord r = snap::MakeRecord(f, 1);
    r.Solved = 3;
    r.AnsCount = c.collected;
    r.RoundOver = c.roundOver;
    r.Tile[4].Moving = 0;
    f.Save[1] = r;
    ASSERT_TRUE(f.LoadGame(1));
    ASSERT_EQ(f.Paused, 1);
    f.BtnPause->Widget()->click();
    EXPECT_EQ(f.PickEnabled, c.picking ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Continue, ResumeOfASavedGame,
                         testing::Values(ResumeCase{"inTheWait", 4, 1, false}, ResumeCase{"noWait", 5, 0, true},
                                         ResumeCase{"waitCutShort", 5, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });
