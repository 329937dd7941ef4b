#pragma once
// The main window: the game picture under a menu bar, with the play buttons and gauges
// laid over the bottom of the picture. The game runs on the idle event, one frame every
// 20 ms of the multimedia clock.
#include "controls.h"
#include "game_state.h"

#include "ansi.h"
#include "device.h"
#include "inifile.h"
#include "jumperarc.h"
#include "mouse.h"
#include "scene.h"
#include "sound.h"
#include "textwriter.h"
#include "texture.h"

#include <QCursor>
#include <QMainWindow>
#include <optional>
#include <memory>

class IdleDriver;
class GamePicture;
class QMenu;
class QMenuBar;

class TForm1 : public QMainWindow, public TGameState {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 560;
    static constexpr int kClientHeight = 432;

    // Builds the window as its form description sets it up, then runs FormCreate.
    TForm1();
    ~TForm1() override;

    // --- Components of the form description -------------------------------------------
    TDGCarad DG;
    IdleDriver* ApplicationEvents1 = nullptr;
    std::unique_ptr<TBitBtn> BtnRight, BtnLeft, BtnHint, BtnCancel, BtnPause;
    TDDIDEX DDIDEX1;
    std::unique_ptr<TProgressBar> ProgressBarMissCount, ProgressBarRenzokuFuseikai;
    QMenuBar* MainMenu1 = nullptr;
    std::unique_ptr<TMenuItem> G1, S1, F1, H1, H2, V1, N1, W1, S2, N2, E1;
    TFont FontDialog1;
    std::unique_ptr<TDDSD> DDSD1;
    std::unique_ptr<TMenuItem> MenuMode0, MenuMode1, N3;
    std::unique_ptr<TProgressBar> PBRenzokuPerfectClickCount, PBJumpCount;
    std::unique_ptr<TMenuItem> MenuTalk;
    // The main window's font (the form description's; its face becomes the stock GUI face).
    TFont Font;
    // The window's cursor: 0 the default arrow, 1 the hand cursor.
    int Cursor() const { return cursor_; }
    void SetCursor(int cursor);

    // --- Private fields ---------------------------------------------------------------
    std::unique_ptr<TSXScene> FScene;
    std::unique_ptr<TSXTextWriter> FTileWriter, FInfoWriter, FScoreWriter;
    std::unique_ptr<TDDSDWaveData> FSounds[17];

    // Textures, 34 in all. NoBackTex is never created: no backdrop.
    TDGTexture BackgroundTex, BarrelTex, JumperTexR, JumperTexL, AppleTex, AppleCountTex;
    TDGTexture MsgBack1Tex, MsgBack2Tex;
    TDGTexture TileTex[8], MeaningTex[4], ReadingTex[2];
    TDGTexture SolvedTex, WrongTex, ScoreTex, BestTex;
    TDGTexture BannerTex, Msg1Tex, Msg2Tex;
    TDGTexture MissTex, ConsecWrongTex, PerfectTex, CountdownTex, JumpsTex;
    static constexpr TDGTexture* NoBackTex = nullptr;

    // --- Event handlers ---------------------------------------------------------------
    void FormCreate();
    void FormClose();
    void FormCloseQuery(bool& CanClose);
    void FormDestroy();
    void FormMouseMove(int X, int Y);
    void ApplicationEvents1Idle(bool& Done);

    void BtnRightClick();
    void BtnLeftClick();
    void BtnHintClick();
    void BtnCancelClick();
    void BtnPauseClick();
    void BtnLeftMouseMove();
    void BtnRightMouseMove();
    void BtnHintMouseMove();
    void BtnCancelMouseMove();

    void G1Click();
    void MenuMode0Click();
    void MenuMode1Click();
    void S2Click();
    void E1Click();
    void F1Click();
    void W1Click();
    void MenuTalkClick();
    void H2Click();
    void V1Click();

    // --- Methods ----------------------------------------------------------------------
    void RenderFrame();
    void UpdateAndDraw();

    void LoadArchiveTexture(TDGTexture& Tex, const AnsiString& EntryName);
    void RenderTextTexture(TDGTexture& Tex, TDGTexture* Backdrop, const AnsiString& S, TSXTextWriter& Writer);
    static AnsiString ZeroPad(int32_t Digits, int32_t N);
    void DrawSprite(const TDGTexture& Tex, int32_t X, int32_t Y, uint32_t Color);
    void UpdateBarCaption(TProgressBar& Gauge);

