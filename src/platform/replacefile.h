#pragma once
// Every file the game writes is written beside the old one and renamed over it, so that a
// write that fails, or that the disk cuts short, leaves the old file as it was.
#include <string>

// False when the file could not be written; reason then holds the system's reason.
bool ReplaceFile(const std::string& path, const std::string& bytes, std::string* reason = nullptr);
