// The built-in idioms and the player's own from "追加問題.txt".
#include "form1.h"

#include "appdir.h"
#include "builtin_idioms.h"
#include "dialogs.h"
#include "filetext.h"
#include "textfile.h"

namespace {

bool Blank(const QString& s) { return s.isEmpty() || s == QStringLiteral(" ") || s == QStringLiteral("　"); }

// A record is taken when its idiom has four characters that can be answered and neither
// its meaning nor its reading is empty or a lone blank; nothing else is judged.
bool Acceptable(const QString& idiom, const QString& meaning, const QString& reading)
{
    return TForm1::Answerable(idiom) && !Blank(meaning) && !Blank(reading);
}

} // namespace

QString TForm1::UserIdiomsUnread(int error)
{
    return QStringLiteral("「追加問題.txt」を読み込めません。追加した四文字言葉は出題されません。\r") + SystemReason(error);
}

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
    const std::string path = AppDir + "追加問題.txt";
    if (!FileExists(path))
        return;
    int error = 0;
    std::optional<std::vector<AnsiString>> read = ReadTextLines(path, nullptr, &error);
    if (!read) {
        ShowMessage(UserIdiomsUnread(error));
        UsedUserCount = 0;
        return;
    }
    std::vector<AnsiString>& lines = *read;
    if (lines.size() >= 18) {
        // One or two lines after the last whole record are left over.
        lines.resize(15 + (lines.size() - 15) / 3 * 3);
        std::vector<QString> text;
        for (size_t i = 15; i < lines.size(); ++i)
            text.push_back(FromAnsi(lines[i]));
        int count = 0;
        for (size_t r = 0; r + 2 < text.size(); r += 3)
            if (Acceptable(text[r], text[r + 1], text[r + 2]))
                ++count;
        UserIdioms.assign(size_t(count), QString());
        UserMeanings.assign(size_t(count), QString());
        UserReadings.assign(size_t(count), QString());
        UsedUser.assign(size_t(count), 0);
        UserCount = count;
        size_t next = 0;
        for (size_t r = 0; r + 2 < text.size(); r += 3) {
            if (!Acceptable(text[r], text[r + 1], text[r + 2]))
                continue;
            UserIdioms[next] = text[r];
            UserMeanings[next] = text[r + 1];
            UserReadings[next] = text[r + 2];
            UsedUser[next] = 0;
            ++next;
        }
    }
    UsedUserCount = 0;
}
