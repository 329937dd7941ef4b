#include "scene.h"

#include "device.h"
#include "texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Pixel arithmetic, exact and in integers:
//   mul(x, y) = x·y/255 rounded half up, i.e. (2·x·y + 255) div 510, computed as
//               t = x·y + 128; (t + (t >> 8)) >> 8, which is exact for every x·y ≤ 255·255.
//   source    = texel × tint per channel: R = mul(tR, cR), G, B likewise, A = mul(tA, cA)
//   out       = (src·A + dst·(255 − A)) / 255 rounded half up, one rounding per channel,
//               so A = 255 gives the source exactly and A = 0 leaves the destination.
//   The frame is opaque: every pixel written has alpha 255.
// Sampling: a pixel belongs to a quad when its centre lies in [left, right) × [top, bottom);
// its texel is floor(u · TexWidth) with u interpolated at the pixel's centre (likewise v), held
// inside the surface. For a quad drawn at its own size this is texel = pixel − position.
// The corners share one tint (the game always gives one); the top-left corner's is used.

namespace {

inline uint32_t Div255(uint32_t x)
{
    const uint32_t t = x + 128;
    return (t + (t >> 8)) >> 8;
}

inline uint32_t Blend(uint32_t src, uint32_t a, uint32_t dst)
{
    const uint32_t ia = 255 - a;
    const uint32_t r = Div255(((src >> 16) & 0xFF) * a + ((dst >> 16) & 0xFF) * ia);
    const uint32_t g = Div255(((src >> 8) & 0xFF) * a + ((dst >> 8) & 0xFF) * ia);
    const uint32_t b = Div255((src & 0xFF) * a + (dst & 0xFF) * ia);
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// Texel of the first pixel is at src[0]; with cols, pixel i samples src[cols[i]].
struct Contiguous {
    const uint32_t* src;
    uint32_t operator[](int i) const { return src[i]; }
};
struct Indexed {
    const uint32_t* src;
    const int32_t* cols;
    uint32_t operator[](int i) const { return src[cols[i]]; }
};

// White opaque tint: the texel as it is.
template <class Src>
void RowUntinted(uint32_t* d, Src s, int n)
{
    for (int i = 0; i < n; ++i) {
        const uint32_t t = s[i];
        const uint32_t a = t >> 24;
        if (a == 0xFF)
            d[i] = t;
        else if (a != 0)
            d[i] = Blend(t, a, d[i]);
    }
}

template <class Src>
void RowTinted(uint32_t* d, Src s, int n, uint32_t tint)
{
    const uint32_t ca = tint >> 24, cr = (tint >> 16) & 0xFF, cg = (tint >> 8) & 0xFF, cb = tint & 0xFF;
    for (int i = 0; i < n; ++i) {
        const uint32_t t = s[i];
        const uint32_t a = Div255((t >> 24) * ca);
        if (a == 0)
            continue;
        const uint32_t src = Div255(((t >> 16) & 0xFF) * cr) << 16 | Div255(((t >> 8) & 0xFF) * cg) << 8 |
                             Div255((t & 0xFF) * cb);
        d[i] = a == 0xFF ? 0xFF000000u | src : Blend(src, a, d[i]);
    }
}

#ifdef __SSE2__
// The same arithmetic four pixels at a time, in 16-bit lanes: every intermediate value,
// x·y + 128 + its high byte, stays below 65536.

// (t + (t >> 8)) >> 8 equals (t · 257) >> 16 for every 16-bit t: one multiply.
inline __m128i Div255x8(__m128i x)
{
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Two pixels widened to 16-bit lanes: each pixel's own alpha in all four of its lanes.
inline __m128i AlphaOf(__m128i px16)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// src over dst for two pixels in 16-bit lanes, by src's own alpha lanes.
inline __m128i Blend2(__m128i src16, __m128i dst16)
{
    const __m128i a = AlphaOf(src16);
    const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
    return Div255x8(_mm_add_epi16(_mm_mullo_epi16(src16, a), _mm_mullo_epi16(dst16, ia)));
}

inline __m128i Blend4(__m128i src, __m128i dst)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = Blend2(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero));
    const __m128i hi = Blend2(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero));
    return _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(int(0xFF000000u)));
}

inline __m128i Load4(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store4(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Texels as they are over four pixels; untouched where all four are transparent.
inline void BlockUntinted(uint32_t* d, __m128i t)
{
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    const __m128i a = _mm_and_si128(t, alpha);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha)) == 0xFFFF)
        Store4(d, t);
    else if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) != 0xFFFF)
        Store4(d, Blend4(t, Load4(d)));
}

// Texels times the tint (tint16: its four channels in two pixels' lanes) over four pixels.
inline void BlockTinted(uint32_t* d, __m128i t, __m128i tint16)
{
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u)), zero = _mm_setzero_si128();
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(t, alpha), zero)) == 0xFFFF)
        return;
    const __m128i dst = Load4(d);
    const __m128i lo =
        Blend2(Div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), tint16)), _mm_unpacklo_epi8(dst, zero));
    const __m128i hi =
        Blend2(Div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), tint16)), _mm_unpackhi_epi8(dst, zero));
    Store4(d, _mm_or_si128(_mm_packus_epi16(lo, hi), alpha));
}

