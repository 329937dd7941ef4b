#pragma once
// JPEG pictures decoded with libjpeg.
#include <QImage>
#include <cstddef>
#include <optional>
#include <string>

// The most of a JPEG file that is read: the background the game shows fills its 560 × 432
// window, which takes well under a megabyte even at the highest quality.
inline constexpr size_t kMaxJpegFile = 64 << 20;

// nullopt when the file cannot be read or decoded; error, when given, then gets errno's
// value (ENOMEM when the picture does not fit in memory) or kNotRegularFile, or 0 for a
// file that is no picture libjpeg can decode.
std::optional<QImage> DecodeJpegFile(const std::string& fileName, int* error = nullptr);
