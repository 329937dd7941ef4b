#include "geometry.h"

#include "ansi.h"
#include "font.h"
#include "textwriter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// The characters a tile most often shows: kanji of every stroke count, both kana,
// the long vowel mark and the repeat mark.
const char16_t* const TileProbe =
    u"四一二三文字言葉龍鬱驚響議臓纏鑑曜難蠅雛鷹鬼露霧"
    u"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをんがぎぐげごぱぴぷぺぽゃゅょっ"
    u"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲンガギグゲゴパピプペポャュョッ"
    u"ー々〇";

const double ArcFactor[5] = {0, 0.138, 0.037, 0.016, 0.009};

} // namespace

TileSize MeasureLargestTile()
{
    TSXTextWriter writer;
    writer.Font = TFont{StockGuiFontFace(), SHIFTJIS_CHARSET, -37, true};
    TileSize size;
    const QString probe = QString::fromUtf16(TileProbe);
    for (QChar c : probe) {
        const AnsiString s = ToAnsi(QString(c));
        size.Width = std::max(size.Width, writer.TextWidth(s));
        size.Height = std::max(size.Height, writer.TextHeight(s));
    }
    return size;
}

int ArcYAtLanding(int barrelWidth, int jumpLen)
{
    const int halfDist = ((barrelWidth + BarrelGap) * jumpLen) / 2;
    // The game rounds halves to even, as nearbyint does in the default rounding mode.
    return int(std::nearbyint(double(halfDist) * halfDist * ArcFactor[jumpLen])) + ApexTop;
}

int MinJumperHeight(int barrelWidth)
{
    // Take-off needs Y >= standing height - 5 = BarrelTop - height.
    int h = 0;
    for (int len = 1; len <= 4; ++len)
        h = std::max(h, BarrelTop - ArcYAtLanding(barrelWidth, len));
    return h;
}

PictureSizes ChooseSizes(const TileSize& tile)
{
    PictureSizes s;
    // The widest even barrel whose row of eight fits the window: an even width keeps
    // every jump an even number of pixels long, so the 2-pixel steps land exactly.
    s.BarrelWidth = (ClientWidth - 7 * BarrelGap) / 8 & ~1;
    if (s.BarrelWidth < tile.Width + 4)
        throw std::runtime_error("a tile " + std::to_string(tile.Width) + " pixels wide does not fit a barrel of the row");
    // Room above and below the tile for the rim and the foot hoop.
    s.BarrelHeight = tile.Height + 22;
    s.JumperWidth = 80;
    s.JumperHeight = std::max(100, MinJumperHeight(s.BarrelWidth) + 6);
    return s;
}
