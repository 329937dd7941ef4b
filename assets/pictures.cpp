/*
 * Draws the game's pictures with QPainter. The sprites and banners are painted through
 * Supersampled in final-picture coordinates, and the smooth result goes through KeyTransparent,
 * which leaves each pixel either opaque or the key colour. Most banners share one path: text
 * becomes outlines, FitInto scales them to a box and PaintSticker layers rims and face over them.
 * The background and the hand cursor skip both steps: one is painted at its own size and opaque,
 * the other set pixel by pixel with real alpha. Random details come from fixed seeds.
 */
#include "pictures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Pictures are drawn four times over and brought down, for smooth edges at the small sizes.
constexpr int Oversample = 4;

// Runs draw on a canvas four times the size with the painter scaled to match, so a picture of 32
// by 34 is painted on 128 by 136 pixels and averaged down. draw is finished with before this
// returns, which is why callers can capture locals by reference. What draw leaves unpainted stays
// transparent.
QImage Supersampled(int w, int h, const std::function<void(QPainter&)>& draw)
{
    QImage big(w * Oversample, h * Oversample, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(Oversample, Oversample);
    draw(p);
    p.end();
    return big.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QPen RoundPen(const QColor& c, double width)
{
    return QPen(QBrush(c), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPen RoundPen(const QBrush& b, double width) { return QPen(b, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// ---------------------------------------------------------------- barrel

QImage Barrel(int w, int h)
{
    // The outline is built once and used three ways: as the wood's fill, as the clip for grain,
    // joints, shading and hoops, and as the final dark line. The lid is painted after the clip is
    // dropped, over the upper ends of the staves.
    return Supersampled(w, h, [w, h](QPainter& p) {
        const double cx = w / 2.0;
        const double rimRy = h * 0.075;            // the lid's ellipse, seen from a little above
        const double yTop = rimRy + 0.6, yBot = h - rimRy - 0.6;
        // Half the width is rEnd at lid and foot and rMid, 2.6 pixels more, at mid height. The
        // margins of 0.6 here and in yTop and yBot leave room for the outline, 0.9 wide, half of
        // which falls outside the path.
        const double rEnd = w / 2.0 - 3.2, rMid = w / 2.0 - 0.6;
        const double yMid = (yTop + yBot) / 2, ySpan = (yBot - yTop) / 2;
        auto half = [&](double y) {
            // t runs from -1 at yTop to 1 at yBot, and the bulge is a parabola in it: t = 0 gives
            // rMid, t = ±1 gives rEnd, and t = 0.5 gives rEnd plus three quarters of the
            // difference.
            const double t = (y - yMid) / ySpan;
            return rEnd + (rMid - rEnd) * (1 - t * t);
        };
        // A point on the barrel's surface: angle a across the front, at height y; rings
        // sag towards the viewer as the lid's ellipse does.
        auto at = [&](double a, double y, double sag) {
            // Angle 0 faces the viewer and ±Pi/2 are the side edges, so equal angles crowd
            // together towards the sides. The cosine gives the full sag at the front and none at
            // the edges.
            return QPointF(cx + half(y) * std::sin(a), y + sag * std::cos(a));
        };

        QPainterPath body;
        const int n = 48;
        body.moveTo(cx - rEnd, yTop);
        // The outline runs down the left side, along the front of the foot, up the right side and
        // back over the rear of the lid. Each stretch starts one step past the point where the
        // last one ended, so no corner is doubled.
        for (int i = 1; i <= n; ++i) {
            const double y = yTop + (yBot - yTop) * i / n;
            body.lineTo(cx - half(y), y);
        }
        for (int i = 1; i <= n; ++i) { // front of the foot
            const double a = -Pi / 2 + Pi * i / n;
            body.lineTo(at(a, yBot, rimRy));
        }
        for (int i = n - 1; i >= 0; --i) {
            const double y = yTop + (yBot - yTop) * i / n;
            body.lineTo(cx + half(y), y);
        }
        for (int i = 1; i < n; ++i) { // back of the lid
            const double a = Pi / 2 - Pi * i / n;
            body.lineTo(cx + rEnd * std::sin(a), yTop - rimRy * std::cos(a));
        }
        body.closeSubpath();

        // Round wood, lit from the upper left.
        QLinearGradient wood(cx - rMid, 0, cx + rMid, 0);
        wood.setColorAt(0.0, QColor(74, 40, 17));
        wood.setColorAt(0.18, QColor(140, 84, 38));
        wood.setColorAt(0.36, QColor(176, 114, 58));
        wood.setColorAt(0.55, QColor(150, 92, 44));
        wood.setColorAt(0.82, QColor(104, 60, 26));
        wood.setColorAt(1.0, QColor(62, 33, 13));
        p.fillPath(body, wood);

        p.save();
        p.setClipPath(body);
        // Grain along the staves.
        std::mt19937 rng(7);
        // Each streak draws its three numbers in a set order, so one more call to u in the loop
        // would move the streaks after it.
        std::uniform_real_distribution<double> u(-1, 1);
        for (int i = 0; i < 26; ++i) {
            // Kept within 1.35 radians, short of the edge at about 1.57, where a streak would be
            // squeezed into the outline. Streaks start in the upper 60 per cent of the height and
            // run 8 to 28 pixels down, with a slight sideways wobble from the sine.
            const double a = u(rng) * 1.35;
            const double y0 = yTop + (u(rng) + 1) * 0.5 * (yBot - yTop) * 0.6;
            const double len = 8 + (u(rng) + 1) * 10;
            QPainterPath g;
            g.moveTo(at(a, y0, 0));
            for (int k = 1; k <= 8; ++k)
                g.lineTo(at(a + 0.02 * std::sin(k * 1.3), y0 + len * k / 8, 0));
            p.strokePath(g, QPen(QColor(70, 38, 14, 70), 0.45));
        }
        // Joints between the staves, each with a lit edge beside it.
        const int staves = 7;
        // Six joints cut the half circle into seven equal angles, which look narrower towards the
        // sides: the middle stave is about 45 per cent of the half width and an outermost one
        // about 10. The edges at k = 0 and k = 7 are left to the outline.
        for (int k = 1; k < staves; ++k) {
            const double a = -Pi / 2 + Pi * k / staves;
            QPainterPath seam, lit;
            for (int i = 0; i <= n; ++i) {
                // Overruns lid and foot heights by two pixels; the clip trims what leaves the
                // body, and the lid later covers the upper ends.
                const double y = yTop - 2 + (yBot - yTop + 4) * i / n;
                const QPointF q = at(a, y, 0);
                if (i == 0) {
                    seam.moveTo(q);
                    lit.moveTo(q + QPointF(0.55, 0));
                } else {
                    seam.lineTo(q);
                    lit.lineTo(q + QPointF(0.55, 0));
                }
            }
            p.strokePath(seam, QPen(QColor(58, 30, 11), 0.7));
            p.strokePath(lit, QPen(QColor(214, 160, 100, 90), 0.45));
        }
        // Darker towards lid and foot, where the staves turn away.
        QLinearGradient bulge(0, yTop - rimRy, 0, yBot + rimRy);
        // The alpha is zero between 22 and 78 per cent of the height, so only the ends darken.
        // This goes on before the hoops, which keep their full brightness.
        bulge.setColorAt(0.0, QColor(30, 14, 4, 120));
        bulge.setColorAt(0.22, QColor(30, 14, 4, 0));
        bulge.setColorAt(0.78, QColor(30, 14, 4, 0));
        bulge.setColorAt(1.0, QColor(30, 14, 4, 140));
        p.fillRect(QRectF(0, 0, w, h), bulge);

        // Iron hoops.
        auto hoop = [&](double y, double height) {
            // Follows the surface at y from left to right, then comes back at y + height to close
            // a band of even height. The angles overrun each side by 0.05 radians so that the band
            // reaches the very edge; its sag is a little flatter than the lid's.
            QPainterPath band;
            for (int i = 0; i <= n; ++i) {
                const double a = -Pi / 2 - 0.05 + (Pi + 0.1) * i / n;
                const QPointF q = at(a, y, rimRy * 0.8);
                if (i == 0)
                    band.moveTo(q);
                else
                    band.lineTo(q);
            }
            for (int i = n; i >= 0; --i) {
                const double a = -Pi / 2 - 0.05 + (Pi + 0.1) * i / n;
                band.lineTo(at(a, y + height, rimRy * 0.8));
            }
            band.closeSubpath();
            QLinearGradient iron(cx - rMid, 0, cx + rMid, 0);
            iron.setColorAt(0.0, QColor(40, 42, 48));
            iron.setColorAt(0.3, QColor(150, 154, 166));
            iron.setColorAt(0.42, QColor(196, 200, 210));
            iron.setColorAt(0.7, QColor(96, 98, 108));
            iron.setColorAt(1.0, QColor(34, 35, 40));
            p.fillPath(band, iron);
            p.strokePath(band, QPen(QColor(26, 26, 32), 0.5));
            for (double a : {-1.0, -0.35, 0.35, 1.0}) {
                const QPointF r = at(a, y + height / 2, rimRy * 0.8);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(40, 40, 46));
                p.drawEllipse(r, 0.75, 0.75);
                p.setBrush(QColor(220, 224, 232));
                p.drawEllipse(r - QPointF(0.25, 0.25), 0.3, 0.3);
            }
        };
        hoop(yTop + h * 0.06, h * 0.065);
        hoop(yBot - h * 0.14, h * 0.065);
        p.restore();

        // The lid, with its rim and boards.
        const QRectF lid(cx - rEnd, yTop - rimRy, 2 * rEnd, 2 * rimRy);
        QLinearGradient lidFill(0, lid.top(), 0, lid.bottom());
        lidFill.setColorAt(0, QColor(96, 58, 26));
        lidFill.setColorAt(1, QColor(158, 104, 52));
        p.setPen(Qt::NoPen);
        p.setBrush(lidFill);
        p.drawEllipse(lid);
        p.save();
        QPainterPath lidPath;
        // The lines between the boards are plain rectangles as tall as the lid, so this inner
        // ellipse clips them to the part inside the rim.
        lidPath.addEllipse(lid.adjusted(1.4, 0.9, -1.4, -0.9));
        p.setClipPath(lidPath);
        p.setBrush(QColor(124, 78, 36));
        p.drawEllipse(lid.adjusted(1.4, 0.9, -1.4, -0.9));
        for (double x : {-0.55, 0.0, 0.55})
            p.fillRect(QRectF(cx + x * rEnd - 0.3, lid.top(), 0.6, lid.height()), QColor(70, 40, 16));
        p.restore();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(72, 42, 18), 0.6));
        p.drawEllipse(lid.adjusted(1.4, 0.9, -1.4, -0.9));
        p.setPen(QPen(QColor(214, 160, 100), 0.5));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: 200 to
        // 340 degrees is the lower, nearer part of the rim.
        p.drawArc(lid.adjusted(0.3, 0.3, -0.3, -0.3), 200 * 16, 140 * 16);

        p.strokePath(body, QPen(QColor(40, 20, 8), 0.9));
    });
}

// ---------------------------------------------------------------- jumper

// Pyokuru: a round chick with a sprout on its head, facing right, in a box of 80 × 100 that
// DrawJumper scales to the picture.
void JumperFigure(QPainter& p)
{
    // Later shapes hide parts of earlier ones: the body covers the tops of the feet and the root
    // of the sprout, which are simply drawn past its edge. A new part has to go in at its depth,
    // not at the end.
    const QColor ink(70, 40, 22);

    // Feet, behind the body.
    for (double fx : {27.0, 50.0}) {
        QPainterPath foot;
        foot.addEllipse(QPointF(fx + 3, 94.5), 10.5, 5.5);
        QLinearGradient g(0, 89, 0, 100);
        g.setColorAt(0, QColor(255, 150, 50));
        g.setColorAt(1, QColor(214, 96, 20));
        p.fillPath(foot, g);
        p.strokePath(foot, RoundPen(ink, 1.3));
    }

    // The sprout.
    QPainterPath stem;
    stem.moveTo(40, 24);
    stem.cubicTo(39, 17, 42, 12, 44, 9);
    p.strokePath(stem, RoundPen(QColor(60, 120, 40), 2.4));
    auto leaf = [&](QPointF base, double angle, double len, const QColor& c) {
        // The leaf is drawn flat along the x axis, from its base at the origin to its tip at len,
        // then turned about the base and moved into place; gradient and vein use the same
        // transform. With y pointing down, -28 degrees leans up to the right and -158 up to the
        // left.
        QPainterPath l;
        l.moveTo(0, 0);
        l.cubicTo(len * 0.3, -len * 0.42, len * 0.8, -len * 0.36, len, 0);
        l.cubicTo(len * 0.8, len * 0.36, len * 0.3, len * 0.42, 0, 0);
        QTransform t;
        t.translate(base.x(), base.y());
        t.rotate(angle);
        const QPainterPath tl = t.map(l);
        QLinearGradient g(base, t.map(QPointF(len, 0)));
        g.setColorAt(0, c.darker(130));
        g.setColorAt(1, c.lighter(125));
        p.fillPath(tl, g);
        p.strokePath(tl, RoundPen(QColor(40, 90, 30), 1.1));
        QPainterPath vein;
        vein.moveTo(base);
        vein.lineTo(t.map(QPointF(len * 0.8, 0)));
        p.strokePath(vein, RoundPen(QColor(50, 110, 36), 0.7));
    };
    leaf(QPointF(44, 9), -28, 17, QColor(120, 200, 70));
    leaf(QPointF(44, 10), -158, 13, QColor(104, 186, 60));

    // Body: a soft round ball lit from the upper left.
    const QPointF c(40, 58);
    const double r = 35;
    QPainterPath body;
    body.addEllipse(c, r + 1, r);
    // The light's focus, (26, 41), lies up and to the left of the ball's centre at (40, 58). The
    // radius of 1.55 r lets the darkest stop show only near the lower right edge.
    QRadialGradient shade(c + QPointF(-12, -14), r * 1.55, c + QPointF(-14, -17));
    shade.setColorAt(0.0, QColor(255, 246, 190));
    shade.setColorAt(0.35, QColor(255, 214, 84));
    shade.setColorAt(0.8, QColor(244, 170, 40));
    shade.setColorAt(1.0, QColor(206, 124, 22));
    p.fillPath(body, shade);

    p.save();
    // The belly's ellipse reaches y = 95, two below the body's edge at 93, so it is clipped to the
    // body.
    p.setClipPath(body);
    // Cream belly on the front side.
    QRadialGradient belly(QPointF(50, 74), 24);
    belly.setColorAt(0, QColor(255, 250, 226));
    belly.setColorAt(0.75, QColor(255, 240, 190));
    belly.setColorAt(1, QColor(255, 226, 140, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(belly);
    p.drawEllipse(QPointF(50, 76), 25, 19);
    p.restore();

    // The wing at its back.
    QPainterPath wing;
    wing.moveTo(12, 56);
    wing.cubicTo(2, 58, 1, 70, 8, 76);
    wing.cubicTo(14, 78, 20, 70, 20, 62);
    wing.closeSubpath();
    QLinearGradient wg(0, 56, 0, 78);
    wg.setColorAt(0, QColor(252, 190, 60));
    wg.setColorAt(1, QColor(226, 140, 30));
    p.fillPath(wing, wg);
    p.strokePath(wing, RoundPen(ink, 1.2));

    // Stroked after belly and wing so that the edge of the body stays one unbroken line across
    // both.
    p.strokePath(body, RoundPen(ink, 1.6));

    // A tuft of feathers on top.
    QPainterPath tuft;
    tuft.moveTo(34, 25);
    tuft.cubicTo(33, 19, 37, 17, 38, 23.5);
    tuft.moveTo(38.5, 23.5);
    tuft.cubicTo(39, 17, 44, 16, 42.5, 24);
    p.strokePath(tuft, RoundPen(ink, 1.3));

    // Eyes looking ahead.
    auto eye = [&](QPointF e, double rx, double ry) {
        p.setPen(RoundPen(ink, 1.3));
        p.setBrush(Qt::white);
        p.drawEllipse(e, rx, ry);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(52, 30, 24));
        // The pupil sits forward by 0.32 of the white's radius and has 0.62 of it as its own, so
        // its front edge ends at 0.94, just inside the white.
        p.drawEllipse(e + QPointF(rx * 0.32, ry * 0.12), rx * 0.62, ry * 0.66);
        p.setBrush(Qt::white);
        p.drawEllipse(e + QPointF(rx * 0.45, -ry * 0.28), rx * 0.24, ry * 0.2);
        p.drawEllipse(e + QPointF(rx * 0.05, ry * 0.35), rx * 0.12, ry * 0.1);
    };
    eye(QPointF(47, 49), 6.6, 8.4);
    eye(QPointF(63.5, 49), 6.0, 8.0);

    // Rosy cheeks.
    p.setPen(Qt::NoPen);
    // The gradient is centred on the origin and the painter is moved to each cheek, so one brush
    // serves both.
    QRadialGradient cheek(QPointF(0, 0), 6);
    cheek.setColorAt(0, QColor(255, 120, 130, 200));
    cheek.setColorAt(1, QColor(255, 120, 130, 0));
    for (QPointF ch : {QPointF(40, 61), QPointF(70, 61)}) {
        p.save();
        p.translate(ch);
        p.setBrush(cheek);
        p.drawEllipse(QPointF(0, 0), 6, 4);
        p.restore();
    }

    // Beak, open in a smile.
    QPainterPath beak;
    beak.moveTo(56, 58);
    beak.cubicTo(61, 55.5, 68, 57, 71, 60.5);
    beak.cubicTo(66, 62.5, 60, 62.5, 56, 58);
    QLinearGradient bg(56, 56, 70, 62);
    bg.setColorAt(0, QColor(255, 140, 40));
    bg.setColorAt(1, QColor(240, 100, 24));
    p.fillPath(beak, bg);
    p.strokePath(beak, RoundPen(ink, 1.1));
    QPainterPath lower;
    lower.moveTo(57.5, 61);
    lower.cubicTo(61, 66, 66, 65.5, 69, 61.8);
    p.fillPath(lower, QColor(230, 90, 40));
    p.strokePath(lower, RoundPen(ink, 1.0));

    // A gloss on the head.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.save();
    p.translate(24, 36);
    p.rotate(-35);
    p.drawEllipse(QPointF(0, 0), 7, 3.6);
    p.restore();
}

// ---------------------------------------------------------------- apple

QImage Apple()
{
    return Supersampled(32, 34, [](QPainter& p) {
        const QColor ink(70, 10, 12);
        QPainterPath fruit;
        // Starts at the dimple, goes down the right side, round the notch at the foot and up the
        // left. The halves mirror each other about x = 16, point for point (30.5 against 1.5), so
        // a change to one curve needs its twin changed too.
        fruit.moveTo(16, 10);
        fruit.cubicTo(20, 6.5, 30, 7, 30.5, 17);
        fruit.cubicTo(31, 26, 24, 33, 19.5, 32.5);
        fruit.cubicTo(17.5, 32.2, 16.8, 31.5, 16, 31.5);
        fruit.cubicTo(15.2, 31.5, 14.5, 32.2, 12.5, 32.5);
        fruit.cubicTo(8, 33, 1, 26, 1.5, 17);
        fruit.cubicTo(2, 7, 12, 6.5, 16, 10);
        fruit.closeSubpath();
        QRadialGradient red(QPointF(11, 15), 20, QPointF(10, 13));
        red.setColorAt(0.0, QColor(255, 120, 110));
        red.setColorAt(0.3, QColor(236, 36, 40));
        red.setColorAt(0.8, QColor(178, 14, 26));
        red.setColorAt(1.0, QColor(120, 8, 18));
        p.fillPath(fruit, red);
        p.save();
        p.setClipPath(fruit);
        QLinearGradient warm(0, 24, 0, 34);
        warm.setColorAt(0, QColor(255, 170, 60, 0));
        warm.setColorAt(1, QColor(255, 150, 40, 70));
        p.fillRect(QRectF(0, 0, 32, 34), warm);
        p.restore();
        p.strokePath(fruit, RoundPen(ink, 1.1));

        // The dimple and the stem.
        QPainterPath dimple;
        dimple.moveTo(12.5, 10.2);
        dimple.quadTo(16, 12.5, 19.5, 10.2);
        p.strokePath(dimple, RoundPen(QColor(120, 16, 20), 0.8));
        QPainterPath stem;
        stem.moveTo(16, 11);
        stem.cubicTo(16, 7, 17, 4, 19, 2);
        p.strokePath(stem, RoundPen(QColor(70, 40, 20), 2.2));
        // A thin light stroke on the same path leaves the wider dark one showing 0.7 on each side
        // as an outline.
        p.strokePath(stem, RoundPen(QColor(130, 86, 44), 0.8));

        QPainterPath leaf;
        leaf.moveTo(17.5, 6);
        leaf.cubicTo(20, 1, 26, 0.5, 29.5, 2.5);
        leaf.cubicTo(27, 7, 22, 8.5, 17.5, 6);
        QLinearGradient lg(17, 6, 29, 2);
        lg.setColorAt(0, QColor(60, 150, 40));
        lg.setColorAt(1, QColor(150, 220, 80));
        p.fillPath(leaf, lg);
        p.strokePath(leaf, RoundPen(QColor(30, 80, 24), 0.8));
        QPainterPath vein;
        vein.moveTo(18.5, 5.8);
        vein.quadTo(23, 4, 28, 3);
        p.strokePath(vein, RoundPen(QColor(40, 100, 30), 0.5));

        // Shine.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 210));
        p.save();
        p.translate(8.5, 16);
        p.rotate(-25);
        p.drawEllipse(QPointF(0, 0), 2.2, 4.2);
        p.restore();
        p.drawEllipse(QPointF(9.5, 23.5), 0.9, 0.9);
    });
}

// ---------------------------------------------------------------- banners

QFont BannerFont(bool proportional, int pixels)
{
    // Both families need to be installed: Qt substitutes another font for one it cannot find, and
    // the lettering changes shape.
    QFont f(proportional ? QStringLiteral("IPAPGothic") : QStringLiteral("IPAGothic"));
    f.setPixelSize(pixels);
    f.setBold(true);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Glyph outlines of one line of text, laid out from the origin.
QPainterPath TextPath(const QString& text, const QFont& font, double spacing = 0)
{
    QPainterPath path;
    // Each character is placed alone with its baseline at y = 0, and x moves on by its advance
    // plus the spacing, so there is no kerning. The spacing counts in the font's pixels before
    // FitInto scales the path and shrinks or grows with the letters. The loop takes one UTF-16
    // unit at a time, which is enough for the texts used here.
    const QFontMetricsF m(font);
    double x = 0;
    for (QChar ch : text) {
        path.addText(QPointF(x, 0), font, QString(ch));
        x += m.horizontalAdvance(ch) + spacing;
    }
    return path;
}

// Lettering that stands off any background: a dark drop, a dark rim, a light rim, the
// gradient face and a gloss over its upper half.
struct Sticker {
    QColor drop, outer, inner;
    QGradientStops face;
    // Strokes are centred on the glyph's outline, so half of each width shows outside it. With
    // these defaults the face reaches 0.8 beyond the glyph, the light rim shows from there to 2.25
    // and the dark rim to 4.5. A layer shows only while its width is greater than that of the next
    // one in.
    double outerWidth = 9, innerWidth = 4.5, thicken = 1.6;
    QPointF dropOffset{2.5, 3.0};
    bool gloss = true;
};

void PaintSticker(QPainter& p, const QPainterPath& path, const Sticker& s)
{
    // Paints from the widest layer to the narrowest, each covering the middle of the one before.
    // The face's stroke uses the same gradient as its fill, both laid over the glyphs' own box, so
    // the thickened edge blends in without a seam.
    const QRectF box = path.boundingRect();
    p.save();
    p.translate(s.dropOffset);
    p.fillPath(path, s.drop);
    p.strokePath(path, RoundPen(s.drop, s.outerWidth));
    p.restore();
    p.fillPath(path, s.outer);
    p.strokePath(path, RoundPen(s.outer, s.outerWidth));
    p.strokePath(path, RoundPen(s.inner, s.innerWidth));
    QLinearGradient face(0, box.top(), 0, box.bottom());
    face.setStops(s.face);
    p.fillPath(path, face);
    p.strokePath(path, RoundPen(QBrush(face), s.thicken));
    if (s.gloss) {
        p.save();
        // Clips the shine to the lettering as thickened, stroke and fill joined; the bare glyphs
        // would stop the gloss short of the visible edge. The rectangle ends at mid height and has
        // 10 to spare at the top and sides for the stroke.
        QPainterPath thick = QPainterPathStroker(RoundPen(QColor(Qt::white), s.thicken)).createStroke(path).united(path);
        p.setClipPath(thick);
        QLinearGradient shine(0, box.top(), 0, box.center().y());
        shine.setColorAt(0, QColor(255, 255, 255, 150));
        shine.setColorAt(1, QColor(255, 255, 255, 20));
        p.fillRect(QRectF(box.left() - 10, box.top() - 10, box.width() + 20, box.height() / 2 + 10), shine);
        p.restore();
    }
}

// Maps a path into the box, keeping its shape, centred, leaving margin for the rims.
QPainterPath FitInto(const QPainterPath& path, const QRectF& box)
{
    const QRectF b = path.boundingRect();
    // The smaller ratio keeps the shape: a path of 200 by 90 in a box of 100 by 60 gives min(0.5,
    // 0.67), so it lands as 100 by 45. The path must have some width and height, as both are
    // divisors. Scaling the path and not the painter leaves the stroke widths in picture pixels.
    const double k = std::min(box.width() / b.width(), box.height() / b.height());
    // Qt applies the last call first: the path's centre goes to the origin, is scaled there, then
    // moves to the middle of the box.
    QTransform t;
    t.translate(box.center().x(), box.center().y());
    t.scale(k, k);
    t.translate(-b.center().x(), -b.center().y());
    return t.map(path);
}

void Sparkle(QPainter& p, QPointF c, double r, const QColor& color)
{
    QPainterPath star;
    // Eight corners 45 degrees apart, starting straight up, alternate between the full radius and
    // 0.28 of it, which makes a four-pointed star. The outline goes down first, so the fill covers
    // its inner half and 1.1 of the 2.2 shows.
    for (int i = 0; i < 8; ++i) {
        const double a = Pi / 4 * i - Pi / 2;
        const double rr = (i % 2 == 0) ? r : r * 0.28;
        const QPointF q = c + QPointF(rr * std::cos(a), rr * std::sin(a));
        if (i == 0)
            star.moveTo(q);
        else
            star.lineTo(q);
    }
    star.closeSubpath();
    p.strokePath(star, RoundPen(QColor(90, 60, 20), 2.2));
    p.fillPath(star, color);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawEllipse(c, r * 0.22, r * 0.22);
}

// Positions must lie between 0 and 1 in rising order, as QGradient expects; nothing is sorted
// here.
QGradientStops Stops(std::initializer_list<std::pair<double, QColor>> list)
{
    QGradientStops s;
    for (const auto& [pos, c] : list)
        s.append({pos, c});
    return s;
}

// A ribbon band with folded ends, behind the lettering of the milestone banners.
void Ribbon(QPainter& p, const QRectF& band, const QColor& base)
{
    const double drop = band.height() * 0.25, reach = 34, tuck = 14;
    const QColor dark = base.darker(165), darker = base.darker(240), ink = base.darker(320);
    for (int side : {-1, 1}) {
        // side is -1 for the left end and 1 for the right and turns each offset the proper way:
        // inner lies 14 inside the band, outer 34 beyond it, and the notch is cut 12 back towards
        // it. The tails hang a quarter of the band's height lower and are painted first, so that
        // the band hides their inner ends.
        const double x = side < 0 ? band.left() : band.right();
        const double inner = x - side * tuck, outer = x + side * reach;
        const double top = band.top() + drop, bottom = band.bottom() + drop;
        QPainterPath tail;
        tail.moveTo(inner, top);
        tail.lineTo(outer, top);
        tail.lineTo(outer - side * 12, (top + bottom) / 2);
        tail.lineTo(outer, bottom);
        tail.lineTo(inner, bottom);
        tail.closeSubpath();
        QLinearGradient g(0, top, 0, bottom);
        g.setColorAt(0, dark.lighter(120));
        g.setColorAt(1, dark.darker(120));
        p.fillPath(tail, g);
        p.strokePath(tail, RoundPen(ink, 1.5));
        // The fold where the band turns back into the tail.
        QPainterPath fold;
        fold.moveTo(x, band.bottom());
        fold.lineTo(x, bottom);
        fold.lineTo(x - side * tuck, band.bottom());
        fold.closeSubpath();
        p.fillPath(fold, darker);
        p.strokePath(fold, RoundPen(ink, 1.2));
    }
    QPainterPath front;
    front.addRect(band);
    QLinearGradient g(0, band.top(), 0, band.bottom());
    g.setColorAt(0, base.lighter(150));
    g.setColorAt(0.45, base);
    g.setColorAt(1, base.darker(140));
    p.fillPath(front, g);
    p.strokePath(front, RoundPen(ink, 1.5));
    // Stitches along both edges.
    p.setPen(QPen(QColor(255, 255, 255, 150), 1.0, Qt::DashLine));
    p.drawLine(QPointF(band.left() + 3, band.top() + 3.5), QPointF(band.right() - 3, band.top() + 3.5));
    p.drawLine(QPointF(band.left() + 3, band.bottom() - 3.5), QPointF(band.right() - 3, band.bottom() - 3.5));
}

// Decoration drawn behind or over the lettering: the lettering's box and the picture's.
using Decoration = std::function<void(QPainter&, const QRectF& text, const QRectF& picture)>;

QImage TextBanner(int w, int h, const QString& text, bool proportional, const Sticker& style, const QMarginsF& inset,
                  const Decoration& behind = nullptr, const Decoration& front = nullptr, double spacing = 0)
{
    return Supersampled(w, h, [&](QPainter& p) {
        // Half the outer rim and two spare pixels stay free on each side, plus the drop's offset
        // at the right and bottom. For the default style in a picture 220 wide the box is 220 - 13
        // - 2.5 = 204.5 wide before the inset, which reserves room for decoration.
        const double margin = style.outerWidth / 2 + 2;
        const QRectF picture(0, 0, w, h);
        const QRectF box = QRectF(margin, margin, w - 2 * margin - style.dropOffset.x(), h - 2 * margin - style.dropOffset.y())
                               .marginsRemoved(inset);
        const QPainterPath path = FitInto(TextPath(text, BannerFont(proportional, 96), spacing), box);
        // The decorations get the lettering's box as it was placed, since the text may fill only
        // the width or only the height of the box it was fitted into.
        const QRectF placed = path.boundingRect();
        if (behind)
            behind(p, placed, picture);
        PaintSticker(p, path, style);
        if (front)
            front(p, placed, picture);
    });
}

QImage TitleBanner()
{
    const int w = 384, h = 100;
    return Supersampled(w, h, [&](QPainter& p) {
        const QString title = QStringLiteral("ぽむてらん");
        const QColor faces[5][2] = {
            {QColor(255, 120, 180), QColor(230, 20, 110)},  // pink
            {QColor(255, 200, 60), QColor(245, 110, 0)},    // orange
            {QColor(170, 240, 60), QColor(40, 170, 20)},    // green
            {QColor(90, 210, 255), QColor(10, 110, 230)},   // blue
            {QColor(200, 140, 255), QColor(130, 40, 220)},  // purple
        };
        const QFont font = BannerFont(true, 96);
        const QFontMetricsF m(font);
        // Lay the five letters out, each turned and lifted a little, as if hopping.
        std::vector<QPainterPath> letters;
        QPainterPath all;
        double x = 0;
        const double tilt[5] = {-8, 5, -4, 6, -6}, lift[5] = {4, -6, 3, -5, 2};
        for (int i = 0; i < 5; ++i) {
            // Each glyph is turned about its own centre, then shifted by the advance so far and by
            // its lift; y points down, so a negative lift raises it. The factor of 0.9 closes the
            // letters up. all collects them only to measure the whole word.
            QPainterPath g;
            g.addText(QPointF(0, 0), font, QString(title[i]));
            const QRectF b = g.boundingRect();
            QTransform t;
            t.translate(x + b.center().x(), lift[i] + b.center().y());
            t.rotate(tilt[i]);
            t.translate(-b.center().x(), -b.center().y());
            letters.push_back(t.map(g));
            all.addPath(letters.back());
            x += m.horizontalAdvance(title[i]) * 0.9;
        }
        // One transform is worked out for the whole word and used for each letter, so they keep
        // their relative sizes and distances. The box of 348 by 80 sits slightly left of and above
        // the centre, which leaves room for the drop.
        const QRectF b = all.boundingRect();
        const QRectF box(14, 8, w - 36, h - 20);
        const double k = std::min(box.width() / b.width(), box.height() / b.height());
        QTransform fit;
        fit.translate(box.center().x(), box.center().y());
        fit.scale(k, k);
        fit.translate(-b.center().x(), -b.center().y());

        Sticker s;
        s.drop = QColor(60, 24, 70);
        s.outer = QColor(70, 30, 80);
        s.inner = QColor(255, 255, 255);
        s.outerWidth = 11;
        s.innerWidth = 5.5;
        s.dropOffset = QPointF(3, 3.5);
        // All the dark rims first, so that neighbours overlap only in their outlines.
        for (const QPainterPath& l : letters) {
            const QPainterPath path = fit.map(l);
            p.save();
            p.translate(s.dropOffset);
            p.fillPath(path, s.drop);
            p.strokePath(path, RoundPen(s.drop, s.outerWidth));
            p.restore();
        }
        for (const QPainterPath& l : letters) {
            const QPainterPath path = fit.map(l);
            p.fillPath(path, s.outer);
            p.strokePath(path, RoundPen(s.outer, s.outerWidth));
        }
        for (int i = 0; i < 5; ++i) {
            const QPainterPath path = fit.map(letters[size_t(i)]);
            Sticker one = s;
            one.face = Stops({{0, faces[i][0]}, {0.55, faces[i][1]}, {1, faces[i][1].darker(125)}});
            // The shadows are already down from the first pass. Painted here, they would fall on
            // the faces of letters finished before, so this sticker's drop is transparent.
            one.dropOffset = QPointF(0, 0);
            one.drop = Qt::transparent;
            PaintSticker(p, path, one);
        }
        Sparkle(p, QPointF(10, 16), 8, QColor(255, 236, 90));
        Sparkle(p, QPointF(w - 14, 20), 9, QColor(255, 236, 90));
        Sparkle(p, QPointF(w - 26, h - 14), 6, QColor(180, 240, 255));
        Sparkle(p, QPointF(22, h - 12), 5.5, QColor(255, 190, 230));
    });
}

QImage LogoBanner()
{
    const int w = 188, h = 54;
    return Supersampled(w, h, [&](QPainter& p) {
        // The name on a small seal-red plate, the subtitle under it.
        const QRectF plate(4, 3, w - 9, 34);
        QPainterPath platePath;
        platePath.addRoundedRect(plate, 7, 7);
        p.save();
        p.translate(2, 2);
        p.fillPath(platePath, QColor(40, 14, 10));
        p.restore();
        QLinearGradient pg(0, plate.top(), 0, plate.bottom());
        pg.setColorAt(0, QColor(214, 58, 40));
        pg.setColorAt(1, QColor(150, 26, 20));
        p.fillPath(platePath, pg);
        p.strokePath(platePath, RoundPen(QColor(60, 16, 10), 1.6));
        p.setPen(QPen(QColor(255, 214, 120), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(plate.adjusted(3, 3, -3, -3), 5, 5);

        Sticker s;
        s.drop = QColor(70, 16, 10);
        s.outer = QColor(90, 30, 8);
        s.inner = QColor(255, 246, 220);
        s.outerWidth = 4;
        s.innerWidth = 2;
        s.thicken = 0.7;
        s.dropOffset = QPointF(1, 1.2);
        s.face = Stops({{0, QColor(255, 250, 200)}, {0.5, QColor(255, 210, 60)}, {1, QColor(224, 150, 20)}});
        const QPainterPath name = FitInto(TextPath(QStringLiteral("四文字言葉"), BannerFont(false, 96), 6),
                                          plate.adjusted(11, 5, -11, -5));
        PaintSticker(p, name, s);

        Sticker sub;
        sub.drop = QColor(20, 40, 60);
        sub.outer = QColor(24, 50, 80);
        sub.inner = QColor(255, 255, 255);
        sub.outerWidth = 3.2;
        // Narrower than the face's own stroke of 0.5, so the light rim is wholly covered and the
        // dark rim meets the face. It is not 0, because Qt takes that as a cosmetic pen, drawn one
        // pixel wide at any scale.
        sub.innerWidth = 0.01;
        sub.thicken = 0.5;
        sub.dropOffset = QPointF(0.8, 0.8);
        sub.gloss = false;
        sub.face = Stops({{0, QColor(220, 246, 255)}, {1, QColor(120, 200, 255)}});
        const QPainterPath tag = FitInto(TextPath(QStringLiteral("〜 ジャンプでおぼえよう 〜"), BannerFont(true, 96)),
                                         QRectF(12, 39, w - 24, 14));
        PaintSticker(p, tag, sub);
    });
}

} // namespace

// Reduces alpha to yes or no: 127 becomes the key and 128 the full colour, so soft edges turn
// hard. Opaque pixels that happen to equal the key are moved one step away from it, or they would
// count as holes too.
QImage KeyTransparent(const QImage& drawn, QRgb key)
{
    // The drawings hold colours multiplied by their alpha. This conversion undoes that, so an edge
    // pixel that is kept shows its real colour and not a darkened one.
    const QImage src = drawn.convertToFormat(QImage::Format_ARGB32);
    QImage out(src.size(), QImage::Format_RGB32);
    // One step in red is enough to differ: a red of 255 becomes 254, and a red of 0 becomes 1
    // instead of wrapping round. Black moves in all three channels and so stays grey.
    const QRgb nudged = key == BlackKey ? qRgb(1, 1, 1) : qRgb(qRed(key) > 0 ? qRed(key) - 1 : 1, qGreen(key), qBlue(key));
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            if (qAlpha(in[x]) < 128) {
                o[x] = key;
            } else {
                const QRgb c = qRgb(qRed(in[x]), qGreen(in[x]), qBlue(in[x]));
                // qRgb sets the alpha byte to 255, so the key is given the same before the two are
                // compared.
                o[x] = (c == (key | 0xFF000000u)) ? nudged : c;
            }
        }
    }
    return out;
}

QImage DrawBarrel(int width, int height) { return KeyTransparent(Barrel(width, height), BlackKey); }

QImage DrawJumper(int width, int height)
{
    // Scaled alike both ways so that the chick keeps its shape, centred, feet on the bottom.
    const double scale = std::min(width / 80.0, height / 100.0);
    const QImage drawn = Supersampled(width, height, [&](QPainter& p) {
        // The offset comes before the scale and so counts in picture pixels. For a picture of 80
        // by 90 the scale is 0.9, the chick is 72 wide and starts at (80 - 72) / 2 = 4, and the
        // vertical offset is 90 - 90 = 0.
        p.translate((width - 80 * scale) / 2, height - 100 * scale);
        p.scale(scale, scale);
        JumperFigure(p);
    });
    return KeyTransparent(drawn, RedKey);
}

QImage DrawApple() { return KeyTransparent(Apple(), BlackKey); }

QImage DrawBanner(Banner which)
{
    // Names for BannerFont's flag, to make the calls readable. s starts with Sticker's defaults
    // and a case changes what it needs; the title and the logo build their own styles and leave it
    // alone. TextBanner's last argument, after the two decorations, is the letter spacing.
    const bool fixed = false, prop = true;
    QImage drawn;
    Sticker s;
    switch (which) {
    case Banner::Title:
        drawn = TitleBanner();
        break;
    case Banner::Logo:
        drawn = LogoBanner();
        break;
    case Banner::Right:
        s.drop = QColor(110, 20, 10);
        s.outer = QColor(140, 24, 12);
        s.inner = QColor(255, 236, 120);
        s.face = Stops({{0, QColor(255, 150, 50)}, {0.5, QColor(245, 50, 20)}, {1, QColor(190, 0, 20)}});
        drawn = TextBanner(250, 100, QStringLiteral("正解"), fixed, s, QMarginsF(38, 12, 38, 12),
            [](QPainter& p, const QRectF&, const QRectF& pic) {
                // The red circle that marks a right answer, behind the word.
                const QRectF ring = pic.adjusted(10, 7, -10, -7);
                // Three strokes of falling width make a red ring with dark edges. The widest
                // reaches 6.5 beyond the ellipse, which stands 7 inside the picture at top and
                // bottom, so nothing is cut off. The pale arc from 100 to 170 degrees is a shine
                // at the upper left.
                p.setBrush(Qt::NoBrush);
                p.setPen(RoundPen(QColor(120, 10, 10), 13));
                p.drawEllipse(ring);
                p.setPen(RoundPen(QColor(240, 60, 50), 8));
                p.drawEllipse(ring);
                p.setPen(RoundPen(QColor(255, 150, 130), 2));
                p.drawArc(ring.adjusted(-1.5, -1.5, 1.5, 1.5), 100 * 16, 70 * 16);
            },
            [](QPainter& p, const QRectF&, const QRectF& pic) {
                Sparkle(p, pic.topLeft() + QPointF(22, 16), 10, QColor(255, 240, 110));
                Sparkle(p, pic.topRight() + QPointF(-18, 20), 7, QColor(255, 240, 110));
                Sparkle(p, pic.bottomRight() + QPointF(-26, -14), 6, QColor(255, 255, 200));
            },
            14);
        break;
    case Banner::Wrong:
        s.drop = QColor(10, 20, 70);
        s.outer = QColor(16, 30, 96);
        s.inner = QColor(235, 245, 255);
        s.face = Stops({{0, QColor(100, 190, 255)}, {0.5, QColor(30, 90, 240)}, {1, QColor(10, 30, 160)}});
        drawn = TextBanner(340, 96, QStringLiteral("不正解"), fixed, s, QMarginsF(0, 0, 14, 0), nullptr,
            [](QPainter& p, const QRectF& b, const QRectF&) {
                // A drop of sweat by the last letter.
                QPainterPath d;
                // The inset of 14 on the right keeps the drop in the picture: the lettering ends
                // at 340 - 6.5 - 2.5 - 14 = 317 at most, the drop's centre is 9 further, at 326,
                // and its outer edge less than 8 beyond that.
                const QPointF c = b.topRight() + QPointF(9, 18);
                d.moveTo(c + QPointF(0, -10));
                d.cubicTo(c + QPointF(5.5, -1), c + QPointF(6.5, 7), c + QPointF(0, 7));
                d.cubicTo(c + QPointF(-6.5, 7), c + QPointF(-5.5, -1), c + QPointF(0, -10));
                p.strokePath(d, RoundPen(QColor(16, 30, 96), 2.5));
                p.fillPath(d, QColor(170, 230, 255));
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::white);
                p.drawEllipse(c + QPointF(-1.8, 2), 1.4, 2.0);
            },
            10);
        break;
    case Banner::Miss:
        s.drop = QColor(40, 20, 60);
        s.outer = QColor(60, 30, 84);
        s.inner = QColor(250, 240, 255);
        s.face = Stops({{0, QColor(214, 140, 255)}, {0.5, QColor(140, 50, 230)}, {1, QColor(80, 20, 150)}});
        drawn = TextBanner(220, 96, QStringLiteral("ミス"), prop, s, QMarginsF(0, 0, 22, 0), nullptr,
            [](QPainter& p, const QRectF& b, const QRectF&) {
                // Speed lines of a slip.
                for (int i = 0; i < 3; ++i) {
                    // The lines stand at 25, 47 and 69 per cent of the lettering's height and are
                    // 12, 8 and 4 pixels across, shorter towards the bottom.
                    const double y = b.top() + b.height() * (0.25 + 0.22 * i);
                    const QPointF from(b.right() + 6, y), to(b.right() + 18 - 4 * i, y + 3);
                    p.setPen(RoundPen(QColor(60, 30, 84), 4.5));
                    p.drawLine(from, to);
                    p.setPen(RoundPen(QColor(230, 200, 255), 1.8));
                    p.drawLine(from, to);
                }
            },
            6);
        break;
    case Banner::Clear:
        s.drop = QColor(80, 40, 0);
        s.outer = QColor(110, 56, 0);
        s.inner = QColor(255, 252, 230);
        s.outerWidth = 11;
        s.innerWidth = 5.5;
        // Light gold: the banner's translucent tint turns deep gold grey over the sky.
        s.face = Stops({{0, QColor(255, 255, 235)}, {0.45, QColor(255, 236, 120)}, {0.7, QColor(250, 190, 40)}, {1, QColor(255, 236, 150)}});
        drawn = TextBanner(340, 100, QStringLiteral("皆伝"), fixed, s, QMarginsF(40, 6, 40, 6),
            [](QPainter& p, const QRectF&, const QRectF& pic) {
                // A burst of light behind the word, inside an ellipse that fits the picture.
                const QPointF c = pic.center();
                const double rx = pic.width() / 2 - 3, ry = pic.height() / 2 - 3;
                QPainterPath burst;
                const int spikes = 24;
                // 48 corners, 7.5 degrees apart, alternate between the full ellipse and 0.62 of
                // it, which gives 24 spikes. For this banner of 340 by 100, rx is 167 and ry is
                // 47.
                for (int i = 0; i < 2 * spikes; ++i) {
                    const double a = Pi * i / spikes;
                    const double k = i % 2 ? 0.62 : 1.0;
                    const QPointF q = c + QPointF(std::cos(a) * rx * k, std::sin(a) * ry * k);
                    if (i == 0)
                        burst.moveTo(q);
                    else
                        burst.lineTo(q);
                }
                burst.closeSubpath();
                QRadialGradient g(c, rx);
                g.setColorAt(0, QColor(255, 150, 40));
                g.setColorAt(0.6, QColor(240, 70, 20));
                g.setColorAt(1, QColor(200, 20, 30));
                // The gradient is a circle of radius rx; squeezing the brush by ry / rx, about
                // 0.28, round the centre fits it to the ellipse. Left round, it would give the
                // spikes above and below only the colours of its inner 28 per cent, without the
                // dark red of the tips.
                QTransform squash;
                squash.translate(c.x(), c.y());
                squash.scale(1, ry / rx);
                squash.translate(-c.x(), -c.y());
                g.setCoordinateMode(QGradient::LogicalMode);
                QBrush brush(g);
                brush.setTransform(squash);
                p.strokePath(burst, RoundPen(QColor(150, 90, 10), 2));
                p.fillPath(burst, brush);
            },
            [](QPainter& p, const QRectF& b, const QRectF& pic) {
                Sparkle(p, b.topLeft() + QPointF(-6, 4), 10, QColor(255, 250, 170));
                Sparkle(p, b.topRight() + QPointF(6, 8), 8, QColor(255, 250, 170));
                Sparkle(p, pic.bottomLeft() + QPointF(46, -12), 6, QColor(255, 255, 230));
                Sparkle(p, b.bottomRight() + QPointF(-2, -2), 9, QColor(255, 250, 170));
            },
            18);
        break;
    case Banner::GameOver:
        s.drop = QColor(30, 8, 20);
        s.outer = QColor(50, 10, 30);
        s.inner = QColor(255, 220, 230);
        s.outerWidth = 8;
        s.innerWidth = 3.5;
        s.face = Stops({{0, QColor(250, 110, 130)}, {0.5, QColor(200, 20, 50)}, {1, QColor(100, 0, 40)}});
        drawn = TextBanner(380, 84, QStringLiteral("GAME OVER"), prop, s, QMarginsF(0, 4, 0, 4), nullptr, nullptr,
            4);
        break;
    case Banner::Passed10:
    case Banner::Passed20: {
        const bool ten = which == Banner::Passed10;
        s.drop = QColor(60, 30, 0);
        s.outer = QColor(80, 40, 0);
        s.inner = QColor(255, 255, 240);
        s.outerWidth = 6;
        s.innerWidth = 3;
        s.thicken = 1.2;
        s.face = Stops({{0, QColor(255, 245, 140)}, {0.5, QColor(255, 205, 20)}, {1, QColor(240, 140, 0)}});
        const QColor band = ten ? QColor(40, 160, 90) : QColor(210, 60, 120);
        drawn = TextBanner(390, 92, ten ? QStringLiteral("10問突破") : QStringLiteral("20問突破"), fixed, s,
            QMarginsF(50, 10, 50, 14),
            [band](QPainter& p, const QRectF&, const QRectF& pic) {
                // In this picture of 390 by 92 the band runs from x = 38 to 352 and from y = 10 to
                // 74. Its tails reach 34 further, to 4 and 386, and hang 16 lower, to 90, so they
                // just fit. The insets above keep the lettering's box inside the band.
                Ribbon(p, QRectF(pic.left() + 38, pic.top() + 10, pic.width() - 76, pic.height() - 28), band);
            },
            [](QPainter& p, const QRectF&, const QRectF& pic) {
                Sparkle(p, pic.topLeft() + QPointF(40, 10), 8, QColor(255, 250, 170));
                Sparkle(p, pic.topRight() + QPointF(-40, 12), 8, QColor(255, 250, 170));
            },
            2);
        break;
    }
    }
    return KeyTransparent(drawn, BlackKey);
}

// ---------------------------------------------------------------- background

QImage DrawBackground()
{
    const int w = 560, h = 432;
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // A clear summer sky: deep at the top, where the light texts stand, pale at the horizon.
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0.0, QColor(34, 78, 150));
    sky.setColorAt(0.35, QColor(58, 118, 190));
    sky.setColorAt(0.75, QColor(120, 180, 226));
    sky.setColorAt(1.0, QColor(196, 228, 244));
    // Covers every pixel, which matters because the image starts with undefined contents. Below y
    // = 300, where the gradient ends, its last colour carries on.
    p.fillRect(0, 0, w, h, sky);

    // Soft clouds in the middle band, away from the score lines.
    std::mt19937 rng(12);
    std::uniform_real_distribution<double> u(0, 1);
    auto cloud = [&](double cx, double cy, double size) {
        // Nine see-through puffs overlap, so the cloud is thickest where they pile up. Their
        // centres spread up to 1.1 size to either side, and from 0.3 size above cy to 0.2 below.
        // The gradient has faded to nothing at r, so the ellipse's wider sides leave no visible
        // edge.
        for (int i = 0; i < 9; ++i) {
            const double dx = (u(rng) - 0.5) * size * 2.2, dy = (u(rng) - 0.6) * size * 0.5;
            const double r = size * (0.35 + 0.3 * u(rng));
            QRadialGradient g(QPointF(cx + dx, cy + dy), r);
            g.setColorAt(0, QColor(255, 255, 255, 120));
            g.setColorAt(0.6, QColor(255, 255, 255, 70));
            g.setColorAt(1, QColor(255, 255, 255, 0));
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawEllipse(QPointF(cx + dx, cy + dy), r * 1.5, r);
        }
    };
    cloud(90, 150, 34);
    cloud(300, 120, 26);
    cloud(470, 175, 38);
    cloud(200, 215, 22);

    // Far mountains, then two rows of hills.
    auto ridge = [&](double base, double amp, double f1, double f2, double phase, const QColor& top, const QColor& bottom) {
        QPainterPath hill;
        hill.moveTo(0, h);
        for (int x = 0; x <= w; x += 4) {
            // The two sine weights add up to 1, so the crest stays within base ± amp: 236 to 288
            // for the first ridge. The step of 4 divides the width of 560, so the last point falls
            // exactly on the right edge. The ridges are painted far to near.
            const double y = base - amp * (0.6 * std::sin(x * f1 + phase) + 0.4 * std::sin(x * f2 + phase * 1.7));
            hill.lineTo(x, y);
        }
        hill.lineTo(w, h);
        hill.closeSubpath();
        QLinearGradient g(0, base - amp, 0, base + 80);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.fillPath(hill, g);
    };
    ridge(262, 26, 0.011, 0.027, 0.8, QColor(132, 168, 196), QColor(150, 190, 200));
    ridge(294, 18, 0.016, 0.041, 2.1, QColor(112, 178, 96), QColor(70, 140, 64));
    // Round trees on the far hills, at the ends of the row where the barrels leave room.
    auto tree = [&](double x, double base, double size) {
        // x and base mark the foot of the trunk, which rises 0.9 size into the main crown; that
        // spans 0.65 to 1.95 size above the base. Two smaller balls widen it, and all three share
        // one gradient lit from the upper left.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(96, 64, 36));
        p.drawRect(QRectF(x - size * 0.12, base - size * 0.9, size * 0.24, size * 0.9));
        QRadialGradient crown(QPointF(x - size * 0.25, base - size * 1.55), size * 1.1);
        crown.setColorAt(0, QColor(120, 190, 90));
        crown.setColorAt(1, QColor(44, 110, 48));
        p.setBrush(crown);
        p.drawEllipse(QPointF(x, base - size * 1.3), size * 0.7, size * 0.65);
        p.drawEllipse(QPointF(x - size * 0.35, base - size * 1.05), size * 0.45, size * 0.4);
        p.drawEllipse(QPointF(x + size * 0.38, base - size * 1.02), size * 0.45, size * 0.4);
    };
    tree(28, 300, 20);
    tree(58, 304, 14);
    tree(512, 298, 18);
    tree(540, 303, 13);
    ridge(330, 10, 0.021, 0.05, 4.0, QColor(78, 150, 60), QColor(38, 96, 36));

    // Meadow under the barrels and the gauges, dark enough for the light captions.
    QLinearGradient meadow(0, 336, 0, h);
    // Starts at 336, the highest point of the ground's edge, which waves between 336 and 340.
    meadow.setColorAt(0, QColor(52, 118, 46));
    meadow.setColorAt(1, QColor(26, 66, 28));
    QPainterPath ground;
    ground.moveTo(0, 340);
    for (int x = 0; x <= w; x += 4)
        ground.lineTo(x, 338 + 2 * std::sin(x * 0.05));
    ground.lineTo(w, h);
    ground.lineTo(0, h);
    ground.closeSubpath();
    p.fillPath(ground, meadow);
    // Tufts of grass and a few flowers.
    for (int i = 0; i < 140; ++i) {
        // A tuft's foot lies between 340 and the bottom edge; two blades lean apart from it, the
        // left one 3 to 8 pixels tall and the right one a fifth shorter.
        const double x = u(rng) * w, y = 340 + u(rng) * (h - 340);
        const double len = 3 + u(rng) * 5;
        p.setPen(QPen(QColor(90, 170, 70, 150), 1.0));
        p.drawLine(QPointF(x, y), QPointF(x - 1.5, y - len));
        p.drawLine(QPointF(x, y), QPointF(x + 1.5, y - len * 0.8));
    }
    const QColor petals[3] = {QColor(255, 240, 120), QColor(255, 255, 255), QColor(255, 170, 200)};
    for (int i = 0; i < 24; ++i) {
        // Between 346 and 428, so that a flower, 2.7 pixels in radius, stays clear of both the
        // ground's edge and the bottom of the picture.
        const double x = u(rng) * w, y = 346 + u(rng) * (h - 350);
        p.setPen(Qt::NoPen);
        p.setBrush(petals[i % 3]);
        for (int k = 0; k < 5; ++k) {
            const double a = 2 * Pi * k / 5;
            p.drawEllipse(QPointF(x + 1.6 * std::cos(a), y + 1.6 * std::sin(a)), 1.1, 1.1);
        }
        p.setBrush(QColor(240, 170, 40));
        p.drawEllipse(QPointF(x, y), 0.8, 0.8);
    }
    p.end();

    // A touch of noise keeps the gradients from banding in the JPEG.
    QImage out = img.convertToFormat(QImage::Format_RGB32);
    // A generator of its own, so changes to the scenery leave the noise as it is. The same n goes
    // to all three channels, which shifts brightness without tinting; the clamp stops 254 + 2 from
    // wrapping round to 0.
    std::mt19937 grain(3);
    std::uniform_int_distribution<int> d(-2, 2);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = d(grain);
            row[x] = qRgb(std::clamp(qRed(row[x]) + n, 0, 255), std::clamp(qGreen(row[x]) + n, 0, 255),
                          std::clamp(qBlue(row[x]) + n, 0, 255));
        }
    }
    return out;
}

