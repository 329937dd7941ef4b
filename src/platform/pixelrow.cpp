/*
 * Blends a row of 32-bit texels, times a tint, over opaque destination pixels. Row picks a
 * function and its argument once per tint, so the choice of version stays out of the pixel loops.
 * The vector loops come from pixelrow_vector.inc, included once in namespace sse2 and once in
 * avx2, and each time built on the macros and helpers defined just before it. Detect lists the
 * versions from slowest to fastest, and Best relies on that order. OverIndexed stays outside this
 * choice and uses the plain loops.
 */
#include "pixelrow.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define POMU_X86_KERNELS 1
#include <immintrin.h>
#endif

namespace pixelrow {
namespace {

// With x = 100·129 = 12900, t is 13028 and (13028 + 50) >> 8 gives 51, for 50.59 exactly.
inline uint32_t Div255(uint32_t x)
{
    const uint32_t t = x + 128;
    return (t + (t >> 8)) >> 8;
}

// The weight is a, not src's own top byte, which is ignored. As a and ia add up to 255, each sum
// stays within Div255's range: 200 over 100 at a = 128 is 25600 + 12700 = 38300, giving 150.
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
void PlainUntinted(uint32_t* d, Src s, int n)
{
    for (int i = 0; i < n; ++i) {
        const uint32_t t = s[i];
        const uint32_t a = t >> 24;
        // Both shortcuts give what Blend would: an opaque texel already carries alpha 255, and a
        // transparent one leaves d[i] unwritten.
        if (a == 0xFF)
            d[i] = t;
        else if (a != 0)
            d[i] = Blend(t, a, d[i]);
    }
}

template <class Src>
void PlainTinted(uint32_t* d, Src s, int n, uint32_t tint)
{
    const uint32_t ca = tint >> 24, cr = (tint >> 16) & 0xFF, cg = (tint >> 8) & 0xFF, cb = tint & 0xFF;
    for (int i = 0; i < n; ++i) {
        const uint32_t t = s[i];
        // The product can round to 0 though neither factor is 0, as with 1 and 100; such a pixel
        // is skipped too.
        const uint32_t a = Div255((t >> 24) * ca);
        if (a == 0)
            continue;
        // The top byte stays 0 here; either branch below fills in alpha 255.
        const uint32_t src = Div255(((t >> 16) & 0xFF) * cr) << 16 | Div255(((t >> 8) & 0xFF) * cg) << 8 |
                             Div255((t & 0xFF) * cb);
        d[i] = a == 0xFF ? 0xFF000000u | src : Blend(src, a, d[i]);
    }
}

#ifdef POMU_X86_KERNELS
// ---- Four pixels at a time, on every x86-64 processor ---------------------------------------
#define SI(op) _mm_##op##_si128
// These macros are undefined after the include, so that the eight-pixel block can define them anew
// for the same loops.
#define VEC __m128i
#define PIXELS 4
#define TARGET
namespace sse2 {
inline __m128i Splat(uint32_t x) { return _mm_set1_epi32(int(x)); }
inline bool AllZero(__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xFFFF; }
inline bool AllEqual(__m128i v, __m128i w) { return _mm_movemask_epi8(_mm_cmpeq_epi32(v, w)) == 0xFFFF; }
// Element by element: a call to copy three pixels would cost more than the blending.
inline __m128i LoadFirst(const uint32_t* p, int k)
{
    // k must be 1 to 3, since anything else copies one pixel. The cases fall through, so 3 copies
    // p[2], p[1] and p[0]; the other lanes stay 0, and nothing past p[k - 1] is read.
    uint32_t b[4] = {};
    switch (k) {
    case 3: b[2] = p[2]; [[fallthrough]];
    case 2: b[1] = p[1]; [[fallthrough]];
    default: b[0] = p[0];
    }
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
}
inline void StoreFirst(uint32_t* p, int k, __m128i v)
{
    uint32_t b[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b), v);
    switch (k) {
    case 3: p[2] = b[2]; [[fallthrough]];
    case 2: p[1] = b[1]; [[fallthrough]];
    default: p[0] = b[0];
    }
}

// In 16-bit lanes, two pixels each: every intermediate value stays below 65536.
inline __m128i Div255(__m128i t)
{
    // The high half must be the unsigned one: t + 128 reaches 65153, which a signed multiply would
    // take as negative.
    return _mm_mulhi_epu16(_mm_add_epi16(t, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}
inline __m128i OverWide(__m128i src, __m128i dst)
{
    // Selector 0xFF repeats lane 3 of each half, the pixel's alpha, over all four of its channels.
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF);
    const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
    return Div255(_mm_add_epi16(_mm_mullo_epi16(src, a), _mm_mullo_epi16(dst, ia)));
}
inline __m128i Over(__m128i src, __m128i dst)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = OverWide(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero));
    const __m128i hi = OverWide(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero));
    // The alpha lanes were blended like colours, so their result means nothing and is overwritten
    // with 255.
    return _mm_or_si128(_mm_packus_epi16(lo, hi), Splat(0xFF000000u));
}
using Tint = __m128i; // its channels in the 16-bit lanes of two pixels
inline Tint MakeTint(uint32_t tint) { return _mm_unpacklo_epi8(_mm_set1_epi32(int(tint)), _mm_setzero_si128()); }
inline __m128i TintBy(__m128i t, Tint c)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_packus_epi16(Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), c)),
                            Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), c)));
}
#include "pixelrow_vector.inc"
} // namespace sse2
#undef SI
#undef VEC
#undef PIXELS
#undef TARGET

