#pragma once
#include <string>

// The folder of the running executable, with a trailing "/".
std::string ApplicationExeDir();
// Tests run the game from a temporary program folder.
void SetApplicationExeDirOverride(const std::string& dir);

bool FileExists(const std::string& path);
