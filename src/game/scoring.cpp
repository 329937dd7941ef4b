// What a judged group brings: points, counters, banners, checkpoints, the clear, the game
// over, and the reset for the round's second idiom.
#include "form1.h"

#include "clock.h"
#include "dialogs.h"
#include "filetext.h"
#include "mp3.h"
#include "random.h"
#include "replacefile.h"

// The caller's counters are read before they change: the points use Misses and HintUsed as the
// judged group left them. The checkpoint comes after the points and any bonus, so it holds them,
// and ClosingSteps runs last.
void TForm1::RightAnswer(const QString& answer)
{
    PlaySound(0);
    LoadArchiveTexture(BannerTex, "seikai.bmp");
    ShowBanner = 1;
    Solved += 1;
    RenderSolved();
    // Each miss takes a tenth off, and a hint halves the rest: 3 misses give 7 * 100 = 700 points,
    // or 350 with the hint.
    Score += (10 - Misses) * (HintUsed == 1 ? 50 : 100);
    if (Perfects == 4) {
        PlaySound(8);
        Score += 10000;
        if (Mode == 1)
            AppleRefill();
        PerfectBlink = 1;
        PerfectBlinkTime = timeGetTime();
    }
    RenderScore();
    ConsecWrong = 0;
    UpdateBarCaption(*ProgressBarRenzokuFuseikai);
    for (int j = 0; j < 2; ++j) {
        ShowMeaning[j] = 0;
        if (answer == CurIdiom[j]) {
            ShowMeaning[j] = 1;
            ShowReading[j] = 1;
            IdiomDone[j] = 1;
            if (MenuTalk->Checked())
                Speak(CurReading[j] + QStringLiteral("、") + MeaningLine[2 * j] + MeaningLine[2 * j + 1]);
        }
    }
    // Solved rises by one per right answer, so equality catches each milestone as it is reached.
    // This banner replaces the one loaded above.
    if (Solved == 10 || Solved == 20) {
        LoadArchiveTexture(BannerTex, std::to_string(Solved) + "toppa.bmp");
        ShowBanner = 1;
        // Slot 1 is for 10 solved and slot 2 for 20, the same division by ten that ShowGameOver
        // uses to name the restart point.
        const int c = Solved / 10;
        if (Mode == 1) {
            AppleRefill();
            ApplesAt[c] = AppleCount;
        }
        ScoreAt[c] = Score;
        WrongAt[c] = Wrong;
    }
    if (Solved == 30)
        Clear();
    ClosingSteps();
}

void TForm1::AppleRefill()
{
    // Adds five but stops at ten: 3 becomes 8, 7 becomes 10.
    AppleCount = AppleCount + 5 < 10 ? AppleCount + 5 : 10;
    for (int i = 0; i < AppleCount; ++i) {
        Apple[i].Active = 1;
        // -1 means on no barrel, so every counted apple is in hand again.
        Apple[i].BarrelIdx = -1;
    }
    RenderAppleCount(AppleCount);
}

bool TForm1::WriteSaveFile(int32_t mode, const TSaveRecord& record, QString* error)
{
    int e = 0;
    if (!ReplaceFile(AppDir + SaveFileName(mode),
                     std::string(reinterpret_cast<const char*>(&record), sizeof record), &e)) {
        if (error)
            *error = SystemReason(e);
        return false;
    }
    // Cleared only after the replacement succeeded; a failed write leaves the mark as it was.
    unreadableSave_[mode & 1] = false;
    return true;
}

void TForm1::Clear()
{
    Cleared = 1;
    vbmp3_close();
    vbmp3_open((AppDir + "Data/tamsp13.mp3").c_str(), Mp3Info);
    vbmp3_play();
    S2->SetEnabled(false);
    StopJumper();
    BtnPause->SetEnabled(false);
    // BestScore must be raised before it is copied into the record below, or the file would keep
    // the old best.
    if (Score > BestScore) {
        BestScore = Score;
        NewRecord = 1;
        RecordBlinkTime = timeGetTime();
    }
    TSaveRecord& rec = Save[Mode & 1];
    rec.Cleared = 1;
    rec.BestScore = BestScore;
    if (QString reason; !WriteRecord(Mode, rec, &reason))
        ShowMessage(QStringLiteral("「%1」に書き込めません。今回の記録は保存されません。\r")
                        .arg(QString::fromStdString(SaveFileName(Mode))) +
                    reason);
    LoadArchiveTexture(BannerTex, "kaiden.bmp");
    ShowBanner = 1;
    const QString line1 =
        (NewRecord ? QStringLiteral("記録更新") : QString()) + QStringLiteral("おめでとうございます。");
    RenderTextTexture(Msg1Tex, &MsgBack1Tex, ToAnsi(line1), *FInfoWriter);
    ShowMsg1 = 1;
    RenderTextTexture(Msg2Tex, &MsgBack2Tex, ToAnsi(QStringLiteral("矢印ボタンを押すとゲームを再開します。")),
                      *FInfoWriter);
    ShowMsg2 = 1;
    BtnLeft->SetEnabled(true);
    BtnRight->SetEnabled(true);
}