// ---- Eight pixels at a time -----------------------------------------------------------------
// Products of a byte and a weight, two at a time, by multiply-and-add on signed bytes: a
// pixel byte p enters as p − 128, and 128 × the weight is added back.
#define SI(op) _mm256_##op##_si256
#define VEC __m256i
#define PIXELS 8
// Lets these functions use AVX2 while the rest of the file is built for any x86-64 processor. They
// may run only where Detect has found AVX2.
#define TARGET __attribute__((target("avx2")))
namespace avx2 {
TARGET inline __m256i Splat(uint32_t x) { return _mm256_set1_epi32(int(x)); }
TARGET inline bool AllZero(__m256i v) { return _mm256_testz_si256(v, v); }
TARGET inline bool AllEqual(__m256i v, __m256i w) { return _mm256_movemask_epi8(_mm256_cmpeq_epi32(v, w)) == -1; }
TARGET inline __m256i FirstLanes(int k)
{
    // Lane i is all ones when k > i, so k = 3 selects lanes 0 to 2. The masked load gives 0 in the
    // other lanes, and the masked store leaves their memory alone.
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
TARGET inline __m256i LoadFirst(const uint32_t* p, int k)
{
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), FirstLanes(k));
}
TARGET inline void StoreFirst(uint32_t* p, int k, __m256i v)
{
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), FirstLanes(k), v);
}
TARGET inline __m256i Signed(__m256i bytes) { return _mm256_xor_si256(bytes, _mm256_set1_epi8(char(0x80))); }
// t + 128 in each 16-bit lane, t ≤ 255·255, to its byte of t/255 rounded half up.
TARGET inline __m256i Rounded(__m256i t) { return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257)); }

TARGET inline __m256i Over(__m256i src, __m256i dst)
{
    const __m256i a = _mm256_shuffle_epi8(src, _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15,
                                                                3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15));
    const __m256i ia = _mm256_xor_si256(a, _mm256_set1_epi8(char(0xFF)));
    const __m256i s = Signed(src), d = Signed(dst);
    // a·(s − 128) + (255 − a)·(d − 128) + 128·255 + 128, wrapping into 16 bits.
    const __m256i half = _mm256_set1_epi16(short(0x8000));
    // The weights of a pair add up to 255, so the signed sum lies between −32640 and 32385 and
    // never saturates. For 200 over 100 at a = 128: 128·72 − 127·28 = 5660, and adding 32768 gives
    // 38428, which is 38300 + 128 as in Blend.
    const __m256i lo = _mm256_add_epi16(
        _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, ia), _mm256_unpacklo_epi8(s, d)), half);
    const __m256i hi = _mm256_add_epi16(
        _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, ia), _mm256_unpackhi_epi8(s, d)), half);
    return _mm256_or_si256(_mm256_packus_epi16(Rounded(lo), Rounded(hi)), Splat(0xFF000000u));
}

