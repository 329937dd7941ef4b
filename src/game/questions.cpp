// The choice of a round's two idioms and the scattering of their characters.
#include "form1.h"

#include "random.h"

// Draws a round's two idioms without repeats and spreads their eight characters over the eight
// barrels. NewQuestion copies each idiom's texts into the Cur arrays first, because SplitMeaning
// and the tile loop read them from there. Each tile then carries in AnsIdx the place its character
// has in the answer. LoadGame uses SplitMeaning as well, to redraw the meanings of a saved round.
void TForm1::SplitMeaning(int k)
{
    const QString& m = CurMeaning[k];
    if (m.size() <= 25) {
        MeaningLine[2 * k] = m;
        MeaningLine[2 * k + 1].clear();
        RenderTextTexture(MeaningTex[2 * k], NoBackTex, ToAnsi(MeaningLine[2 * k]), *FInfoWriter);
    } else {
        // A meaning of 30 characters becomes lines of 25 and 5; the second line takes all the
        // rest, however long.
        MeaningLine[2 * k] = m.left(25);
        MeaningLine[2 * k + 1] = m.mid(25);
        RenderTextTexture(MeaningTex[2 * k], NoBackTex, ToAnsi(MeaningLine[2 * k]), *FInfoWriter);
        RenderTextTexture(MeaningTex[2 * k + 1], NoBackTex, ToAnsi(MeaningLine[2 * k + 1]), *FInfoWriter);
    }
}

void TForm1::NewQuestion()
{
    // A round needs two unused idioms, built-in and user ones together. With fewer, both pools are
    // released at once; otherwise the search for the second could loop for ever.
    if ((kBuiltinCount - UsedBuiltinCount) + (UserCount - UsedUserCount) < 2) {
        std::fill(std::begin(UsedBuiltin), std::end(UsedBuiltin), 0);
        std::fill(UsedUser.begin(), UsedUser.end(), 0);
        UsedBuiltinCount = 0;
        UsedUserCount = 0;
    }
    bool taken[8] = {};
    for (int k = 0; k < 2; ++k) {
        bool user = false;
        // While user idioms remain, one draw in four takes one, and every draw does once the
        // built-in ones are used up. With none left, the check above guarantees an unused built-in
        // row.
        if (UserCount - UsedUserCount > 0)
            user = Random(4) == 0 || UsedBuiltinCount == kBuiltinCount;
        if (user) {
            int32_t e;
            do
                e = Random(UserCount);
            while (UsedUser[size_t(e)] != 0);
            UsedUser[size_t(e)] = 1;
            UsedUserCount += 1;
            // -1 marks a user idiom, whose texts SaveGame must write to tuika.ini because no table
            // row can restore them.
            CurSrcIdx[k] = -1;
            CurIdiom[k] = UserIdioms[size_t(e)];
            CurMeaning[k] = UserMeanings[size_t(e)];
            CurReading[k] = UserReadings[size_t(e)];
        } else {
            int32_t row;
            do
                row = Random(kBuiltinCount);
            while (UsedBuiltin[row] != 0);
            UsedBuiltin[row] = 1;
            UsedBuiltinCount += 1;
            CurSrcIdx[k] = row;
            CurIdiom[k] = Idioms[row];
            CurMeaning[k] = Meanings[row];
            CurReading[k] = Readings[row];
        }
        SplitMeaning(k);
        RenderTextTexture(ReadingTex[k], NoBackTex, ToAnsi(CurReading[k]), *FInfoWriter);
        for (int p = 0; p < 4; ++p) {
            // Eight characters for eight barrels: even the last draw has one free barrel to find.
            int32_t b;
            do
                b = Random(8);
            while (taken[b]);
            taken[b] = true;
            PlaceTile(b, FromAnsi(ToAnsi(CurIdiom[k].mid(p, 1))));
            // The third character of the second idiom gets 4 * 1 + 2 = 6; LoadGame undoes this
            // with 6 / 4 = 1 and 6 % 4 = 2.
            Tile[b].AnsIdx = 4 * k + p;
        }
    }
    for (TSprite& t : Tile)
        t.Visible = 1;
}

// The texture must be drawn before centring, which reads its size. LoadGame draws its tiles
// without this method, so that they keep their saved places.
void TForm1::PlaceTile(int b, const QString& character)
{
    RenderTextTexture(TileTex[b], NoBackTex, ToAnsi(character), *FTileWriter);
    CentreTile(b);
    TileChar[b] = character;
}

// A tile takes its character back from the code page; a character that does not come back
// (one read from bytes the code page lacks) would make every order of picks wrong.
bool TForm1::Answerable(const QString& idiom) { return idiom.size() == 4 && FromAnsi(ToAnsi(idiom)) == idiom; }

// Half the spare room goes on either side: a barrel 60 wide and a texture 40 wide give an offset
// of 10.
void TForm1::CentreTile(int b)
{
    Tile[b].X = Barrel[b].X + (BarrelWidth() - int32_t(TileTex[b].Width)) / 2;
    Tile[b].Y = Barrel[b].Y + (BarrelHeight() - int32_t(TileTex[b].Height)) / 2;
}
