// The built-in idioms and the player's own from "追加問題.txt".
#include "form1.h"

#include "builtin_idioms.h"
#include "dialogs.h"
#include "filetext.h"
#include "readfile.h"
#include "textfile.h"

#include <cerrno>
#include <new>
#include <string_view>

namespace {

// The file is walked in its bytes and only what a record needs is converted: lines stay
// lines of bytes until they are taken.

// Each character takes one or two bytes and gives one UTF-16 unit.
size_t Characters(std::string_view line)
{
    size_t n = 0;
    for (size_t i = 0; i < line.size(); i += AnsiCharLength(line, i))
        ++n;
    return n;
}

// Empty or a lone blank. A line of three bytes holds two characters at least.
bool Blank(std::string_view line)
{
    if (line.size() > 2)
        return false;
    const QString s = FromAnsi(std::string(line));
    return s.isEmpty() || s == QStringLiteral(" ") || s == QStringLiteral("　");
}

// A record is taken when its idiom has four characters that can be answered and neither
// its meaning nor its reading is empty or a lone blank; nothing else is judged. More than
// eight bytes are more than four characters.
bool Acceptable(std::string_view idiom, std::string_view meaning, std::string_view reading)
{
    return !idiom.empty() && idiom.size() <= 8 && TForm1::Answerable(FromAnsi(std::string(idiom))) && !Blank(meaning) &&
           !Blank(reading);
}

// The records of three lines after the 15 header lines; one or two lines after the last
// whole record are left over.
class Records {
public:
    explicit Records(std::string_view text) : lines_(text)
    {
        std::string_view header;
        for (int i = 0; i < 15 && lines_.Next(header); ++i) {
        }
    }
    bool Next(std::string_view& idiom, std::string_view& meaning, std::string_view& reading)
    {
        return lines_.Next(idiom) && lines_.Next(meaning) && lines_.Next(reading);
    }

private:
    LineWalker lines_;
};

QString Unread(int error)
{
    return QStringLiteral("「追加問題.txt」を読み込めません。追加した四文字言葉は出題されません。\r") + SystemReason(error);
}

} // namespace

void TForm1::FillBuiltinIdioms()
{
    for (int i = 0; i < kBuiltinCount; ++i) {
        Meanings[i] = QString::fromUtf16(kBuiltinIdioms[i].Meaning);
        Idioms[i] = QString::fromUtf16(kBuiltinIdioms[i].Idiom);
        Readings[i] = QString::fromUtf16(kBuiltinIdioms[i].Reading);
    }
}

void TForm1::LoadUserIdioms()
{
    // The reader alone judges the file: only when there is none is nothing said. A FIFO, a
    // device or a folder in its place is a file that cannot be read, as an unreadable one is.
    const std::string path = AppDir + "追加問題.txt";
    int error = 0;
    std::string bytes;
    if (!ReadFileBytes(path, bytes, error)) {
        if (error == ENOENT)
            return;
        ShowMessage(Unread(error));
        UsedUserCount = 0;
        return;
    }
    try {
        // First the records taken and the room they need, so that the tables are sized once.
        std::vector<bool> taken;
        size_t count = 0, meaningUnits = 0, readingUnits = 0;
        std::string_view idiom, meaning, reading;
        for (Records r(bytes); r.Next(idiom, meaning, reading);) {
            taken.push_back(Acceptable(idiom, meaning, reading));
            if (!taken.back())
                continue;
            ++count;
            meaningUnits += Characters(meaning);
            readingUnits += Characters(reading);
        }
        UserIdioms.clear();
        UserMeanings.clear();
        UserReadings.clear();
        UserIdioms.reserve(count, 4 * count);
        UserMeanings.reserve(count, meaningUnits);
        UserReadings.reserve(count, readingUnits);
        size_t record = 0;
        for (Records r(bytes); r.Next(idiom, meaning, reading); ++record) {
            if (!taken[record])
                continue;
            UserIdioms.push_back(FromAnsi(std::string(idiom)));
            UserMeanings.push_back(FromAnsi(std::string(meaning)));
            UserReadings.push_back(FromAnsi(std::string(reading)));
        }
        UsedUser.assign(count, 0);
        UserCount = int32_t(count);
    } catch (const std::bad_alloc&) {
        // The player's idioms do not fit in memory: the game goes on with the built-in ones,
        // and the tables give back what they had taken (an empty list assigned keeps it).
        UserIdioms = TTextTable();
        UserMeanings = TTextTable();
        UserReadings = TTextTable();
        UsedUser = std::vector<uint8_t>();
        UserCount = 0;
        ShowMessage(Unread(ENOMEM));
    }
    UsedUserCount = 0;
}
