#include "scene.h"

#include "device.h"
#include "pixelrow.h"
#include "texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Pixels follow the rule of pixelrow.h.
// Sampling: a pixel belongs to a quad when its centre lies in [left, right) × [top, bottom);
// its texel is floor(u · TexWidth) with u interpolated at the pixel's centre (likewise v), held
// inside the surface. For a quad drawn at its own size this is texel = pixel − position.
// The corners share one tint (the game always gives one); the top-left corner's is used.

namespace {

// Pixels [first, last) whose centres lie between the edges a and b, cut to [0, limit).
bool CoveredPixels(double a, double b, int limit, int& first, int& last)
{
    const double lo = std::max(std::ceil(std::min(a, b) - 0.5), 0.0);
    const double hi = std::min(std::ceil(std::max(a, b) - 0.5), double(limit));
    if (!(lo < hi)) // also refuses NaN
        return false;
    first = int(lo);
    last = int(hi);
    return true;
}

} // namespace

void TSXScene::Clear(uint32_t color)
{
    if (device_.Width() <= 0 || device_.Height() <= 0)
        return;
    // Made only where it is not drawn over: the game's frames start with a picture over it all.
    device_.Fill(color);
    cleared_ = true;
}

void TSXScene::AddQuad(float x, float y, const SpriteVertex (&v)[4], const TDGTexture* tex, TSXBlend, TSXFilter,
                       bool, float)
{
    quads_.push_back(Quad{x, y, {v[0], v[1], v[2], v[3]}, tex});
}

bool TSXScene::Signature::operator==(const Signature& o) const
{
    if (q.tex != o.q.tex || generation != o.generation || w != o.w || h != o.h || tw != o.tw || th != o.th ||
        q.x != o.q.x || q.y != o.q.y)
        return false;
    for (int i = 0; i < 4; ++i) {
        const SpriteVertex &a = q.v[i], &b = o.q.v[i];
        if (a.X != b.X || a.Y != b.Y || a.Color != b.Color || a.U != b.U || a.V != b.V)
            return false;
    }
    return true;
}

TSXScene::Signature TSXScene::SignatureOf(const Quad& q)
{
    const TDGTexture* t = q.tex;
    return t ? Signature{q, t->Generation(), t->Width, t->Height, t->TexWidth, t->TexHeight}
             : Signature{q, 0, 0, 0, 0, 0};
}

