// Start-up and shutdown of the main window.
#include "form1.h"

#include "appdir.h"
#include "clock.h"
#include "cursorfile.h"
#include "dialogs.h"
#include "filetext.h"
#include "folderlock.h"
#include "inifile.h"
#include "jpegfile.h"
#include "mp3.h"
#include "random.h"
#include "readfile.h"
#include "replacefile.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

namespace {

const char* const kSoundFiles[9] = {"Data/seikai.wav", "Data/fuseikai.wav", "Data/bonus.wav",
                                    "Data/get.wav",    "Data/error.wav",    "Data/decide.wav",
                                    "Data/piko1.wav",  "Data/gameover.wav", "Data/bonusget.wav"};

// Every file the game and its text window write.
const std::string kWrittenFiles[] = {"Data/Settei.ini", SaveFileName(0), SaveFileName(1), kQuestionsFileName,
                                     kUndoFileName,     "追加問題.txt"};

std::string SoundFile(int i)
{
    return i < 9 ? kSoundFiles[i] : "Data/piano" + std::to_string(i - 8) + ".wav";
}

} // namespace

void TForm1::FormCreate()
{
    // The device took the client size when the window was built; the order below is the
    // one the game's parts need: each uses only what comes before it.
    show();
    FScene = std::make_unique<TSXScene>(DG);
    timeBeginPeriod(1);
    // Every file of the game is named from the program folder.
    AppDir = ApplicationExeDir();
    // A write that a kill cut short leaves its temporary file beside the one it replaces.
    for (const std::string& file : kWrittenFiles)
        RemoveStaleReplacements(AppDir + file);
    // Without the cursor file the hand stays the default arrow.
    handCursor_ = LoadCursorFromFile(AppDir + "Data/hand.cur");
    // The three text writers start with the system's face; the settings may change two.
    Font.Name = StockGuiFontFace();
    FTileWriter = std::make_unique<TSXTextWriter>();
    FTileWriter->Font = Font;
    FInfoWriter = std::make_unique<TSXTextWriter>();
    FInfoWriter->Font = Font;
    FInfoWriter->Font.SetSize(12);
    FInfoWriter->Font.Bold = FInfoWriter->Font.Italic = true;
    FScoreWriter = std::make_unique<TSXTextWriter>();
    FScoreWriter->Font = Font;
    FScoreWriter->Font.SetSize(20);
    FScoreWriter->Font.Bold = FScoreWriter->Font.Italic = true;
    // Sound i always plays on channel i; one that cannot be loaded stays silent.
    for (int i = 0; i < 17; ++i)
        FSounds[i] = std::make_unique<TDDSDWaveData>(*DDSD1, AppDir + SoundFile(i));
    for (int i = 0; i < 17; ++i)
        DDSD1->Channel(i).setWaveData(FSounds[i].get());
    // The settings. A file that is missing or cannot be read gives every default, which
    // leaves the writers and the speech item as they are.
    {
        TIniFile ini(AppDir + "Data/Settei.ini");
        const QString face = FromAnsi(ini.ReadString("Font", "Name", ToAnsi(Font.Name)));
        // The writers keep the name as the player chose it, in whichever language that
        // was: the close writes it back, and drawing finds the font under any of its names.
        if (IsInstalledFace(face)) {
            const int charset = ini.ReadInteger("Font", "Charset", SHIFTJIS_CHARSET);
            FTileWriter->Font.Charset = charset;
            FTileWriter->Font.Name = face;
            FInfoWriter->Font.Charset = charset;
            FInfoWriter->Font.Name = face;
        }
        MenuTalk->SetChecked(ini.ReadBool("Talk", "Value", true));
    }
    // The speech program, before anything can ask it to speak.
    TalkStart();
    // The saved games. A save that was cut short between its two files is finished first,
    // unless another copy of the game is saving now; what cannot be finished now, the
    // next save or the continuing of a game with the player's idioms finishes.
    {
        const FolderLock lock(AppDir + "Data", kSavePatienceMs);
        if (!lock.Busy())
            FinishSaveCutShort(AppDir);
    }
    for (int n = 0; n < 2; ++n)
        ReadSaveFile(n);
    // Textures, and the layout of barrels and answer places that their sizes give.
    int backgroundError = 0;
    if (std::optional<QImage> bg = DecodeJpegFile(AppDir + "Data/haikei.jpg", &backgroundError)) {
        BackgroundTex.LoadFromBitmap(*bg);
    } else {
        // The game is playable without its background: white shows instead.
        ShowMessage(QStringLiteral("背景の画像「Data/haikei.jpg」を読み込めません。背景なしで続けます。") +
                    (backgroundError != 0 ? QChar('\r') + SystemReason(backgroundError) : QString()));
    }
    LoadArchiveTexture(BarrelTex, "taru.bmp");
    const int32_t w = BarrelWidth();
    const int32_t x0 = (ClientWidth() - (8 * w + 7 * jumperarc::BarrelGap)) / 2;
    for (int i = 0; i < 8; ++i) {
        Barrel[i].X = x0 + i * (w + jumperarc::BarrelGap);
        Barrel[i].Y = 280;
    }
    LoadArchiveTexture(JumperTexR, "pyokuru0.bmp");
    LoadArchiveTexture(JumperTexL, "pyokuru1.bmp");
    JumperTexR.SetColorKey(Rect(0, 0, int32_t(JumperTexR.Width), int32_t(JumperTexR.Height)), 0xFFFF0000u);
    JumperTexL.SetColorKey(Rect(0, 0, int32_t(JumperTexL.Width), int32_t(JumperTexL.Height)), 0xFFFF0000u);
    Jumper.X = Barrel[0].X - (JumperWidth() - w) / 2;
    Jumper.Y = Barrel[0].Y - JumperHeight() + 5;
    Jumper.Visible = 1;
    JumperAlpha = 255;
    LoadArchiveTexture(AppleTex, "apple.bmp");
    AppleCount = 5;
    ApplesAt[0] = 5;
    for (int i = 0; i < AppleCount; ++i) {
        Apple[i].BarrelIdx = -1;
        Apple[i].Active = 1;
    }
    RenderAppleCount(AppleCount);
    ForcedBarrel = -1;
    for (TDGTexture& t : TileTex)
        RenderTextTexture(t, NoBackTex, ToAnsi(QStringLiteral("四")), *FTileWriter);
    RenderSolved();
    RenderWrong();
    RenderScore();
    RenderBest();
    RecordVisible = 1;
    for (int k = 0; k < 4; ++k) {
        AnsSlot[k].X = 20 + k * int32_t(TileTex[k].Width);
        AnsSlot[k].Y = 30;
    }
    TargetBarrel = -1;
    // The idioms: the built-in table first, then the player's own after it.
    FillBuiltinIdioms();
    LoadUserIdioms();
    vbmp3_init();
    // No random number is drawn before this.
    Randomize();
    // The title screen, in the random-jump mode, until the first arrow click.
    SavedFlag = 1;
    Waiting = 1;
    StartTime = timeGetTime();
    LoadArchiveTexture(BannerTex, "title.bmp");
    ShowBanner = 1;
    LoadArchiveTexture(Msg2Tex, "rogo.bmp");
    ShowMsg2 = 1;
    Mode = 1;
    Jumper.DirLeft = Random(2);
    Jumper.VX = Jumper.DirLeft == 0 ? 2 : -2;
    StartRound();
    startupDone_ = true;
}

