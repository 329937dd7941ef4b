#include "geometry.h"

#include "ansi.h"
#include "font.h"
#include "jumperarc.h"
#include "textwriter.h"

#include <algorithm>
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

JumpCourse StepJump(int barrelWidth, int jumperHeight, int jumpLen)
{
    using namespace jumperarc;
    // Along the row from the start barrel's standing X; the barrels stand a pitch apart.
    const int pitch = barrelWidth + BarrelGap;
    const int sy = StandingHeight(BarrelTop, jumperHeight);
    const int apex = HalfDist(barrelWidth, jumpLen);
    JumpCourse c;
    // The take-off tick: on the barrel, latched, then the first step.
    int x = 0, y = sy;
    bool latch = true;
    for (int tick = 0; x <= jumpLen * pitch + Step; ++tick) {
        if (tick > 0) {
            if (!latch)
                for (int k = 0; k <= jumpLen; ++k)
                    if (InTakeoffWindow(x, y, k * pitch, sy)) {
                        c.LandsOn = k;
                        return c;
                    }
            if (ClearOfBarrel(y, sy))
                latch = false;
            c.StepsJudged += latch && y == sy;
        }
        x += Step;
        y = ArcY(x, apex, jumpLen);
        c.StepsBelow += y > sy;
    }
    return c;
}

bool JumperFitsArcs(int barrelWidth, int jumperHeight)
{
    for (int len = 1; len <= 4; ++len) {
        const JumpCourse c = StepJump(barrelWidth, jumperHeight, len);
        if (c.LandsOn != len || c.StepsBelow > 0 || c.StepsJudged > 0)
            return false;
    }
    return true;
}

int ChooseJumperHeight(int barrelWidth)
{
    for (int h = PreferredJumperHeight; h > 0; --h)
        if (JumperFitsArcs(barrelWidth, h))
            return h;
    throw std::runtime_error("no jumper fits the arcs over barrels " + std::to_string(barrelWidth) + " pixels wide");
}

PictureSizes ChooseSizes(const TileSize& tile)
{
    PictureSizes s;
    // The widest even barrel whose row of eight fits the window: an even width keeps
    // every jump an even number of pixels long, so the 2-pixel steps land exactly.
    s.BarrelWidth = (ClientWidth - 7 * jumperarc::BarrelGap) / 8 & ~1;
    if (s.BarrelWidth < tile.Width + 4)
        throw std::runtime_error("a tile " + std::to_string(tile.Width) + " pixels wide does not fit a barrel of the row");
    // Room above and below the tile for the rim and the foot hoop.
    s.BarrelHeight = tile.Height + 22;
    s.JumperWidth = 80;
    s.JumperHeight = ChooseJumperHeight(s.BarrelWidth);
    return s;
}
