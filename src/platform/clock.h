#pragma once
// The multimedia clock: milliseconds as a wrapping unsigned 32-bit count.
#include <cstdint>

uint32_t timeGetTime();
void Sleep(uint32_t ms);
void timeBeginPeriod(uint32_t ms);
void timeEndPeriod(uint32_t ms);

// Tests replace the clock; Sleep then advances the fake time instead of blocking.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual uint32_t Now() = 0;
    virtual void SleepFor(uint32_t ms) = 0;
};
// nullptr restores the real clock.
void SetClockSource(ClockSource* source);
