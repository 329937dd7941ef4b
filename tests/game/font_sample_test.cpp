// The sample of the font dialog as it is drawn: サンプルです, or what the player types there,
// in the face and size chosen, as the real dialog opened from the menu paints it. It runs
// headless and on an X server, where the player saw it.
#include "harness.h"

#include <QApplication>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// How far each pixel lies from the background, 0 to 255.
std::vector<std::vector<int>> Ink(const QImage& picture, QColor background)
{
    std::vector<std::vector<int>> ink(picture.height(), std::vector<int>(picture.width()));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            ink[y][x] = std::max({std::abs(c.red() - background.red()), std::abs(c.green() - background.green()),
                                  std::abs(c.blue() - background.blue())});
        }
    return ink;
}

// The ink cut to the pixels that hold some: empty when there is none.
std::vector<std::vector<int>> Trimmed(const std::vector<std::vector<int>>& ink)
{
    int top = int(ink.size()), bottom = -1, left = INT_MAX, right = -1;
    for (int y = 0; y < int(ink.size()); ++y)
        for (int x = 0; x < int(ink[y].size()); ++x)
            if (ink[y][x] > 48) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    std::vector<std::vector<int>> out;
    for (int y = top; y <= bottom; ++y)
        out.emplace_back(ink[y].begin() + left, ink[y].begin() + right + 1);
    return out;
}

// The text as QPainter draws it in the font, in the colours of a line edit that takes
// input (a greyed one does not show the sample as it is).
std::vector<std::vector<int>> Drawn(const QString& text, const QFont& font, const QPalette& palette,
                                    QImage::Format format)
{
    const QFontMetrics metrics(font);
    QImage picture(metrics.horizontalAdvance(text) + 16, metrics.height() + 16, format);
    picture.fill(palette.color(QPalette::Active, QPalette::Base));
    QPainter p(&picture);
    p.setFont(font);
    p.setPen(palette.color(QPalette::Active, QPalette::Text));
    p.drawText(QPoint(8, 8 + metrics.ascent()), text);
    p.end();
    return Trimmed(Ink(picture, palette.color(QPalette::Active, QPalette::Base)));
}

// The share of ink in which two trimmed pictures differ, at the best of the offsets of a
// pixel either way (the line edit may place its text between pixels): 0 the same, 1 nothing
// alike; 1 when their sizes differ by more than a pixel.
double Unlike(const std::vector<std::vector<int>>& a, const std::vector<std::vector<int>>& b)
{
    if (a.empty() || b.empty())
        return 1;
    const int ha = int(a.size()), wa = int(a[0].size()), hb = int(b.size()), wb = int(b[0].size());
    if (std::abs(ha - hb) > 1 || std::abs(wa - wb) > 1)
        return 1;
    auto at = [](const std::vector<std::vector<int>>& m, int x, int y) {
        return y >= 0 && y < int(m.size()) && x >= 0 && x < int(m[y].size()) ? m[y][x] : 0;
    };
    double best = 1;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            double differ = 0, total = 0;
            for (int y = -1; y <= std::max(ha, hb); ++y)
                for (int x = -1; x <= std::max(wa, wb); ++x) {
                    const int p = at(a, x, y), q = at(b, x + dx, y + dy);
                    differ += std::abs(p - q);
                    total += std::max(p, q);
                }
            best = std::min(best, total > 0 ? differ / total : 1);
        }
    return best;
}

struct SampleCase {
    const char* name;
    const char* face;  // nullptr: the dialog as it opens
    int points;
    const char* typed; // nullptr: nothing typed
    const char* other; // a face the sample must not look like
};

void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }

class FontSample : public testing::TestWithParam<SampleCase> {};

} // namespace

TEST_P(FontSample, ShowsItsTextInTheChosenFaceAndSize)
{
    const SampleCase& c = GetParam();
    GameHarness h;
    h.StartGame(1);
    TForm1& f = h.form();
    bool opened = false;
    QImage shown;
    QFont font;
    QString text;
    QPalette palette;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        opened = true;
        auto* sample = dialog->findChild<QLineEdit*>(QStringLiteral("qt_fontDialog_sampleEdit"));
        if (sample) {
            if (c.face)
                dialog->setCurrentFont(QFont(QString::fromUtf8(c.face), c.points));
            if (c.typed) {
                sample->setFocus();
                QKeyEvent all(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
                QApplication::sendEvent(sample, &all);
                for (QChar ch : QString::fromUtf8(c.typed)) {
                    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                    QApplication::sendEvent(sample, &press);
                }
            }
            // The inside of the frame, where the text goes.
            const int frame = sample->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, sample) + 2;
            const QRect inside = sample->rect().adjusted(frame, frame, -frame, -frame);
            if (inside.isValid())
                shown = sample->grab(inside).toImage();
            font = sample->font();
            text = sample->text();
            palette = sample->palette();
        }
        dialog->reject();
    });
    f.F1->Action()->trigger();
    ASSERT_TRUE(opened);

    const QString expected = QString::fromUtf8(c.typed ? c.typed : "サンプルです");
    EXPECT_EQ(text, expected);
    // The dialog opens with its own font, the form's "ＭＳ Ｐゴシック" of 12 pixels.
    EXPECT_EQ(font.family(), QString::fromUtf8(c.face ? c.face : "IPAPGothic"));
    EXPECT_EQ(font.pointSize(), c.face ? c.points : 9);
    ASSERT_FALSE(shown.isNull()) << "the sample has no room for its text";
    const auto ink = Trimmed(Ink(shown, palette.color(QPalette::Active, QPalette::Base)));
    ASSERT_FALSE(ink.empty()) << "the sample shows nothing";
    const double like = Unlike(ink, Drawn(expected, font, palette, shown.format()));
    QFont other = font;
    other.setFamily(QString::fromUtf8(c.other));
    const double unlike = Unlike(ink, Drawn(expected, other, palette, shown.format()));
    EXPECT_LT(like, 0.1) << "the sample does not show " << expected.toStdString() << " in its font";
    EXPECT_GT(unlike, 0.3) << "the sample looks as " << c.other << " would";
}

INSTANTIATE_TEST_SUITE_P(
    Font, FontSample,
    testing::Values(SampleCase{"asItOpens", nullptr, 0, nullptr, "IPAPMincho"},
                    SampleCase{"minchoTwenty", "IPAMincho", 20, nullptr, "IPAGothic"},
                    SampleCase{"gothicTwentyTwo", "IPAGothic", 22, nullptr, "IPAMincho"},
                    SampleCase{"largeTyped", "IPAGothic", 48, "四字", "IPAMincho"},
                    SampleCase{"typedInMincho", "IPAPMincho", 16, "四文字言葉", "IPAPGothic"}),
    [](const auto& info) { return std::string(info.param.name); });
