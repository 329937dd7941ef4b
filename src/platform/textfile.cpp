#include "textfile.h"

#include "filetext.h"
#include "replacefile.h"

#include <QFile>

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

namespace {
template <class File>
void Tell(std::string* reason, const File& f)
{
    if (reason)
        *reason = f.errorString().toStdString();
}
} // namespace

std::optional<std::vector<AnsiString>> ReadTextLines(const std::string& fileName, std::string* reason)
{
    QFile f(QString::fromStdString(fileName));
    if (!f.open(QIODevice::ReadOnly)) {
        Tell(reason, f);
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        Tell(reason, f);
        return std::nullopt;
    }
    return SplitLines(bytes.toStdString());
}

std::optional<std::string> ReadTextBytes(const std::string& fileName, std::string* reason)
{
    std::string bytes;
    int error = 0;
    if (!ReadWholeFile(fileName, bytes, error)) {
        if (reason)
            *reason = SystemReason(error).toStdString();
        return std::nullopt;
    }
    return bytes;
}

bool WriteTextLines(const std::string& fileName, const std::vector<AnsiString>& lines, std::string* reason)
{
    std::string out;
    for (const AnsiString& line : lines) {
        out += line;
        out += "\r\n";
    }
    return ReplaceFile(fileName, out, reason);
}