// Returns true when this mistake ended the game. That path skips ClosingSteps, so it sets
// AnsCheckDone itself.
bool TForm1::WrongAnswer()
{
    PlaySound(1);
    LoadArchiveTexture(BannerTex, "fuseikai.bmp");
    ShowBanner = 1;
    // Takes back the RoundScore points along with the 1000 penalty, before ClosingSteps zeroes
    // RoundScore. With 2500 and a RoundScore of 300, 1200 remain; a result below zero becomes 0.
    Score = Score - 1000 - RoundScore;
    if (Score < 0)
        Score = 0;
    RenderScore();
    Wrong += 1;
    RenderWrong();
    ConsecWrong += 1;
    UpdateBarCaption(*ProgressBarRenzokuFuseikai);
    if (ConsecWrong >= 5) {
        PlaySound(7);
        GameOver = 1;
        ShowGameOver();
        AnsCheckDone = 1;
        return true;
    }
    ClosingSteps();
    return false;
}

void TForm1::ClosingSteps()
{
    AnsCheckDone = 1;
    RoundOver = 1;
    RoundScore = 0;
    // Four answers are the first idiom: RoundEndTime starts the wait that MidRoundReset checks.
    // Eight complete the round, and the arrows are enabled instead.
    if (AnsCount == 4 && Solved < 30) {
        BtnHint->SetEnabled(false);
        RoundEndTime = timeGetTime();
        if (Mode == 0)
            StepInterval = RandomRange(20, 50);
    }
    if (AnsCount == 8) {
        AnsCount = 0;
        BtnHint->SetEnabled(false);
        BtnLeft->SetEnabled(true);
        BtnRight->SetEnabled(true);
    }
}

void TForm1::MidRoundReset()
{
    // Nothing happens until 7000 ms after the first idiom was judged. Clearing RoundOver below
    // closes this gate, so the reset runs once.
    if (!(AnsCount == 4 && AnsCheckDone == 1 && RoundOver == 1 && timeGetTime() - RoundEndTime >= 7000))
        return;
    for (int i = 0; i < 8; ++i)
        if (Tile[i].Y < Barrel[i].Y)
            Tile[i].Visible = 0;
    ShowMeaning[0] = ShowMeaning[1] = 0;
    ShowReading[0] = ShowReading[1] = 0;
    ShowBanner = 0;
    PerfectBlink = 0;
    if (Mode == 1 || Solved < 10) {
        SetCursor(1);
        PickEnabled = 1;
    }
    BtnHint->SetEnabled(true);
    HintUsed = 0;
    RoundOver = 0;
    Misses = 0;
    ProgressBarMissCount->SetMax(Mode == 1 || Solved < 10 ? 5 : 10);
    UpdateBarCaption(*ProgressBarMissCount);
    Perfects = 0;
    UpdateBarCaption(*PBRenzokuPerfectClickCount);
    if (Mode == 1) {
        Jumps = 0;
        // The jump limit tightens with progress: 20 below 10 solved, 15 below 20, 10 below 30.
        if (Solved < 10)
            PBJumpCount->SetMax(20);
        else if (Solved < 20)
            PBJumpCount->SetMax(15);
        else if (Solved < 30)
            PBJumpCount->SetMax(10);
        UpdateBarCaption(*PBJumpCount);
    }
}

void TForm1::ShowGameOver()
{
    RoundAbandoned = 1;
    LoadArchiveTexture(BannerTex, "GO.bmp");
    ShowBanner = 1;
    StopJumper();
    BtnPause->SetEnabled(false);
    // Integer division finds the last checkpoint: 17 solved gives 1, announced as 10; below 10 it
    // gives 0, the very beginning.
    const int c = Solved / 10;
    const QString where = c == 0 ? QStringLiteral("最初") : QString::number(c * 10) + QStringLiteral("問正解後");
    RenderTextTexture(Msg1Tex, &MsgBack1Tex,
                      ToAnsi(QStringLiteral("矢印ボタンを押すと") + where + QStringLiteral("から再開します。")),
                      *FInfoWriter);
    ShowMsg1 = 1;
    BtnLeft->SetEnabled(true);
    BtnRight->SetEnabled(true);
}
