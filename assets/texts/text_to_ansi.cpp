// Turns a text kept as UTF-8 in the repository into the file the player gets: code page
// 932 with CR LF after every line, as the game and its editor read and write it.
#include "ansi.h"
#include "textfile.h"

#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <utf-8 text> <output>\n", argv[0]);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    std::vector<AnsiString> lines;
    int number = 0;
    for (const AnsiString& utf8 : SplitLines(in.readAll().toStdString())) {
        ++number;
        const QString line = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        AnsiString ansi = ToAnsi(line);
        // A character the code page lacks would reach the player as '?'.
        if (FromAnsi(ansi) != line) {
            std::fprintf(stderr, "%s:%d: not representable in code page 932\n", argv[1], number);
            return 1;
        }
        lines.push_back(std::move(ansi));
    }
    if (!WriteTextLines(argv[2], lines)) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
