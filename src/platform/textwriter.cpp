#include "textwriter.h"

#include "texture.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>

int TSXTextWriter::TextWidth(const AnsiString& s) const
{
    return QFontMetrics(Font.ToQFont()).horizontalAdvance(FromAnsi(s));
}

int TSXTextWriter::TextHeight(const AnsiString&) const { return QFontMetrics(Font.ToQFont()).height(); }

AnsiString TSXTextWriter::VisiblePart(const AnsiString& s, int width) const
{
    // A few hundred characters cost little however wide they are: left whole, as they were.
    constexpr size_t kShort = 256, kPiece = 16;
    if (s.size() <= kShort)
        return s;
    const QFontMetrics fm(Font.ToQFont());
    // Ink strays past the pen by less than a line's height (an italic's slant, overhanging
    // glyphs), and measuring piece by piece misses only the kerning where pieces meet.
    const int64_t reach = int64_t(width) + 2 * fm.height();
    // Every character that draws anything moves the pen on by a pixel at least, so no more
    // than that many can show; only characters that take no room and draw nothing (form
    // feeds) could push others into the picture from further on.
    const size_t maxCharacters = size_t(std::max<int64_t>(reach, 0));
    int64_t pen = 0;
    size_t i = 0, characters = 0;
    while (i < s.size() && pen < reach && characters < maxCharacters) {
        const size_t start = i;
        for (size_t n = 0; i < s.size() && n < kPiece && characters < maxCharacters; ++characters, ++n)
            i += AnsiCharLength(s, i);
        pen += fm.horizontalAdvance(FromAnsi(s.substr(start, i - start)));
    }
    return s.substr(0, i);
}

void TSXTextWriter::TextOut(int x, int y, const AnsiString& s, TDGTexture& tex) const
{
    const QString text = FromAnsi(s);
    if (text.isEmpty() || tex.Width == 0 || tex.Height == 0 ||
        tex.Pixels().size() < size_t(tex.TexWidth) * tex.TexHeight)
        return;
    const QFont font = Font.ToQFont();
    const QFontMetrics fm(font);
    const QRect picture(0, 0, int(std::min(tex.Width, tex.TexWidth)), int(std::min(tex.Height, tex.TexHeight)));

    // The pen's cell: from the pen to the end of the text, one line high. Ink may stray a
    // little beyond it (an italic's slant, overhanging glyphs), so rasterise with a margin,
    // the whole text, so that what is written does not depend on where the picture ends.
    const QRect cell(x, y, fm.horizontalAdvance(text), fm.height());
    const int margin = fm.height();
    const QRect area = cell.adjusted(-margin, -margin, margin, margin);
    if (!area.intersects(picture))
        return;

    // White on transparent, premultiplied: every channel, alpha included, is the coverage.
    QImage glyphs(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (glyphs.isNull())
        return;
    glyphs.fill(0);
    {
        QPainter p(&glyphs);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QPointF(x - area.left(), y + fm.ascent() - area.top()), text);
    }

    // What the text occupies: its cell, and any ink outside it.
    QRect box = cell;
    for (int row = 0; row < area.height(); ++row) {
        const auto* line = reinterpret_cast<const uint32_t*>(glyphs.constScanLine(row));
        for (int col = 0; col < area.width(); ++col)
            if (line[col] >> 24)
                box |= QRect(area.left() + col, area.top() + row, 1, 1);
    }
    box &= picture;
    if (box.isEmpty())
        return;

    uint32_t* texels = tex.Pixels().data();
    for (int ty = box.top(); ty <= box.bottom(); ++ty) {
        const auto* line = reinterpret_cast<const uint32_t*>(glyphs.constScanLine(ty - area.top()));
        uint32_t* dst = texels + size_t(ty) * tex.TexWidth;
        for (int tx = box.left(); tx <= box.right(); ++tx)
            dst[tx] = (line[tx - area.left()] & 0xFF000000u) | 0x00FFFFFFu;
    }
}
