// The frame loop on the idle event: pacing, the title prompt, the mouse, the countdown
// and the rendering of a frame.
#include "form1.h"

#include "appdir.h"
#include "clock.h"
#include "dialogs.h"

#include <QCoreApplication>

// Paces the game and gives each pass one job: the title prompt while Waiting, otherwise mouse
// input and then the countdown, so that a fresh pick is counted down in the same pass.
void TForm1::ApplicationEvents1Idle(bool& Done)
{
    // Before the start-up is over, and inside a frame (its message pump can raise the
    // idle event), nothing runs; frames keep being asked for on every path.
    Done = false;
    if (!startupDone_ || destroyed_ || closing_ || frameInProgress_)
        return;
    // The unsigned difference stays right when the millisecond clock wraps round to 0.
    if (timeGetTime() - LastFrameTime < 20)
        return;
    LastFrameTime = timeGetTime();
    bool gameEnded = false;
    if (Waiting) {
        TitlePrompt();
    } else {
        MouseInput();
        gameEnded = CountdownStep();
    }
    // A countdown that has just ended the game draws nothing this time; the next call
    // draws the game-over picture.
    if (!gameEnded) {
        RenderFrame();
        // LastFrameTime was taken before the work, so the work counts against the 20 ms: after 5
        // ms, 15 remain and 12 are slept. The last 3 are left to further idle calls, as a sleep
        // may overrun.
        const int32_t remaining = 20 - int32_t(timeGetTime() - LastFrameTime);
        if (remaining > 3)
            Sleep(uint32_t(remaining - 3));
    }
}

void TForm1::TitlePrompt()
{
    // G1 doubles as the mark that the prompt has been given: it is enabled below, and from then on
    // this returns at once.
    if (timeGetTime() - StartTime < 5000 || G1->Enabled())
        return;
    // Y grows downwards, so this waits until the jumper is at most 3 pixels above its standing
    // height, lest it be halted in mid-air.
    if (!(Jumper.Y >= Barrel[0].Y - JumperHeight() - 3))
        return;
    if (!(Barrel[0].X <= Jumper.X && Jumper.X <= Barrel[7].X))
        return;
    Jumper.Moving = 0;
    Jumper.Y = StandingY();
    RenderTextTexture(Msg1Tex, &MsgBack1Tex, ToAnsi(QStringLiteral("矢印ボタンを押すとゲームが始まります。")),
                      *FInfoWriter);
    ShowMsg1 = 1;
    BtnLeft->SetEnabled(true);
    BtnRight->SetEnabled(true);
    BtnRight->SetFontColor(clRed);
    BtnLeft->SetFontColor(clRed);
    // Enabled before the questions are asked, so that an idle call arriving while one is open does
    // not ask again.
    G1->SetEnabled(true);
    S1->SetEnabled(true);
    H1->SetEnabled(true);
    Mode = MessageDlg(QStringLiteral("「気まぐれジャンプ」でゲームを始めますか？"), mtConfirmation, {mbYes, mbNo}, 0) ==
                   mrYes
               ? 1
               : 0;
    if (SaveFileExists(Mode) && Save[Mode].Cleared == 0) {
        if (MessageDlg(QStringLiteral("以前の続きからゲームを始めますか？"), mtConfirmation, {mbYes, mbNo}, 0) !=
                mrYes ||
            !LoadGame(Mode))
            SetCheckByMode();
    } else {
        SetCheckByMode();
    }
    BestScore = BestScoreOf(Save[Mode]);
    RenderBest();
}

void TForm1::SetCheckByMode()
{
    MenuMode1->SetChecked(Mode == 1);
    MenuMode0->SetChecked(Mode != 1);
}

bool TForm1::SaveFileExists(int32_t mode) const
{
    // The mask keeps the index inside the two-element array.
    return FileExists(AppDir + SaveFileName(mode)) && !unreadableSave_[mode & 1];
}

// The point is in screen coordinates. Extra frame width is split evenly between the sides and
// extra height is all taken as above the picture: a frame 576 wide puts the picture 8 pixels in. A
// barrel whose tile has risen to its top edge or higher is no hit.
bool TForm1::BarrelHit(int i, QPoint p) const
{
    const QRect outer = frameGeometry();
    const int ox = outer.left() + (outer.width() - ClientWidth()) / 2;
    const int oy = outer.top() + (outer.height() - ClientHeight());
    return ox + Barrel[i].X - 10 <= p.x() && p.x() <= ox + Barrel[i].X + BarrelWidth() &&
           oy + Barrel[i].Y <= p.y() && p.y() <= oy + Barrel[i].Y + BarrelHeight() + 20 && Tile[i].Y > Barrel[i].Y;
}