    void StopJumper();
    void ShowGameOver();
    void TryBonus();
    void FillBuiltinIdioms();
    void LoadUserIdioms();
    // Four characters that the tiles give back unchanged, so that the idiom can be answered.
    static bool Answerable(const QString& idiom);
    void NewQuestion();
    void StartRound();
    void NewGameMode0();
    void NewGameMode1();
    void SaveGame(int32_t N);
    // The start-up's reading of mode n's saved-game file into Save[n]: as far as the file
    // goes, the rest zero; all zero without a file.
    void ReadSaveFile(int32_t n);
    // False when the record is damaged or foreign: nothing is loaded and the player is told.
    bool LoadGame(int32_t N);

    // The speech program.
    void TalkStart();
    void TalkStop();
    void Speak(const QString& text);

    // Geometry of the pictures.
    int32_t JumperWidth() const { return int32_t(JumperTexR.Width); }
    int32_t JumperHeight() const { return int32_t(JumperTexR.Height); }
    int32_t BarrelWidth() const { return int32_t(BarrelTex.Width); }
    int32_t BarrelHeight() const { return int32_t(BarrelTex.Height); }
    int32_t StandingX(int barrel) const { return Barrel[barrel].X - (JumperWidth() - BarrelWidth()) / 2; }
    int32_t StandingY() const { return jumperarc::StandingHeight(Barrel[0].Y, JumperHeight()); }
    int ClientWidth() const { return kClientWidth; }
    int ClientHeight() const { return kClientHeight; }

