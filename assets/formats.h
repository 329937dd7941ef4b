#pragma once
// File formats of the data folder, written byte by byte so that the game's own readers
// (and the Windows ones the files were designed for) take them.
#include <cstdint>
#include <string>
#include <vector>

class QImage;

using Bytes = std::vector<uint8_t>;

// A 24-bit bottom-up BMP: 14-byte file header, 40-byte information header, rows padded
// to four bytes. Alpha is dropped.
Bytes EncodeBMP(const QImage& image);

// 16-bit PCM mono RIFF/WAVE.
Bytes EncodeWAV(const std::vector<int16_t>& samples, int sampleRate);

// Baseline JFIF through libjpeg; quality 0 to 100. Throws std::runtime_error on failure.
Bytes EncodeJPEG(const QImage& image, int quality);

// A Windows cursor file with one 32-bit image and its AND mask: the image's alpha decides
// what shows (alpha below 128 is transparent).
Bytes EncodeCursor(const QImage& image, int hotX, int hotY);

// MPEG-1 layer III, mono, constant bit rate (kbit/s), through libmp3lame; starts with an
// ID3v2 tag naming the title (Latin-1). Throws std::runtime_error on failure.
Bytes EncodeMP3(const std::vector<int16_t>& samples, int sampleRate, int kbps, const std::string& title);

// Writes to a temporary file beside the target and renames it over the target.
// Throws std::runtime_error on failure.
void WriteFileAtomically(const std::string& path, const Bytes& data);
