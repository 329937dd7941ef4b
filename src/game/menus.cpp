// The menu bar: the pause that opening a top menu makes, the two modes, exit, the text
// and version windows, and the speech switch.
#include "form1.h"

#include "form2.h"
#include "form3.h"

#include "dialogs.h"
#include "mp3.h"

void TForm1::G1Click()
{
    if (!(Jumper.Moving == 1 && TargetBarrel < 0 && Paused == 0))
        return;
    BtnPause->Click();
    RenderFrame();
    BtnPause->SetEnabled(true);
}

void TForm1::SwitchMode(int32_t mode)
{
    TMenuItem& item = mode == 0 ? *MenuMode0 : *MenuMode1;
    if (item.Checked())
        return;
    if (!Cleared)
        S2Click();
    bool loaded = false;
    if (SaveFileExists(mode) && Save[mode].Cleared == 0 &&
        MessageDlg(QStringLiteral("以前の続きからゲームを始めますか？"), mtConfirmation, {mbYes, mbNo}, 0) == mrYes) {
        // The cleared game is left behind only once the saved one has loaded: a damaged
        // record leads to the new-game question, which may still be refused. LoadGame
        // touches neither the music nor these three flags.
        const bool wasCleared = Cleared;
        loaded = LoadGame(mode);
        if (loaded && wasCleared) {
            vbmp3_close();
            NewRecord = 0;
            RecordVisible = 1;
            Cleared = 0;
        }
    }
    if (!loaded) {
        if (mode == 0)
            NewGameMode0();
        else
            NewGameMode1();
    }
    ShowBanner = 0;
}

void TForm1::MenuMode0Click() { SwitchMode(0); }
void TForm1::MenuMode1Click() { SwitchMode(1); }

void TForm1::NewGame(int32_t mode)
{
    const QString question = QStringLiteral("最初からのゲームスタートになりますが、") + QChar('\r') +
                             (mode == 0 ? QStringLiteral("「1樽ずつジャンプ」の設定にしますか？")
                                        : QStringLiteral("「気まぐれジャンプ」の設定にしますか？"));
    if (MessageDlg(question, mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
        return;
    if (Cleared) {
        vbmp3_close();
        NewRecord = 0;
        RecordVisible = 1;
        Cleared = 0;
        ShowBanner = 0;
    }
    GameOver = 0;
    StopJumper();
    Paused = 0;
    Mode = mode;
    // A tile of the old round still flying only lands: the new game judges nothing of it.
    RoundAbandoned = 1;
    if (mode == 1) {
        Jumps = 0;
        UpdateBarCaption(*PBJumpCount);
        PBJumpCount->SetVisible(true);
        ApplesAt[0] = 5;
        ResetApples(5);
    }
    Solved = 0;
    Wrong = 0;
    Score = 0;
    // Nor has a new game countdown points of an idiom in progress, for a cancel to take back.
    RoundScore = 0;
    RenderCounters();
    BestScore = BestScoreOf(Save[mode]);
    RenderBest();
    ConsecWrong = 0;
    UpdateBarCaption(*ProgressBarRenzokuFuseikai);
    Misses = 0;
    UpdateBarCaption(*ProgressBarMissCount);
    Perfects = 0;
    UpdateBarCaption(*PBRenzokuPerfectClickCount);
    if (mode == 0)
        PBJumpCount->SetVisible(false);
    BtnLeft->SetEnabled(true);
    BtnRight->SetEnabled(true);
    BtnPause->SetEnabled(false);
    BtnPause->SetCaption(QStringLiteral("一時停止"));
    MenuMode0->SetChecked(mode == 0);
    MenuMode1->SetChecked(mode == 1);
}

void TForm1::NewGameMode0() { NewGame(0); }
void TForm1::NewGameMode1() { NewGame(1); }

void TForm1::E1Click() { close(); }

void TForm1::W1Click()
{
    Form2->setWindowTitle(QStringLiteral("四文字言葉の追加"));
    Form2->exec();
}

void TForm1::H2Click()
{
    Form2->setWindowTitle(QStringLiteral("作品について"));
    Form2->exec();
}

void TForm1::V1Click() { Form3->exec(); }

void TForm1::MenuTalkClick() { MenuTalk->SetChecked(!MenuTalk->Checked()); }
