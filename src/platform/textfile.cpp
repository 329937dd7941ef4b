#include "textfile.h"

#include "filetext.h"
#include "replacefile.h"

#include <cerrno>
#include <new>

std::vector<AnsiString> SplitLines(const std::string& text)
{
    std::vector<AnsiString> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(text.substr(start, i - start));
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

std::optional<std::vector<AnsiString>> ReadTextLines(const std::string& fileName, std::string* reason, int* error)
{
    int failure = 0;
    std::string bytes;
    if (ReadWholeFile(fileName, bytes, failure)) {
        try {
            return SplitLines(bytes);
        } catch (const std::bad_alloc&) {
            failure = ENOMEM;
        }
    }
    if (reason)
        *reason = SystemReason(failure).toStdString();
    if (error)
        *error = failure;
    return std::nullopt;
}

bool WriteTextLines(const std::string& fileName, const std::vector<AnsiString>& lines, int* error)
{
    std::string out;
    for (const AnsiString& line : lines) {
        out += line;
        out += "\r\n";
    }
    return ReplaceFile(fileName, out, error);
}
