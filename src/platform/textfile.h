#pragma once
// Text files as the class library's string lists read and write them: lines end at CR LF,
// CR or LF, a break at the very end starts no further line; written back with CR LF after
// every line. Bytes stay as they are (code page 932).
#include "ansi.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lines of a text one at a time, cut as SplitLines cuts them, without copying them.
class LineWalker {
public:
    explicit LineWalker(std::string_view text) : text_(text) {}
    // The next line without its end; false once there is none.
    bool Next(std::string_view& line);

private:
    std::string_view text_;
    size_t pos_ = 0;
};

std::vector<AnsiString> SplitLines(const std::string& text);
// The bytes of a text file, for a reader that walks its lines itself; nullopt when the file
// cannot be read (a file that is not a regular file cannot), with errno's value (ENOENT:
// there is none; ENOMEM: no memory) or kNotRegularFile in error when given.
std::optional<std::string> ReadTextBytes(const std::string& fileName, int* error = nullptr);
// nullopt when the file cannot be read (a file that is not a regular file cannot) or its
// lines do not fit in memory; reason, when given, gets the system's words (UTF-8), error
// errno's value (ENOENT: there is none; ENOMEM: no memory) or kNotRegularFile.
std::optional<std::vector<AnsiString>> ReadTextLines(const std::string& fileName, std::string* reason = nullptr,
                                                     int* error = nullptr);
// Replaces the file through a temporary file beside it; false when it cannot be written,
// with errno's value in error when given.
bool WriteTextLines(const std::string& fileName, const std::vector<AnsiString>& lines, int* error = nullptr);
