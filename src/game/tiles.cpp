// Collected tiles flying to the answer slots, the hint following them, and the check of
// each group of four.
#include "form1.h"

void TForm1::TileStep(int i)
{
    if (Tile[i].Moving != 1)
        return;
    Tile[i].X += Tile[i].VX;
    Tile[i].Y += Tile[i].VY;
    const int k = ((AnsCount % 4) + 4) % 4;
    if (!(Tile[i].Y < AnsSlot[k].Y))
        return;
    Tile[i].X = AnsSlot[k].X;
    Tile[i].Y = AnsSlot[k].Y;
    Tile[i].Moving = 0;
    AnsCount += 1;
    AnsCheckDone = 0;
    if (RoundAbandoned) {
        // The round was given up or the game is over while the tile flew: it only lands.
        AnsCheckDone = 1;
        return;
    }
    if (AnsCount < 8)
        BtnPause->SetEnabled(true);
    if (Bonus == 1 && i == BonusTile)
        Bonus = 0;
    if (AnsCount % 4 != 0 && (Mode == 1 || Solved < 10)) {
        PickEnabled = 1;
        SetCursor(1);
    }
    if (HintUsed == 1)
        HintFollowUp();
}

QString TForm1::AnsPrefix(int n) const
{
    QString prefix;
    for (int k = 0; k < n && k < 4; ++k) {
        const int b = AnsBarrel[k];
        if (b >= 0 && b < 8)
            prefix += TileChar[b];
    }
    return prefix;
}

void TForm1::HintFollowUp()
{
    const int n = AnsCount % 4;
    if (n < 1 || n > 3)
        return;
    const QString prefix = AnsPrefix(n);
    for (int j = 0; j < 2; ++j) {
        if (CurIdiom[j].left(n) == prefix && ShowMeaning[j] == 0 && IdiomDone[j] == 0) {
            ShowMeaning[j] = 1;
            ShowMeaning[1 - j] = 0;
            if (MenuTalk->Checked())
                Speak(MeaningLine[2 * j] + MeaningLine[2 * j + 1]);
            return;
        }
    }
}

bool TForm1::AnswerCheck()
{
    if (!((AnsCount == 4 || AnsCount == 8) && AnsCheckDone == 0))
        return false;
    Bonus = 0;
    const QString answer = AnsPrefix(4);
    if (answer == CurIdiom[0] || answer == CurIdiom[1]) {
        RightAnswer(answer);
        return false;
    }
    return WrongAnswer();
}
