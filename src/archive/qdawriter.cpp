// Stub: the archive writer is being written.
#include "qdawriter.h"

std::vector<uint8_t> CompressBytePairs(const std::vector<uint8_t>& data) { return data; }
std::vector<uint8_t> BuildQDAArchive(const std::vector<QDAEntryData>&, bool) { return std::vector<uint8_t>(256); }
