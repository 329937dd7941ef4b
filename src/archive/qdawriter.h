#pragma once
// Writes QDA archives: the data-folder program packs the game's pictures with it, and
// the tests make archives of every shape with it.
#include <cstdint>
#include <string>
#include <vector>

struct QDAEntryData {
    std::string Name; // code page 932, at most 255 bytes
    std::vector<uint8_t> Data;
};

// Byte-pair compresses data into one or more blocks (a new block whenever the table
// fills or a block has reached its size limit).
std::vector<uint8_t> CompressBytePairs(const std::vector<uint8_t>& data);
// The whole archive: header, directory and every entry's data; compressed = 1 in the
// header when compress is true.
std::vector<uint8_t> BuildQDAArchive(const std::vector<QDAEntryData>& entries, bool compress);