void TForm1::MouseInput()
{
    DDIDEX1.Poll(1);
    if (DDIDEX1.Button(0) && PickEnabled && timeGetTime() - PickTime > 500) {
        const QPoint p = TMouse::CursorPos();
        for (int i = 0; i < 8; ++i) {
            if (!BarrelHit(i, p))
                continue;
            PlaySound(5);
            // A target of 0 or more starts CountdownStep and keeps FadeOut from fading the jumper
            // again.
            TargetBarrel = i;
            PickTime = timeGetTime();
            ShowCountdown = 1;
            Jumper.Visible = 1;
            JumperAlpha = 255;
            PickEnabled = 0;
            SetCursor(0);
            BtnLeft->SetEnabled(false);
            BtnRight->SetEnabled(false);
            BtnPause->SetEnabled(false);
            break;
        }
    }
    // One apple at a time: ForcedBarrel stays set until the jump is dealt with, and TakeOff turns
    // the jump towards it. Only the count shown drops here, not AppleCount.
    if (Mode == 1 && AppleCount >= 1 && ForcedBarrel < 0 && DDIDEX1.Button(1)) {
        const QPoint p = TMouse::CursorPos();
        for (int i = 0; i < 8; ++i) {
            if (!BarrelHit(i, p))
                continue;
            Apple[AppleCount - 1].BarrelIdx = i;
            ForcedBarrel = i;
            RenderAppleCount(AppleCount - 1);
            break;
        }
    }
}

bool TForm1::CountdownStep()
{
    if (Jumper.Moving != 1 || TargetBarrel < 0)
        return false;
    // The cast turns the wrapped difference negative: 540 ms after the pick gives 500, 1100 ms
    // gives -60. The cap holds 1000 for the first 40 ms.
    Countdown = int32_t(1040 - (timeGetTime() - PickTime));
    if (Countdown > 1000)
        Countdown = 1000;
    if (Countdown >= 0) {
        RenderTextTexture(CountdownTex, NoBackTex, std::to_string(Countdown), *FTileWriter);
        ShowCountdown = 1;
        return false;
    }
    Countdown = 0;
    RenderTextTexture(CountdownTex, NoBackTex, "0", *FTileWriter);
    ShowCountdown = 1;
    if (Mode != 0 || Solved < 20)
        return false;
    // From 20 solved in the one-barrel mode a pick that runs out is a miss.
    TargetBarrel = -1;
    // With the target cleared, the next call returns at the top, so one pick costs one miss.
    PlaySound(4);
    BtnPause->SetEnabled(true);
    BtnLeft->SetEnabled(true);
    BtnRight->SetEnabled(true);
    LoadArchiveTexture(BannerTex, "miss.bmp");
    ShowBanner = 1;
    Misses += 1;
    UpdateBarCaption(*ProgressBarMissCount);
    if (ProgressBarMissCount->Position() == 0) {
        PlaySound(7);
        GameOver = 1;
        ShowGameOver();
        return true;
    }
    return false;
}

void TForm1::RenderFrame()
{
    // A frame asked for inside a frame is not drawn: the frame in progress shows the change.
    if (frameInProgress_)
        return;
    // UpdateAndDraw also moves the game on, so while the device is not ready the jumper stands
    // still. A reset uses up this call, and drawing resumes with a later one.
    const uint32_t r = DG.TestCooperativeLevel();
    if (r == TDGCarad::D3DERR_DEVICENOTRESET) {
        DG.ResetDevice();
        return;
    }
    if (r != TDGCarad::D3D_OK)
        return;
    // The destructor clears the flag even when an exception leaves the frame; left set, it would
    // block every later frame.
    struct InProgress {
        bool& flag;
        explicit InProgress(bool& f) : flag(f) { flag = true; }
        ~InProgress() { flag = false; }
    } inProgress(frameInProgress_);
    DG.BeginScene();
    UpdateAndDraw();
    FScene->Render();
    DG.EndScene();
    DG.Present();
}

void TForm1::FormMouseMove(int, int Y)
{
    if (0 <= Y && Y <= 30)
        SetCursor(0);
}

void TForm1::PlaySound(int channel) { DDSD1->Channel(channel).Play(); }

// Handlers can run inside this call, so the game state may have changed when it returns.
void TForm1::ProcessMessages() { QCoreApplication::processEvents(); }