// The last one to three pixels of a row go through the same block, padded with transparent
// texels, so that every pixel of a contiguous row takes one path.
template <class Block>
void RowSimd(uint32_t* d, const uint32_t* s, int n, Block block)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        block(d + i, Load4(s + i));
    // Element by element: a call to copy three pixels would cost more than the blending.
    uint32_t texels[4] = {}, pixels[4] = {};
    switch (n - i) {
    case 3: texels[2] = s[i + 2], pixels[2] = d[i + 2]; [[fallthrough]];
    case 2: texels[1] = s[i + 1], pixels[1] = d[i + 1]; [[fallthrough]];
    case 1: texels[0] = s[i], pixels[0] = d[i]; break;
    default: return;
    }
    block(pixels, Load4(texels));
    switch (n - i) {
    case 3: d[i + 2] = pixels[2]; [[fallthrough]];
    case 2: d[i + 1] = pixels[1]; [[fallthrough]];
    default: d[i] = pixels[0];
    }
}
#endif

template <class Src>
void Row(uint32_t* d, Src s, int n, uint32_t tint)
{
#ifdef __SSE2__
    if constexpr (std::is_same_v<Src, Contiguous>) {
        if (tint == 0xFFFFFFFFu) {
            RowSimd(d, s.src, n, [](uint32_t* p, __m128i t) { BlockUntinted(p, t); });
        } else {
            const __m128i tint16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(tint)), _mm_setzero_si128());
            RowSimd(d, s.src, n, [tint16](uint32_t* p, __m128i t) { BlockTinted(p, t, tint16); });
        }
        return;
    }
#endif
    if (tint == 0xFFFFFFFFu)
        RowUntinted(d, s, n);
    else
        RowTinted(d, s, n, tint);
}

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

// Texel index along one axis: the texture coordinate at the pixel's centre, on an edge a..b
// mapped to ta..tb, times the surface size, rounded down and held inside the surface.
struct Axis {
    double base, step, size;
    Axis(double a, double b, double ta, double tb, uint32_t n) : size(n)
    {
        const double perPixel = (tb - ta) / (b - a);
        step = perPixel * size;
        base = (ta + (0.5 - a) * perPixel) * size;
    }
    int32_t operator()(int p) const
    {
        const double k = base + p * step;
        if (!(k >= 0)) // also NaN
            return 0;
        return k >= size ? int32_t(size - 1) : int32_t(k);
    }
};

} // namespace

void TSXScene::Clear(uint32_t color)
{
    uint32_t* p = device_.BackBuffer();
    if (!p)
        return;
    const uint32_t c = color | 0xFF000000u;
    const size_t n = size_t(device_.Width()) * device_.Height();
    // White, the game's colour, has four equal bytes: the C library's fill is the fastest.
    if ((c & 0xFF) == (c >> 8 & 0xFF) && (c & 0xFF) == (c >> 16 & 0xFF) && (c & 0xFF) == 0xFF)
        std::memset(p, 0xFF, n * 4);
    else
        std::fill(p, p + n, c);
    cleared_ = true;
    device_.MarkAllChanged();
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
    uint32_t* buffer = device_.BackBuffer();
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
    if (buffer && w > 0 && h > 0) {
        for (const QRect& r : composed_)
            for (const Quad& q : quads_)
                Draw(q, buffer, w, h, r);
    }
    device_.MarkChanged(composed_);
    device_.SetKept(true);
    cleared_ = false;
    last_.swap(now);
    rendered_.swap(quads_);
    quads_.clear();
}

void TSXScene::Draw(const Quad& q, uint32_t* buffer, int bufW, int bufH, const QRect& clip)
{
    const TDGTexture* tex = q.tex;
    if (!tex || tex->Width == 0 || tex->Height == 0 || tex->TexWidth == 0 || tex->TexHeight == 0 ||
        tex->Pixels().size() < size_t(tex->TexWidth) * tex->TexHeight)
        return;
    const uint32_t tint = q.v[0].Color;
    if ((tint >> 24) == 0)
        return;

    // Top-left and bottom-right corners span the rectangle.
    const double ax = double(q.x) + q.v[0].X, bx = double(q.x) + q.v[3].X;
    const double ay = double(q.y) + q.v[0].Y, by = double(q.y) + q.v[3].Y;
    int x0, x1, y0, y1;
    if (!CoveredPixels(ax, bx, bufW, x0, x1) || !CoveredPixels(ay, by, bufH, y0, y1))
        return;
    x0 = std::max(x0, clip.left());
    x1 = std::min(x1, clip.right() + 1);
    y0 = std::max(y0, clip.top());
    y1 = std::min(y1, clip.bottom() + 1);
    if (x0 >= x1 || y0 >= y1)
        return;

    // A picture drawn at its own size reads consecutive texels: the fast rows.
    const int n = x1 - x0;
    const Axis column(ax, bx, q.v[0].U, q.v[3].U, tex->TexWidth), row(ay, by, q.v[0].V, q.v[3].V, tex->TexHeight);
    cols_.resize(size_t(n));
    bool contiguous = true;
    for (int i = 0; i < n; ++i) {
        cols_[size_t(i)] = column(x0 + i);
        contiguous = contiguous && cols_[size_t(i)] == cols_[0] + i;
    }

    const uint32_t* texels = tex->Pixels().data();
    for (int y = y0; y < y1; ++y) {
        const int32_t ty = row(y);
        const uint32_t* srow = texels + size_t(ty) * tex->TexWidth;
        uint32_t* drow = buffer + size_t(y) * bufW + x0;
        if (contiguous)
            Row(drow, Contiguous{srow + cols_[0]}, n, tint);
        else
            Row(drow, Indexed{srow, cols_.data()}, n, tint);
    }
}
