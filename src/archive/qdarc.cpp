// Stub: the archive reader is being written.
#include "qdarc.h"

std::unique_ptr<TMemoryStream> ExtractQDAFile(const std::string&, const std::string& ID) { throw EQDAError(ID); }
std::unique_ptr<TMemoryStream> ExtractQDAEntry(TStream&, const std::string& ID) { throw EQDAError(ID); }
bool IsQDAHeader(const uint8_t*) { return false; }
std::unique_ptr<TMemoryStream> ExpandBytePairs(TStream&, int32_t) { return std::make_unique<TMemoryStream>(); }
