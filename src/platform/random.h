#pragma once
// The run-time library's generator: one linear congruential sequence, seeded once.
#include <cstdint>
#include <functional>
#include <optional>

// 0 .. n-1 (0 when n <= 0).
int32_t Random(int32_t n);
// a .. b-1.
int32_t RandomRange(int32_t a, int32_t b);
// Seeds from the time of day (or from the seed a test fixed).
void Randomize();
// Tests fix the seed that Randomize takes; nullopt restores the time of day.
void SetRandomizeSeed(std::optional<uint32_t> seed);

// The generator's state, open so that tests can seed it.
extern uint32_t RandSeed;

// Tests may script the draws: while set, Random(n) returns script(n) instead.
void SetRandomScript(std::function<int32_t(int32_t)> script);
