// The landing on a take-off tick: apples used up, hits, misses and the jump gauge.
#include "form1.h"

// Settles the tick on which the jumper's X meets a barrel's standing place, or meets none. A
// forced apple on that barrel goes first; then a pending pick is judged as a hit or a miss; with
// no pick pending, only the jump gauge of mode 1 can end the game. True is returned on a game over
// and on the round's eighth character, false when play goes on. Each judged pick sets TargetBarrel
// back to -1, so it counts once.
bool TForm1::JudgeLanding()
{
    int landed = -1;
    for (int b = 0; b < 8; ++b) {
        if (Jumper.X == StandingX(b)) {
            landed = b;
            break;
        }
    }

    // An apple on this barrel is used up, whatever else happens.
    if (ForcedBarrel >= 0 && landed == ForcedBarrel) {
        ForcedBarrel = -1;
        // The range keeps the index within 0 to 9. The last apple goes: with three left, Apple[2]
        // is switched off and the count becomes 2.
        if (AppleCount >= 1 && AppleCount <= 10) {
            Apple[AppleCount - 1].Active = 0;
            Apple[AppleCount - 1].BarrelIdx = -1;
            AppleCount -= 1;
        }
    }

    auto gameOver = [this] {
        PlaySound(7);
        GameOver = 1;
        ShowGameOver();
        TargetBarrel = -1;
        return true;
    };

    const bool pending = TargetBarrel >= 0 && TargetBarrel < 8 && PickEnabled == 0;
    if (pending && landed == TargetBarrel) {
        const int t = TargetBarrel;
        PlaySound(3);
        ShowBanner = 0;
        // Only a hit with Countdown still at 1000 extends the run. Any other hit sets -1, which
        // fails this test too, so the run stays broken until something puts Perfects back to 0, as
        // StartRound does.
        if (Countdown == 1000 && Perfects >= 0)
            Perfects += 1;
        else
            Perfects = -1;
        UpdateBarCaption(*PBRenzokuPerfectClickCount);
        Score += Countdown;
        RoundScore += Countdown;
        RenderScore();
        if (Bonus == 1 && t == BonusTile) {
            PlaySound(8);
            Misses = 0;
            UpdateBarCaption(*ProgressBarMissCount);
        }
        // Both idioms share four answer places: AnsCount 5 gives place 1.
        const int k = ((AnsCount % 4) + 4) % 4;
        Tile[t].VX = (AnsSlot[k].X - Tile[t].X) / 40;
        Tile[t].VY = (AnsSlot[k].Y - Tile[t].Y) / 40;
        Tile[t].Moving = 1;
        AnsBarrel[k] = t;
        // AnsCount does not yet include this character, so 7 means the eighth has just been hit.
        if (AnsCount == 7) {
            // The round's last character: the jumper stays on its barrel.
            Jumper.Moving = 0;
            // VX 0 with Moving 0 is how LoadGame and ValidSaveRecord recognise a jumper stopped on
            // the last character.
            Jumper.VX = 0;
            Jumper.X = StandingX(t);
            Jumper.Y = StandingY();
            BtnLeft->SetFontColor(clRed);
            BtnRight->SetFontColor(clRed);
            BtnLeft->SetEnabled(false);
            BtnRight->SetEnabled(false);
            BtnCancel->SetEnabled(false);
            BtnHint->SetEnabled(false);
            BtnPause->SetEnabled(false);
            TargetBarrel = -1;
            return true;
        }
        if (Mode == 0) {
            BtnLeft->SetEnabled(true);
            BtnRight->SetEnabled(true);
        }
        TargetBarrel = -1;
        return false;
    }

    if (pending) {
        PlaySound(4);
        Perfects = -1;
        UpdateBarCaption(*PBRenzokuPerfectClickCount);
        LoadArchiveTexture(BannerTex, "miss.bmp");
        ShowBanner = 1;
        ShowCountdown = 0;
        Misses += 1;
        UpdateBarCaption(*ProgressBarMissCount);
        if (ProgressBarMissCount->Position() == 0)
            return gameOver();
        if (Mode == 1 && PBJumpCount->Position() == 0)
            return gameOver();
        // The same condition as in StartRound: in mode 0 with ten or more solved, a miss does not
        // reopen picking here.
        if (Mode == 1 || Solved < 10) {
            PickEnabled = 1;
            SetCursor(1);
        }
        if (Mode == 0) {
            BtnLeft->SetEnabled(true);
            BtnRight->SetEnabled(true);
        }
        BtnPause->SetEnabled(true);
        TargetBarrel = -1;
        return false;
    }

    if (Waiting == 1)
        return false;
    ShowBanner = 0;
    // An empty gauge is let pass while picking is closed and three of an idiom's four characters
    // are in, at AnsCount 3 or 7.
    if (Mode == 1 && PBJumpCount->Position() == 0 && !(AnsCount % 4 == 3 && PickEnabled == 0))
        return gameOver();
    return false;
}
