// Start-up, the settings file, the speech program and shutdown.
#include "files.h"
#include "harness.h"

#include "inifile.h"
#include "picture.h"


#include <QFile>
#include <gtest/gtest.h>

namespace {

// Opens the settings file afresh on each call, so a check after Close sees what the close has just
// written. A key that is absent comes back as "<missing>", which matches none of the values the
// tests expect and so cannot pass for an empty one.
QString Ini(const std::string& dir, const char* section, const char* key)
{
    return FromAnsi(TIniFile(dir + "Data/Settei.ini").ReadString(section, key, "<missing>"));
}

} // namespace

// Uses EXPECT throughout, so one run lists each value that differs. The test runs no frame itself:
// the jumper is already marked as moving, and the position checks below hold only for where
// start-up puts it.
TEST(StartUp, TitleScreenState)
{
    GameHarness h;
    TForm1& f = h.form();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("ぽむてらん"));
    EXPECT_EQ(f.Mode, 1);
    EXPECT_EQ(f.Waiting, 1);
    EXPECT_EQ(f.SavedFlag, 1);
    EXPECT_EQ(f.ShowBanner, 1);
    EXPECT_EQ(f.ShowMsg2, 1);
    EXPECT_EQ(f.RecordVisible, 1);
    EXPECT_EQ(f.TargetBarrel, -1);
    EXPECT_EQ(f.ForcedBarrel, -1);
    EXPECT_EQ(f.JumperAlpha, 255);
    EXPECT_EQ(f.Jumper.Moving, 1);
    EXPECT_EQ(f.Jumper.Visible, 1);
    // Start-up may face the jumper either way, so only the agreement of speed and direction is
    // checked: 2 pixels to the right, -2 to the left.
    EXPECT_EQ(f.Jumper.VX, f.Jumper.DirLeft == 0 ? 2 : -2);
    EXPECT_GE(f.StepInterval, 18);
    EXPECT_LE(f.StepInterval, 21);
    EXPECT_EQ(f.PickEnabled, 0);

    // The barrels centred in the row, 20 pixels apart, the jumper standing on barrel 0.
    const int w = f.BarrelWidth();
    // Eight barrels and seven gaps of 20 (140 in all) are centred in 560. With w = 40 the row is
    // 460 wide, x0 is 50 and the last barrel starts at 50 + 7 * 60 = 470, leaving 50 on the right
    // as well.
    const int x0 = (560 - (8 * w + 140)) / 2;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(f.Barrel[i].X, x0 + i * (w + 20));
        EXPECT_EQ(f.Barrel[i].Y, 280);
    }
    // Half the difference in width centres the jumper over the barrel, whichever of the two is
    // wider. Its lower edge comes to 285, 5 pixels below the barrel's top edge at 280.
    EXPECT_EQ(f.Jumper.X, f.Barrel[0].X - (f.JumperWidth() - w) / 2);
    EXPECT_EQ(f.Jumper.Y, 280 - f.JumperHeight() + 5);

    // Every tile texture has the size of "四" in the tile font; the slots follow from it.
    const int tw = f.FTileWriter->TextWidth(ToAnsi(QStringLiteral("四")));
    for (const TDGTexture& t : f.TileTex) {
        EXPECT_EQ(int(t.Width), tw);
        EXPECT_EQ(int(t.Height), f.FTileWriter->TextHeight(ToAnsi(QStringLiteral("四"))));
    }
    for (int k = 0; k < 4; ++k) {
        // The slots stand side by side without a gap, one tile width apart: with tw = 37 they
        // start at 20, 57, 94 and 131.
        EXPECT_EQ(f.AnsSlot[k].X, 20 + k * tw);
        EXPECT_EQ(f.AnsSlot[k].Y, 30);
    }
    // No tile is shown on the title screen.
    for (const TSprite& t : f.Tile)
        EXPECT_EQ(t.Visible, 0);

    // Apples 0 to 4 available and not laid; 5 to 9 all zero.
    EXPECT_EQ(f.AppleCount, 5);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(f.Apple[i].BarrelIdx, i < 5 ? -1 : 0);
        EXPECT_EQ(f.Apple[i].Active, i < 5 ? 1 : 0);
    }
    EXPECT_EQ(f.ApplesAt[0], 5);
    EXPECT_EQ(f.ApplesAt[1], 0);
    EXPECT_EQ(f.ApplesAt[2], 0);

    // The counters' textures are sized to their texts.
    auto width = [&](TSXTextWriter& w, const QString& s) {
        // Italic text gets half the width of an "a" on top of its own, in whole pixels: 60 wide
        // with an "a" of 9 gives 64. The writer parameter w hides the barrel width w above.
        return w.TextWidth(ToAnsi(s)) + (w.Font.Italic ? w.TextWidth("a") / 2 : 0);
    };
    EXPECT_EQ(int(f.SolvedTex.Width), width(*f.FScoreWriter, QStringLiteral("正解:000")));
    EXPECT_EQ(int(f.WrongTex.Width), width(*f.FScoreWriter, QStringLiteral("不正解:000")));
    EXPECT_EQ(int(f.ScoreTex.Width), width(*f.FScoreWriter, QStringLiteral("000000")));
    EXPECT_EQ(int(f.AppleCountTex.Width), width(*f.FInfoWriter, QStringLiteral("残り:5")));
    // Gauge captions stay empty until the first round.
    EXPECT_EQ(f.MissTex.Width, 0u);

    // The controls as the form description leaves them.
    for (TBitBtn* b : {f.BtnLeft.get(), f.BtnRight.get(), f.BtnHint.get(), f.BtnCancel.get(), f.BtnPause.get()})
        EXPECT_FALSE(b->Enabled());
    EXPECT_FALSE(f.G1->Enabled());
    EXPECT_FALSE(f.S1->Enabled());
    EXPECT_FALSE(f.H1->Enabled());
    EXPECT_FALSE(f.S2->Enabled());
    EXPECT_TRUE(f.MenuMode1->Checked());
    EXPECT_FALSE(f.MenuMode0->Checked());
    EXPECT_EQ(f.ProgressBarMissCount->Max(), 10);
    // The miss gauge starts full, while the jump gauge below starts empty.
    EXPECT_EQ(f.ProgressBarMissCount->Position(), 10);
    EXPECT_EQ(f.PBJumpCount->Max(), 50);
    EXPECT_EQ(f.PBJumpCount->Position(), 0);
    EXPECT_EQ(f.Cursor(), 0);
    EXPECT_EQ(f.BtnRight->FontColor(), clRed);
    EXPECT_EQ(f.BtnHint->FontColor(), clBlue);
}