// Weights of blue and red, of green and alpha, in the byte pairs they multiply; and what
// puts back 128 × each weight, plus 128.
struct Tint {
    __m256i br, ga, backBr, backGa;
};
TARGET inline Tint MakeTint(uint32_t tint)
{
    const int b = tint & 0xFF, g = tint >> 8 & 0xFF, r = tint >> 16 & 0xFF, a = tint >> 24;
    // Each weight is paired with a zero byte, so multiply-and-add leaves one channel per 16-bit
    // lane. Green 100 under weight 255 gives 255·(−28) = −7140, and backGa's 32768 makes it 25628
    // = 25500 + 128.
    return Tint{_mm256_set1_epi32(b | r << 16), _mm256_set1_epi32(g << 8 | a << 24),
                _mm256_set1_epi32((128 * b + 128) | (128 * r + 128) << 16),
                _mm256_set1_epi32((128 * g + 128) | (128 * a + 128) << 16)};
}
TARGET inline __m256i TintBy(__m256i t, const Tint& c)
{
    const __m256i s = Signed(t);
    const __m256i br = Rounded(_mm256_add_epi16(_mm256_maddubs_epi16(c.br, s), c.backBr));
    const __m256i ga = Rounded(_mm256_add_epi16(_mm256_maddubs_epi16(c.ga, s), c.backGa));
    // Each result sits in the low byte of its lane; the shift returns green and alpha to the odd
    // bytes, which are 0 in br.
    return _mm256_or_si256(br, _mm256_slli_epi16(ga, 8));
}
#include "pixelrow_vector.inc"
} // namespace avx2
#undef SI
#undef VEC
#undef PIXELS
#undef TARGET
#endif

std::vector<Kernel> Detect()
{
    std::vector<Kernel> k = {Kernel::Plain};
#ifdef POMU_X86_KERNELS
    // Needs no test, as SSE2 is part of every x86-64 processor.
    k.push_back(Kernel::Sse2);
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        k.push_back(Kernel::Avx2);
#endif
    return k;
}

} // namespace

const std::vector<Kernel>& Available()
{
    static const std::vector<Kernel> kernels = Detect();
    return kernels;
}

Kernel Best()
{
    // The list is never empty, because Detect starts it with Plain.
    static const Kernel best = Available().back();
    return best;
}

const char* Name(Kernel k)
{
    switch (k) {
    case Kernel::Sse2: return "SSE2";
    case Kernel::Avx2: return "AVX2";
    default: return "plain";
    }
}

// k must come from Available(), since the processor is not checked again here.
Brush Row(Kernel k, uint32_t tint, std::optional<uint32_t> oneColour)
{
    const bool white = tint == 0xFFFFFFFFu;
    // The colour times the tint, once; under an opaque tint each alpha stays its texel's.
    [[maybe_unused]] uint32_t rgb = 0;
    // A translucent tint is left out because each texel's alpha would still need multiplying. With
    // an opaque one, red 200 under tint red 128 becomes 100 once for the whole row.
    const bool coloured = oneColour && !white && (tint >> 24) == 0xFF;
    if (coloured)
        for (const int shift : {16, 8, 0})
            rgb |= Div255((*oneColour >> shift & 0xFF) * (tint >> shift & 0xFF)) << shift;
    switch (k) {
#ifdef POMU_X86_KERNELS
    case Kernel::Sse2:
        if (white)
            return {[](uint32_t* d, const uint32_t* s, int n, uint32_t) { sse2::Untinted(d, s, n); }, tint};
        return coloured ? Brush{sse2::Coloured, rgb} : Brush{sse2::Tinted, tint};
    case Kernel::Avx2:
        if (white)
            return {[](uint32_t* d, const uint32_t* s, int n, uint32_t) { avx2::Untinted(d, s, n); }, tint};
        return coloured ? Brush{avx2::Coloured, rgb} : Brush{avx2::Tinted, tint};
#endif
    // Also takes the vector kernels where they are not compiled in. oneColour is ignored here,
    // which costs time but changes no pixel.
    default:
        if (white)
            return {[](uint32_t* d, const uint32_t* s, int n, uint32_t) { PlainUntinted(d, Contiguous{s}, n); }, tint};
        return {[](uint32_t* d, const uint32_t* s, int n, uint32_t t) { PlainTinted(d, Contiguous{s}, n, t); }, tint};
    }
}

void OverIndexed(uint32_t* d, const uint32_t* s, const int32_t* cols, int n, uint32_t tint)
{
    if (tint == 0xFFFFFFFFu)
        PlainUntinted(d, Indexed{s, cols}, n);
    else
        PlainTinted(d, Indexed{s, cols}, n, tint);
}

} // namespace pixelrow
