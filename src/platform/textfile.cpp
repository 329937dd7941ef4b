#include "textfile.h"

#include "filetext.h"
#include "replacefile.h"

#include <cerrno>
#include <new>

bool LineWalker::Next(std::string_view& line)
{
    if (pos_ >= text_.size())
        return false;
    size_t end = pos_;
    while (end < text_.size() && text_[end] != '\r' && text_[end] != '\n')
        ++end;
    if (end == text_.size()) {
        line = text_.substr(pos_);
        pos_ = text_.size();
        return true;
    }
    line = text_.substr(pos_, end - pos_);
    pos_ = end + (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1);
    return true;
}

std::vector<AnsiString> SplitLines(const std::string& text)
{
    std::vector<AnsiString> lines;
    LineWalker walker(text);
    for (std::string_view line; walker.Next(line);)
        lines.emplace_back(line);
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

std::optional<std::string> ReadTextBytes(const std::string& fileName, int* error)
{
    std::string bytes;
    int failure = 0;
    if (!ReadWholeFile(fileName, bytes, failure)) {
        if (error)
            *error = failure;
        return std::nullopt;
    }
    return bytes;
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
