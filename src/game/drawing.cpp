// One frame of the game picture: the fixed order of drawings, with the game logic of the
// frame at its place in that order; and the gauges' captions.
#include "form1.h"

#include "clock.h"

// Later drawings cover earlier ones, so moving a call changes what hides what. StepTick, TileStep
// and AnswerCheck run in between, and a true from StepTick or AnswerCheck ends the frame there,
// leaving the rest undrawn. The flags, counters and textures set by the buttons and the rounds
// decide what appears, while the blinking and the countdown's end are timed here. Gauge captions
// are ready-made textures: UpdateBarCaption sets a gauge from its counter, then RenderBarCaption
// writes the new text.
void TForm1::UpdateAndDraw()
{
    const int cw = ClientWidth();
    auto centred = [cw](const TDGTexture& t) { return (cw - int32_t(t.Width)) / 2; };

    // A background picture of the whole client size is opaque and covers every pixel the
    // clear would touch: the clear only matters without it.
    if (!(BackgroundTex.Width >= uint32_t(cw) && BackgroundTex.Height >= uint32_t(ClientHeight())))
        FScene->Clear(0xFFFFFFFFu);
    ProcessMessages();
    DrawSprite(BackgroundTex, 0, 0, 0xFFFFFFFFu);

    if (Jumper.Moving == 1 && timeGetTime() - LastStepTime >= uint32_t(StepInterval)) {
        // The time is set to now, not moved on by StepInterval, so a late frame makes one step and
        // the missed ones are not caught up.
        LastStepTime = timeGetTime();
        if (StepTick())
            return;
    }

    // Drawn before the barrels, so that a barrel hides the feet of a jumper standing behind its
    // top. Below the standing height it is not drawn.
    if (Jumper.Visible == 1 && Jumper.Y <= StandingY())
        DrawSprite(Jumper.DirLeft == 0 ? JumperTexR : JumperTexL, Jumper.X, Jumper.Y,
                   ARGB(uint32_t(JumperAlpha) & 0xFF, 255, 255, 255));

    for (int i = 0; i < 8; ++i)
        DrawSprite(BarrelTex, Barrel[i].X, Barrel[i].Y, 0xFFFFFFFFu);

    if (Mode == 1) {
        for (int k = 0; k < AppleCount && k < 10; ++k) {
            if (Apple[k].Active != 1)
                continue;
            const int32_t b = Apple[k].BarrelIdx;
            // Index -1 puts the apple beside the jump gauge, 0 to 7 on that barrel, and any other
            // index leaves it where it was. On a barrel it is centred and sinks 3 pixels: barrel
            // top 300 and apple height 20 give Y 283, so its bottom is at 303.
            if (b == -1) {
                Apple[k].X = 10;
                Apple[k].Y = PBJumpCount->Top();
            } else if (b >= 0 && b < 8) {
                Apple[k].X = Barrel[b].X + (BarrelWidth() - int32_t(AppleTex.Width)) / 2;
                Apple[k].Y = Barrel[b].Y - int32_t(AppleTex.Height) + 3;
            }
            DrawSprite(AppleTex, Apple[k].X, Apple[k].Y, 0xFFFFFFFFu);
        }
        DrawSprite(AppleCountTex, 0, PBJumpCount->Top() - int32_t(AppleCountTex.Height), 0xFFEC8193u);
    }

    for (int i = 0; i < 8; ++i) {
        // A hidden tile is not stepped either, so hiding the tiles, as PauseGame does, also halts
        // their flight.
        if (Tile[i].Visible != 1)
            continue;
        // While the title waits nothing of a loaded game moves or is judged.
        if (Waiting == 0)
            TileStep(i);
        uint32_t tint = 0xFFF0F008u;
        // The target's tint wins when the same tile also carries the bonus.
        if (i == TargetBarrel)
            tint = 0xFF24E347u;
        else if (Bonus == 1 && i == BonusTile)
            tint = 0xFFE430E7u;
        DrawSprite(TileTex[i], Tile[i].X, Tile[i].Y, tint);
    }

    // Judged once the visible tiles have taken this frame's step, so a tile that arrives in this
    // frame already counts.
    if (Waiting == 0 && AnswerCheck())
        return;

    for (int j = 0; j < 2; ++j) {
        // Both idioms use the same place under the first answer slot; BtnHintClick therefore turns
        // one meaning off when it turns the other on. The test on MeaningLine keeps an old texture
        // off the screen when a short meaning has no second line.
        if (ShowMeaning[j] == 1 && !MeaningLine[2 * j].isEmpty())
            DrawSprite(MeaningTex[2 * j], AnsSlot[0].X, AnsSlot[0].Y + int32_t(TileTex[0].Height) + 3, 0xFF56E873u);
        if (ShowMeaning[j] == 1 && !MeaningLine[2 * j + 1].isEmpty())
            DrawSprite(MeaningTex[2 * j + 1], AnsSlot[0].X,
                       AnsSlot[0].Y + int32_t(TileTex[0].Height) + int32_t(MeaningTex[2 * j].Height) + 6, 0xFF56E873u);
        if (ShowReading[j] == 1)
            DrawSprite(ReadingTex[j], AnsSlot[0].X, AnsSlot[0].Y - int32_t(ReadingTex[j].Height) - 3, 0xFFF080A5u);
    }

    // The score toggles every 300 ms while NewRecord is 1. Otherwise RecordVisible keeps its last
    // value, so whoever ends the blinking must leave it at 1 for the score to stay in sight.
    if (NewRecord == 1 && timeGetTime() - RecordBlinkTime >= 300) {
        RecordVisible = RecordVisible ? 0 : 1;
        RecordBlinkTime = timeGetTime();
    }
    if (RecordVisible == 1)
        DrawSprite(ScoreTex, 250, 3, 0x99F7B50Fu);
    DrawSprite(BestTex, 250, int32_t(ScoreTex.Height) + 6, 0x99E7F3E7u);
    DrawSprite(SolvedTex, cw - int32_t(SolvedTex.Width) - 3, 3, 0x99E49BE2u);
    DrawSprite(WrongTex, cw - int32_t(WrongTex.Width) - 3, int32_t(SolvedTex.Height) + 6, 0x99E51B1Bu);

    if (ShowCountdown == 1 && timeGetTime() - PickTime >= 3000)
        ShowCountdown = 0;
    if (ShowCountdown == 1)
        DrawSprite(CountdownTex, centred(CountdownTex), 150, 0xCCC527ABu);

    if (ShowBanner == 1)
        DrawSprite(BannerTex, centred(BannerTex), 150, 0xAAFAE1FCu);

    // ShowMsg1 alone is not enough: one of the four states must hold too, so a flag left set shows
    // nothing. The place allows for the banner's height even when no banner is drawn: a height of
    // 40 gives 193.
    if (ShowMsg1 == 1 && (GameOver == 1 || Cleared == 1 || Bonus == 1 || Waiting == 1)) {
        const int32_t y = 150 + int32_t(BannerTex.Height) + 3;
        DrawSprite(MsgBack1Tex, centred(MsgBack1Tex), y, 0xFFFFFFFFu);
        DrawSprite(Msg1Tex, centred(Msg1Tex), y, 0xFF25E7F1u);
    }
    if (ShowMsg2 == 1 && Cleared == 1) {
        DrawSprite(MsgBack2Tex, centred(MsgBack2Tex), 150 + int32_t(BannerTex.Height) + int32_t(MsgBack1Tex.Height) + 6,
                   0xFFFFFFFFu);
        DrawSprite(Msg2Tex, centred(Msg2Tex), 150 + int32_t(BannerTex.Height) + int32_t(Msg1Tex.Height) + 6,
                   0xFF25E7F1u);
    }
    // The second message has two places: under the first one when the game is cleared, and here at
    // the right edge above the gauge while the title waits.
    if (ShowMsg2 == 1 && Waiting == 1)
        DrawSprite(Msg2Tex, cw - int32_t(Msg2Tex.Width) - 3,
                   ProgressBarRenzokuFuseikai->Top() - int32_t(Msg2Tex.Height) - 20, 0xAAFFFFFFu);

    auto caption = [this](const TDGTexture& t, const TProgressBar& g, uint32_t tint) {
        DrawSprite(t, g.Left(), g.Top() - int32_t(t.Height), tint);
    };
    caption(MissTex, *ProgressBarMissCount, 0xFFEFE19Cu);
    caption(ConsecWrongTex, *ProgressBarRenzokuFuseikai, 0xFFEA893Fu);
    if (PerfectBlink == 0) {
        caption(PerfectTex, *PBRenzokuPerfectClickCount, 0xFFECDF81u);
    } else {
        if (timeGetTime() - PerfectBlinkTime >= 300) {
            PerfectBlinkTime = timeGetTime();
            PerfectBlinkOn = PerfectBlinkOn ? 0 : 1;
        }
        if (PerfectBlinkOn == 1)
            caption(PerfectTex, *PBRenzokuPerfectClickCount, 0xFFECDF81u);
    }
    // The tint changes when fewer than 6 jumps are left: 6 still has the usual one, 5 the warning.
    if (Mode == 1)
        caption(JumpsTex, *PBJumpCount, PBJumpCount->Position() < 6 ? 0xFFE65D5Du : 0xFF94DEE6u);
}

