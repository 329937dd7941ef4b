#pragma once
// Text files as the class library's string lists read and write them: lines end at CR LF,
// CR or LF, a break at the very end starts no further line; written back with CR LF after
// every line. Bytes stay as they are (code page 932).
#include "ansi.h"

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
// Replaces the file through a temporary file beside it; false when it cannot be written,
// with errno's value in error when given.
bool WriteTextLines(const std::string& fileName, const std::vector<AnsiString>& lines, int* error = nullptr);
