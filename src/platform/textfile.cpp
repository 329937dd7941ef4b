#include "textfile.h"

#include "replacefile.h"

#include <QFile>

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

bool WriteTextLines(const std::string& fileName, const std::vector<AnsiString>& lines, int* error)
{
    std::string out;
    for (const AnsiString& line : lines) {
        out += line;
        out += "\r\n";
    }
    return ReplaceFile(fileName, out, error);
}
