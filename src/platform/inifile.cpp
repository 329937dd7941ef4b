// Stub: the profile-file reader and writer are being written.
#include "inifile.h"

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
std::string TIniFile::ReadString(const std::string&, const std::string&, const std::string& def) const { return def; }
int32_t TIniFile::ReadInteger(const std::string&, const std::string&, int32_t def) const { return def; }
bool TIniFile::ReadBool(const std::string&, const std::string&, bool def) const { return def; }
void TIniFile::WriteString(const std::string&, const std::string&, const std::string&) {}
void TIniFile::WriteInteger(const std::string&, const std::string&, int32_t) {}
void TIniFile::WriteBool(const std::string&, const std::string&, bool) {}
