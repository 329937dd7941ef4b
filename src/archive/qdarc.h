#pragma once
// Reads one entry of a QDA archive, expanding byte-pair compressed entries.
#include "streams.h"

#include <memory>

// A bad header, a missing entry or a damaged compressed entry; what() is UTF-8, the ID of
// a missing entry converted from code page 932 with its letter case kept.
class EQDAError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest entry handed back; a larger UnpackedSize is a damaged entry (EQDAError).
// The game's pictures are under 1 MiB (the whole window at 32 bits is 0.95 MiB): 16 MiB
// leaves room for far larger ones, while a damaged size costs a load no more than that.
constexpr int32_t kMaxQDAEntrySize = 16 << 20;

// Opens the file read-only, extracts the entry and closes the file on every path.
std::unique_ptr<TMemoryStream> ExtractQDAFile(const std::string& FileName, const std::string& ID);
// Archive is positioned at the archive's first byte; entry offsets are absolute in it.
std::unique_ptr<TMemoryStream> ExtractQDAEntry(TStream& Archive, const std::string& ID);
// Header: the 256 header bytes.
bool IsQDAHeader(const uint8_t* Header);
// Packed is positioned at the first block of a compressed entry.
std::unique_ptr<TMemoryStream> ExpandBytePairs(TStream& Packed, int32_t UnpackedSize);
