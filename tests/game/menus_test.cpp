// The menu bar: the pause that opening a top menu makes, switching modes, new games,
// exit, the text and version windows, and the speech switch.
#include "files.h"
#include "harness.h"
#include "snapshot.h"

#include "form2.h"
#include "form3.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Copies the raw memory of the record, sizeof r bytes with any padding, so what a test writes has
// the layout the game's own struct has in this build.
std::string Bytes(const TSaveRecord& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

// dir() must end in a separator, since the relative path is appended to it directly.
std::string SaveFileName(GameHarness& h, int mode) { return h.dir() + "Data/Mode" + std::to_string(mode) + ".dat"; }

QString ModeName(int mode) { return mode == 0 ? QStringLiteral("「1樽ずつジャンプ」") : QStringLiteral("「気まぐれジャンプ」"); }

// Takes the mode being left, because its older saved game is the one overwritten. The tests
// compare the whole text exactly, including the \r.
QString SaveQuestion(int mode)
{
    return QStringLiteral("ゲームを保存しますか？\r以前の") + ModeName(mode) + QStringLiteral("のデータは破棄されます。");
}

// Unlike SaveQuestion this takes the mode to be started, so a switch from 1 to 0 asks
// SaveQuestion(1) and then NewGameQuestion(0).
QString NewGameQuestion(int mode)
{
    return QStringLiteral("最初からのゲームスタートになりますが、\r") + ModeName(mode) + QStringLiteral("の設定にしますか？");
}

const QString kContinue = QStringLiteral("以前の続きからゲームを始めますか？");

// A round of the mode running; the title prompt's questions forgotten.
void Start(GameHarness& h, int mode)
{
    // StartGame goes through the title prompt, and its questions would otherwise head the list
    // that a test compares with the questions of its own clicks.
    h.StartGame(mode);
    h.dialogs.asked.clear();
    h.dialogs.buttons.clear();
}

// A saved game of the mode in its file, read at start-up as the next run does.
void SavedGameFile(GameHarness& h, int mode, std::function<void(TSaveRecord&)> edit = {})
{
    // The record is built from the form that is live now. Its Solved is the 17 that the Loaded
    // outcomes below expect, as their edits leave that field alone.
    TSaveRecord r = snap::MakeRecord(h.form(), mode);
    // Set before edit runs, so a case can still put its own values in these fields.
    r.Paused = 0;
    r.Bonus = 0;
    if (edit)
        edit(r);
    WriteBytes(SaveFileName(h, mode), Bytes(r));
    // Callers take their reference to the form after this call, and start the game after it too,
    // because a restart would end a running round.
    h.Restart();
}

// Calls the handler itself and does not open the menu first. A test that wants the pause of an
// opened menu calls G1Click before this.
void ClickMode(GameHarness& h, int mode)
{
    if (mode == 0)
        h->MenuMode0Click();
    else
        h->MenuMode1Click();
}

// A game of mode 1 cleared in the last frame, its music playing.
void ClearMode1(GameHarness& h)
{
    Start(h, 1);
    // One right answer short of the end: the answer given in the next frame makes 30 solved, and
    // that clears the game.
    h->Solved = 29;
    drive::AnswerNextFrame(h.form(), 0);
    h.Frame();
    ASSERT_EQ(h->Cleared, 1);
    ASSERT_EQ(h.music.back(), "play");
}

// Meant for the top items, which own a submenu; for an action without one Qt returns null, and the
// callers use the result unchecked.
QMenu* TopMenu(TMenuItem& item) { return item.Action()->menu<QMenu*>(); }

} // namespace

// --- Opening a top menu -------------------------------------------------------------

