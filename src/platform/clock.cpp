#include "clock.h"

#include <chrono>
#include <thread>

namespace {
ClockSource* g_source = nullptr;
const auto g_epoch = std::chrono::steady_clock::now();
} // namespace

uint32_t timeGetTime()
{
    if (g_source)
        return g_source->Now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_epoch);
    // The real clock, like the one it stands in for, starts far from a wrap.
    return static_cast<uint32_t>(ms.count());
}

void Sleep(uint32_t ms)
{
    if (g_source) {
        g_source->SleepFor(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The steady clock already has millisecond resolution and better.
void timeBeginPeriod(uint32_t) {}
void timeEndPeriod(uint32_t) {}

void SetClockSource(ClockSource* source) { g_source = source; }
