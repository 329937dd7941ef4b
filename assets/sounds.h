#pragma once
// The game's sound effects and its clear tune, synthesised sample by sample.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int SampleRate = 44100;

struct SoundFile {
    std::string Name;             // file name in the data folder
    std::vector<int16_t> Samples; // mono, SampleRate
};

// The seventeen effects in the order of the game's sound channels: right answer, wrong
// answer, bonus marked, tile collected, miss, barrel picked, picking opens, game over,
// bonus collected, then the eight take-off notes rising from barrel 0 to barrel 7.
std::vector<SoundFile> MakeSoundEffects();

// The tune played after the game is cleared, about half a minute.
std::vector<int16_t> MakeClearTune();
