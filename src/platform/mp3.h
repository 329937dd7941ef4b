#pragma once
// The MP3 player library's five calls, over SDL2_mixer's music. Results are ignored by
// the game; closing with nothing open is harmless.
#include <cstddef>
#include <functional>
#include <string>

// The most of an MP3 file that is read: 64 MiB, an hour of music at 128 kbit/s.
inline constexpr size_t kMaxMusicFile = 64 << 20;

int vbmp3_init();
// info: a 272-byte buffer of the caller's, never read by the caller.
// fileName: the file's name on disk.
int vbmp3_open(const char* fileName, void* info);
int vbmp3_play();
int vbmp3_close();
int vbmp3_free();

// Tests record the calls ("init", "open <file>", "play", "close", "free").
void SetMp3Observer(std::function<void(const std::string& call)> observer);
