/*
 * Draws numbers from one global state, which a script or a fixed seed can replace.
 */
#include "random.h"

#include <chrono>

uint32_t RandSeed = 0;

namespace {
std::function<int32_t(int32_t)> g_script;
std::optional<uint32_t> g_fixedSeed;
}

int32_t Random(int32_t n)
{
    if (g_script)
        return g_script(n);
    // The state advances even when n <= 0, so such a draw still shifts the later ones.
    RandSeed = RandSeed * 0x08088405u + 1u;
    if (n <= 0)
        return 0;
    // Takes RandSeed as a fraction of 2^32: 0x80000000 with n = 10 gives 5.
    return static_cast<int32_t>((static_cast<uint64_t>(RandSeed) * static_cast<uint32_t>(n)) >> 32);
}

int32_t RandomRange(int32_t a, int32_t b)
{
    int32_t lo = a < b ? a : b;
    int32_t span = a < b ? b - a : a - b;
    return Random(span) + lo;
}

void Randomize()
{
    if (g_fixedSeed) {
        RandSeed = *g_fixedSeed;
        return;
    }
    auto t = std::chrono::system_clock::now().time_since_epoch().count();
    RandSeed = static_cast<uint32_t>(t ^ (t >> 32));
}

void SetRandomizeSeed(std::optional<uint32_t> seed) { g_fixedSeed = seed; }

void SetRandomScript(std::function<int32_t(int32_t)> script) { g_script = std::move(script); }
