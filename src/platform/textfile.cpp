/*
 * Cuts text into lines at CR LF, lone CR or lone LF, and joins lines again with CR LF, handing the
 * result to ReplaceFile in one piece.
 */
#include "textfile.h"

#include "replacefile.h"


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
    // CR LF counts as one break: in "a\r\nb" end is 1 and pos_ becomes 3. LF CR makes two breaks,
    // with an empty line between.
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

bool WriteTextLines(const std::string& fileName, const std::vector<AnsiString>& lines, int* error)
{
    std::string out;
    for (const AnsiString& line : lines) {
        out += line;
        out += "\r\n";
    }
    return ReplaceFile(fileName, out, error);
}
