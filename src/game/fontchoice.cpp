// The font dialog: a new face for the tiles and the info texts.
#include "form1.h"

#include "font.h"

#include <QFontDialog>

bool TForm1::ExecuteFontDialog(TFont& font)
{
    if (fontDialogHook_)
        return fontDialogHook_(font);
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, font.ToQFont(), this, QString(), QFontDialog::DontUseNativeDialog);
    if (!ok)
        return false;
    font.Name = chosen.family();
    font.Height = chosen.pixelSize() > 0 ? -chosen.pixelSize() : -((chosen.pointSize() * 96 + 36) / 72);
    font.Bold = chosen.bold();
    font.Italic = chosen.italic();
    return true;
}

void TForm1::F1Click()
{
    if (!ExecuteFontDialog(FontDialog1))
        return;
    for (TSXTextWriter* w : {FTileWriter.get(), FInfoWriter.get()}) {
        w->Font.Charset = FontDialog1.Charset;
        w->Font.Name = FontDialog1.Name;
    }
    for (int i = 0; i < 8; ++i) {
        RenderTextTexture(TileTex[i], NoBackTex, ToAnsi(TileChar[i]), *FTileWriter);
        if (Tile[i].Y > Barrel[i].Y) {
            Tile[i].X = Barrel[i].X + (BarrelWidth() - int32_t(TileTex[i].Width)) / 2;
            Tile[i].Y = Barrel[i].Y + (BarrelHeight() - int32_t(TileTex[i].Height)) / 2;
        }
    }
    for (int j = 0; j < 2; ++j) {
        const QString& m = CurMeaning[j];
        if (m.size() > 25) {
            RenderTextTexture(MeaningTex[2 * j], NoBackTex, ToAnsi(m.left(25)), *FInfoWriter);
            RenderTextTexture(MeaningTex[2 * j + 1], NoBackTex, ToAnsi(m.mid(25)), *FInfoWriter);
        } else {
            RenderTextTexture(MeaningTex[2 * j], NoBackTex, ToAnsi(m), *FInfoWriter);
        }
        RenderTextTexture(ReadingTex[j], NoBackTex, ToAnsi(CurReading[j]), *FInfoWriter);
    }
    auto caption = [this](TDGTexture& t, const QString& text, int value) {
        RenderTextTexture(t, NoBackTex, ToAnsi(text) + std::to_string(value), *FInfoWriter);
    };
    caption(MissTex, QStringLiteral("クリックミス残り:"), ProgressBarMissCount->Position());
    caption(ConsecWrongTex, QStringLiteral("連続不正解残り:"), ProgressBarRenzokuFuseikai->Position());
    caption(PerfectTex, QStringLiteral("連続完全クリック:"), PBRenzokuPerfectClickCount->Position());
    if (Mode == 1) {
        caption(JumpsTex, QStringLiteral("ジャンプ回数残り:"), PBJumpCount->Position());
        caption(AppleCountTex, QStringLiteral("残り:"), AppleCount);
    }
}
