// The play buttons: the arrows, the hint, cancel, and pause and resume.
#include "form1.h"

#include "clock.h"

#include <QPushButton>

void TForm1::ArrowClick(bool left)
{
    if (Jumper.Moving == 1 && Jumper.DirLeft == (left ? 1 : 0))
        return;
    if (Waiting)
        ShowBanner = 0;
    Waiting = 0;
    SavedFlag = 0;
    // A loaded game can stand on the round's last character while its tile still flies:
    // the round ends once that tile has been judged, not before.
    if (Jumper.Moving == 0 && RoundAbandoned == 0 && TileFlying())
        return;
    Jumper.VX = left ? -2 : 2;
    Jumper.DirLeft = left ? 1 : 0;
    if (Jumper.Moving == 1) {
        // Turned in flight: back along the same arc to the barrel it left.
        if (0 <= JumpTo && JumpTo <= 7) {
            std::swap(JumpFrom, JumpTo);
        } else if (left) {
            JumpFrom = JumpTo - 8;
            JumpTo = JumpFrom - JumpLen;
        } else {
            JumpFrom = JumpTo + 8;
            JumpTo = JumpFrom + JumpLen;
        }
    }
    if (Mode == 1) {
        BtnLeft->SetEnabled(false);
        BtnRight->SetEnabled(false);
    }
    SetArrowColours();
    if (Jumper.Moving == 0)
        StartRound();
}

void TForm1::BtnLeftClick() { ArrowClick(true); }
void TForm1::BtnRightClick() { ArrowClick(false); }

void TForm1::BtnHintClick()
{
    const int n = AnsCount % 4;
    int chosen = -1;
    if (n > 0) {
        const QString prefix = AnsPrefix(n);
        for (int j = 0; j < 2 && chosen < 0; ++j)
            if (CurIdiom[j].left(n) == prefix && IdiomDone[j] == 0)
                chosen = j;
    }
    for (int j = 0; j < 2 && chosen < 0; ++j)
        if (IdiomDone[j] == 0)
            chosen = j;
    const int j0 = chosen < 0 ? 0 : chosen;
    if (chosen >= 0) {
        ShowMeaning[j0] = 1;
        HintUsed = 1;
    }
    ShowMeaning[1 - j0] = 0;
    if (MenuTalk->Checked())
        Speak(MeaningLine[2 * j0] + MeaningLine[2 * j0 + 1]);
    BtnHint->SetEnabled(false);
}

void TForm1::BtnCancelClick()
{
    StopJumper();
    BtnPause->SetEnabled(false);
    RoundAbandoned = 1;
    // A saved game can hold more round points than score (new games used to keep them).
    Score = Score > RoundScore ? Score - RoundScore : 0;
    RenderScore();
    RoundScore = 0;
    Wrong += 1;
    RenderWrong();
    ConsecWrong += 1;
    UpdateBarCaption(*ProgressBarRenzokuFuseikai);
    if (ConsecWrong >= 5) {
        GameOver = 1;
        ShowGameOver();
    }
    BtnLeft->SetEnabled(true);
    BtnRight->SetEnabled(true);
}

void TForm1::PauseGame(bool hideReadings)
{
    Paused = 1;
    StopJumper();
    for (int i = 0; i < 8; ++i) {
        SavedTileVisible[i] = Tile[i].Visible;
        Tile[i].Visible = 0;
    }
    for (int j = 0; j < 2; ++j) {
        SavedShowMeaning[j] = ShowMeaning[j];
        ShowMeaning[j] = 0;
        if (hideReadings)
            ShowReading[j] = 0;
    }
    TargetBarrel = -1;
    BtnPause->SetCaption(QStringLiteral("再開"));
    BtnLeft->SetEnabled(false);
    BtnRight->SetEnabled(false);
}

bool TForm1::TileFlying() const
{
    for (const TSprite& t : Tile)
        if (t.Moving == 1)
            return true;
    return false;
}

void TForm1::BtnPauseClick()
{
    if (Paused == 0) {
        PauseGame(true);
        return;
    }
    if (Waiting)
        ShowBanner = 0;
    Paused = 0;
    SavedFlag = 0;
    Waiting = 0;
    TakeoffLatch = 0;
    Jumper.Moving = 1;
    JumperAlpha = 255;
    LastStepTime = timeGetTime();
    // Picking waits for a tile still in flight to arrive, and for the reset after the
    // round's first judgement (due while its group of four stands): either opens it.
    if ((Mode == 1 || Solved < 10) && !TileFlying() && !(RoundOver == 1 && AnsCount == 4)) {
        PickEnabled = 1;
        SetCursor(1);
    } else {
        PickEnabled = 0;
    }
    BtnHint->SetEnabled(HintUsed == 0);
    BtnCancel->SetEnabled(true);
    BtnLeft->SetEnabled(Mode == 0);
    BtnRight->SetEnabled(Mode == 0);
    SetArrowColours();
    for (int i = 0; i < 8; ++i)
        Tile[i].Visible = SavedTileVisible[i];
    for (int j = 0; j < 2; ++j)
        ShowMeaning[j] = SavedShowMeaning[j];
    BtnPause->SetCaption(QStringLiteral("一時停止"));
    S2->SetEnabled(true);
}

void TForm1::BtnLeftMouseMove() { BtnLeft->Widget()->setCursor(Qt::ArrowCursor); }
void TForm1::BtnRightMouseMove() { BtnRight->Widget()->setCursor(Qt::ArrowCursor); }
void TForm1::BtnHintMouseMove() { BtnHint->Widget()->setCursor(Qt::ArrowCursor); }
void TForm1::BtnCancelMouseMove() { BtnCancel->Widget()->setCursor(Qt::ArrowCursor); }
