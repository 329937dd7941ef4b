// The start of a round, with the resume from a checkpoint after a game over and the fresh
// game after a clear.
#include "form1.h"

#include "clock.h"
#include "mp3.h"
#include "random.h"

// Puts the game into the state a new round begins from. After a game over StartRound first goes
// back to the last checkpoint, and after a clear to zero; the rest depends on the Solved this
// leaves. While Waiting is set it only starts the jumper running and draws no question. Otherwise
// it draws one, clears the round's state, sets the gauges for the stage and plans the first jump
// last.
void TForm1::ResetApples(int32_t count)
{
    AppleCount = count < 0 ? 0 : count > 10 ? 10 : count;
    for (int i = 0; i < AppleCount; ++i) {
        Apple[i].BarrelIdx = -1;
        Apple[i].Active = 1;
    }
    ForcedBarrel = -1;
    RenderAppleCount(AppleCount);
}

void TForm1::StartRound()
{
    if (GameOver) {
        // Rounds down to a multiple of ten: 17 solved becomes 10, and checkpoint 1 gives back its
        // wrong count, score and, in mode 1, apples.
        Solved = (Solved / 10) * 10;
        // There are three checkpoints, so a Solved of 30 still uses index 2.
        const int k = Solved / 10 < 0 ? 0 : Solved / 10 > 2 ? 2 : Solved / 10;
        Wrong = WrongAt[k];
        Score = ScoreAt[k];
        RenderCounters();
        ConsecWrong = 0;
        if (Mode == 1)
            ResetApples(ApplesAt[k]);
        GameOver = 0;
    }
    if (Cleared) {
        vbmp3_close();
        Solved = 0;
        Wrong = 0;
        Score = 0;
        RenderCounters();
        ConsecWrong = 0;
        RenderTextTexture(BestTex, NoBackTex, ZeroPad(6, BestScore), *FScoreWriter);
        NewRecord = 0;
        RecordVisible = 1;
        if (Mode == 1)
            ResetApples(5);
        Cleared = 0;
    }

    JumperAlpha = 255;
    Jumper.Moving = 1;
    Jumper.Visible = 1;
    LastStepTime = timeGetTime();
    // ValidSaveRecord accepts only 18 to 49, or 0, so wider ranges here would make saved games
    // count as damaged.
    StepInterval = Mode == 0 ? RandomRange(20, 50) : RandomRange(18, 22);
    TargetBarrel = -1;
    Perfects = 0;
    Jumps = 0;
    if (Waiting)
        return;

    // A tile still flying from a round given up must not land in the new one.
    for (TSprite& t : Tile)
        t.Moving = 0;
    RoundAbandoned = 0;
    NewQuestion();
    // In mode 0, from ten solved on, a round starts with picking closed.
    if (Mode == 1 || Solved < 10) {
        PickEnabled = 1;
        SetCursor(1);
    } else {
        PickEnabled = 0;
    }
    AnsCount = 0;
    for (int j = 0; j < 2; ++j) {
        ShowReading[j] = 0;
        ShowMeaning[j] = 0;
        IdiomDone[j] = 0;
    }
    BtnHint->SetEnabled(true);
    HintUsed = 0;
    BtnCancel->SetEnabled(true);
    BtnPause->SetEnabled(true);
    S2->SetEnabled(true);
    RoundOver = 0;
    ShowBanner = 0;
    PerfectBlink = 0;
    RoundScore = 0;
    Misses = 0;
    Bonus = 0;

    const int stage = Solved < 10 ? 0 : Solved < 20 ? 1 : 2;
    if (Mode == 0) {
        ProgressBarMissCount->SetMax(stage == 0 ? 5 : 10);
        PBJumpCount->SetVisible(false);
    } else {
        ProgressBarMissCount->SetMax(5);
        PBJumpCount->SetVisible(true);
        // These limits are for the first idiom; LoadGame halves them, 40 to 20 for instance, once
        // four characters are in.
        PBJumpCount->SetMax(stage == 0 ? 40 : stage == 1 ? 30 : 20);
    }
    // The captions come after the counters are cleared and the limits set, so that they show the
    // new round.
    UpdateBarCaption(*ProgressBarMissCount);
    UpdateBarCaption(*ProgressBarRenzokuFuseikai);
    UpdateBarCaption(*PBRenzokuPerfectClickCount);
    if (Mode == 1)
        UpdateBarCaption(*PBJumpCount);
    TakeoffLatch = 0;
    PlanFirstJumpOfRound();
}