TEST(StartUp, WritersTakeTheStockFaceAndPixelSizes)
{
    GameHarness h;
    TForm1& f = h.form();
    const QString stock = StockGuiFontFace();
    EXPECT_EQ(f.FTileWriter->Font.Name, stock);
    EXPECT_EQ(f.FTileWriter->Font.Height, -37);
    EXPECT_TRUE(f.FTileWriter->Font.Bold);
    EXPECT_FALSE(f.FTileWriter->Font.Italic);
    EXPECT_EQ(f.FInfoWriter->Font.Height, -16);
    EXPECT_TRUE(f.FInfoWriter->Font.Italic);
    EXPECT_EQ(f.FScoreWriter->Font.Height, -27);
    EXPECT_EQ(f.FTileWriter->Font.Charset, SHIFTJIS_CHARSET);
}

// The settings file: what start-up takes from it, and what the close writes.
struct SettingsCase {
    // Also the last part of the test's name, through the lambda at the instantiation, so it must
    // be unique and hold only letters, digits or underscores.
    const char* name;
    std::string file;         // empty: no file
    bool faceTaken;           // the two writers take IPAGothic
    int charset;              // their character set afterwards
    bool talk;                // MenuTalk's check mark
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SettingsCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class Settings : public testing::TestWithParam<SettingsCase> {};

// Goes once round the settings: the file is laid down before the window exists, the writers and
// the menu item are checked, then the close writes the file and it is read back.
TEST_P(Settings, StartUpTakesWhatIsValid)
{
    const SettingsCase& c = GetParam();
    GameHarness h({.prepare = [&](const std::string& dir) {
        if (!c.file.empty())
            WriteBytes(dir + "Data/Settei.ini", c.file);
    }});
    TForm1& f = h.form();
    const QString face = c.faceTaken ? QStringLiteral("IPAGothic") : StockGuiFontFace();
    EXPECT_EQ(f.FTileWriter->Font.Name, face);
    EXPECT_EQ(f.FInfoWriter->Font.Name, face);
    EXPECT_EQ(f.FTileWriter->Font.Charset, c.charset);
    EXPECT_EQ(f.FInfoWriter->Font.Charset, c.charset);
    // The score writer never takes the setting.
    EXPECT_EQ(f.FScoreWriter->Font.Name, StockGuiFontFace());
    EXPECT_EQ(f.MenuTalk->Checked(), c.talk);

    // Must come before the reads below: until the close has written the file, they would find what
    // prepare put there, or nothing.
    ASSERT_TRUE(h.Close());
    // What is written is the face in use, not the one read: in the case "notInstalled" the name
    // "No Such Face" is replaced by the stock face, and its character set 1 by 128.
    EXPECT_EQ(Ini(h.dir(), "Font", "Name"), face);
    EXPECT_EQ(Ini(h.dir(), "Font", "Charset"), QString::number(c.charset));
    EXPECT_EQ(Ini(h.dir(), "Talk", "Value"), c.talk ? "1" : "0");
}

// The character set counts only together with an accepted face, and the face name must match in
// case. A value that is no number falls back by itself: with "abc" the face is still taken and the
// set is 128. Only a Talk value of 0 turns speech off here; "x" and 7 leave it on. The cases that
// take the face need IPAGothic installed where the tests run.
INSTANTIATE_TEST_SUITE_P(
    StartUp, Settings,
    testing::Values(SettingsCase{"none", "", false, 128, true},
                    SettingsCase{"installed", "[Font]\r\nName=IPAGothic\r\nCharset=1\r\n[Talk]\r\nValue=0\r\n", true, 1,
                                 false},
                    SettingsCase{"installedNoCharset", "[Font]\r\nName=IPAGothic\r\n", true, 128, true},
                    SettingsCase{"notInstalled", "[Font]\r\nName=No Such Face\r\nCharset=1\r\n", false, 128, true},
                    SettingsCase{"caseDiffers", "[Font]\r\nName=ipagothic\r\nCharset=1\r\n", false, 128, true},
                    SettingsCase{"notANumber", "[Font]\r\nName=IPAGothic\r\nCharset=abc\r\n[Talk]\r\nValue=x\r\n",
                                 true, 128, true},
                    SettingsCase{"otherNumber", "[Talk]\r\nValue=7\r\n", false, 128, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The file starts without the sections the close writes, so they have to be added around the
// comment line and the unknown section.
TEST(StartUp, CloseKeepsOtherLinesOfTheSettingsFile)
{
    GameHarness h({.prepare = [](const std::string& dir) {
        WriteBytes(dir + "Data/Settei.ini", "; mine\r\n[Other]\r\nKey=Value\r\n");
    }});
    ASSERT_TRUE(h.Close());
    const std::string text = ReadBytes(h.dir() + "Data/Settei.ini");
    EXPECT_NE(text.find("; mine"), std::string::npos);
    EXPECT_NE(text.find("Key=Value"), std::string::npos);
    EXPECT_EQ(Ini(h.dir(), "Talk", "Value"), "1");
}

TEST(StartUp, WithoutTheSpeechProgramSpeechIsOffAndStaysOff)
{
    GameHarness h({.withSpeech = false});
    EXPECT_FALSE(h->MenuTalk->Checked());
    EXPECT_FALSE(h->MenuTalk->Enabled());
    EXPECT_TRUE(h.launcher.commands.empty());
    ASSERT_TRUE(h.Close());
    // The 0 comes from the unchecked item. Settings above shows that such a value keeps speech off
    // at a start-up where the program is present.
    EXPECT_EQ(Ini(h.dir(), "Talk", "Value"), "0");
    EXPECT_TRUE(h.launcher.commands.empty());
}

TEST(StartUp, SpeechProgramIsStartedAndToldToQuitWithArgumentVectors)
{
    GameHarness h;
    const std::string program = h.dir() + "softalk/SofTalk.exe";
    ASSERT_EQ(h.launcher.commands.size(), 1u);
    // The path and the argument are separate elements, so the folder's name needs no quoting.
    EXPECT_EQ(h.launcher.commands[0], (std::vector<std::string>{program, "/X:1/V:100"}));
    EXPECT_NE(h->TalkWnd, 0);

    h->Speak(QStringLiteral("いっしんふらん、心を\"一つ\"のこと"));
    ASSERT_EQ(h.launcher.commands.size(), 2u);
    // The double quotes are dropped from the spoken text, the Japanese comma stays, and the whole
    // text is a single argument after "/W:".
    EXPECT_EQ(h.launcher.commands[1],
              (std::vector<std::string>{program, "/W:" + ToAnsi(QStringLiteral("いっしんふらん、心を一つのこと"))}));

    ASSERT_TRUE(h.Close());
    ASSERT_EQ(h.launcher.commands.size(), 3u);
    EXPECT_EQ(h.launcher.commands[2], (std::vector<std::string>{program, "/close2"}));
    EXPECT_TRUE(h.dialogs.told.empty());
}

TEST(StartUp, SpeechIsSilentWhileTheItemIsUnchecked)
{
    GameHarness h;
    h->MenuTalkClick();
    EXPECT_FALSE(h->MenuTalk->Checked());
    h->Speak(QStringLiteral("よみ"));
    // The one command is still the start command from start-up; Speak added none.
    EXPECT_EQ(h.launcher.commands.size(), 1u);
    h->MenuTalkClick();
    EXPECT_TRUE(h->MenuTalk->Checked());
}

// The first window starts the program normally; only the one made by Restart meets the failure.
// The item stays enabled because the program is there, unlike in the test without it, and TalkWnd
// is 0, so the close has nothing to tell to quit.
TEST(StartUp, SpeechProgramThatFailsToStartIsReportedAndGetsNoQuitCommand)
{
    GameHarness h({.prepare = [](const std::string&) {}});
    // A second window on a launcher that fails.
    h.launcher.failStarts = true;
    h.launcher.commands.clear();
    h.Restart();
    EXPECT_EQ(h.dialogs.told.back(), QStringLiteral("SofTalkの起動に失敗しました。"));
    EXPECT_TRUE(h->MenuTalk->Enabled());
    EXPECT_EQ(h->TalkWnd, 0);
    // Cleared again so that the last check counts only what the close itself launches.
    h.launcher.commands.clear();
    ASSERT_TRUE(h.Close());
    EXPECT_TRUE(h.launcher.commands.empty());
}

TEST(StartUp, QuitCommandOnlyWhileTheSpeechProgramRuns)
{
    GameHarness h;
    // The program was started and then counts as ended, so having been started once is not enough
    // for a quit command.
    h.launcher.alive = false;
    h.launcher.commands.clear();
    ASSERT_TRUE(h.Close());
    EXPECT_TRUE(h.launcher.commands.empty());
}

TEST(StartUp, ShortSavedGameFillsOnlyItsLeadingBytes)
{
    GameHarness h({.prepare = [](const std::string& dir) {
        // The file stops right after BestScore, whose bytes begin at 516. The low byte comes
        // first: 0x39, 0x30, 0, 0 read as 0x3039, which is 12345.
        std::string bytes(520, '\0');
        bytes[516] = char(0x39);
        bytes[517] = char(0x30);
        WriteBytes(dir + "Data/Mode0.dat", bytes);
    }});
    const TSaveRecord& r = h->Save[0];
    EXPECT_EQ(r.BestScore, 0x3039);
    EXPECT_EQ(r.ConsecWrong, 0);
    EXPECT_EQ(r.ApplesAt[2], 0);
    const TSaveRecord zero{};
    // No Mode1.dat was written, so the second record must be zero in every byte.
    EXPECT_EQ(std::memcmp(&h->Save[1], &zero, sizeof zero), 0);
}

TEST(StartUp, SavedGameLongerThanARecordIsReadToItsSize)
{
    GameHarness h({.prepare = [](const std::string& dir) {
        std::string bytes(1000, char(1));
        WriteBytes(dir + "Data/Mode1.dat", bytes);
    }});
    // Each byte of the file is 1, so a 32-bit field that was filled reads 0x01010101. The surplus
    // bytes must not make the load fail.
    EXPECT_EQ(h->Save[1].ApplesAt[2], 0x01010101);
}

TEST(StartUp, MissingBackgroundIsReportedAndTheGameGoesOn)
{
    GameHarness h({.prepare = [](const std::string& dir) { std::remove((dir + "Data/haikei.jpg").c_str()); }});
    // Has to stop the test on failure, since the next line takes the first message.
    ASSERT_FALSE(h.dialogs.told.empty());
    EXPECT_TRUE(h.dialogs.told[0].contains(QStringLiteral("haikei.jpg")));
    EXPECT_EQ(h->BackgroundTex.Width, 0u);
    h.Frames(3);
    EXPECT_TRUE(h->StartupDone());
}

TEST(StartUp, MissingSoundsAndCursorStaySilentAndTheArrow)
{
    GameHarness h({.prepare = [](const std::string& dir) {
        std::remove((dir + "Data/decide.wav").c_str());
        std::remove((dir + "Data/hand.cur").c_str());
    }});
    EXPECT_FALSE(h->FSounds[5]->Loaded());
    h->SetCursor(1);
    // The cursor number that was set is kept even though its picture is missing; only the shape
    // shown falls back to the arrow.
    EXPECT_EQ(h->Cursor(), 1);
    EXPECT_EQ(h->Picture()->cursor().shape(), Qt::ArrowCursor);
}

TEST(StartUp, HandCursorComesFromItsFile)
{
    GameHarness h;
    h->SetCursor(1);
    EXPECT_EQ(h->Picture()->cursor().shape(), Qt::BitmapCursor);
    h->SetCursor(0);
    EXPECT_EQ(h->Picture()->cursor().shape(), Qt::ArrowCursor);
}
