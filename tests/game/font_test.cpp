// The font dialog: a new face for the tiles and the info texts, rendered again at once.
#include "harness.h"
#include "snapshot.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>

namespace {

const QString kFace = QStringLiteral("IPAMincho");

// The player confirms kFace with charset 1; size and style differ from the writers'.
bool ConfirmFace(TFont& font)
{
    font.Name = kFace;
    font.Charset = DEFAULT_CHARSET;
    font.Height = -30;
    font.Bold = false;
    font.Italic = true;
    return true;
}

std::string Key(const char* name, int i) { return name + std::to_string(i); }

struct FontCase {
    const char* name;
    int mode;
    bool paused;
};

void PrintTo(const FontCase& c, std::ostream* os) { *os << c.name; }

class FontChoice : public testing::TestWithParam<FontCase> {};

} // namespace

TEST_P(FontChoice, ConfirmedFaceRendersTheGameTextsAgain)
{
    const FontCase& c = GetParam();
    ASSERT_TRUE(QFontDatabase::families().contains(kFace));
    GameHarness h;
    h.StartGame(c.mode);
    TForm1& f = h.form();
    // One tile in its answer place, one flying there, the rest on their barrels.
    ASSERT_TRUE(drive::CollectOne(h));
    const int flying = drive::PickWhereItLands(h);
    ASSERT_GE(flying, 0);
    ASSERT_TRUE(h.FramesUntil([&] { return f.Tile[flying].Moving == 1; }, 2000));
    h.Frame();
    if (c.paused) {
        f.G1Click();
        ASSERT_EQ(f.Paused, 1);
    }
    // 26 characters make two lines, 25 stay on one and leave the second texture alone.
    f.CurMeaning[0] = QStringLiteral("いろはにほへとちりぬるをわかよたれそつねならむうゐの");
    f.CurMeaning[1] = QStringLiteral("あさきゆめみしゑひもせすいろはにほへとちりぬるをわ");
    ASSERT_EQ(f.CurMeaning[0].size(), 26);
    ASSERT_EQ(f.CurMeaning[1].size(), 25);
    f.RenderTextTexture(f.MeaningTex[3], TForm1::NoBackTex, "keep", *f.FInfoWriter);
    const TFont tileFont = f.FTileWriter->Font, infoFont = f.FInfoWriter->Font, scoreFont = f.FScoreWriter->Font;
    const auto before = snap::Take(h);

    f.SetFontDialogHook(ConfirmFace);
    f.F1->Action()->trigger();

    // Both writers take the face and the character set, nothing else; the score writer
    // keeps its own.
    for (const TFont* w : {&f.FTileWriter->Font, &f.FInfoWriter->Font}) {
        EXPECT_EQ(w->Name, kFace);
        EXPECT_EQ(w->Charset, DEFAULT_CHARSET);
    }
    EXPECT_EQ(f.FTileWriter->Font.Height, tileFont.Height);
    EXPECT_TRUE(f.FTileWriter->Font.Bold);
    EXPECT_FALSE(f.FTileWriter->Font.Italic);
    EXPECT_EQ(f.FInfoWriter->Font.Height, infoFont.Height);
    EXPECT_TRUE(f.FInfoWriter->Font.Italic);
    EXPECT_EQ(f.FScoreWriter->Font.Name, scoreFont.Name);
    // The dialog opens with the choice next time.
    EXPECT_EQ(f.FontDialog1.Name, kFace);
    EXPECT_EQ(f.FontDialog1.Height, -30);

    // Tiles: every character in the new face; those on their barrels centred again (also
    // hidden by the pause), the collected and the flying ones where they were.
    const TGameState& was = before.state;
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(snap::Shows(f.TileTex[i], f, f.TileChar[i], *f.FTileWriter)) << i;
        if (was.Tile[i].Y > was.Barrel[i].Y) {
            EXPECT_EQ(f.Tile[i].X, f.Barrel[i].X + (f.BarrelWidth() - int(f.TileTex[i].Width)) / 2) << i;
            EXPECT_EQ(f.Tile[i].Y, f.Barrel[i].Y + (f.BarrelHeight() - int(f.TileTex[i].Height)) / 2) << i;
            EXPECT_GT(f.Tile[i].Y, f.Barrel[i].Y) << "still on its barrel " << i;
        } else {
            EXPECT_EQ(f.Tile[i].X, was.Tile[i].X) << i;
            EXPECT_EQ(f.Tile[i].Y, was.Tile[i].Y) << i;
        }
        EXPECT_EQ(f.Tile[i].Visible, was.Tile[i].Visible) << i;
    }
    EXPECT_EQ(f.Tile[flying].Moving, 1);

    EXPECT_TRUE(snap::Shows(f.MeaningTex[0], f, f.CurMeaning[0].left(25), *f.FInfoWriter));
    EXPECT_TRUE(snap::Shows(f.MeaningTex[1], f, f.CurMeaning[0].mid(25), *f.FInfoWriter));
    EXPECT_TRUE(snap::Shows(f.MeaningTex[2], f, f.CurMeaning[1], *f.FInfoWriter));
    for (int k = 0; k < 2; ++k)
        EXPECT_TRUE(snap::Shows(f.ReadingTex[k], f, f.CurReading[k], *f.FInfoWriter)) << k;
    EXPECT_TRUE(snap::Shows(f.MissTex, f,
                            QStringLiteral("クリックミス残り:") + QString::number(f.ProgressBarMissCount->Position()),
                            *f.FInfoWriter));
    EXPECT_TRUE(snap::Shows(f.ConsecWrongTex, f,
                            QStringLiteral("連続不正解残り:") +
                                QString::number(f.ProgressBarRenzokuFuseikai->Position()),
                            *f.FInfoWriter));
    EXPECT_TRUE(snap::Shows(f.PerfectTex, f,
                            QStringLiteral("連続完全クリック:") +
                                QString::number(f.PBRenzokuPerfectClickCount->Position()),
                            *f.FInfoWriter));
    if (c.mode == 1) {
        EXPECT_TRUE(snap::Shows(f.JumpsTex, f,
                                QStringLiteral("ジャンプ回数残り:") + QString::number(f.PBJumpCount->Position()),
                                *f.FInfoWriter));
        EXPECT_TRUE(snap::Shows(f.AppleCountTex, f, QStringLiteral("残り:") + QString::number(f.AppleCount),
                                *f.FInfoWriter));
    }

    // Nothing else changed: the counters and scores, the messages, the countdown, and in
    // mode 0 the jump and apple captions keep their textures; no other state moved.
    std::set<std::string> rendered = {"MeaningTex0", "MeaningTex1", "MeaningTex2", "ReadingTex0", "ReadingTex1",
                                      "MissTex",     "ConsecWrongTex", "PerfectTex"};
    for (int i = 0; i < 8; ++i)
        rendered.insert(Key("TileTex", i));
    if (c.mode == 1) {
        rendered.insert("JumpsTex");
        rendered.insert("AppleCountTex");
    }
    for (const std::string& name : snap::Differences(before.look, snap::Look(f)))
        EXPECT_TRUE(rendered.count(name)) << name << " changed";
    snap::ExpectUnchanged(h, before, {"Tile"}, false);
}