    // The widget that shows the finished frame.
    GamePicture* Picture() const { return picture_; }
    // Until FormCreate has finished, idle calls do nothing.
    bool StartupDone() const { return startupDone_; }
    bool FrameInProgress() const { return frameInProgress_; }
    // Starts the idle driver: the program does, the test harness drives idle calls itself.
    void StartFrameLoop();
    // Ends as the close does when nobody can be asked (a signal from outside): settings
    // written, music freed, the speech program told to quit. No question is asked and no
    // notice waits for an answer; the caller then ends the program.
    void EndWithoutQuestion();
    // Tests answer the font dialog: true and the font changed as if the player confirmed.
    void SetFontDialogHook(std::function<bool(TFont&)> hook) { fontDialogHook_ = std::move(hook); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Stages of the frame, in the order UpdateAndDraw runs them. Those that return bool
    // return true when they end the frame.
    void TitlePrompt();
    void MouseInput();
    bool CountdownStep();
    bool StepTick();
    void TakeOff(int i);
    // The X of the top of the arc of the jump under way; fromStart false once the jump has
    // wrapped past an end of the row and comes in at the other.
    int32_t ArcApexX(bool& fromStart) const;
    // The jump under way worked out from the jumper's place and direction alone (a loaded
    // game does not keep it).
    void WorkOutJumpUnderWay();
    // The first jump of a round, from where the jumper stood.
    void PlanFirstJumpOfRound();
    void SetArrowColours();
    bool JudgeLanding();
    void FadeOut();
    void MidRoundReset();
    void TileStep(int i);
    bool AnswerCheck();
    void RightAnswer(const QString& answer);
    bool WrongAnswer();
    void ClosingSteps();
    void Clear();
    void AppleRefill();
    // Writes one mode's record to its file; false when it could not be written, with the
    // system's reason in *error when asked for.
    bool WriteSaveFile(int32_t mode, const TSaveRecord& record, QString* error = nullptr);
    // The same for a record that goes without tuika.ini (a save of built-in questions, a
    // clear), once a save cut short is finished, under the lock that keeps two copies of
    // the game from saving at once.
    bool WriteRecord(int32_t mode, const TSaveRecord& record, QString* error);
    // The player's idioms of mode's saved game as its record goes with them; nullopt, the
    // player told why, when they cannot be read.
    std::optional<TIniFile> SavedQuestions(int32_t mode);
    void HintFollowUp();
    void PlaySound(int channel);
    void ArrowClick(bool left);
    void SwitchMode(int32_t mode);
    void NewGame(int32_t mode);
    bool ExecuteFontDialog(TFont& font);
    std::string TalkProgram() const;
    // The speech program's "window" is the process the start command started, while it runs.
    pid_t FindTalkWindowProc(pid_t process) const;
    // Pauses as the pause button does; the close question keeps the readings shown.
    void PauseGame(bool hideReadings);
    bool TileFlying() const;
    // The counters and scores, rendered from their values.
    void RenderSolved();
    void RenderWrong();
    void RenderScore();
    void RenderBest();
    void RenderCounters();
    void RenderAppleCount(int32_t shown);
    // count apples available, none laid.
    void ResetApples(int32_t count);
    // The meaning of idiom k on one line, or split after 25 characters, rendered.
    void SplitMeaning(int k);
    // Renders tile b's character and centres the tile on its barrel.
    void PlaceTile(int b, const QString& character);
    void CentreTile(int b);
    // A gauge's caption from the position it holds.
    void RenderBarCaption(TProgressBar& Gauge);
    bool BarrelHit(int i, QPoint p) const;
    bool SaveFileExists(int32_t mode) const;
    void ProcessMessages();
    // A notice of the close: a message box, or a line on standard error when nobody can
    // be asked.
    void CloseNotice(const QString& text);
    QString AnsPrefix(int n) const;

    void BuildForm();
    void BuildMenu();
    void SetCheckByMode();
    // Runs a handler as the class library does: an exception that leaves it shows the
    // error box and the program carries on; a failure of the drawing layer ends it.
    void Guarded(const std::function<void()>& handler);

    GamePicture* picture_ = nullptr;
    std::optional<QCursor> handCursor_;
    // A saved-game file that exists but could not be read counts as missing.
    bool unreadableSave_[2] = {false, false};
    std::function<bool(TFont&)> fontDialogHook_;
    QMenu* menuG1_ = nullptr;
    QMenu* menuS1_ = nullptr;
    QMenu* menuH1_ = nullptr;
    int cursor_ = 0;
    bool startupDone_ = false;
    bool frameInProgress_ = false;
    bool closing_ = false;
    // Nobody can answer: notices of the close go to standard error instead.
    bool askNothing_ = false;
    bool destroyed_ = false;
};

// Whether a record holds only values the game itself writes for that mode.
bool ValidSaveRecord(const TSaveRecord& record, int32_t mode);

// The best score of an image, whatever else it holds: one that play cannot reach (below 0,
// or more than the six digits shown) counts as 0.
int32_t BestScoreOf(const TSaveRecord& record);

// The saved-game file of a mode, relative to the program folder.
std::string SaveFileName(int32_t mode);

// The player's idioms that are questions of a saved game, by question slot.
inline constexpr const char* kQuestionsFileName = "Data/tuika.ini";

// Beside tuika.ini while a save with the player's idioms is under way: what undoes the
// save's first file should it never reach its second.
inline constexpr const char* kUndoFileName = "Data/tuika.ini.undo";

// How long a save, or the continuing of one, waits for another copy of the game that is
// saving in the same folder: its two files take a few disk writes.
inline constexpr int kSavePatienceMs = 2000;

// What finishing a save cut short found.
struct TSaveCutShort {
    enum class TStep { Read, Write, Remove };
    // What stands in the way of a save, or of reading the player's idioms of one: errno's
    // value (or kNotRegularFile), 0 when nothing; the file, relative to the program
    // folder; and what failed there.
    int error = 0;
    std::string file;
    TStep step = TStep::Read;
    // Set when tuika.ini is newer than the records on disk (its save never committed) and
    // could not be put back: what it held before, nullopt when there was no file. It is
    // what goes with the records, for reading.
    std::optional<std::optional<std::string>> iniBefore;
};

// Finishes a save of the player's idioms that was cut short (by a kill, a power cut) in the
// program folder appDir: tuika.ini gets its old bytes back unless the record of that save
// reached its file, and the undo file goes. Where something cannot be read or written,
// what can be done is done and the rest is left for a later call. The caller holds the
// folder lock of Data/.
TSaveCutShort FinishSaveCutShort(const std::string& appDir);

// The one main window of the program.
extern TForm1* Form1;
