#pragma once
// The jumper's arc and the tests made on it at every step: the game steps the jumper with
// these, and the data folder's program sizes the jumper's picture with them, so that the
// picture fits the arcs the game draws.
#include <cmath>
#include <cstdint>

namespace jumperarc {

inline constexpr int32_t Step = 2;       // pixels along the row per step tick
inline constexpr int32_t BarrelGap = 20; // between neighbouring barrels
inline constexpr int32_t ApexTop = 10;   // the jumper's top at the top of the arc

// Held in extended precision, as the product with the squared distance is.
inline long double ArcFactor(int32_t jumpLen)
{
    static constexpr long double factors[4] = {0.138L, 0.037L, 0.016L, 0.009L};
    return factors[jumpLen < 1 ? 0 : jumpLen > 4 ? 3 : jumpLen - 1];
}

// The standing height: the jumper's feet 5 pixels down behind the barrel's top.
inline int32_t StandingHeight(int32_t barrelY, int32_t jumperHeight) { return barrelY - jumperHeight + 5; }

// Half the length of a jump of jumpLen barrels.
inline int32_t HalfDist(int32_t barrelWidth, int32_t jumpLen) { return ((barrelWidth + BarrelGap) * jumpLen) / 2; }

// The jumper's top at X x on the arc whose top is at apexX: the square is exact, the
// product rounded to the nearest integer, halves to even.
inline int32_t ArcY(int32_t x, int32_t apexX, int32_t jumpLen)
{
    const long double d = (long double)(x - apexX);
    return int32_t(std::nearbyintl(d * d * ArcFactor(jumpLen))) + ApexTop;
}

// The jumper at (x, y) is on the barrel it may take off from: within 2 pixels of the
// standing X and no more than 5 pixels above the standing height.
inline bool InTakeoffWindow(int32_t x, int32_t y, int32_t standingX, int32_t standingY)
{
    return y >= standingY - 5 && standingX - 2 <= x && x <= standingX + 2;
}

// Risen clear of the barrel it left: the take-off latch lets go.
inline bool ClearOfBarrel(int32_t y, int32_t standingY) { return y < standingY - 8; }

// dx pixels beside a barrel's standing X, a jump of some length to or from that barrel has
// not risen clear of it: that is the barrel the jumper is on.
inline bool NearBarrel(int32_t dx, int32_t barrelWidth, int32_t standingY)
{
    dx = dx < 0 ? -dx : dx;
    if (dx > HalfDist(barrelWidth, 1))
        return false;
    for (int32_t len = 1; len <= 4; ++len)
        if (!ClearOfBarrel(ArcY(dx, HalfDist(barrelWidth, len), len), standingY))
            return true;
    return false;
}

} // namespace jumperarc