namespace {

// The parameter is an index into the test's array of top menus, in the order game, settings, help.
class TopMenuOpened : public testing::TestWithParam<int> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(Menus, TopMenuOpened, testing::Values(0, 1, 2), [](const auto& info) {
    return std::string(info.param == 0 ? "game" : info.param == 1 ? "settings" : "help");
});

TEST_P(TopMenuOpened, PausesARunningGameAndDrawsAFrameAtOnce)
{
    GameHarness h;
    Start(h, 1);
    TForm1& f = h.form();
    ASSERT_TRUE(drive::CollectOne(h));
    // Switched on so that the pause has something to hide; the check for 0 below would otherwise
    // pass without any work done.
    f.ShowReading[0] = 1;
    h.Frames(2);
    // With a pick pending, opening a menu changes nothing (see the pickPending case of QuietMenu),
    // so the test has to start without one.
    ASSERT_EQ(f.TargetBarrel, -1);
    // Copies the game state part of the form by value. A reference would follow the pause and
    // compare the new state with itself.
    const TGameState before = f;
    const int presents = f.DG.PresentCount();
    TMenuItem* menus[3] = {f.G1.get(), f.S1.get(), f.H1.get()};
    emit TopMenu(*menus[GetParam()])->aboutToShow();

    // No frame is run between the signal and this check, so the one extra present comes from the
    // menu handler itself.
    EXPECT_EQ(f.DG.PresentCount(), presents + 1);
    EXPECT_EQ(f.Paused, 1);
    EXPECT_EQ(f.Jumper.Moving, 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(f.Tile[i].Visible, 0);
        // The pause hides all eight tiles but keeps their former visibility here, including that
        // of the tile already collected.
        EXPECT_EQ(f.SavedTileVisible[i], before.Tile[i].Visible);
    }
    EXPECT_EQ(f.ShowReading[0], 0);
    EXPECT_EQ(f.BtnPause->Caption(), QStringLiteral("再開"));
    EXPECT_TRUE(f.BtnPause->Enabled());
    EXPECT_FALSE(f.BtnLeft->Enabled());

    // Moving on to the next top menu finds the game paused.
    const auto paused = snap::Take(h);
    // The index wraps, so after the help menu (2) comes the game menu (0).
    emit TopMenu(*menus[(GetParam() + 1) % 3])->aboutToShow();
    snap::ExpectUnchanged(h, paused);
}

TEST(Menus, OpeningAMenuWhileATileFliesEnablesThePauseButton)
{
    GameHarness h;
    Start(h, 1);
    TForm1& f = h.form();
    const int b = drive::PickWhereItLands(h);
    ASSERT_GE(b, 0);
    // PickWhereItLands only chooses a barrel; the tile starts to fly some frames later, so the
    // test waits up to 2000 frames for it.
    ASSERT_TRUE(h.FramesUntil([&] { return f.Tile[b].Moving == 1; }, 2000));
    // The button is disabled during a flight, so the menu is the way to pause here, and it must
    // enable the button or the player could not resume.
    ASSERT_FALSE(f.BtnPause->Enabled());
    f.G1Click();
    EXPECT_EQ(f.Paused, 1);
    EXPECT_TRUE(f.BtnPause->Enabled());
    // The flight waits for "再開", then lands.
    const TSprite tile = f.Tile[b];
    h.Frames(10);
    EXPECT_TRUE(snap::Same(f.Tile[b], tile));
    // Goes through the real widget: Qt ignores click() on a disabled button, so this also depends
    // on the menu having enabled it.
    f.BtnPause->Widget()->click();
    EXPECT_TRUE(h.FramesUntil([&] { return f.AnsCount == 1; }, 200));
}

namespace {

// setUp brings a fresh harness into a state in which opening a menu must have no effect. An ASSERT
// that fails inside it ends the lambda, not the test body.
struct QuietMenuCase {
    const char* name;
    std::function<void(GameHarness&)> setUp;
};

void PrintTo(const QuietMenuCase& c, std::ostream* os) { *os << c.name; }

class QuietMenu : public testing::TestWithParam<QuietMenuCase> {};

} // namespace

TEST_P(QuietMenu, ChangesNothing)
{
    GameHarness h;
    GetParam().setUp(h);
    const auto before = snap::Take(h);
    h->G1Click();
    snap::ExpectUnchanged(h, before);
}

INSTANTIATE_TEST_SUITE_P(
    Menus, QuietMenu,
    testing::Values(QuietMenuCase{"pickPending",
                                  [](GameHarness& h) {
                                      // The barrel is picked but no frame is run afterwards, so
                                      // the pick is still waiting when the menu opens.
                                      Start(h, 1);
                                      drive::Pick(h, drive::BarrelWithTile(h.form()));
                                      ASSERT_GE(h->TargetBarrel, 0);
                                  }},
                    QuietMenuCase{"titlePrompt", [](GameHarness& h) { h.FramesUntil([&] { return h->G1->Enabled(); }); }},
                    QuietMenuCase{"gameOver",
                                  [](GameHarness& h) {
                                      Start(h, 0);
                                      // Four wrong in a row already stand; the cancel adds the
                                      // fifth and ends the game, so one click is enough.
                                      h->ConsecWrong = 4;
                                      h->BtnCancelClick();
                                      ASSERT_EQ(h->GameOver, 1);
                                  }},
                    QuietMenuCase{"paused",
                                  [](GameHarness& h) {
                                      Start(h, 0);
                                      h->BtnPauseClick();
                                      ASSERT_EQ(h->Paused, 1);
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Switching the mode -------------------------------------------------------------

namespace {

enum class File { None, Saved, Cleared };
// Loaded takes up the saved game, NewGame starts the mode from zero, and Unchanged leaves the
// current game as it was when the questions are refused.
enum class Outcome { Loaded, NewGame, Unchanged };

// One path through the questions. Answers are used up in the order the questions appear, so
// answers and asked have the same length in each case.
struct SwitchCase {
    const char* name;
    int from;
    bool savedFlag;            // the current game has just been saved
    File target;               // the saved game of the mode switched to
    std::vector<int> answers;
    std::vector<QString> asked;
    Outcome outcome;
    bool savedFrom = false;    // the game left is saved on the way
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class SwitchMode : public testing::TestWithParam<SwitchCase> {};

} // namespace

// Sets up the file of the target mode, plays one tile in the other mode, clicks the target's menu
// item, and checks the questions, the save on the way and the resulting game.
TEST_P(SwitchMode, AsksInOrderAndDoesWhatTheAnswersSay)
{
    const SwitchCase& c = GetParam();
    const int to = 1 - c.from;
    GameHarness h;
    // Has to come before Start, since SavedGameFile restarts the game. The best score 4321 is put
    // into cleared files too, to show that it is read from them.
    if (c.target != File::None)
        SavedGameFile(h, to, [&](TSaveRecord& r) { r.Cleared = c.target == File::Cleared ? 1 : 0, r.BestScore = 4321; });
    Start(h, c.from);
    TForm1& f = h.form();
    ASSERT_TRUE(drive::CollectOne(h));
    // Opens the menu as a player would, so the game is already paused in the snapshot and the
    // pause does not count as a change made by the switch.
    f.G1Click();
    // Saves through the menu to set SavedFlag, then deletes the file. If the file exists after the
    // switch, the switch itself wrote it.
    if (c.savedFlag) {
        h.dialogs.answers = {mrYes};
        f.S2Click();
        h.dialogs.asked.clear();
        fs::remove(SaveFileName(h, c.from));
    }
    // Turned on by hand to show that clicking the other mode hides the banner even when the player
    // refuses everything.
    f.ShowBanner = 1;
    const auto before = snap::Take(h);

    h.dialogs.answers = std::deque<int>(c.answers.begin(), c.answers.end());
    ClickMode(h, to);
    EXPECT_EQ(h.dialogs.asked, c.asked);
    // An answer left over would mean that fewer questions were asked than the case expects.
    EXPECT_TRUE(h.dialogs.answers.empty());
    EXPECT_EQ(f.ShowBanner, 0);
    EXPECT_EQ(fs::exists(SaveFileName(h, c.from)), c.savedFrom);
    EXPECT_EQ(f.SavedFlag, c.savedFlag || c.savedFrom ? 1 : 0);
    switch (c.outcome) {
    case Outcome::Unchanged:
        // Refusing after a save still leaves the save behind, so the stored record and SavedFlag
        // may differ from the snapshot along with the banner.
        if (c.savedFrom)
            snap::ExpectUnchanged(h, before, {"ShowBanner", "Save", "SavedFlag"});
        else
            snap::ExpectUnchanged(h, before, {"ShowBanner"});
        break;
    case Outcome::Loaded:
        EXPECT_EQ(f.Mode, to);
        EXPECT_EQ(f.Solved, 17);
        EXPECT_EQ(f.BestScore, 4321);
        break;
    case Outcome::NewGame:
        EXPECT_EQ(f.Mode, to);
        EXPECT_EQ(f.Solved, 0);
        // The best score belongs to the mode's file, not to the continued game: it is 4321 even
        // when the saved game is cleared or declined, and 0 without a file.
        EXPECT_EQ(f.BestScore, c.target == File::None ? 0 : 4321);
        break;
    }
    // Checked in every outcome: after a refusal the mark must still be on the mode that was left,
    // since f.Mode has not changed.
    EXPECT_EQ(f.MenuMode0->Checked(), f.Mode == 0);
    EXPECT_EQ(f.MenuMode1->Checked(), f.Mode == 1);
}

// The order is: save the game being left, continue the saved one, start anew. The first is skipped
// when SavedFlag is set, the second when the file is absent or holds a cleared game. In
// continueNoStartsANewGame the answers no, no, yes pass through all three.
INSTANTIATE_TEST_SUITE_P(
    Menus, SwitchMode,
    testing::Values(
        SwitchCase{"continueYesLoads", 1, false, File::Saved, {mrNo, mrYes}, {SaveQuestion(1), kContinue},
                   Outcome::Loaded},
        SwitchCase{"continueNoStartsANewGame", 1, false, File::Saved, {mrNo, mrNo, mrYes},
                   {SaveQuestion(1), kContinue, NewGameQuestion(0)}, Outcome::NewGame},
        SwitchCase{"allRefused", 1, false, File::Saved, {mrNo, mrNo, mrNo},
                   {SaveQuestion(1), kContinue, NewGameQuestion(0)}, Outcome::Unchanged},
        SwitchCase{"newGameRefused", 0, false, File::None, {mrNo, mrNo}, {SaveQuestion(0), NewGameQuestion(1)},
                   Outcome::Unchanged},
        SwitchCase{"savedGameIsNotOfferedForSaving", 1, true, File::None, {mrYes}, {NewGameQuestion(0)},
                   Outcome::NewGame},
        SwitchCase{"saveOnTheWay", 1, false, File::None, {mrYes, mrYes}, {SaveQuestion(1), NewGameQuestion(0)},
                   Outcome::NewGame, true},
        SwitchCase{"saveOnTheWayThenRefused", 0, false, File::Saved, {mrYes, mrNo, mrNo},
                   {SaveQuestion(0), kContinue, NewGameQuestion(1)}, Outcome::Unchanged, true},
        SwitchCase{"clearedGameIsNotOffered", 1, false, File::Cleared, {mrNo, mrYes},
                   {SaveQuestion(1), NewGameQuestion(0)}, Outcome::NewGame},
        SwitchCase{"toMode1Loads", 0, false, File::Saved, {mrNo, mrYes}, {SaveQuestion(0), kContinue},
                   Outcome::Loaded}),
    [](const auto& info) { return std::string(info.param.name); });

// Choosing the mode already played asks nothing and, unlike a real switch, even leaves the banner
// up.
TEST(Menus, TheCheckedModeItemDoesNothing)
{
    for (int mode : {0, 1}) {
        GameHarness h;
        Start(h, mode);
        h->ShowBanner = 1;
        const auto before = snap::Take(h);
        ClickMode(h, mode);
        snap::ExpectUnchanged(h, before);
        EXPECT_TRUE(h.dialogs.asked.empty());
    }
}

// Both saved games in one run: from mode 1 to the saved game of mode 0, whose mis-pick
// gauge has 10 from 10 solved, and back to mode 1's, where it has 5.
TEST(Menus, SwitchingBetweenTwoSavedGamesSetsTheMissGauge)
{
    GameHarness h;
    SavedGameFile(h, 0, [](TSaveRecord& r) { r.Solved = 12, r.Misses = 1; });
    Start(h, 1);
    TForm1& f = h.form();
    // Saved on the way out by the first yes below, and read back at the end of the test without a
    // restart in between.
    f.Solved = 15;
    f.G1Click();
    h.dialogs.answers = {mrYes, mrYes};
    f.MenuMode0Click();
    EXPECT_EQ(h.dialogs.asked, (std::vector<QString>{SaveQuestion(1), kContinue}));
    ASSERT_EQ(f.Mode, 0);
    // With 12 solved mode 0 allows 10 misses. The gauge counts down, so the one miss in the record
    // leaves it at 9.
    EXPECT_EQ(f.ProgressBarMissCount->Max(), 10);
    EXPECT_EQ(f.ProgressBarMissCount->Position(), 9);
    EXPECT_FALSE(f.PBJumpCount->Visible());

    // The saved game of mode 1 has 15 solved; SavedFlag stays set, so no save question.
    h.dialogs.asked.clear();
    h.dialogs.answers = {mrYes};
    f.MenuMode1Click();
    EXPECT_EQ(h.dialogs.asked, std::vector<QString>{kContinue});
    ASSERT_EQ(f.Mode, 1);
    EXPECT_EQ(f.Solved, 15);
    EXPECT_EQ(f.ProgressBarMissCount->Max(), 5);
    EXPECT_TRUE(f.PBJumpCount->Visible());
    EXPECT_TRUE(f.MenuMode1->Checked());
}

// Right after a clear: no save offer, and the clear music stops only once a game of the
// other mode is taken up.
namespace {

struct ClearedSwitchCase {
    const char* name;
    File target;
    std::vector<int> answers;
    std::vector<QString> asked;
    Outcome outcome;
    // Makes the saved game invalid, so that a yes to continuing does not load it and the new game
    // question follows.
    bool damaged = false;
};

void PrintTo(const ClearedSwitchCase& c, std::ostream* os) { *os << c.name; }

class SwitchAfterAClear : public testing::TestWithParam<ClearedSwitchCase> {};

} // namespace

TEST_P(SwitchAfterAClear, MusicStopsOnlyWhenAGameIsTakenUp)
{
    const ClearedSwitchCase& c = GetParam();
    GameHarness h;
    if (c.target != File::None)
        SavedGameFile(h, 0, [&](TSaveRecord& r) {
            // Far more than the eight characters of a round, so the record fails to load.
            if (c.damaged)
                r.AnsCount = 77;
        });
    ClearMode1(h);
    TForm1& f = h.form();
    // Both are set to the opposite of what a new or loaded game shows, so the checks after a
    // switch see a real reset.
    f.NewRecord = 1;
    f.RecordVisible = 0;
    const auto before = snap::Take(h);
    h.dialogs.answers = std::deque<int>(c.answers.begin(), c.answers.end());
    f.MenuMode0Click();
    EXPECT_EQ(h.dialogs.asked, c.asked);
    EXPECT_EQ(f.ShowBanner, 0);
    if (c.outcome == Outcome::Unchanged) {
        EXPECT_EQ(h.music.size(), before.music);
        EXPECT_EQ(f.Cleared, 1);
        EXPECT_EQ(f.NewRecord, 1);
        snap::ExpectUnchanged(h, before, {"ShowBanner"});
        // The next arrow click starts mode 1 afresh.
        f.BtnRight->Widget()->click();
        EXPECT_EQ(f.Solved, 0);
        EXPECT_EQ(f.Cleared, 0);
        EXPECT_EQ(f.Mode, 1);
    } else {
        // Exactly one music command is added, the close; a second one would mean that something
        // else was started or stopped as well.
        ASSERT_EQ(h.music.size(), before.music + 1);
        EXPECT_EQ(h.music.back(), "close");
        EXPECT_EQ(f.Cleared, 0);
        EXPECT_EQ(f.NewRecord, 0);
        EXPECT_EQ(f.RecordVisible, 1);
        EXPECT_EQ(f.Mode, 0);
        EXPECT_EQ(f.Solved, c.outcome == Outcome::Loaded ? 17 : 0);
    }
}

// SaveQuestion appears in none of these cases, as a cleared game is not offered for saving. A
// damaged file shows the same questions as a declined one, but its first answer is yes.
INSTANTIATE_TEST_SUITE_P(
    Menus, SwitchAfterAClear,
    testing::Values(ClearedSwitchCase{"continued", File::Saved, {mrYes}, {kContinue}, Outcome::Loaded},
                    ClearedSwitchCase{"newGame", File::Saved, {mrNo, mrYes}, {kContinue, NewGameQuestion(0)},
                                      Outcome::NewGame},
                    ClearedSwitchCase{"newGameWithoutAFile", File::None, {mrYes}, {NewGameQuestion(0)},
                                      Outcome::NewGame},
                    ClearedSwitchCase{"bothRefused", File::Saved, {mrNo, mrNo}, {kContinue, NewGameQuestion(0)},
                                      Outcome::Unchanged},
                    ClearedSwitchCase{"damagedThenRefused", File::Saved, {mrYes, mrNo},
                                      {kContinue, NewGameQuestion(0)}, Outcome::Unchanged, true},
                    ClearedSwitchCase{"damagedThenNewGame", File::Saved, {mrYes, mrYes},
                                      {kContinue, NewGameQuestion(0)}, Outcome::NewGame, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- New games ----------------------------------------------------------------------

namespace {

class NewGame : public testing::TestWithParam<int> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(Menus, NewGame, testing::Values(0, 1),
                         [](const auto& info) { return "mode" + std::to_string(info.param); });

TEST_P(NewGame, StartsTheModeAtZeroWithItsBestScore)
{
    const int mode = GetParam();
    GameHarness h;
    // A cleared saved game: only its best score counts.
    SavedGameFile(h, mode, [](TSaveRecord& r) { r.Cleared = 1, r.BestScore = 4321; });
    // Starts in the other mode, because clicking the item of the mode already played does nothing.
    Start(h, 1 - mode);
    TForm1& f = h.form();
    ASSERT_TRUE(drive::CollectOne(h));
    // These values differ from those of a new game, so a counter that the switch forgets to reset
    // shows up below.
    f.Solved = 12;
    f.Wrong = 3;
    f.Score = 5000;
    f.ConsecWrong = 2;
    f.Misses = 3;
    f.Perfects = 2;
    f.Jumps = 7;
    f.AppleCount = 1;
    f.ForcedBarrel = 4;
    f.G1Click();
    const TGameState before = f;

    h.dialogs.answers = {mrNo, mrYes};
    ClickMode(h, mode);
    EXPECT_EQ(h.dialogs.asked, (std::vector<QString>{SaveQuestion(1 - mode), NewGameQuestion(mode)}));
    EXPECT_EQ(f.Mode, mode);
    EXPECT_EQ(f.GameOver, 0);
    EXPECT_EQ(f.Paused, 0);
    EXPECT_EQ(f.Jumper.Moving, 0);
    EXPECT_EQ(f.Jumper.Y, f.StandingY());
    EXPECT_EQ(f.Solved, 0);
    EXPECT_EQ(f.Wrong, 0);
    EXPECT_EQ(f.Score, 0);
    // The textures are checked besides the numbers, since resetting a counter without rendering
    // its text again would leave the old score on screen.
    EXPECT_TRUE(snap::Shows(f.SolvedTex, f, QStringLiteral("正解:000"), *f.FScoreWriter));
    EXPECT_TRUE(snap::Shows(f.WrongTex, f, QStringLiteral("不正解:000"), *f.FScoreWriter));
    EXPECT_TRUE(snap::Shows(f.ScoreTex, f, QStringLiteral("000000"), *f.FScoreWriter));
    EXPECT_EQ(f.BestScore, 4321);
    EXPECT_TRUE(snap::Shows(f.BestTex, f, QStringLiteral("004321"), *f.FScoreWriter));
    EXPECT_EQ(f.ConsecWrong, 0);
    EXPECT_EQ(f.Misses, 0);
    EXPECT_EQ(f.Perfects, 0);
    // The gauges for misses and for wrong answers in a row show what is left and start full; the
    // one for perfect clicks counts up and starts empty.
    EXPECT_EQ(f.ProgressBarMissCount->Position(), f.ProgressBarMissCount->Max());
    EXPECT_EQ(f.ProgressBarRenzokuFuseikai->Position(), f.ProgressBarRenzokuFuseikai->Max());
    EXPECT_EQ(f.PBRenzokuPerfectClickCount->Position(), 0);
    EXPECT_TRUE(snap::Shows(f.PerfectTex, f, QStringLiteral("連続完全クリック:0"), *f.FInfoWriter));
    EXPECT_EQ(f.PBJumpCount->Visible(), mode == 1);
    // Jumps, apples and the forced barrel are checked for mode 1 alone; the test states nothing
    // about them after a switch to mode 0.
    if (mode == 1) {
        EXPECT_EQ(f.Jumps, 0);
        EXPECT_EQ(f.PBJumpCount->Position(), f.PBJumpCount->Max());
        EXPECT_EQ(f.AppleCount, 5);
        EXPECT_EQ(f.ApplesAt[0], 5);
        EXPECT_EQ(f.ForcedBarrel, -1);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(f.Apple[i].BarrelIdx, -1);
            EXPECT_EQ(f.Apple[i].Active, 1);
        }
        EXPECT_TRUE(snap::Shows(f.AppleCountTex, f, QStringLiteral("残り:5"), *f.FInfoWriter));
    }
    EXPECT_TRUE(f.BtnLeft->Enabled());
    EXPECT_TRUE(f.BtnRight->Enabled());
    // There is nothing to pause until an arrow click starts the first round.
    EXPECT_FALSE(f.BtnPause->Enabled());
    EXPECT_EQ(f.BtnPause->Caption(), QStringLiteral("一時停止"));
    EXPECT_EQ(f.MenuMode0->Checked(), mode == 0);
    EXPECT_EQ(f.MenuMode1->Checked(), mode == 1);
    // Not reset: the questions, their used flags, the tiles of the last round, SavedFlag.
    EXPECT_TRUE(snap::Same(f.UsedBuiltin, before.UsedBuiltin));
    EXPECT_TRUE(snap::Same(f.Tile, before.Tile));
    EXPECT_EQ(f.SavedFlag, before.SavedFlag);
    EXPECT_EQ(f.Waiting, 0);

    // The next arrow click starts the first round.
    f.BtnLeft->Widget()->click();
    EXPECT_EQ(f.Jumper.Moving, 1);
    EXPECT_EQ(f.AnsCount, 0);
    // The new game kept the old questions until now; the first round draws its own.
    EXPECT_FALSE(snap::Same(f.CurSrcIdx, before.CurSrcIdx));
    EXPECT_TRUE(drive::CollectOne(h));
}

TEST(Menus, NewGameOnTheTitleScreenHidesOnlyTheBanner)
{
    GameHarness h;
    TForm1& f = h.form();
    h.dialogs.answers = {mrYes};  // mode 1
    ASSERT_TRUE(h.FramesUntil([&] { return f.G1->Enabled(); }));
    h.dialogs.asked.clear();
    h.dialogs.answers = {mrYes};
    f.MenuMode0Click();
    // There is no save question, because no round has begun on the title screen.
    EXPECT_EQ(h.dialogs.asked, std::vector<QString>{NewGameQuestion(0)});
    EXPECT_EQ(f.Mode, 0);
    EXPECT_EQ(f.ShowBanner, 0);
    EXPECT_EQ(f.ShowMsg1, 1);
    EXPECT_EQ(f.ShowMsg2, 1);
    EXPECT_EQ(f.Waiting, 1);
    h.Frames(3);
    // The click has to end the waiting state and start a round in mode 0, the mode chosen in the
    // menu, not the mode 1 answered at the prompt.
    f.BtnRight->Widget()->click();
    EXPECT_EQ(f.Waiting, 0);
    EXPECT_EQ(f.Mode, 0);
    EXPECT_EQ(f.Jumper.Moving, 1);
    EXPECT_EQ(f.PickEnabled, 1);
}

// A new game begun while the last tile of the round flies: the tile lands, but its group is
// not judged in the new game.
TEST(Menus, TheLastTileOfTheOldRoundCountsNothingInTheNewGame)
{
    GameHarness h;
    Start(h, 0);
    TForm1& f = h.form();
    // The round's eighth character, picked in flight.
    f.AnsCount = 7;
    f.AnsBarrel[0] = f.AnsBarrel[1] = f.AnsBarrel[2] = 0;
    const int b = drive::PickWhereItLands(h);
    ASSERT_GE(b, 0);
    ASSERT_TRUE(h.FramesUntil([&] { return f.Tile[b].Moving == 1; }, 2000));
    ASSERT_EQ(f.Jumper.Moving, 0);
    f.G1Click();
    // With the round's last tile in the air and the jumper standing, the menu does not pause, so
    // the flight goes on into the new game.
    ASSERT_EQ(f.Paused, 0);

    h.dialogs.answers = {mrNo, mrYes};
    f.MenuMode1Click();
    ASSERT_EQ(f.Mode, 1);
    // Counted after the switch, so a sound for a right or wrong group would show as a difference
    // even if the score stayed at zero.
    const int sounds = int(h.sounds.size());
    ASSERT_TRUE(h.FramesUntil([&] { return f.Tile[b].Moving == 0; }, 500));
    // Some frames beyond the landing, so that a judgement made a little later would be caught too.
    h.Frames(3);
    EXPECT_EQ(f.Solved, 0);
    EXPECT_EQ(f.Wrong, 0);
    EXPECT_EQ(f.Score, 0);
    EXPECT_EQ(f.ConsecWrong, 0);
    EXPECT_EQ(int(h.sounds.size()), sounds);
    EXPECT_TRUE(f.BtnRight->Enabled());
    f.BtnRight->Widget()->click();
    EXPECT_EQ(f.AnsCount, 0);
    EXPECT_TRUE(drive::CollectOne(h));
}

// Paused by the menu, saved, and continued in the next run with "再開".
TEST(Menus, PausedGameSavedAndContinuedWithResume)
{
    GameHarness h;
    Start(h, 1);
    TForm1& f = h.form();
    ASSERT_TRUE(drive::CollectOne(h));
    f.G1Click();
    h.dialogs.answers = {mrYes};
    f.S2Click();
    ASSERT_EQ(f.SavedFlag, 1);
    // Copied by value, because the restart below replaces the form it is read from.
    const TSaveRecord saved = f.Save[1];
    EXPECT_TRUE(h.Close());
    // The single question is the one S2Click asked; closing right after a save adds none.
    EXPECT_EQ(h.dialogs.asked.size(), 1u);

    h.Restart();
    TForm1& g = h.form();
    // The first yes chooses mode 1 at the title prompt, the second continues its saved game.
    h.dialogs.answers = {mrYes, mrYes};
    ASSERT_TRUE(h.FramesUntil([&] { return g.G1->Enabled(); }));
    EXPECT_EQ(g.Mode, 1);
    EXPECT_EQ(g.Paused, 1);
    EXPECT_EQ(g.ShowBanner, 1);
    EXPECT_EQ(g.Waiting, 1);
    EXPECT_EQ(g.AppleCount, saved.AppleCount);
    h.Frames(3);
    g.BtnPause->Widget()->click();
    EXPECT_EQ(g.ShowBanner, 0);
    EXPECT_EQ(g.Waiting, 0);
    // Resuming changes the game again, so it no longer counts as saved and leaving it would ask
    // once more.
    EXPECT_EQ(g.SavedFlag, 0);
    EXPECT_EQ(g.Jumper.Moving, 1);
    ASSERT_TRUE(drive::CollectOne(h));
    EXPECT_EQ(g.AnsCount, saved.AnsCount + 1);
}

// --- The small items ----------------------------------------------------------------

TEST(Menus, ExitGoesThroughTheCloseQuestion)
{
    GameHarness h;
    Start(h, 0);
    TForm1& f = h.form();
    // Cancel keeps the window open, but the game stays paused. The no given afterwards closes it,
    // writing the settings and not the game.
    h.dialogs.answers = {mrCancel};
    f.E1->Action()->trigger();
    EXPECT_EQ(h.dialogs.asked, std::vector<QString>{SaveQuestion(0)});
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.Paused, 1);
    h.dialogs.answers = {mrNo};
    f.E1->Action()->trigger();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(fs::exists(h.dir() + "Data/Settei.ini"));
    EXPECT_FALSE(fs::exists(SaveFileName(h, 0)));
}

TEST(Menus, SpeechItemTogglesWhatIsSpoken)
{
    GameHarness h;
    Start(h, 1);
    TForm1& f = h.form();
    ASSERT_TRUE(f.MenuTalk->Checked());
    f.MenuTalk->Action()->trigger();
    EXPECT_FALSE(f.MenuTalk->Checked());
    // Taken while speech is off. A hint and a right answer follow, and neither may add a command.
    const size_t spoken = h.launcher.commands.size();
    f.BtnHintClick();
    drive::AnswerNextFrame(f, 0);
    h.Frame();
    ASSERT_EQ(f.Solved, 1);
    EXPECT_EQ(h.launcher.commands.size(), spoken);

    f.MenuTalk->Action()->trigger();
    EXPECT_TRUE(f.MenuTalk->Checked());
    // Enabled by hand so that the hint can be asked for a second time; with speech back on it adds
    // exactly one command.
    f.BtnHint->SetEnabled(true);
    f.BtnHintClick();
    EXPECT_EQ(h.launcher.commands.size(), spoken + 1);
}

TEST(Menus, TextAndVersionWindowsAreShownModally)
{
    GameHarness h;
    Start(h, 1);
    TForm1& f = h.form();
    struct Case {
        TMenuItem* item;
        QWidget* window;
        QString title;  // empty: not checked
    };
    // Two items share Form2, so the window alone does not tell them apart and the title is
    // compared as well.
    for (const Case& c : {Case{f.W1.get(), Form2, QStringLiteral("四文字言葉の追加")},
                          Case{f.H2.get(), Form2, QStringLiteral("作品について")}, Case{f.V1.get(), Form3, {}}}) {
        QWidget* shown = nullptr;
        QString title;
        // Queued before the trigger, because a modal window blocks trigger() until it closes. The
        // timer fires in the window's own event loop, notes the window and closes it; without this
        // the test would hang.
        QTimer::singleShot(0, [&] {
            shown = QApplication::activeModalWidget();
            if (shown) {
                title = shown->windowTitle();
                shown->close();
            }
        });
        c.item->Action()->trigger();
        // shown stays null if no modal window was up when the timer fired, and the comparison then
        // fails.
        EXPECT_EQ(shown, c.window);
        if (!c.title.isEmpty()) {
            EXPECT_EQ(title, c.title);
        }
    }
}