void TForm1::ReadSaveFile(int32_t n)
{
    Save[n] = TSaveRecord{};
    unreadableSave_[n] = false;
    const std::string name = SaveFileName(n);
    // A file that opens but fails to read counts as one that does not open. A short one
    // fills the record as far as it goes; the rest stays zero, and nothing past a record
    // is read.
    std::string bytes;
    int error;
    if (!ReadFileBytes(AppDir + name, bytes, error, sizeof(TSaveRecord))) {
        if (error == ENOENT)
            return;
        // Go on as if there were no saved game for that mode: nothing is lost, the file
        // stays as it is until that mode is saved or cleared.
        unreadableSave_[n] = true;
        ShowMessage(QStringLiteral("「%1」を開けません。このモードは最初から始まります。\r%2")
                        .arg(QString::fromStdString(name), SystemReason(error)));
        return;
    }
    std::memcpy(&Save[n], bytes.data(), bytes.size());
}

void TForm1::FormClose()
{
    vbmp3_free();
    std::optional<QString> reason;
    try {
        // One replacement for the three keys: a kill between them would leave a file
        // that is neither the old one nor the new one.
        TIniFile(AppDir + "Data/Settei.ini")
            .WriteValues({{"Font", "Name", ToAnsi(FTileWriter->Font.Name)},
                          {"Font", "Charset", std::to_string(FTileWriter->Font.Charset)},
                          {"Talk", "Value", MenuTalk->Checked() ? "1" : "0"}});
    } catch (const EIniFileException& e) {
        reason = SystemReason(e.Error());
    } catch (const std::bad_alloc&) {
        reason = SystemReason(ENOMEM);
    }
    // The close always completes; the player learns why the settings will not last.
    if (reason)
        CloseNotice(QStringLiteral("設定ファイル「Data/Settei.ini」に書き込めません。今回の設定は保存されません。\r") + *reason);
    TalkStop();
}

void TForm1::FormDestroy()
{
    destroyed_ = true;
    timeEndPeriod(1);
    FScene.reset();
    FTileWriter.reset();
    FInfoWriter.reset();
    FScoreWriter.reset();
    for (auto& s : FSounds)
        s.reset();
    // The textures are members and go with the window.
}
