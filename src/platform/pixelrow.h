#pragma once
// One row of texels, times a tint, over one row of the frame: the compositor's pixel rule.
// There is a plain version and vector versions for the processors that have them; every
// version gives the same pixels, and the compositor takes the fastest one this processor runs.
// Pixel arithmetic, exact and in integers:
//   mul(x, y) = x·y/255 rounded half up, i.e. (2·x·y + 255) div 510, computed as
//               t = x·y + 128; (t + (t >> 8)) >> 8, which is exact for every x·y ≤ 255·255.
//   source    = texel × tint per channel: R = mul(tR, cR), G, B likewise, A = mul(tA, cA)
//   out       = (src·A + dst·(255 − A)) / 255 rounded half up, one rounding per channel,
//               so A = 255 gives the source exactly and A = 0 leaves the destination.
//   The frame is opaque: every pixel written has alpha 255.
// The vector versions work in 16-bit lanes, where t = x·y + 128 < 65536 and
// (t + (t >> 8)) >> 8 equals (t · 257) >> 16: one multiply.
#include <cstdint>
#include <optional>
#include <vector>

namespace pixelrow {

enum class Kernel { Plain, Sse2, Avx2 };

// The plain version first, then each vector version this processor runs.
const std::vector<Kernel>& Available();
// The one the compositor uses.
Kernel Best();
const char* Name(Kernel k);

// d[i] := texel s[i] times tint, over d[i], for 0 ≤ i < n; the tint's alpha is not 0.
using RowFn = void (*)(uint32_t* d, const uint32_t* s, int n, uint32_t arg);
// A version of the rule for rows under one tint: fn(d, s, n, arg).
struct Brush {
    RowFn fn;
    uint32_t arg;
    void operator()(uint32_t* d, const uint32_t* s, int n) const { fn(d, s, n, arg); }
};
// Version k for rows under this tint. When every texel that is not fully transparent has the
// colour oneColour (as texts have) and the tint is opaque, the colour is multiplied once.
Brush Row(Kernel k, uint32_t tint, std::optional<uint32_t> oneColour = std::nullopt);
// The plain rule with pixel i taking texel s[cols[i]].
void OverIndexed(uint32_t* d, const uint32_t* s, const int32_t* cols, int n, uint32_t tint);

} // namespace pixelrow
