// Saving the game, loading it back, the save question and the close question.
#include "file_limit.h"
#include "files.h"
#include "harness.h"
#include "play_support.h"
#include "snapshot.h"

#include "inifile.h"
#include "replacefile.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using snap::MakeRecord;

std::string Bytes(const TSaveRecord& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

std::string SaveFileName(GameHarness& h, int mode) { return h.dir() + "Data/Mode" + std::to_string(mode) + ".dat"; }

std::string IniFileName(GameHarness& h) { return h.dir() + "Data/tuika.ini"; }


// Where two records first differ, for the failure message.
std::string FirstDifference(const TSaveRecord& a, const TSaveRecord& b)
{
    const auto* pa = reinterpret_cast<const uint8_t*>(&a);
    const auto* pb = reinterpret_cast<const uint8_t*>(&b);
    for (size_t i = 0; i < sizeof a; ++i)
        if (pa[i] != pb[i])
            return "offset " + std::to_string(i) + ": " + std::to_string(pa[i]) + " vs " + std::to_string(pb[i]);
    return "none";
}

QString SaveQuestion(int mode)
{
    return QStringLiteral("ゲームを保存しますか？\r以前の") +
           (mode == 0 ? QStringLiteral("「1樽ずつジャンプ」") : QStringLiteral("「気まぐれジャンプ」")) +
           QStringLiteral("のデータは破棄されます。");
}

const QString kContinue = QStringLiteral("以前の続きからゲームを始めますか？");

void ZeroModeOneFields(TSaveRecord& r)
{
    r.Jumps = 0;
    std::memset(static_cast<void*>(r.Apple), 0, sizeof r.Apple);
    r.AppleCount = 0;
    r.ForcedBarrel = 0;
    std::memset(r.ApplesAt, 0, sizeof r.ApplesAt);
}

// Records the frames drawn by the time each question is asked.
class FrameCountingDialogs : public DialogHandler {
public:
    explicit FrameCountingDialogs(GameHarness& h) : h_(h) { SetDialogHandler(this); }
    ~FrameCountingDialogs() override { SetDialogHandler(&h_.dialogs); }
    int Ask(const QString& text, TMsgDlgType type, const std::vector<TMsgDlgBtn>& b) override
    {
        presentsAtAsk.push_back(h_->DG.PresentCount());
        return h_.dialogs.Ask(text, type, b);
    }
    void Tell(const QString& text) override { h_.dialogs.Tell(text); }
    std::vector<int> presentsAtAsk;

private:
    GameHarness& h_;
};

// A round of the mode running; the title prompt's questions forgotten.
void Start(GameHarness& h, int mode)
{
    h.StartGame(mode);
    h.dialogs.asked.clear();
    h.dialogs.buttons.clear();
}

class SaveLoad : public testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Modes, SaveLoad, testing::Values(0, 1),
                         [](const auto& info) { return "mode" + std::to_string(info.param); });

} // namespace

// Every field of a record goes into the game and comes out again; in mode 0 the five
// fields of mode 1 neither go in nor come out.
TEST_P(SaveLoad, LoadThenSaveGivesBackEveryField)
{
    const int mode = GetParam();
    GameHarness h;
    Start(h, 1 - mode);
    TForm1& f = h.form();
    TSaveRecord rec = MakeRecord(f, mode);
    rec.Cleared = 1;  // not read back
    f.Save[mode] = rec;
    const TGameState before = f;

    ASSERT_TRUE(f.LoadGame(mode));
    EXPECT_EQ(f.Cleared, 0);
    if (mode == 0) {
#define KEPT(field) EXPECT_TRUE(snap::Same(f.field, before.field)) << #field;
        SNAP_MODE1_FIELDS(KEPT)
#undef KEPT
    }
    // Nothing of the image may stand in for a field the game did not save.
    std::memset(static_cast<void*>(&f.Save[mode]), 0, sizeof(TSaveRecord));
    f.SaveGame(mode);

    TSaveRecord expect = rec;
    expect.Jumper.Y = f.StandingY();
    expect.Cleared = 0;
    if (mode == 0)
        ZeroModeOneFields(expect);
    EXPECT_EQ(Bytes(f.Save[mode]), Bytes(expect)) << FirstDifference(f.Save[mode], expect);
    EXPECT_EQ(ReadBytes(SaveFileName(h, mode)), Bytes(expect));
}