// Three gauges count down what is left: with Max 10 and 3 misses the position is 7. The perfect
// gauge counts up, and its -1 shows as 0. The jump gauge is whichever is not one of the other
// three; outside Mode 1 it keeps its position and caption.
void TForm1::UpdateBarCaption(TProgressBar& Gauge)
{
    if (&Gauge == ProgressBarMissCount.get())
        Gauge.SetPosition(Gauge.Max() - Misses);
    else if (&Gauge == ProgressBarRenzokuFuseikai.get())
        Gauge.SetPosition(Gauge.Max() - ConsecWrong);
    else if (&Gauge == PBRenzokuPerfectClickCount.get())
        Gauge.SetPosition(Perfects == -1 ? 0 : Perfects);
    else if (Mode == 1)
        Gauge.SetPosition(Gauge.Max() - Jumps);
    else
        return;
    RenderBarCaption(Gauge);
}

// Changes no position, so F1Click can call it to redraw the captions in a new face. A gauge that
// matches none of the three tests gets the jump caption.
void TForm1::RenderBarCaption(TProgressBar& Gauge)
{
    QString caption = QStringLiteral("ジャンプ回数残り:");
    TDGTexture* tex = &JumpsTex;
    if (&Gauge == ProgressBarMissCount.get()) {
        caption = QStringLiteral("クリックミス残り:");
        tex = &MissTex;
    } else if (&Gauge == ProgressBarRenzokuFuseikai.get()) {
        caption = QStringLiteral("連続不正解残り:");
        tex = &ConsecWrongTex;
    } else if (&Gauge == PBRenzokuPerfectClickCount.get()) {
        caption = QStringLiteral("連続完全クリック:");
        tex = &PerfectTex;
    }
    // The position as the gauge holds it: never below 0.
    RenderTextTexture(*tex, NoBackTex, ToAnsi(caption) + std::to_string(Gauge.Position()), *FInfoWriter);
}