// ---------------------------------------------------------------- cursor

QImage DrawHandCursor()
{
    // The classic pointing hand, pixel by pixel: '#' outline, '.' white, the tip of the
    // index finger at the hot spot.
    static const char* const Art[] = {
        "     ##",
        "    #..#",
        "    #..#",
        "    #..#",
        "    #..#",
        "    #..###",
        "    #..#..###",
        "    #..#..#..###",
        "    #..#..#..#..#",
        " ## #..#..#..#..#",
        "#..##..#..#..#..#",
        "#...#...........#",
        " #..............#",
        "  #.............#",
        "  #.............#",
        "   #............#",
        "   #...........#",
        "    #..........#",
        "    #..........#",
        "     #........#",
        "     #........#",
        "     ##########",
    };
    // The art is 17 columns by 22 rows, so in this picture HandLeft can be 15 at most and HandTop
    // 10. Spaces, and what lies past the end of a shorter row, stay transparent from the fill.
    QImage out(32, 32, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    int y = 0;
    for (const char* row : Art) {
        for (int x = 0; row[x]; ++x) {
            if (row[x] == '#')
                out.setPixel(x + HandLeft, y + HandTop, qRgba(0, 0, 0, 255));
            else if (row[x] == '.')
                out.setPixel(x + HandLeft, y + HandTop, qRgba(255, 255, 255, 255));
        }
        ++y;
    }
    // Alpha is only 0 or 255 here, so EncodeCursor's threshold of 128 keeps the shape exactly.
    return out;
}
