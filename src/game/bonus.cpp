// Bonus tiles: after a fade-out with five to nine misses, one chance in ten to mark the
// tile with a next right character.
#include "form1.h"

#include "random.h"

// With none of a group's four characters picked, one draw of Random(10) covers both idioms; with
// one or two picked, each unfinished idiom that fits the prefix gets its own draw; with three,
// nothing is marked. The mark lives in Bonus and BonusTile, which UpdateAndDraw reads to tint the
// tile, and a Bonus already set blocks another.
void TForm1::TryBonus()
{
    if (!(Solved >= 10 && Misses >= 5 && Misses <= 9 && RoundOver == 0 && Bonus == 0))
        return;
    const int n = AnsCount % 4;
    auto mark = [this](int i) {
        Bonus = 1;
        BonusTile = i;
        PlaySound(2);
        RenderTextTexture(Msg1Tex, &MsgBack1Tex, ToAnsi(QStringLiteral("ボーナス!!")), *FInfoWriter);
        ShowMsg1 = 1;
    };
    if (n == 0) {
        if (Random(10) != 0)
            return;
        for (int j = 0; j < 2; ++j) {
            if (IdiomDone[j] == 1)
                continue;
            for (int i = 0; i < 8; ++i) {
                if (Tile[i].Visible == 1 && TileChar[i] == CurIdiom[j].mid(0, 1)) {
                    mark(i);
                    return;
                }
            }
        }
        return;
    }
    if (n > 2)
        return;
    const QString prefix = AnsPrefix(n);
    for (int j = 0; j < 2; ++j) {
        if (IdiomDone[j] == 1 || CurIdiom[j].left(n) != prefix)
            continue;
        if (Random(10) != 0)
            continue;
        for (int i = 0; i < 8; ++i) {
            // Y below the barrel's top means a tile still on its barrel, so one in flight or
            // collected is passed over.
            if (Tile[i].Visible == 1 && Tile[i].Y > Barrel[i].Y && TileChar[i] == CurIdiom[j].mid(n, 1)) {
                mark(i);
                return;
            }
        }
    }
}
