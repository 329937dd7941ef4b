// The font dialog: a new face for the tiles and the info texts.
#include "form1.h"

#include "font.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>

namespace {

// The dialog offers the faces that write Japanese, and its sample is Japanese, not
// "AaBbYyZz". Qt gives no call for this: the writing system is picked in the dialog's
// own list, as the player would.
void ChooseJapanese(QFontDialog& dialog)
{
    const QString japanese = QFontDatabase::writingSystemName(QFontDatabase::Japanese);
    for (QComboBox* list : dialog.findChildren<QComboBox*>()) {
        const int i = list->findText(japanese);
        if (i >= 0) {
            list->setCurrentIndex(i);
            emit list->activated(i);
            return;
        }
    }
}

// Underline and strikeout would change nothing in the game: the dialog offers no effects.
// Their box keeps its room: the sample beside it takes its height from the same rows, and
// without them its line would have none.
void HideEffects(QFontDialog& dialog)
{
    for (QGroupBox* group : dialog.findChildren<QGroupBox*>())
        if (!group->findChildren<QCheckBox*>().isEmpty()) {
            QSizePolicy keep = group->sizePolicy();
            keep.setRetainSizeWhenHidden(true);
            group->setSizePolicy(keep);
            group->hide();
        }
}

} // namespace

bool TForm1::ExecuteFontDialog(TFont& font)
{
    if (fontDialogHook_)
        return fontDialogHook_(font);
    QFontDialog dialog(this);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    ChooseJapanese(dialog);
    HideEffects(dialog);
    dialog.setCurrentFont(font.ToQFont());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QFont chosen = dialog.selectedFont();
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
        // Tiles still on their barrels are centred again for their new size; flying and
        // collected ones stay where they are.
        if (Tile[i].Y > Barrel[i].Y)
            CentreTile(i);
    }
    // Only the textures: the meaning lines themselves stay as they are.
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
    RenderBarCaption(*ProgressBarMissCount);
    RenderBarCaption(*ProgressBarRenzokuFuseikai);
    RenderBarCaption(*PBRenzokuPerfectClickCount);
    if (Mode == 1) {
        RenderBarCaption(*PBJumpCount);
        RenderAppleCount(AppleCount);
    }
}