INSTANTIATE_TEST_SUITE_P(Font, FontChoice,
                         testing::Values(FontCase{"mode1", 1, false}, FontCase{"mode0", 0, false},
                                         FontCase{"mode1Paused", 1, true}, FontCase{"mode0Paused", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Font, CancellingChangesNothing)
{
    GameHarness h;
    h.StartGame(1);
    TForm1& f = h.form();
    ASSERT_TRUE(drive::CollectOne(h));
    const TFont dialog = f.FontDialog1;
    const QString face = f.FTileWriter->Font.Name;
    const auto before = snap::Take(h);
    int opened = 0;
    f.SetFontDialogHook([&](TFont&) { return ++opened, false; });
    f.F1->Action()->trigger();
    EXPECT_EQ(opened, 1);
    snap::ExpectUnchanged(h, before);
    EXPECT_EQ(f.FTileWriter->Font.Name, face);
    EXPECT_EQ(f.FInfoWriter->Font.Name, face);
    EXPECT_EQ(f.FontDialog1.Name, dialog.Name);
    EXPECT_EQ(f.FontDialog1.Height, dialog.Height);
}

// Before the first question only the gauge captions have a text to render.
TEST(Font, OnTheTitleScreenOnlyTheGaugeCaptionsAreRendered)
{
    GameHarness h;
    TForm1& f = h.form();
    h.dialogs.answers = {mrYes};  // mode 1: its captions too
    ASSERT_TRUE(h.FramesUntil([&] { return f.G1->Enabled(); }));
    ASSERT_EQ(f.Mode, 1);
    ASSERT_EQ(f.MissTex.Width, 0u);
    const auto before = snap::Take(h);
    f.SetFontDialogHook(ConfirmFace);
    f.F1Click();
    const std::set<std::string> expected = {"MissTex", "ConsecWrongTex", "PerfectTex", "JumpsTex", "AppleCountTex"};
    const auto changed = snap::Differences(before.look, snap::Look(f));
    EXPECT_EQ(std::set<std::string>(changed.begin(), changed.end()), expected);
    EXPECT_TRUE(snap::Shows(f.MissTex, f, QStringLiteral("クリックミス残り:10"), *f.FInfoWriter));
    EXPECT_TRUE(snap::Shows(f.AppleCountTex, f, QStringLiteral("残り:5"), *f.FInfoWriter));
    EXPECT_TRUE(snap::Shows(f.JumpsTex, f, QStringLiteral("ジャンプ回数残り:0"), *f.FInfoWriter));
    snap::ExpectUnchanged(h, before, {}, false);
}

TEST(Font, ChoiceLastsIntoTheNextRun)
{
    GameHarness h;
    h->SetFontDialogHook(ConfirmFace);
    h->F1Click();
    const QString stock = h->FScoreWriter->Font.Name;
    h.Restart();
    EXPECT_EQ(h->FTileWriter->Font.Name, kFace);
    EXPECT_EQ(h->FInfoWriter->Font.Name, kFace);
    EXPECT_EQ(h->FTileWriter->Font.Charset, DEFAULT_CHARSET);
    EXPECT_EQ(h->FInfoWriter->Font.Charset, DEFAULT_CHARSET);
    EXPECT_EQ(h->FScoreWriter->Font.Name, stock);
    // The writers keep their sizes; the dialog starts from the form's font again.
    EXPECT_EQ(h->FTileWriter->Font.Height, -37);
    EXPECT_EQ(h->FontDialog1.Name, QStringLiteral("ＭＳ Ｐゴシック"));
}

// The real dialog, opened from the menu as the player opens it: Qt's own captions in
// Japanese, the Japanese writing system chosen, so a Japanese sample and Japanese faces
// only, more than one of them; a face confirmed there reaches the writers.
namespace {

struct SeenDialog {
    bool shown = false;
    std::set<std::string> captions;  // title and every label, frame, check box and button shown
    std::string writingSystem, sample;
    QString current;
    QStringList faces;
};

// Runs the menu item; inside the dialog's loop reads it, then confirms face (or cancels
// when face is empty).
SeenDialog OpenFontDialog(TForm1& f, const QString& face)
{
    SeenDialog seen;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen.shown = dialog->isVisible();
        seen.captions.insert(dialog->windowTitle().toStdString());
        // The captions of every widget of type W the dialog shows.
        auto shown = [&]<typename W>(QString (W::*caption)() const) {
            for (W* w : dialog->findChildren<W*>())
                if (w->isVisibleTo(dialog))
                    seen.captions.insert((w->*caption)().toStdString());
        };
        shown(&QLabel::text);
        shown(&QGroupBox::title);
        shown(&QAbstractButton::text);
        for (QComboBox* w : dialog->findChildren<QComboBox*>())
            seen.writingSystem = w->currentText().toStdString();
        if (auto* w = dialog->findChild<QLineEdit*>(QStringLiteral("qt_fontDialog_sampleEdit")))
            seen.sample = w->text().toStdString();
        seen.current = dialog->currentFont().family();
        // The first list is the faces'.
        if (auto* list = dialog->findChild<QAbstractItemView*>()) {
            for (int r = 0; r < list->model()->rowCount(); ++r)
                seen.faces << list->model()->index(r, 0).data().toString();
        }
        if (face.isEmpty()) {
            dialog->reject();
        } else {
            dialog->setCurrentFont(QFont(face, 20));
            dialog->accept();
        }
    });
    f.F1->Action()->trigger();
    return seen;
}

} // namespace

