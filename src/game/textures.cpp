// Pictures and texts into textures, and sprites onto the scene.
#include "form1.h"

void TForm1::LoadArchiveTexture(TDGTexture& Tex, const AnsiString& EntryName)
{
    Tex.FillColor = 0;
    Tex.LoadBMP(EntryName, AppDir + "Data/data.qda");
    Tex.SetColorKey(Rect(0, 0, int32_t(Tex.Width), int32_t(Tex.Height)), ARGB(0, 0, 0, 0));
}

void TForm1::RenderTextTexture(TDGTexture& Tex, TDGTexture* Backdrop, const AnsiString& S, TSXTextWriter& Writer)
{
    if (S.empty())
        return;
    // Every text starts inside the picture (the centred ones are the game's own short
    // messages), so no more of it than the picture's width can show: a meaning or reading
    // from the player's files costs that much, however long it is.
    const AnsiString shown = Writer.VisiblePart(S, ClientWidth());
    const int extra = Writer.Font.Italic ? Writer.TextWidth("a") / 2 : 0;
    const int w = Writer.TextWidth(shown) + extra;
    const int h = Writer.TextHeight(shown);
    if (Backdrop != NoBackTex) {
        Backdrop->SetSize(uint32_t(w), uint32_t(h));
        Backdrop->FillRect(Rect(0, 0, int32_t(Backdrop->TexWidth), int32_t(Backdrop->TexHeight)), 0xBB4F4D4Du, false);
    }
    Tex.SetSize(uint32_t(w), uint32_t(h));
    Tex.FillRect(Rect(0, 0, int32_t(Tex.TexWidth), int32_t(Tex.TexHeight)), 0x00FFFFFFu, false);
    Writer.TextOut(0, 0, shown, Tex);
}

AnsiString TForm1::ZeroPad(int32_t Digits, int32_t N)
{
    int64_t power = 1;
    for (int32_t i = 1; i < Digits; ++i)
        power *= 10;
    if (N / power != 0)
        return std::to_string(N);
    int32_t digits = 1;
    for (int64_t p = 10; N / p != 0; p *= 10)
        ++digits;
    return AnsiString(size_t(Digits - digits), '0') + std::to_string(N);
}

void TForm1::DrawSprite(const TDGTexture& Tex, int32_t X, int32_t Y, uint32_t Color)
{
    const float w = float(Tex.Width), h = float(Tex.Height);
    const SpriteVertex v[4] = {{0, 0, Color, 0, 0},
                               {w, 0, Color, Tex.MaxU, 0},
                               {0, h, Color, 0, Tex.MaxV},
                               {w, h, Color, Tex.MaxU, Tex.MaxV}};
    FScene->AddQuad(float(X), float(Y), v, &Tex, BlendAlpha, FilterPoint, true, 0);
}

// The counter captions: "正解:" and "不正解:" with three digits, the scores with six, and
// the apples left.
void TForm1::RenderSolved()
{
    RenderTextTexture(SolvedTex, NoBackTex, ToAnsi(QStringLiteral("正解:")) + ZeroPad(3, Solved), *FScoreWriter);
}

void TForm1::RenderWrong()
{
    RenderTextTexture(WrongTex, NoBackTex, ToAnsi(QStringLiteral("不正解:")) + ZeroPad(3, Wrong), *FScoreWriter);
}

void TForm1::RenderScore() { RenderTextTexture(ScoreTex, NoBackTex, ZeroPad(6, Score), *FScoreWriter); }

void TForm1::RenderBest() { RenderTextTexture(BestTex, NoBackTex, ZeroPad(6, BestScore), *FScoreWriter); }

void TForm1::RenderCounters()
{
    RenderSolved();
    RenderWrong();
    RenderScore();
}

void TForm1::RenderAppleCount(int32_t shown)
{
    RenderTextTexture(AppleCountTex, NoBackTex, ToAnsi(QStringLiteral("残り:")) + std::to_string(shown), *FInfoWriter);
}