// A game played, paused by the menu, saved, played on, then loaded: the same game.
TEST_P(SaveLoad, SaveThenLoadGivesBackTheGame)
{
    const int mode = GetParam();
    GameHarness h;
    Start(h, mode);
    TForm1& f = h.form();
    ASSERT_TRUE(drive::CollectOne(h));
    h.Frames(5);
    f.G1Click();
    ASSERT_EQ(f.Paused, 1);
    const TGameState saved = f;
    h.dialogs.answers = {mrYes};
    f.S2Click();
    EXPECT_EQ(f.SavedFlag, 1);
    EXPECT_EQ(ReadBytes(SaveFileName(h, mode)), Bytes(f.Save[mode]));

    // Play on: resume, collect another tile, and pause again.
    f.BtnPauseClick();
    ASSERT_TRUE(drive::CollectOne(h));
    h.Frames(3);
    ASSERT_NE(f.AnsCount, saved.AnsCount);
    ASSERT_TRUE(f.LoadGame(mode));

    std::vector<std::string> differ;
#define CMP(field)                                                                                                 \
    if (!snap::Same(f.field, saved.field))                                                                         \
        differ.push_back(#field);
    SNAP_GAME_FIELDS(CMP)
    if (mode == 1) {
        SNAP_MODE1_FIELDS(CMP)
    }
#undef CMP
    EXPECT_TRUE(differ.empty()) << snap::Joined(differ);
    EXPECT_EQ(f.BtnPause->Caption(), QStringLiteral("再開"));
    EXPECT_TRUE(f.BtnPause->Enabled());
    EXPECT_FALSE(f.BtnLeft->Enabled());

    // "再開" brings the tiles back and the round goes on to its end.
    f.BtnPauseClick();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(f.Tile[i].Visible, saved.SavedTileVisible[i]);
    ASSERT_TRUE(drive::CollectOne(h));
}

TEST_P(SaveLoad, SavingChangesNothingInTheGame)
{
    const int mode = GetParam();
    GameHarness h;
    Start(h, mode);
    TForm1& f = h.form();
    // A pick pending, a user idiom as question 1: the game goes on while it is saved.
    ASSERT_TRUE(drive::CollectOne(h));
    const int b = drive::BarrelWithTile(f);
    drive::Pick(h, b);
    ASSERT_EQ(f.TargetBarrel, b);
    f.CurSrcIdx[1] = -1;
    const auto before = snap::Take(h);
    f.SaveGame(mode);
    snap::ExpectUnchanged(h, before, {"Save"});
    EXPECT_NE(Bytes(f.Save[mode]), Bytes(before.state.Save[mode]));
    EXPECT_TRUE(snap::Same(f.Save[1 - mode], before.state.Save[1 - mode]));
}

// Bytes that no save writes keep what the image held; in mode 0 that includes the five
// fields of mode 1.
TEST_P(SaveLoad, ReservedBytesAndFieldsOfTheOtherModeKeepTheImage)
{
    const int mode = GetParam();
    GameHarness h;
    Start(h, mode);
    TForm1& f = h.form();
    TSaveRecord image;
    std::memset(static_cast<void*>(&image), 0xA5, sizeof image);
    f.Save[mode] = image;
    f.SaveGame(mode);
    const TSaveRecord& r = f.Save[mode];
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    for (size_t off : {434u, 435u, 441u, 442u, 443u, 475u, 521u, 522u, 523u, 551u})
        EXPECT_EQ(p[off], 0xA5) << off;
    if (mode == 0) {
        for (size_t off = 556; off < 560; ++off)
            EXPECT_EQ(p[off], 0xA5) << off;
        for (size_t off = 564; off < 744; ++off)
            EXPECT_EQ(p[off], 0xA5) << off;
    } else {
        EXPECT_EQ(r.Jumps, f.Jumps);
        EXPECT_EQ(r.AppleCount, f.AppleCount);
        EXPECT_EQ(r.ForcedBarrel, -1);
        EXPECT_EQ(r.ApplesAt[0], 5);
    }
    // Written fields replace the image's bytes; the reserved bytes of sprites are copied.
    EXPECT_EQ(r.Mode, mode);
    EXPECT_EQ(r.Tile[0].Reserved[0], 0);
    EXPECT_EQ(r.Jumper.Reserved[1], 0);
    EXPECT_EQ(ReadBytes(SaveFileName(h, mode)), Bytes(r));
}

// What loading builds from the record beyond copying it.
namespace {

struct DerivedCase {
    const char* name;
    int mode;
    std::function<void(TSaveRecord&)> edit;
    std::function<void(GameHarness&)> before;  // state set before the load
    std::function<void(GameHarness&)> check;
};

void PrintTo(const DerivedCase& c, std::ostream* os) { *os << c.name; }

class LoadDerives : public testing::TestWithParam<DerivedCase> {};

} // namespace

TEST_P(LoadDerives, WhatTheRecordImplies)
{
    const DerivedCase& c = GetParam();
    GameHarness h;
    Start(h, 1 - c.mode);
    TForm1& f = h.form();
    TSaveRecord r = MakeRecord(f, c.mode);
    if (c.edit)
        c.edit(r);
    f.Save[c.mode] = r;
    if (c.before)
        c.before(h);
    ASSERT_TRUE(f.LoadGame(c.mode));
    c.check(h);
}

namespace {

void Unpaused(TSaveRecord& r)
{
    r.Paused = 0;
    r.Bonus = 0;
}

QString MissCaption(int n) { return QStringLiteral("クリックミス残り:") + QString::number(n); }
QString JumpCaption(int n) { return QStringLiteral("ジャンプ回数残り:") + QString::number(n); }

DerivedCase MissMax(const char* name, int mode, int solved, int max)
{
    return {name, mode, [solved](TSaveRecord& r) { r.Solved = solved, r.Misses = 2; }, nullptr,
            [max](GameHarness& h) {
                TForm1& f = h.form();
                EXPECT_EQ(f.ProgressBarMissCount->Max(), max);
                EXPECT_EQ(f.ProgressBarMissCount->Position(), max - 2);
                EXPECT_TRUE(snap::Shows(f.MissTex, f, MissCaption(max - 2), *f.FInfoWriter));
            }};
}

DerivedCase JumpMax(const char* name, int solved, int ansCount, int max)
{
    return {name, 1, [=](TSaveRecord& r) { r.Solved = solved, r.AnsCount = ansCount, r.Jumps = 4; },
            [](GameHarness& h) { h->PBJumpCount->SetMax(37); },
            [max](GameHarness& h) {
                TForm1& f = h.form();
                EXPECT_TRUE(f.PBJumpCount->Visible());
                EXPECT_EQ(f.PBJumpCount->Max(), max);
                EXPECT_EQ(f.PBJumpCount->Position(), max - 4);
                EXPECT_TRUE(snap::Shows(f.JumpsTex, f, JumpCaption(max - 4), *f.FInfoWriter));
            }};
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    SaveLoad, LoadDerives,
    testing::Values(
        MissMax("missMaxMode0Below10", 0, 9, 5), MissMax("missMaxMode0At10", 0, 10, 10),
        MissMax("missMaxMode0At29", 0, 29, 10), MissMax("missMaxMode1At25", 1, 25, 5),
        JumpMax("jumpsBelow10FirstGroup", 9, 3, 40), JumpMax("jumpsBelow10SecondGroup", 9, 4, 20),
        JumpMax("jumps12ThreeCollected", 12, 3, 30), JumpMax("jumps12FiveCollected", 12, 5, 15),
        JumpMax("jumps20", 20, 0, 20), JumpMax("jumps29SecondGroup", 29, 8, 10), JumpMax("jumps30Unchanged", 30, 0, 37),
        DerivedCase{"pausedHidesMessageLine1", 0, [](TSaveRecord& r) { r.Bonus = 0; },
                    [](GameHarness& h) { h->ShowMsg1 = 1; },
                    [](GameHarness& h) {
                        TForm1& f = h.form();
                        EXPECT_EQ(f.BtnPause->Caption(), QStringLiteral("再開"));
                        EXPECT_TRUE(f.BtnPause->Enabled());
                        EXPECT_FALSE(f.BtnLeft->Enabled());
                        EXPECT_FALSE(f.BtnRight->Enabled());
                        EXPECT_EQ(f.ShowMsg1, 0);
                    }},
        DerivedCase{"pausedWithBonusShowsIt", 1, nullptr, [](GameHarness& h) { h->ShowMsg1 = 0; },
                    [](GameHarness& h) {
                        TForm1& f = h.form();
                        EXPECT_EQ(f.ShowMsg1, 1);
                        EXPECT_TRUE(snap::Shows(f.Msg1Tex, f, QStringLiteral("ボーナス!!"), *f.FInfoWriter));
                        EXPECT_EQ(f.MsgBack1Tex.Width, f.Msg1Tex.Width);
                        EXPECT_EQ(f.MsgBack1Tex.Pixel(0, 0), 0xBB4F4D4Du);
                        EXPECT_FALSE(f.BtnLeft->Enabled());
                    }},
        DerivedCase{"runningLeavesMessageLine1Shown", 0, Unpaused, [](GameHarness& h) { h->ShowMsg1 = 1; },
                    [](GameHarness& h) {
                        TForm1& f = h.form();
                        EXPECT_EQ(f.BtnPause->Caption(), QStringLiteral("一時停止"));
                        EXPECT_FALSE(f.BtnPause->Enabled());
                        EXPECT_TRUE(f.BtnLeft->Enabled());
                        EXPECT_TRUE(f.BtnRight->Enabled());
                        EXPECT_EQ(f.ShowMsg1, 1);
                    }},
        DerivedCase{"runningLeavesMessageLine1Hidden", 1, Unpaused, [](GameHarness& h) { h->ShowMsg1 = 0; },
                    [](GameHarness& h) { EXPECT_EQ(h->ShowMsg1, 0); }},
        DerivedCase{"gameOver", 0, [](TSaveRecord& r) { r.GameOver = 1; }, nullptr,
                    [](GameHarness& h) {
                        TForm1& f = h.form();
                        TDGTexture go;
                        f.LoadArchiveTexture(go, "GO.bmp");
                        EXPECT_EQ(snap::TextureKey(f.BannerTex), snap::TextureKey(go));
                        EXPECT_EQ(f.ShowBanner, 1);
                        EXPECT_EQ(f.ShowMsg1, 1);
                        EXPECT_TRUE(snap::Shows(f.Msg1Tex, f, QStringLiteral("矢印ボタンを押すと10問正解後から再開します。"),
                                                *f.FInfoWriter));
                        EXPECT_TRUE(f.BtnLeft->Enabled());
                        EXPECT_TRUE(f.BtnRight->Enabled());
                        EXPECT_FALSE(f.BtnPause->Enabled());
                        EXPECT_EQ(f.BtnPause->Caption(), QStringLiteral("一時停止"));
                        EXPECT_EQ(f.Jumper.Moving, 0);
                    }},
        DerivedCase{"appleLaidShowsOneFewer", 1, nullptr, nullptr,
                    [](GameHarness& h) {
                        TForm1& f = h.form();
                        EXPECT_EQ(f.AppleCount, 4);
                        EXPECT_TRUE(snap::Shows(f.AppleCountTex, f, QStringLiteral("残り:3"), *f.FInfoWriter));
                    }},
        DerivedCase{"noAppleLaid", 1, [](TSaveRecord& r) { r.ForcedBarrel = -1, r.Apple[3].BarrelIdx = -1; },
                    nullptr,
                    [](GameHarness& h) {
                        TForm1& f = h.form();
                        EXPECT_TRUE(snap::Shows(f.AppleCountTex, f, QStringLiteral("残り:4"), *f.FInfoWriter));
                    }},
        DerivedCase{"mode0Marks", 0, nullptr, nullptr,
                    [](GameHarness& h) {
                        EXPECT_TRUE(h->MenuMode0->Checked());
                        EXPECT_FALSE(h->MenuMode1->Checked());
                        EXPECT_FALSE(h->PBJumpCount->Visible());
                        EXPECT_EQ(h->Mode, 0);
                    }},
        DerivedCase{"mode1Marks", 1, nullptr, nullptr,
                    [](GameHarness& h) {
                        EXPECT_TRUE(h->MenuMode1->Checked());
                        EXPECT_FALSE(h->MenuMode0->Checked());
                        EXPECT_TRUE(h->PBJumpCount->Visible());
                        EXPECT_EQ(h->Mode, 1);
                    }},
        DerivedCase{"countersAndGauges", 0, [](TSaveRecord& r) { r.Perfects = 3; }, nullptr,
                    [](GameHarness& h) {
                        TForm1& f = h.form();
                        EXPECT_TRUE(snap::Shows(f.SolvedTex, f, QStringLiteral("正解:017"), *f.FScoreWriter));
                        EXPECT_TRUE(snap::Shows(f.WrongTex, f, QStringLiteral("不正解:006"), *f.FScoreWriter));
                        EXPECT_TRUE(snap::Shows(f.ScoreTex, f, QStringLiteral("012345"), *f.FScoreWriter));
                        EXPECT_TRUE(snap::Shows(f.BestTex, f, QStringLiteral("054321"), *f.FScoreWriter));
                        EXPECT_EQ(f.ProgressBarRenzokuFuseikai->Position(), f.ProgressBarRenzokuFuseikai->Max() - 2);
                        EXPECT_TRUE(snap::Shows(f.ConsecWrongTex, f,
                                                QStringLiteral("連続不正解残り:") +
                                                    QString::number(f.ProgressBarRenzokuFuseikai->Max() - 2),
                                                *f.FInfoWriter));
                        EXPECT_EQ(f.PBRenzokuPerfectClickCount->Position(), 3);
                        EXPECT_TRUE(snap::Shows(f.PerfectTex, f, QStringLiteral("連続完全クリック:3"), *f.FInfoWriter));
                    }},
        DerivedCase{"tilesReadingsAndJumper", 1, nullptr, nullptr,
                    [](GameHarness& h) {
                        TForm1& f = h.form();
                        const TSaveRecord r = MakeRecord(f, 1);
                        for (int b = 0; b < 8; ++b) {
                            const int a = r.Tile[b].AnsIdx;
                            EXPECT_EQ(f.TileChar[b], f.Idioms[r.CurSrcIdx[a / 4]].mid(a % 4, 1)) << b;
                            EXPECT_TRUE(snap::Shows(f.TileTex[b], f, f.TileChar[b], *f.FTileWriter)) << b;
                            EXPECT_EQ(f.Tile[b].X, r.Tile[b].X) << b;
                            EXPECT_EQ(f.Tile[b].Y, r.Tile[b].Y) << b;
                        }
                        for (int k = 0; k < 2; ++k) {
                            EXPECT_EQ(f.CurIdiom[k], f.Idioms[r.CurSrcIdx[k]]);
                            EXPECT_EQ(f.CurReading[k], f.Readings[r.CurSrcIdx[k]]);
                            EXPECT_TRUE(snap::Shows(f.ReadingTex[k], f, f.CurReading[k], *f.FInfoWriter));
                            EXPECT_TRUE(snap::Shows(f.MeaningTex[2 * k], f, f.MeaningLine[2 * k], *f.FInfoWriter));
                        }
                        EXPECT_EQ(f.Jumper.X, r.Jumper.X);
                        EXPECT_EQ(f.Jumper.Y, f.Barrel[3].Y - f.JumperHeight() + 5);
                        EXPECT_EQ(f.UsedBuiltinCount, 4);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Loading replaces the game, not the title screen, the clock times or the flags that
// only play changes; the jump under way comes from the jumper loaded.
TEST(SaveLoad, LoadLeavesEverythingElseAsItWas)
{
    GameHarness h;
    TForm1& f = h.form();
    ASSERT_TRUE(h.FramesUntil([&] { return f.G1->Enabled(); }));
    ASSERT_EQ(f.Waiting, 1);
    TSaveRecord r = MakeRecord(f, 1);
    r.Paused = 0;
    r.Bonus = 0;
    f.Save[1] = r;
    const auto before = snap::Take(h);
    ASSERT_TRUE(f.LoadGame(1));
    const std::vector<std::string> loaded = {
#define NAME(field) #field,
        SNAP_GAME_FIELDS(NAME) SNAP_MODE1_FIELDS(NAME)
#undef NAME
            "RoundAbandoned", "JumpFrom", "JumpTo", "JumpLen", "TakeoffLatch"};
    std::vector<std::string> changed;
    for (const std::string& name : snap::Differences(before.state, f))
        if (std::find(loaded.begin(), loaded.end(), name) == loaded.end())
            changed.push_back(name);
    EXPECT_TRUE(changed.empty()) << snap::Joined(changed);
    // Standing on barrel 5 facing left: from there one barrel on, the latch free.
    EXPECT_EQ(f.JumpFrom, 5);
    EXPECT_EQ(f.JumpTo, 4);
    EXPECT_EQ(f.JumpLen, 1);
    EXPECT_EQ(f.TakeoffLatch, 0);
    EXPECT_EQ(f.Waiting, 1);
    EXPECT_EQ(f.ShowBanner, 1);
    EXPECT_EQ(h.sounds.size(), before.sounds);
    EXPECT_EQ(h.music.size(), before.music);
}

// The user's own idioms of both question slots go through "Data/tuika.ini", blanks and
// long meanings included.
TEST(SaveLoad, UserIdiomsComeBackThroughTheIniFile)
{
    GameHarness h;
    Start(h, 0);
    TForm1& f = h.form();
    const QString idiom[2] = {QStringLiteral("猫舌上等"), QStringLiteral("早寝早起")};
    // 25 characters, blanks at both ends included; and 26.
    const QString meaning[2] = {QStringLiteral("  熱いものが苦手でも平気な顔をしてみせることだ "),
                                QStringLiteral("夜は早く寝て朝は早く起きること。健康のもとである、と")};
    const QString reading[2] = {QStringLiteral(" ねこじたじょうとう"), QStringLiteral("はやねはやおき")};
    ASSERT_EQ(meaning[0].size(), 25);
    ASSERT_EQ(meaning[1].size(), 26);
    // Question 0 is in the user's tables, question 1 no longer is.
    f.UserIdioms = {QStringLiteral("一日一善"), idiom[0]};
    f.UserMeanings = {QStringLiteral("毎日よいことをする"), meaning[0]};
    f.UserReadings = {QStringLiteral("いちにちいちぜん"), reading[0]};
    f.UsedUser = {1, 0};
    f.UserCount = 2;
    f.UsedUserCount = 1;
    for (int k = 0; k < 2; ++k) {
        f.CurSrcIdx[k] = -1;
        f.CurIdiom[k] = idiom[k];
        f.CurMeaning[k] = meaning[k];
        f.CurReading[k] = reading[k];
    }
    f.SaveGame(0);
    const std::string expectIni = ToAnsi(QStringLiteral("[0]\r\nJukugo=") + idiom[0] + "\r\nImi=\"" + meaning[0] +
                                         "\"\r\nYomi=\"" + reading[0] + "\"\r\n[1]\r\nJukugo=" + idiom[1] +
                                         "\r\nImi=" + meaning[1] + "\r\nYomi=" + reading[1] + "\r\n");
    EXPECT_EQ(ReadBytes(IniFileName(h)), expectIni);

    // Another question in between; then the load.
    for (int k = 0; k < 2; ++k) {
        f.CurIdiom[k] = f.Idioms[k];
        f.CurMeaning[k] = f.Meanings[k];
    }
    f.RenderTextTexture(f.MeaningTex[1], TForm1::NoBackTex, "keep", *f.FInfoWriter);
    const std::string kept = snap::TextureKey(f.MeaningTex[1]);
    ASSERT_TRUE(f.LoadGame(0));
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(f.CurSrcIdx[k], -1);
        EXPECT_EQ(f.CurIdiom[k], idiom[k]);
        EXPECT_EQ(f.CurMeaning[k], meaning[k]);
        EXPECT_EQ(f.CurReading[k], reading[k]);
        EXPECT_TRUE(snap::Shows(f.ReadingTex[k], f, reading[k], *f.FInfoWriter));
    }
    for (int b = 0; b < 8; ++b) {
        const int a = f.Tile[b].AnsIdx;
        EXPECT_EQ(f.TileChar[b], idiom[a / 4].mid(a % 4, 1));
    }
    // A meaning over 25 characters on two lines, split after the 25th; the second line of
    // a shorter one is empty and its texture left as it was.
    EXPECT_EQ(f.MeaningLine[0], meaning[0]);
    EXPECT_EQ(f.MeaningLine[1], QString());
    EXPECT_EQ(snap::TextureKey(f.MeaningTex[1]), kept);
    EXPECT_EQ(f.MeaningLine[2], meaning[1].left(25));
    EXPECT_EQ(f.MeaningLine[3], meaning[1].mid(25));
    EXPECT_TRUE(snap::Shows(f.MeaningTex[2], f, meaning[1].left(25), *f.FInfoWriter));
    EXPECT_TRUE(snap::Shows(f.MeaningTex[3], f, meaning[1].mid(25), *f.FInfoWriter));

    // Found in the tables: its flag set and counted once; not found: a new used entry.
    EXPECT_EQ(f.UserCount, 3);
    for (size_t n : {f.UserIdioms.size(), f.UserMeanings.size(), f.UserReadings.size(), f.UsedUser.size()})
        EXPECT_EQ(n, 3u);
    EXPECT_EQ(f.UsedUser, (std::vector<uint8_t>{1, 1, 1}));
    EXPECT_EQ(f.UsedUserCount, 3);
    EXPECT_EQ(f.UserIdioms[2], idiom[1]);
    EXPECT_EQ(f.UserMeanings[2], meaning[1]);
    EXPECT_EQ(f.UserReadings[2], reading[1]);

    // Loading again finds both, already used: nothing is counted twice.
    ASSERT_TRUE(f.LoadGame(0));
    EXPECT_EQ(f.UserCount, 3);
    EXPECT_EQ(f.UsedUserCount, 3);
}

// A built-in question leaves its section of the INI file alone.
TEST(SaveLoad, BuiltInQuestionWritesNothingToTheIniFile)
{
    GameHarness h;
    Start(h, 1);
    TForm1& f = h.form();
    WriteBytes(IniFileName(h), "[1]\r\nJukugo=old\r\n");
    f.CurSrcIdx[0] = -1;
    f.CurIdiom[0] = QStringLiteral("一期一会");
    f.CurMeaning[0] = QStringLiteral("m");
    f.CurReading[0] = QStringLiteral("r");
    ASSERT_GE(f.CurSrcIdx[1], 0);
    f.SaveGame(1);
    EXPECT_EQ(FromAnsi(ReadBytes(IniFileName(h))),
              QStringLiteral("[1]\r\nJukugo=old\r\n[0]\r\nJukugo=一期一会\r\nImi=m\r\nYomi=r\r\n"));
}

// What "Data/tuika.ini" gives question 1 of a record that names a user idiom.
namespace {

struct IniCase {
    const char* name;
    std::string ini;  // empty: no file
    QString idiom, meaning, reading;
};

void PrintTo(const IniCase& c, std::ostream* os) { *os << c.name; }

class UserIdiomFromIni : public testing::TestWithParam<IniCase> {};

} // namespace

TEST_P(UserIdiomFromIni, FourCharactersOrTheDefaults)
{
    const IniCase& c = GetParam();
    GameHarness h;
    Start(h, 1);
    TForm1& f = h.form();
    if (!c.ini.empty())
        WriteBytes(IniFileName(h), c.ini);
    TSaveRecord r = MakeRecord(f, 1);
    r.CurSrcIdx[1] = -1;
    f.Save[1] = r;
    ASSERT_TRUE(f.LoadGame(1));
    EXPECT_EQ(f.CurIdiom[1], c.idiom);
    EXPECT_EQ(f.CurMeaning[1], c.meaning);
    EXPECT_EQ(f.CurReading[1], c.reading);
    for (int b = 0; b < 8; ++b) {
        const int a = f.Tile[b].AnsIdx;
        if (a >= 4) {
            EXPECT_EQ(f.TileChar[b], c.idiom.mid(a - 4, 1)) << b;
        }
    }
    EXPECT_EQ(f.UserIdioms.back(), c.idiom);
    EXPECT_EQ(f.UsedUser.back(), 1);
}

namespace {
const QString kDefIdiom = QStringLiteral("餃子定食");
const QString kDefMeaning = QStringLiteral("食堂のメニューの一つ");
const QString kDefReading = QStringLiteral("ぎょうざていしょく");

std::string Section1(const QString& body) { return ToAnsi(QStringLiteral("[1]\r\n") + body); }
} // namespace

INSTANTIATE_TEST_SUITE_P(
    SaveLoad, UserIdiomFromIni,
    testing::Values(
        IniCase{"noFile", "", kDefIdiom, kDefMeaning, kDefReading},
        IniCase{"otherSectionOnly", Section1("").replace(1, 1, "0") + "Jukugo=abcd\r\n", kDefIdiom, kDefMeaning,
                kDefReading},
        IniCase{"allKeys", Section1(QStringLiteral("Jukugo=明鏡止水\r\nImi=曇りのない心\r\nYomi=めいきょうしすい\r\n")),
                QStringLiteral("明鏡止水"), QStringLiteral("曇りのない心"), QStringLiteral("めいきょうしすい")},
        IniCase{"missingMeaning", Section1(QStringLiteral("Jukugo=明鏡止水\r\nYomi=めいきょうしすい\r\n")),
                QStringLiteral("明鏡止水"), kDefMeaning, QStringLiteral("めいきょうしすい")},
        IniCase{"halfWidth", Section1(QStringLiteral("Jukugo=ABCD\r\nImi=x\r\nYomi=y\r\n")), QStringLiteral("ABCD"),
                QStringLiteral("x"), QStringLiteral("y")},
        IniCase{"threeCharacters", Section1(QStringLiteral("Jukugo=三文字\r\nImi=x\r\nYomi=y\r\n")), kDefIdiom,
                kDefMeaning, kDefReading},
        IniCase{"fiveCharacters", Section1(QStringLiteral("Jukugo=五文字熟語\r\nImi=x\r\nYomi=y\r\n")), kDefIdiom,
                kDefMeaning, kDefReading},
        IniCase{"empty", Section1(QStringLiteral("Jukugo=\r\nImi=x\r\nYomi=y\r\n")), kDefIdiom, kDefMeaning,
                kDefReading},
        IniCase{"brokenBytes", "[1]\r\nJukugo=\x81\r\nImi=x\r\n", kDefIdiom, kDefMeaning, kDefReading},
        // Four characters, but one read from bytes that are no character: its tile would
        // give back '?', and no order of picks could answer it.
        IniCase{"pairTheCodePageLacks", "[1]\r\nJukugo=A\x85\x40" "BC\r\nImi=x\r\nYomi=y\r\n", kDefIdiom,
                kDefMeaning, kDefReading},
        IniCase{"trailByteOutsideItsRange", "[1]\r\nJukugo=\x81\x20" "ABC\r\nImi=x\r\nYomi=y\r\n", kDefIdiom,
                kDefMeaning, kDefReading},
        IniCase{"singleBytesOfWindows", "[1]\r\nJukugo=\x80\xA0\xFD\xFF\r\nImi=a\xA0" "b\r\nYomi=\xFE\r\n",
                QString::fromUtf16(u"\u0080\uF8F0\uF8F1\uF8F3"), QString::fromUtf16(u"a\uF8F0b"),
                QString::fromUtf16(u"\uF8F2")}),
    [](const auto& info) { return std::string(info.param.name); });

// The texts of a user idiom go back into the INI file byte for byte, the single bytes that
// only Windows gives characters of their own included.
TEST(SaveLoad, IniTextsAreWrittenBackAsTheyWereRead)
{
    GameHarness h;
    Start(h, 1);
    TForm1& f = h.form();
    const std::string ini = "[1]\r\nJukugo=\x80\xA0\xFD\xFF\r\nImi=a\xA0" "b\r\nYomi=\xFE\r\n";
    WriteBytes(IniFileName(h), ini);
    TSaveRecord r = MakeRecord(f, 1);
    r.CurSrcIdx[1] = -1;
    f.Save[1] = r;
    ASSERT_TRUE(f.LoadGame(1));
    ASSERT_GE(f.CurSrcIdx[0], 0);
    f.SaveGame(1);
    EXPECT_EQ(ReadBytes(IniFileName(h)), ini);
}

// A saved user idiom whose text in the INI file has become one that cannot be answered
// continues as the default idiom, and the right order of picks answers it.
TEST(SaveLoad, IniIdiomThatCannotBeAnsweredContinuesAsTheDefault)
{
    const QString idiom = QStringLiteral("一二三四");
    HarnessOptions o;
    o.prepare = [&](const std::string& dir) {
        std::string file;
        for (int i = 0; i < 15; ++i)
            file += "\r\n";
        WriteBytes(dir + "追加問題.txt", file + ToAnsi(idiom + QStringLiteral("\r\n数の始まり\r\nいちにさんし\r\n")));
    };
    GameHarness h(o);
    // The user's idiom is the round's first.
    std::mt19937 gen(15);
    SetRandomScript([&](int32_t n) { return n == 4 ? 0 : int32_t(gen() % uint32_t(n)); });
    Start(h, 0);
    SetRandomScript(nullptr);
    ASSERT_EQ(h->CurSrcIdx[0], -1);
    ASSERT_EQ(h->CurIdiom[0], idiom);
    h.Frames(3);
    h.dialogs.answers = {mrYes};
    ASSERT_TRUE(h.Close());
    std::string ini = ReadBytes(IniFileName(h));
    const std::string jukugo = "Jukugo=" + ToAnsi(idiom);
    const size_t at = ini.find(jukugo);
    ASSERT_NE(at, std::string::npos) << ini;
    WriteBytes(IniFileName(h), ini.replace(at, jukugo.size(), "Jukugo=\x81\x20" "ABC"));

    h.Restart();
    TForm1& g = h.form();
    h.dialogs.answers = {mrNo, mrYes}; // mode 0, continue
    ASSERT_TRUE(h.FramesUntil([&] { return g.G1->Enabled(); }));
    ASSERT_EQ(g.Paused, 1);
    EXPECT_EQ(g.CurIdiom[0], kDefIdiom);
    g.BtnPause->Widget()->click();
    play::Player player(h);
    EXPECT_TRUE(player.CollectIdiomInOrder(0));
    EXPECT_EQ(g.Solved, 1);
    EXPECT_EQ(g.Wrong, 0);
}

// Records the game cannot have written: refused, nothing changes, the player is told.
namespace {

struct DamageCase {
    const char* name;
    int mode;
    std::function<void(TSaveRecord&)> damage;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedRecord : public testing::TestWithParam<DamageCase> {};

} // namespace

TEST_P(DamagedRecord, IsNotLoaded)
{
    const DamageCase& c = GetParam();
    GameHarness h;
    Start(h, 1 - c.mode);
    TForm1& f = h.form();
    TSaveRecord r = MakeRecord(f, c.mode);
    c.damage(r);
    f.Save[c.mode] = r;
    auto before = snap::Take(h);
    EXPECT_FALSE(f.LoadGame(c.mode));
    snap::ExpectUnchanged(h, before);
    ASSERT_EQ(h.dialogs.told.size(), before.told + 1);
    EXPECT_EQ(h.dialogs.told.back(), QStringLiteral("「Data/Mode%1.dat」に保存されたゲームは壊れているため、"
                                                    "続きから始められません。")
                                         .arg(c.mode));
}

INSTANTIATE_TEST_SUITE_P(
    SaveLoad, DamagedRecord,
    testing::Values(
        DamageCase{"modeOfTheOtherImage", 0, [](TSaveRecord& r) { r.Mode = 1; }},
        DamageCase{"modeTwo", 1, [](TSaveRecord& r) { r.Mode = 2; }},
        DamageCase{"sourcePastTheTable", 0, [](TSaveRecord& r) { r.CurSrcIdx[0] = 170; }},
        DamageCase{"sourceBelowMinusOne", 1, [](TSaveRecord& r) { r.CurSrcIdx[1] = -2; }},
        DamageCase{"tileCharacterEight", 0, [](TSaveRecord& r) { r.Tile[3].AnsIdx = 8; }},
        DamageCase{"tileCharacterNegative", 1, [](TSaveRecord& r) { r.Tile[0].AnsIdx = -1; }},
        DamageCase{"targetBarrelEight", 0, [](TSaveRecord& r) { r.TargetBarrel = 8; }},
        DamageCase{"targetBarrelMinusTwo", 1, [](TSaveRecord& r) { r.TargetBarrel = -2; }},
        DamageCase{"nineCollected", 0, [](TSaveRecord& r) { r.AnsCount = 9; }},
        DamageCase{"negativeCollected", 1, [](TSaveRecord& r) { r.AnsCount = -4; }},
        DamageCase{"answerBarrelEight", 0, [](TSaveRecord& r) { r.AnsBarrel[2] = 8; }},
        DamageCase{"answerBarrelNegative", 1, [](TSaveRecord& r) { r.AnsBarrel[0] = -1; }},
        DamageCase{"bonusTileEight", 0, [](TSaveRecord& r) { r.BonusTile = 8; }},
        DamageCase{"bonusTileNegative", 1, [](TSaveRecord& r) { r.BonusTile = -1; }},
        DamageCase{"solvedNegative", 0, [](TSaveRecord& r) { r.Solved = -10; }},
        DamageCase{"solvedPastTheCheckpoints", 1, [](TSaveRecord& r) { r.Solved = 31; }},
        DamageCase{"elevenApples", 1, [](TSaveRecord& r) { r.AppleCount = 11; }},
        DamageCase{"negativeApples", 1, [](TSaveRecord& r) { r.AppleCount = -1; }},
        DamageCase{"appleOnBarrelEight", 1, [](TSaveRecord& r) { r.Apple[9].BarrelIdx = 8; }},
        DamageCase{"forcedBarrelEight", 1, [](TSaveRecord& r) { r.ForcedBarrel = 8; }},
        DamageCase{"forcedBarrelMinusTwo", 1, [](TSaveRecord& r) { r.ForcedBarrel = -2; }},
        DamageCase{"checkpointApples", 1, [](TSaveRecord& r) { r.ApplesAt[2] = 11; }},
        DamageCase{"flagTwo", 0, [](TSaveRecord& r) { r.Paused = 2; }},
        DamageCase{"usedFlagTwo", 1, [](TSaveRecord& r) { r.UsedBuiltin[7] = 2; }},
        DamageCase{"tileFlagTwo", 1, [](TSaveRecord& r) { r.Tile[2].Visible = 0x80; }},
        DamageCase{"appleFlagTwo", 1, [](TSaveRecord& r) { r.Apple[0].Active = 3; }},
        DamageCase{"directionTwo", 0, [](TSaveRecord& r) { r.Jumper.DirLeft = 2; }},
        DamageCase{"jumperStepOfThree", 1, [](TSaveRecord& r) { r.Jumper.VX = 3; }},
        DamageCase{"jumperFarAway", 0, [](TSaveRecord& r) { r.Jumper.X = 0x7FFFFFF0; }},
        DamageCase{"tileFarAway", 1, [](TSaveRecord& r) { r.Tile[5].Y = -0x7FFFFFF0; }},
        DamageCase{"tileFlyingAway", 0, [](TSaveRecord& r) { r.Tile[4].VY = 0x40000000; }},
        DamageCase{"tileFlyingNowhere", 1, [](TSaveRecord& r) { r.Tile[4].VY = 0; }},
        DamageCase{"scoreNegative", 0, [](TSaveRecord& r) { r.Score = -1; }},
        DamageCase{"scoreOverflowing", 1, [](TSaveRecord& r) { r.Score = 0x7FFFFF00; }},
        DamageCase{"roundScoreOverflowing", 0, [](TSaveRecord& r) { r.RoundScore = -0x7FFFFF00; }},
        DamageCase{"checkpointScore", 1, [](TSaveRecord& r) { r.ScoreAt[1] = -5; }},
        DamageCase{"wrongOverflowing", 0, [](TSaveRecord& r) { r.Wrong = 0x7FFFFFFF; }},
        DamageCase{"checkpointWrong", 0, [](TSaveRecord& r) { r.WrongAt[2] = -1; }},
        DamageCase{"missesPastTheGauge", 1, [](TSaveRecord& r) { r.Misses = 11; }},
        DamageCase{"consecutiveWrongPastFive", 0, [](TSaveRecord& r) { r.ConsecWrong = 6; }},
        DamageCase{"perfectsBelowMinusOne", 1, [](TSaveRecord& r) { r.Perfects = -2; }},
        DamageCase{"perfectsOverflowing", 0, [](TSaveRecord& r) { r.Perfects = 0x7FFFFFFF; }},
        DamageCase{"jumpsOverflowing", 1, [](TSaveRecord& r) { r.Jumps = 0x7FFFFFFF; }},
        DamageCase{"bestScoreNegative", 0, [](TSaveRecord& r) { r.BestScore = -7; }},
        // Values that would stall play.
        DamageCase{"stepIntervalHuge", 0, [](TSaveRecord& r) { r.StepInterval = 0x7FFFFFFF; }},
        DamageCase{"stepIntervalNegative", 1, [](TSaveRecord& r) { r.StepInterval = -1; }},
        DamageCase{"stepIntervalPastTheRounds", 0, [](TSaveRecord& r) { r.StepInterval = 50; }},
        DamageCase{"stepIntervalBelowTheRounds", 1, [](TSaveRecord& r) { r.StepInterval = 17; }},
        DamageCase{"jumperFarRight", 1, [](TSaveRecord& r) { r.Jumper.X = 2000; }},
        DamageCase{"jumperFarLeft", 0, [](TSaveRecord& r) { r.Jumper.X = -500; }},
        DamageCase{"jumperStepAgainstItsFacing", 0, [](TSaveRecord& r) { r.Jumper.VX = 2; }},
        DamageCase{"jumperRunningWithoutAStep", 1,
                   [](TSaveRecord& r) { r.Jumper.VX = 0, r.Jumper.Moving = 1, r.Paused = 0; }},
        DamageCase{"jumperPausedWithoutAStep", 0, [](TSaveRecord& r) { r.Jumper.VX = 0; }},
        DamageCase{"tileFlyingForLong", 1, [](TSaveRecord& r) { r.Tile[4].Y = 290, r.Tile[4].VY = -1; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Records the game itself writes, at the edges of what it writes: loaded.
namespace {

struct WrittenCase {
    const char* name;
    int mode;
    std::function<void(TSaveRecord&, const TForm1&)> edit;
};

void PrintTo(const WrittenCase& c, std::ostream* os) { *os << c.name; }

class WrittenRecord : public testing::TestWithParam<WrittenCase> {};

} // namespace

TEST_P(WrittenRecord, IsLoaded)
{
    const WrittenCase& c = GetParam();
    GameHarness h;
    Start(h, 1 - c.mode);
    TForm1& f = h.form();
    TSaveRecord r = MakeRecord(f, c.mode);
    c.edit(r, f);
    f.Save[c.mode] = r;
    EXPECT_TRUE(f.LoadGame(c.mode));
    EXPECT_TRUE(h.dialogs.told.empty());
    EXPECT_EQ(f.Jumper.Y, f.StandingY());
    EXPECT_EQ(f.StepInterval, r.StepInterval);
}

INSTANTIATE_TEST_SUITE_P(
    SaveLoad, WrittenRecord,
    testing::Values(
        // On the step tick of a wrap past an end of the row, the height comes from the old
        // apex: far below the picture.
        WrittenCase{"wrapTickMode0", 0, [](TSaveRecord& r, const TForm1&) { r.Jumper.Y = 44219; }},
        WrittenCase{"wrapTickOneBarrelMode1", 1, [](TSaveRecord& r, const TForm1&) { r.Jumper.Y = 44219; }},
        WrittenCase{"wrapTickTwoBarrels", 1, [](TSaveRecord& r, const TForm1&) { r.Jumper.Y = 10403; }},
        WrittenCase{"wrappedToTheLeftEdge", 1,
                    [](TSaveRecord& r, const TForm1& f) {
                        r.Jumper.X = -(f.JumperWidth() / 2) - 2;
                        r.Jumper.VX = 2;
                        r.Jumper.DirLeft = 0;
                    }},
        WrittenCase{"wrappedToTheRightEdge", 0,
                    [](TSaveRecord& r, const TForm1& f) { r.Jumper.X = f.ClientWidth() - f.JumperWidth() / 2 + 2; }},
        WrittenCase{"shortestStep", 1, [](TSaveRecord& r, const TForm1&) { r.StepInterval = 18; }},
        WrittenCase{"longestStep", 0, [](TSaveRecord& r, const TForm1&) { r.StepInterval = 49; }},
        // A record cut short before the step interval.
        WrittenCase{"cutShort", 0, [](TSaveRecord& r, const TForm1&) { r = TSaveRecord{}; }},
        WrittenCase{"stoppedOnTheLastCharacter", 1,
                    [](TSaveRecord& r, const TForm1&) { r.Jumper.VX = 0, r.Jumper.Moving = 0, r.Paused = 0; }},
        WrittenCase{"tileLeavingItsBarrel", 0,
                    [](TSaveRecord& r, const TForm1& f) {
                        r.Tile[4].Y = f.Barrel[4].Y + 30;
                        r.Tile[4].VY = (30 - r.Tile[4].Y) / 40;
                    }},
        // Made by new games that kept the round's countdown points.
        WrittenCase{"roundPointsAboveTheScore", 0,
                    [](TSaveRecord& r, const TForm1&) { r.Score = 0, r.RoundScore = 1000; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Fields a record of mode 0 does not load are not judged either; the count of used
// built-in idioms is recounted from the flags.
TEST(SaveLoad, WhatLoadingDoesNotReadOrRecountsIsNoDamage)
{
    GameHarness h;
    Start(h, 1);
    TForm1& f = h.form();
    TSaveRecord r = MakeRecord(f, 0);
    r.AppleCount = 99;
    r.ForcedBarrel = 1000;
    r.Apple[2].BarrelIdx = 50;
    r.Jumps = -8;
    r.Cleared = 7;
    r.Paused = 0;
    std::memset(r.UsedBuiltin, 1, sizeof r.UsedBuiltin);
    r.UsedBuiltinCount = 0;  // would make the next question search for ever
    f.Save[0] = r;
    ASSERT_TRUE(f.LoadGame(0));
    ASSERT_EQ(f.UsedBuiltinCount, kBuiltinCount);
    EXPECT_TRUE(h.dialogs.told.empty());

    // The next round finds its two questions.
    r.UsedBuiltinCount = 5;
    r.GameOver = 1;
    f.Save[0] = r;
    ASSERT_TRUE(f.LoadGame(0));
    ASSERT_EQ(f.UsedBuiltinCount, kBuiltinCount);
    f.BtnRight->Widget()->click();
    EXPECT_EQ(f.Jumper.Moving, 1);
    EXPECT_EQ(f.UsedBuiltinCount, 2);
}

// Through the title prompt: the damaged mode starts afresh, and its file is not offered
// again in this run.
TEST(SaveLoad, DamagedFileAtTheTitlePromptStartsAfresh)
{
    GameHarness h({.prepare = [](const std::string& dir) {
        TSaveRecord r{};
        r.Mode = 1;
        r.CurSrcIdx[0] = 5000;
        r.Solved = 12;
        r.BestScore = 777;
        WriteBytes(dir + "Data/Mode1.dat", Bytes(r));
    }});
    TForm1& f = h.form();
    h.dialogs.answers = {mrYes, mrYes};
    ASSERT_TRUE(h.FramesUntil([&] { return f.G1->Enabled(); }));
    EXPECT_EQ(h.dialogs.asked.size(), 2u);
    ASSERT_EQ(h.dialogs.told.size(), 1u);
    EXPECT_TRUE(h.dialogs.told[0].contains(QStringLiteral("Data/Mode1.dat")));
    EXPECT_EQ(f.Mode, 1);
    EXPECT_TRUE(f.MenuMode1->Checked());
    EXPECT_EQ(f.Solved, 0);
    f.BtnRight->Widget()->click();
    EXPECT_EQ(f.Waiting, 0);
    EXPECT_EQ(f.Jumper.Moving, 1);
    EXPECT_EQ(f.Solved, 0);

    // Over to mode 0 and back: the save question, then no continue question for mode 1.
    h.dialogs.asked.clear();
    h.dialogs.answers = {mrNo, mrYes};
    f.MenuMode0Click();
    ASSERT_EQ(f.Mode, 0);
    h.dialogs.asked.clear();
    h.dialogs.answers = {mrNo, mrYes};
    f.MenuMode1Click();
    ASSERT_EQ(h.dialogs.asked.size(), 2u);
    EXPECT_EQ(h.dialogs.asked[0], SaveQuestion(0));
    EXPECT_NE(h.dialogs.asked[1], kContinue);
    EXPECT_EQ(f.Mode, 1);
    EXPECT_EQ(h.dialogs.told.size(), 1u);
}

// The best score an image gives, through every way the game takes it: at the title
// prompt and through the mode menu, continued or not, the record loaded or refused. One
// that play cannot reach is shown and kept as 0; the next save writes what is shown.
namespace {

struct BestCase {
    const char* name;
    int32_t stored;
    bool foreign;  // the record is of no mode, whatever its best score
    bool refused;  // not continued
    int32_t shown;
};

enum class BestWay { TitleContinues, TitleStartsAfresh, MenuContinues, MenuStartsAfresh };

std::string Name(BestWay w)
{
    const char* const names[] = {"titleContinues", "titleStartsAfresh", "menuContinues", "menuStartsAfresh"};
    return names[int(w)];
}

void PrintTo(const BestCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(BestWay w, std::ostream* os) { *os << Name(w); }

class BestScoreOfAnImage : public testing::TestWithParam<std::tuple<BestCase, BestWay, int>> {};

} // namespace

TEST_P(BestScoreOfAnImage, IsShownAndKeptAsPlayCouldHaveIt)
{
    const auto& [c, way, mode] = GetParam();
    GameHarness h;
    TSaveRecord r = MakeRecord(h.form(), mode);
    r.BestScore = c.stored;
    if (c.foreign)
        r.Mode = 7;
    WriteBytes(SaveFileName(h, mode), Bytes(r));
    h.Restart();
    TForm1& f = h.form();
    const bool continues = way == BestWay::TitleContinues || way == BestWay::MenuContinues;
    const bool atTitle = way == BestWay::TitleContinues || way == BestWay::TitleStartsAfresh;
    // At the title the mode itself or the other one, whose file there is none of.
    const bool modeOne = atTitle ? mode == 1 : mode == 0;
    h.dialogs.answers = {modeOne ? mrYes : mrNo};
    if (atTitle)
        h.dialogs.answers.push_back(continues ? mrYes : mrNo);
    ASSERT_TRUE(h.FramesUntil([&] { return f.G1->Enabled(); }));
    if (!atTitle) {
        // Continue? Then, when it is not or cannot be, a new game.
        h.dialogs.answers = {continues ? mrYes : mrNo, mrYes};
        (mode == 0 ? f.MenuMode0 : f.MenuMode1)->Action()->trigger();
    }
    ASSERT_EQ(f.Mode, mode);
    EXPECT_EQ(h.dialogs.asked.at(1), kContinue);
    EXPECT_EQ(h.dialogs.told.size(), size_t(continues && c.refused));
    EXPECT_EQ(f.Solved, continues && !c.refused ? r.Solved : 0);
    EXPECT_EQ(f.BestScore, c.shown);
    EXPECT_TRUE(snap::Shows(f.BestTex, f, FromAnsi(TForm1::ZeroPad(6, c.shown)), *f.FScoreWriter));
    f.SaveGame(mode);
    EXPECT_EQ(f.Save[mode].BestScore, c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    SaveLoad, BestScoreOfAnImage,
    testing::Combine(testing::Values(BestCase{"foreignRecord", -703601339, true, true, 0},
                                     BestCase{"foreignRecordSixDigits", 4321, true, true, 4321},
                                     BestCase{"negative", -1, false, true, 0},
                                     BestCase{"largest", 0x7FFFFFFF, false, true, 0},
                                     // Loaded: only the best score is past what play reaches.
                                     BestCase{"sevenDigits", 1000000, false, false, 0},
                                     BestCase{"sixDigits", 999999, false, false, 999999},
                                     BestCase{"none", 0, false, false, 0}),
                     testing::Values(BestWay::TitleContinues, BestWay::TitleStartsAfresh, BestWay::MenuContinues,
                                     BestWay::MenuStartsAfresh),
                     testing::Values(0, 1)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + Name(std::get<1>(info.param)) + "_mode" +
               std::to_string(std::get<2>(info.param));
    });

// A save that fails leaves the image and every file as it was and the game unsaved; the
// player reads why.
namespace {

struct FailCase {
    const char* name;
    int userSlots;          // questions 0 to userSlots - 1 are user idioms
    std::string iniBefore;  // "Data/tuika.ini" before the save; empty: none
    bool iniBlocked;        // "Data/tuika.ini" cannot be written
    bool recordBlocked;     // the saved-game file cannot be replaced
    rlim_t fileLimit;       // the largest file the disk takes; 0: no limit
    int meaningLength = 0;  // slot 0's meaning has this many characters; 0: its usual one
    // The file the failure names, relative to the program folder, when tuika.ini is blocked
    // or the disk is full.
    const char* failed = "Data/tuika.ini";
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class SaveFailure : public testing::TestWithParam<FailCase> {};

// Slot 0's texts take as many bytes as those of the older file; slot 1's meaning more.
const QString kOlderIni = QStringLiteral("[0]\r\nJukugo=古古古古\r\nImi=あいうえ\r\nYomi=かき\r\n[1]\r\nJukugo=旧旧旧旧\r\n"
                                         "Imi=い\r\nYomi=よ\r\n");
const QString kUserTexts[2][3] = {
    {QStringLiteral("猫舌上等"), QStringLiteral("さしすせ"), QStringLiteral("たち")},
    {QStringLiteral("早寝早起"), QStringLiteral("夜は早く寝て朝は早く起きること、それが健康のもとである"),
     QStringLiteral("はやねはやおき")}};

} // namespace

TEST_P(SaveFailure, KeepsTheImageTheFilesAndSavedFlagClear)
{
    const FailCase& c = GetParam();
    GameHarness h;
    Start(h, 1);
    TForm1& f = h.form();
    if (!c.iniBefore.empty())
        WriteBytes(IniFileName(h), c.iniBefore);
    const std::optional<std::string> iniBefore = ReadBytesIfPresent(IniFileName(h));
    // Even as root, nothing replaces a folder with a file.
    if (c.iniBlocked)
        fs::create_directories(IniFileName(h));
    if (c.recordBlocked)
        fs::create_directories(SaveFileName(h, 1));
    const TGameState round = f;
    for (int k = 0; k < c.userSlots; ++k) {
        f.CurSrcIdx[k] = -1;
        f.CurIdiom[k] = kUserTexts[k][0];
        f.CurMeaning[k] = k == 0 && c.meaningLength ? QString(c.meaningLength, QChar(u'長')) : kUserTexts[k][1];
        f.CurReading[k] = kUserTexts[k][2];
    }
    TSaveRecord image = MakeRecord(f, 1);
    f.Save[1] = image;
    ASSERT_TRUE(drive::CollectOne(h));
    f.G1Click();

    const std::vector<std::string> folder = FolderNames(h.dir() + "Data");
    FileLimit limit(c.fileLimit);
    h.dialogs.answers = {mrYes};
    f.S2->Action()->trigger();
    EXPECT_EQ(h.dialogs.asked.back(), SaveQuestion(1));
    EXPECT_EQ(Bytes(f.Save[1]), Bytes(image)) << FirstDifference(f.Save[1], image);
    EXPECT_EQ(f.SavedFlag, 0);
    ASSERT_EQ(h.dialogs.told.size(), 1u);
    if (c.iniBlocked || c.fileLimit) {
        // The system's reason follows: tuika.ini is a folder, which is no file, or the disk is full.
        EXPECT_EQ(h.dialogs.told[0], QString::fromStdString(h.dir() + c.failed) + QStringLiteral(" に書き込めません。") +
                                         (c.iniBlocked ? QStringLiteral("通常のファイルではありません。")
                                                       : QStringLiteral("ファイルが大きすぎます。")));
        EXPECT_FALSE(fs::exists(SaveFileName(h, 1)));
    } else {
        const QString prefix = QString::fromStdString("ファイル " + SaveFileName(h, 1) + " を作成できません。");
        EXPECT_TRUE(h.dialogs.told[0].startsWith(prefix)) << h.dialogs.told[0].toStdString();
        // The system's reason follows.
        EXPECT_GT(h.dialogs.told[0].size(), prefix.size());
    }
    if (!c.iniBlocked) {
        EXPECT_EQ(ReadBytesIfPresent(IniFileName(h)), iniBefore);
    }
    // Nothing is left beside the files either.
    EXPECT_EQ(FolderNames(h.dir() + "Data"), folder);

    // The close question's save fails the same way and keeps the window open.
    h.dialogs.answers = {mrYes};
    EXPECT_FALSE(h.Close());
    EXPECT_EQ(h.dialogs.told.size(), 2u);
    EXPECT_EQ(Bytes(f.Save[1]), Bytes(image));
    EXPECT_TRUE(f.isVisible());
    if (!c.iniBlocked) {
        EXPECT_EQ(ReadBytesIfPresent(IniFileName(h)), iniBefore);
    }
    limit.Lift();

    // Once the file can be written, a clear writes the image saved last, not a half of this one.
    fs::remove_all(IniFileName(h));
    fs::remove_all(SaveFileName(h, 1));
    for (int k = 0; k < 2; ++k)
        f.CurIdiom[k] = round.CurIdiom[k];
    f.BtnPauseClick();
    f.Solved = 29;
    f.Score = 99999;
    drive::AnswerNextFrame(f, 1);
    h.Frame();
    ASSERT_EQ(f.Cleared, 1);
    TSaveRecord cleared = image;
    cleared.Cleared = 1;
    cleared.BestScore = f.BestScore;
    EXPECT_EQ(ReadBytes(SaveFileName(h, 1)), Bytes(cleared));
}

INSTANTIATE_TEST_SUITE_P(
    SaveLoad, SaveFailure,
    testing::Values(FailCase{"iniFile", 1, "", true, false, 0}, FailCase{"recordFile", 0, "", false, true, 0},
                    FailCase{"recordFileAfterTheIniFile", 1, "", false, true, 0},
                    FailCase{"recordFileAfterAnOlderIniFile", 2, ToAnsi(kOlderIni), false, true, 0},
                    // What undoes the save, the old tuika.ini and the record, is written first:
                    // it does not fit the disk, and nothing is changed.
                    FailCase{"undoFileFirst", 2, ToAnsi(kOlderIni), false, false,
                             rlim_t(ToAnsi(kOlderIni).size() + 20), 0, "Data/tuika.ini.undo"},
                    // What the save keeps of the old tuika.ini fits the disk, the new one does not.
                    FailCase{"iniFileAfterWhatItHeld", 1, "", false, false, 1000, 600}),
    [](const auto& info) { return std::string(info.param.name); });

// A save whose record reached its file but whose undo file stayed (the game was killed in
// between) is finished before a clear writes the record again: no later start can put the
// old tuika.ini back under the cleared record.
TEST(SaveFiles, ClearFinishesASaveCutShortFirst)
{
    GameHarness h;
    Start(h, 1);
    TForm1& f = h.form();
    ASSERT_TRUE(drive::CollectOne(h));
    const pid_t pid = fork();
    if (pid == 0) {
        SetReplaceStepHook([&](const std::string& path, TReplaceStep step) {
            if (step == TReplaceStep::Replaced && path == SaveFileName(h, 1))
                _exit(0);
        });
        f.CurSrcIdx[0] = -1;
        for (int t = 0; t < 3; ++t)
            (t == 0 ? f.CurIdiom : t == 1 ? f.CurMeaning : f.CurReading)[0] = kUserTexts[0][t];
        try {
            f.SaveGame(1);
        } catch (...) {
        }
        _exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save was not stopped at its record";
    const std::string undo = h.dir() + kUndoFileName;
    ASSERT_TRUE(fs::exists(undo));
    const std::string ini = ReadBytes(IniFileName(h));
    f.Solved = 29;
    drive::AnswerNextFrame(f, 1);
    h.Frame();
    ASSERT_EQ(f.Cleared, 1);
    EXPECT_FALSE(fs::exists(undo));
    EXPECT_EQ(ReadBytes(IniFileName(h)), ini);
    h.Restart();
    EXPECT_EQ(ReadBytes(IniFileName(h)), ini);
}

// --- The save question --------------------------------------------------------------

TEST_P(SaveLoad, SaveQuestionNamesTheModeAndOnlyYesSaves)
{
    const int mode = GetParam();
    GameHarness h;
    Start(h, mode);
    TForm1& f = h.form();
    ASSERT_EQ(f.SavedFlag, 0);
    for (int answer : {mrNo, mrCancel, mrNone}) {
        h.dialogs.answers = {answer};
        f.S2Click();
        EXPECT_EQ(h.dialogs.asked.back(), SaveQuestion(mode));
        EXPECT_EQ(h.dialogs.buttons.back(), (std::vector<TMsgDlgBtn>{mbYes, mbNo}));
        EXPECT_EQ(f.SavedFlag, 0);
        EXPECT_FALSE(fs::exists(SaveFileName(h, mode)));
    }
    h.dialogs.answers = {mrYes};
    f.S2Click();
    EXPECT_EQ(f.SavedFlag, 1);
    EXPECT_EQ(ReadBytes(SaveFileName(h, mode)), Bytes(f.Save[mode]));
    EXPECT_EQ(f.Save[mode].Mode, mode);
    EXPECT_FALSE(fs::exists(SaveFileName(h, 1 - mode)));

    // Saved: no question, nothing written, until play goes on.
    const size_t asked = h.dialogs.asked.size();
    fs::remove(SaveFileName(h, mode));
    f.S2Click();
    EXPECT_EQ(h.dialogs.asked.size(), asked);
    EXPECT_FALSE(fs::exists(SaveFileName(h, mode)));
    ASSERT_TRUE(h.Close());
    EXPECT_EQ(h.dialogs.asked.size(), asked);
}

TEST(SaveLoad, AnsweringNoLeavesTheCloseQuestionToBeAsked)
{
    GameHarness h;
    Start(h, 1);
    h.dialogs.answers = {mrNo};
    h->S2Click();
    EXPECT_EQ(h->SavedFlag, 0);
    h.dialogs.answers = {mrCancel};
    EXPECT_FALSE(h.Close());
    EXPECT_EQ(h.dialogs.asked.size(), 2u);
    EXPECT_EQ(h.dialogs.asked[1], SaveQuestion(1));
}

// --- The close question -------------------------------------------------------------

namespace {

struct QuietCloseCase {
    const char* name;
    std::function<void(GameHarness&)> setUp;
};

void PrintTo(const QuietCloseCase& c, std::ostream* os) { *os << c.name; }

class QuietClose : public testing::TestWithParam<QuietCloseCase> {};

} // namespace

TEST_P(QuietClose, NoQuestion)
{
    GameHarness h;
    GetParam().setUp(h);
    const size_t asked = h.dialogs.asked.size();
    EXPECT_TRUE(h.Close());
    EXPECT_EQ(h.dialogs.asked.size(), asked);
    EXPECT_FALSE(fs::exists(SaveFileName(h, 0)));
    EXPECT_FALSE(fs::exists(SaveFileName(h, 1)));
}

INSTANTIATE_TEST_SUITE_P(
    SaveLoad, QuietClose,
    testing::Values(QuietCloseCase{"titleScreen", [](GameHarness& h) { h.Frames(5); }},
                    QuietCloseCase{"titlePromptAnswered",
                                   [](GameHarness& h) {
                                       h.FramesUntil([&] { return h->G1->Enabled(); });
                                       EXPECT_EQ(h->Waiting, 1);
                                   }},
                    QuietCloseCase{"justSaved",
                                   [](GameHarness& h) {
                                       Start(h, 0);
                                       h.dialogs.answers = {mrYes};
                                       h->S2Click();
                                       fs::remove(h.dir() + "Data/Mode0.dat");
                                   }},
                    QuietCloseCase{"cleared",
                                   [](GameHarness& h) {
                                       Start(h, 1);
                                       h->Solved = 29;
                                       drive::AnswerNextFrame(h.form(), 0);
                                       h.Frame();
                                       EXPECT_EQ(h->Cleared, 1);
                                       fs::remove(h.dir() + "Data/Mode1.dat");
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// Closing while the jumper runs with a pick pending: the game pauses and one frame shows
// it before the question; Cancel keeps it paused.
TEST(SaveLoad, CloseQuestionPausesARunningGameFirst)
{
    GameHarness h;
    Start(h, 1);
    TForm1& f = h.form();
    ASSERT_TRUE(drive::CollectOne(h));
    const int b = drive::BarrelWithTile(f);
    drive::Pick(h, b);
    ASSERT_EQ(f.TargetBarrel, b);
    f.ShowMeaning[1] = 1;
    f.ShowReading[0] = 1;
    f.Tile[7].Visible = 0;
    const TGameState before = f;
    const int presents = f.DG.PresentCount();
    FrameCountingDialogs counting(h);
    h.dialogs.answers = {mrCancel};

    EXPECT_FALSE(h.Close());
    ASSERT_EQ(h.dialogs.asked.size(), 1u);
    EXPECT_EQ(h.dialogs.asked[0], SaveQuestion(1));
    EXPECT_EQ(h.dialogs.buttons[0], (std::vector<TMsgDlgBtn>{mbYes, mbNo, mbCancel}));
    EXPECT_EQ(counting.presentsAtAsk, std::vector<int>{presents + 1});
    EXPECT_EQ(f.DG.PresentCount(), presents + 1);
    EXPECT_EQ(f.Paused, 1);
    EXPECT_EQ(f.TargetBarrel, -1);
    EXPECT_EQ(f.Jumper.Moving, 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(f.Tile[i].Visible, 0);
        EXPECT_EQ(f.SavedTileVisible[i], before.Tile[i].Visible);
    }
    EXPECT_EQ(f.ShowMeaning[1], 0);
    EXPECT_EQ(f.SavedShowMeaning[1], 1);
    EXPECT_EQ(f.ShowReading[0], 1);
    EXPECT_EQ(f.BtnPause->Caption(), QStringLiteral("再開"));
    EXPECT_TRUE(f.BtnPause->Enabled());
    EXPECT_FALSE(f.BtnLeft->Enabled());
    EXPECT_FALSE(f.BtnRight->Enabled());
    EXPECT_FALSE(fs::exists(SaveFileName(h, 1)));

    // The window stays open and the game stays paused until "再開".
    EXPECT_TRUE(f.isVisible());
    const TSprite jumper = f.Jumper;
    h.Frames(20);
    EXPECT_TRUE(snap::Same(f.Jumper, jumper));
    f.BtnPause->Widget()->click();
    EXPECT_EQ(f.Paused, 0);
    EXPECT_EQ(f.Tile[3].Visible, before.Tile[3].Visible);
    EXPECT_EQ(f.Tile[7].Visible, 0);
    EXPECT_EQ(f.ShowMeaning[1], 1);

    // Closing again pauses again; No closes without saving.
    h.dialogs.answers = {mrNo};
    EXPECT_TRUE(h.Close());
    EXPECT_EQ(f.Paused, 1);
    EXPECT_FALSE(fs::exists(SaveFileName(h, 1)));
}

TEST(SaveLoad, CloseQuestionWithTheJumperStandingDoesNotPause)
{
    GameHarness h;
    Start(h, 0);
    TForm1& f = h.form();
    f.ConsecWrong = 4;
    f.BtnCancelClick();
    ASSERT_EQ(f.GameOver, 1);
    const int presents = f.DG.PresentCount();
    h.dialogs.answers = {mrCancel};
    EXPECT_FALSE(h.Close());
    EXPECT_EQ(h.dialogs.asked.size(), 1u);
    EXPECT_EQ(f.Paused, 0);
    EXPECT_EQ(f.DG.PresentCount(), presents);
    EXPECT_EQ(f.BtnPause->Caption(), QStringLiteral("一時停止"));
    EXPECT_TRUE(f.BtnLeft->Enabled());
}

// Yes at the close saves the paused game; the next run continues it, paused.
TEST(SaveLoad, YesAtTheCloseSavesAndTheNextRunContinuesPaused)
{
    GameHarness h;
    Start(h, 0);
    TForm1& f = h.form();
    ASSERT_TRUE(drive::CollectOne(h));
    h.Frames(3);
    ASSERT_EQ(f.Jumper.Moving, 1);
    h.dialogs.answers = {mrYes};
    ASSERT_TRUE(h.Close());
    EXPECT_EQ(f.SavedFlag, 0);
    const TSaveRecord saved = f.Save[0];
    EXPECT_EQ(saved.Paused, 1);
    EXPECT_EQ(ReadBytes(SaveFileName(h, 0)), Bytes(saved));

    h.Restart();
    TForm1& g = h.form();
    EXPECT_EQ(Bytes(g.Save[0]), Bytes(saved));
    h.dialogs.asked.clear();
    h.dialogs.answers = {mrNo, mrYes};  // mode 0, continue
    ASSERT_TRUE(h.FramesUntil([&] { return g.G1->Enabled(); }));
    ASSERT_EQ(h.dialogs.asked.size(), 2u);
    EXPECT_EQ(h.dialogs.asked[1], kContinue);
    EXPECT_EQ(g.Mode, 0);
    EXPECT_EQ(g.Paused, 1);
    EXPECT_EQ(g.AnsCount, saved.AnsCount);
    EXPECT_EQ(g.BtnPause->Caption(), QStringLiteral("再開"));
    EXPECT_TRUE(g.BtnPause->Enabled());
    EXPECT_FALSE(g.BtnLeft->Enabled());
    EXPECT_FALSE(g.BtnRight->Enabled());
    EXPECT_EQ(g.ShowMsg1, 0);
    for (const TSprite& t : g.Tile)
        EXPECT_EQ(t.Visible, 0);
    EXPECT_EQ(g.ShowMeaning[0] + g.ShowMeaning[1], 0);
    EXPECT_EQ(g.BestScore, saved.BestScore);
    EXPECT_EQ(g.Waiting, 1);
    EXPECT_EQ(g.ShowBanner, 1);

    // "再開" leaves the title screen and brings the tiles back.
    g.BtnPause->Widget()->click();
    EXPECT_EQ(g.Waiting, 0);
    EXPECT_EQ(g.ShowBanner, 0);
    EXPECT_EQ(g.Paused, 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(g.Tile[i].Visible, saved.SavedTileVisible[i]);
    EXPECT_EQ(g.ShowReading[0] + g.ShowReading[1], saved.ShowReading[0] + saved.ShowReading[1]);
    ASSERT_TRUE(drive::CollectOne(h));
    EXPECT_EQ(g.AnsCount, saved.AnsCount + 1);
}

// The real message box, closed by its window's close box instead of a button: Cancel for
// the close question, No for the save question.
TEST(SaveLoad, RealBoxClosedWithoutAnAnswer)
{
    GameHarness h;
    Start(h, 1);
    TForm1& f = h.form();
    SetDialogHandler(nullptr);
    std::vector<QString> texts;
    auto closeTheBox = [&] {
        // Polls until the box is up, as a player takes a moment to close it.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [&, timer] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.push_back(box->text());
                timer->stop();
                timer->deleteLater();
                box->close();
            }
        });
        timer->start(10);
    };
    closeTheBox();
    f.S2Click();
    EXPECT_EQ(f.SavedFlag, 0);
    EXPECT_FALSE(fs::exists(SaveFileName(h, 1)));
    closeTheBox();
    const bool closed = h.Close();
    SetDialogHandler(&h.dialogs);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.Paused, 1);
    // Both boxes showed the question, its carriage return as a line break.
    const QString shown = SaveQuestion(1).replace(QChar('\r'), QChar('\n'));
    EXPECT_EQ(texts, (std::vector<QString>{shown, shown}));
}
