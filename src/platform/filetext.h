#pragma once
// What the player reads of a file in a message: its name and why it failed.
#include "readfile.h"

#include <QString>
#include <string>

// A path as the player would read it in a file manager. Names are bytes on disk: each part
// is shown as UTF-8 when it is that, else as code page 932 (a folder unpacked from an
// archive made on Windows keeps its name so), any other byte as U+FFFD. Only for showing:
// files are always opened by the bytes themselves.
QString PathForDisplay(const std::string& path);

// The system's reason for an errno value, in Japanese, or for kNotRegularFile.
QString SystemReason(int error);