TEST(Font, DialogSpeaksJapaneseAndOffersJapaneseFaces)
{
    GameHarness h;
    h.StartGame(1);
    TForm1& f = h.form();
    const QString before = f.FTileWriter->Font.Name;

    const SeenDialog seen = OpenFontDialog(f, QString());
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.captions, (std::set<std::string>{"フォントの選択", "フォント(&F)", "フォントスタイル(&Y)", "サイズ(&S)",
                                                     "サンプル", "言語(&I)", "OK", "キャンセル"}))
        << "Japanese captions, and no effects: underline and strikeout would change nothing";
    EXPECT_EQ(seen.writingSystem, "日本");
    EXPECT_EQ(seen.sample, "サンプルです");
    // It opens with its own font, the form's "ＭＳ Ｐゴシック".
    EXPECT_EQ(seen.current, QStringLiteral("IPAPGothic"));
    for (const QString& face : {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"), kFace})
        EXPECT_TRUE(seen.faces.contains(face)) << face.toStdString();
    for (const QString& face : seen.faces)
        EXPECT_TRUE(QFontDatabase::writingSystems(face).contains(QFontDatabase::Japanese)) << face.toStdString();
    EXPECT_EQ(f.FTileWriter->Font.Name, before) << "cancelled";

    ASSERT_TRUE(OpenFontDialog(f, kFace).shown);
    EXPECT_EQ(f.FTileWriter->Font.Name, kFace);
    EXPECT_EQ(f.FInfoWriter->Font.Name, kFace);
    EXPECT_EQ(f.FTileWriter->Font.Height, -37);
    EXPECT_EQ(f.FontDialog1.Name, kFace);
    // Next time it opens with that choice.
    EXPECT_EQ(OpenFontDialog(f, QString()).current, kFace);
}
