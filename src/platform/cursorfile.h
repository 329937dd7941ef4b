#pragma once
// Windows cursor files (.cur), which Qt cannot read.
#include <QCursor>
#include <optional>
#include <string>

// The most of a cursor file that is read. The one image shown, at most 256 × 256 at 32 bits
// with its mask, takes under 300 KiB.
inline constexpr size_t kMaxCursorFile = 4 << 20;

// The first image of the file with its hot spot; nullopt when the file is missing, is not
// a regular file or is broken.
std::optional<QCursor> LoadCursorFromFile(const std::string& fileName);
