#pragma once
// Windows cursor files (.cur), which Qt cannot read.
#include <QCursor>
#include <optional>
#include <string>

// The first image of the file with its hot spot; nullopt when the file is missing or broken.
std::optional<QCursor> LoadCursorFromFile(const std::string& fileName);