QRect TSXScene::Covered(const Quad& q, int bufW, int bufH) const
{
    const double ax = double(q.x) + q.v[0].X, bx = double(q.x) + q.v[3].X;
    const double ay = double(q.y) + q.v[0].Y, by = double(q.y) + q.v[3].Y;
    int x0, x1, y0, y1;
    if (!CoveredPixels(ax, bx, bufW, x0, x1) || !CoveredPixels(ay, by, bufH, y0, y1))
        return QRect();
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

// An opaque picture, untinted, over every pixel: what lay under it no longer matters.
bool TSXScene::OpaqueBase(const Quad& q, int bufW, int bufH) const
{
    return q.tex && q.v[0].Color == 0xFFFFFFFFu && Covered(q, bufW, bufH) == QRect(0, 0, bufW, bufH) &&
           q.tex->Opaque();
}

void TSXScene::Render()
{
    const int w = device_.Width(), h = device_.Height();
    std::vector<Signature> now;
    now.reserve(quads_.size());
    for (const Quad& q : quads_)
        now.push_back(SignatureOf(q));

    const QRect all(0, 0, w, h);
    composed_ = QRegion(all);
    if (device_.Kept() && !cleared_ && !now.empty() && !last_.empty() && now[0] == last_[0] &&
        OpaqueBase(quads_[0], w, h)) {
        // Pixels that no changed quad covers, now or before, come out as they did.
        const size_t common = std::min(now.size(), last_.size());
        size_t prefix = 0;
        while (prefix < common && now[prefix] == last_[prefix])
            ++prefix;
        size_t suffix = 0;
        while (suffix < common - prefix && now[now.size() - 1 - suffix] == last_[last_.size() - 1 - suffix])
            ++suffix;
        QRegion changed;
        for (size_t i = prefix; i < last_.size() - suffix; ++i)
            changed += Covered(rendered_[i], w, h);
        for (size_t i = prefix; i < now.size() - suffix; ++i)
            changed += Covered(quads_[i], w, h);
        composed_ = changed & all;
    }
    // What an opaque base covers is drawn whole before anything reads it.
    const bool base = !quads_.empty() && OpaqueBase(quads_[0], w, h);
    uint32_t* buffer = device_.BackBufferToOverwrite(base ? composed_ : QRegion());
    if (buffer && w > 0 && h > 0) {
        for (const QRect& r : composed_) {
            parts_.clear();
            cols_.clear();
            prepared_.resize(quads_.size());
            for (size_t i = 0; i < quads_.size(); ++i)
                Prepare(i, quads_[i], now[i], w, h, r);
            for (const Part& p : parts_)
                DrawRows(p, buffer, w);
        }
    }
    device_.MarkChanged(composed_);
    device_.SetKept(true);
    cleared_ = false;
    last_.swap(now);
    rendered_.swap(quads_);
    quads_.clear();
}

void TSXScene::Prepare(size_t i, const Quad& q, const Signature& s, int bufW, int bufH, const QRect& clip)
{
    Prepared& p = prepared_[i];
    // Sampled columns live in cols_, which is made anew for each rectangle.
    if (!(p.s == s && p.clip == clip && p.buffer == QSize(bufW, bufH) && p.part.cols < 0)) {
        p.s = s;
        p.clip = clip;
        p.buffer = QSize(bufW, bufH);
        p.drawn = Work(q, bufW, bufH, clip, p.part);
    }
    if (p.drawn)
        parts_.push_back(p.part);
}

bool TSXScene::Work(const Quad& q, int bufW, int bufH, const QRect& clip, Part& part)
{
    part.cols = -1;
    const TDGTexture* tex = q.tex;
    if (!tex || tex->Width == 0 || tex->Height == 0 || tex->TexWidth == 0 || tex->TexHeight == 0 ||
        tex->Pixels().size() < size_t(tex->TexWidth) * tex->TexHeight)
        return false;
    const uint32_t tint = q.v[0].Color;
    if ((tint >> 24) == 0)
        return false;

    // Top-left and bottom-right corners span the rectangle.
    const double ax = double(q.x) + q.v[0].X, bx = double(q.x) + q.v[3].X;
    const double ay = double(q.y) + q.v[0].Y, by = double(q.y) + q.v[3].Y;
    int x0, x1, y0, y1;
    if (!CoveredPixels(ax, bx, bufW, x0, x1) || !CoveredPixels(ay, by, bufH, y0, y1))
        return false;
    x0 = std::max(x0, clip.left());
    x1 = std::min(x1, clip.right() + 1);
    y0 = std::max(y0, clip.top());
    y1 = std::min(y1, clip.bottom() + 1);
    if (x0 >= x1 || y0 >= y1)
        return false;

    // A picture drawn at its own size reads consecutive texels: the fast rows.
    const int n = x1 - x0;
    const Axis column(ax, bx, q.v[0].U, q.v[3].U, tex->TexWidth), row(ay, by, q.v[0].V, q.v[3].V, tex->TexHeight);
    int32_t col0 = 0, row0 = 0;
    const bool contiguous = column.Consecutive(x0, n, col0);
    const bool rowsFollow = row.Consecutive(y0, y1 - y0, row0);
    const size_t at = cols_.size();
    if (!contiguous) {
        cols_.resize(at + size_t(n));
        for (int i = 0; i < n; ++i)
            cols_[at + size_t(i)] = column(x0 + i);
    }
    // Untinted texels of an opaque picture are the pixels as they are: a copy.
    const bool copy =
        contiguous && tint == 0xFFFFFFFFu && uint32_t(col0) + uint32_t(n) <= tex->Width && tex->Opaque();
    part = Part{tex, tint, x0, x1, y0, y1, row, row0, rowsFollow, col0, contiguous ? -1 : int32_t(at), copy,
                pixelrow::Row(pixelrow::Best(), tint, contiguous ? tex->OneColour() : std::nullopt)};
    return true;
}

void TSXScene::DrawRows(const Part& p, uint32_t* buffer, int bufW) const
{
    const TDGTexture& tex = *p.tex;
    const int n = p.x1 - p.x0, rows = p.y1 - p.y0;
    const uint32_t* texels = tex.Pixels().data();
    const auto texelRow = [&](int y) { return p.rowsFollow ? p.row0 + (y - p.y0) : p.row(y); };
    const auto source = [&](int y) { return texels + size_t(texelRow(y)) * tex.TexWidth; };
    const auto target = [&](int y) { return buffer + size_t(y) * bufW + p.x0; };
    if (p.cols >= 0) {
        for (int y = p.y0; y < p.y1; ++y)
            pixelrow::OverIndexed(target(y), source(y), cols_.data() + p.cols, n, p.tint);
        return;
    }
    if (p.copy) {
        // The rows of a picture as wide as the frame lie end to end in both: one copy.
        if (p.rowsFollow && n == bufW && tex.TexWidth == uint32_t(n) && uint32_t(p.row0 + rows) <= tex.Height) {
            std::memcpy(target(p.y0), source(p.y0), size_t(rows) * size_t(n) * 4);
            return;
        }
        for (int y = p.y0; y < p.y1; ++y) {
            if (uint32_t(texelRow(y)) < tex.Height)
                std::memcpy(target(y), source(y) + p.col0, size_t(n) * 4);
            else
                p.over(target(y), source(y) + p.col0, n);
        }
        return;
    }
    const std::vector<TDGTexture::Span>& spans = tex.RowSpans();
    const bool untinted = p.tint == 0xFFFFFFFFu;
    for (int y = p.y0; y < p.y1; ++y) {
        // Fully transparent texels leave the frame as it is; fully opaque ones untinted are copied.
        const TDGTexture::Span span = spans[size_t(texelRow(y))];
        const int begin = std::max(int(span.Begin) - p.col0, 0), end = std::min(int(span.End) - p.col0, n);
        if (begin >= end)
            continue;
        const uint32_t* s = source(y) + p.col0 + begin;
        if (untinted && span.Opaque)
            std::memcpy(target(y) + begin, s, size_t(end - begin) * 4);
        else
            p.over(target(y) + begin, s, end - begin);
    }
}
