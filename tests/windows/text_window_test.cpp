// The text window: the player's idiom file in and out of the memo, the help text never
// written, and the failures of reading and writing.
#include "file_limit.h"
#include "harness.h"
#include "permissions.h"
#include "windows_util.h"

#include "form2.h"

#include "ansi.h"
#include "appdir.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <linux/fs.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const QString kEdit = QStringLiteral("四文字言葉の追加");
const QString kHelp = QStringLiteral("作品について");

std::string Cp932(const char* utf8) { return ToAnsi(QString::fromUtf8(utf8)); }

// The program folder as a read-only mount or a system-wide install leaves it, for root too.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string dir) : dir_(std::move(dir)), mode_(fs::status(dir_).permissions())
    {
        fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    }
    ~ReadOnlyFolder() { fs::permissions(dir_, mode_); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    const FilePermissionsHold hold_;
    std::string dir_;
    fs::perms mode_;
};

const QString kDropQuestion = QStringLiteral("\r変更を保存せずに閉じますか？");

// Whether the file takes only appends; false where that flag cannot be changed here (it
// takes root, and a file system that keeps it).
bool SetAppendOnly(const std::string& path, bool on)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}

class TextWindow : public testing::Test {
protected:
    GameHarness h;

    std::string IdiomPath() const { return h.dir() + "追加問題.txt"; }
    std::string HelpPath() const { return h.dir() + "作品について.txt"; }
    // As the menu items do, but without the modal loop.
    void Show(const QString& caption)
    {
        Form2->setWindowTitle(caption);
        Form2->open();
    }
    // The close box; true when the window closed.
    bool Close()
    {
        Form2->close();
        return !Form2->isVisible();
    }
    QString Memo() const { return Form2->Memo1->toPlainText(); }
    // Key presses carrying the characters, as an input method delivers Japanese text.
    void Type(const QString& text)
    {
        Form2->Memo1->moveCursor(QTextCursor::End);
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(Form2->Memo1, &press);
        }
    }
    // A case's idiom file, or none, with nothing told or asked yet; the program folder as
    // it is then.
    std::vector<std::string> PutIdiomFile(const std::optional<std::string>& file)
    {
        fs::remove(IdiomPath());
        if (file)
            WriteBytes(IdiomPath(), *file);
        h.dialogs.told.clear();
        h.dialogs.asked.clear();
        h.dialogs.buttons.clear();
        return Folder();
    }
    // Files left beside the idiom file by a write (a temporary file not renamed).
    // The program folder's names, sizes and times.
    std::vector<std::string> Folder() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(h.dir())) {
            std::string entry = e.path().filename().string();
            if (e.is_regular_file())
                entry += " " + std::to_string(e.file_size()) + " " +
                         std::to_string(e.last_write_time().time_since_epoch().count());
            names.push_back(entry);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    QString CannotCreate() const
    {
        return QStringLiteral("ファイル「%1」を作成できません。").arg(QString::fromStdString(IdiomPath()));
    }
    int StrayFiles() const
    {
        int n = 0;
        for (const auto& e : fs::directory_iterator(h.dir())) {
            const std::string name = e.path().filename().string();
            n += name != "追加問題.txt" && name.rfind("追加問題.txt", 0) == 0;
        }
        return n;
    }
};

TEST_F(TextWindow, IsBuiltAsItsFormDescriptionSays)
{
    EXPECT_EQ(Form2->windowTitle(), kEdit);
    EXPECT_EQ(Form2->minimumSize(), QSize(699, 482));
    EXPECT_EQ(Form2->maximumSize(), QSize(699, 482));
    EXPECT_TRUE(Form2->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(Form2->windowFlags() & Qt::WindowMaximizeButtonHint);
    QPlainTextEdit* memo = Form2->Memo1;
    EXPECT_EQ(memo->geometry(), QRect(8, 8, 681, 466));
    EXPECT_EQ(memo->font().family(), QStringLiteral("IPAGothic"));
    EXPECT_EQ(memo->font().pixelSize(), 16);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(memo->isReadOnly());
    // One empty line.
    EXPECT_EQ(memo->blockCount(), 1);
    EXPECT_EQ(Memo(), QString());
}

// Whatever line ends the file has, an edit writes it back with CR LF after every line, the
// last included; empty lines stay.
TEST_F(TextWindow, EditRoundTripWritesCrLfAfterEveryLine)
{
    struct Case {
        const char* name;
        std::string file;
        QString memo;
        std::string written;
    };
    const Case cases[] = {
        {"mixed line ends", Cp932("一石二鳥\rいっせき\nにちょう\r\n末尾"),
         QStringLiteral("一石二鳥\nいっせき\nにちょう\n末尾\n"), Cp932("一石二鳥\r\nいっせき\r\nにちょう\r\n末尾\r\n")},
        {"final break starts no line", "a\r\nb\r\n", QStringLiteral("a\nb\n"), "a\r\nb\r\n"},
        {"lone CR at the end", "a\r", QStringLiteral("a\n"), "a\r\n"},
        {"empty lines stay", "\r\n\n\rx\n\n", QStringLiteral("\n\n\nx\n\n"), "\r\n\r\n\r\nx\r\n\r\n"},
        {"empty file", "", QString(), ""},
        // Single bytes that Windows reads as characters of their own come back as they were.
        {"single bytes of Windows", "a\xA0" "b\r\n\x80\xFD\xFE\xFF\r\n",
         QString::fromUtf16(u"a\uF8F0b\n\u0080\uF8F1\uF8F2\uF8F3\n"), "a\xA0" "b\r\n\x80\xFD\xFE\xFF\r\n"},
        // Lines are cut in the bytes before they are converted: a stray lead byte keeps its
        // line end, and CR and LF in the wrong order are two line ends.
        {"CR CR LF", "a\r\r\nb", QStringLiteral("a\n\nb\n"), "a\r\n\r\nb\r\n"},
        {"LF CR", "a\n\rb\n\r", QStringLiteral("a\n\nb\n\n"), "a\r\n\r\nb\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(IdiomPath(), c.file);
        Show(kEdit);
        EXPECT_EQ(Memo(), c.memo);
        // A line added at the end: every memo here ends in an empty line, or is empty.
        Type(QStringLiteral("追加"));
        ASSERT_TRUE(Close());
        EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), c.written + Cp932("追加\r\n"));
    }
    EXPECT_TRUE(h.dialogs.told.empty());
}

// An edit gives back every character of the code page byte for byte: every single byte but
// the line ends, and every pair that is written as itself, one line per lead byte. Nothing
// of such a file is told at showing.
TEST_F(TextWindow, EditKeepsEveryCharacterOfTheCodePage)
{
    auto lead = [](int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); };
    std::string file;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n' && !lead(b))
            file += char(b);
    file += "\r\n";
    for (int l = 0; l < 256; ++l) {
        if (!lead(l))
            continue;
        for (int t = 0x40; t <= 0xFC; ++t) {
            const std::string pair{char(l), char(t)};
            const QString c = FromAnsi(pair);
            if (c != QChar(0xFFFD) && ToAnsi(c) == pair)
                file += pair;
        }
        file += "\r\n";
    }
    WriteBytes(IdiomPath(), file);
    Show(kEdit);
    EXPECT_TRUE(h.dialogs.told.empty());
    Type(QStringLiteral("追加"));
    ASSERT_TRUE(Close());
    file += Cp932("追加\r\n");
    const std::string back = ReadBytesIfPresent(IdiomPath()).value_or("");
    size_t same = 0;
    while (same < back.size() && same < file.size() && back[same] == file[same])
        ++same;
    EXPECT_EQ(same, file.size()) << "first difference at byte " << same;
    EXPECT_EQ(back.size(), file.size());
}

// A close without a change writes nothing: the file keeps its bytes, line ends and time, and
// where there was none, none is made.
TEST_F(TextWindow, UnchangedCloseLeavesTheFileAsItIs)
{
    struct Case {
        const char* name;
        std::optional<std::string> file; // none: there is no idiom file
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"LF only", Cp932("一石二鳥\nいっせきにちょう\n"), [] {}},
        {"no final line end", Cp932("一石二鳥\r\nいっせき"), [] {}},
        {"mixed line ends", "a\rb\nc\r\n\n", [] {}},
        {"empty file", "", [] {}},
        {"typed and erased", Cp932("一石二鳥\n"),
         [&] {
             Type(QStringLiteral("追"));
             QTest::keyClick(Form2->Memo1, Qt::Key_Backspace);
         }},
        {"no file, left empty", std::nullopt, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(IdiomPath());
        if (c.file)
            WriteBytes(IdiomPath(), *c.file);
        h.dialogs.told.clear();
        const std::vector<std::string> before = Folder();
        Show(kEdit);
        c.edit();
        EXPECT_TRUE(Close());
        EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), c.file);
        EXPECT_EQ(Folder(), before);
        EXPECT_EQ(h.dialogs.told.size(), c.file ? 0u : 1u);
    }
    EXPECT_TRUE(h.dialogs.asked.empty());
}

// Bytes that no text of the memo writes back as they were (a file saved as UTF-8, stray lead
// bytes, characters the code page has twice): the player is told at showing which line,
// a close without a change leaves the file, and a close after one asks first. No keeps the
// window open with the change; Yes writes what the memo holds.
TEST_F(TextWindow, FileWhoseBytesTheTextCannotKeepIsToldAndAskedAbout)
{
    struct Case {
        const char* name;
        std::string file;
        int line;
        std::string written; // after Yes, before the line typed at the end
    };
    const Case cases[] = {
        // As a Linux editor saves it: the idiom's bytes happen to be pairs and single bytes
        // of the code page, the reading's hold the pairs 84 E3 and 87 E3, which are none.
        {"UTF-8", "一石二鳥\nいっせきにちょう\n", 2,
         "一石二鳥\r\n\xE3\x81?\x81\xA3\xE3\x81\x9B\xE3\x81\x8D\xE3\x81\xAB\xE3\x81\xA1\xE3\x82?\x81\x86\r\n"},
        {"lead byte before a blank", "ok\r\n\x81 abc\r\n", 2, "ok\r\n?abc\r\n"},
        {"lead bytes before line ends", "a\x82\r\nb\x9F\rc\xE0\n", 1, "a?\r\nb?\r\nc?\r\n"},
        {"lead byte at the very end", "x\ny\x82", 2, "x\r\ny?\r\n"},
        // NEC's selection of IBM's characters: Windows writes them as IBM's own.
        {"characters the code page has twice", "\r\n\xED\x40\xEE\xEC\r\n", 2, "\r\n\xFA\x5C\xFC\x4B\r\n"},
    };
    const QString head = QStringLiteral("ファイル「") + QString::fromStdString(IdiomPath()) + QStringLiteral("」には、");
    const QString cannot = QStringLiteral("このウィンドウでは元のとおりに保存できない文字があります（最初は %1 行目）。\r");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(IdiomPath(), c.file);
        const QString told = head + cannot.arg(c.line) + QStringLiteral("変更しなければ、ファイルはそのまま残ります。");
        const QString asked =
            head + cannot.arg(c.line) + QStringLiteral("上書きすると、それらの文字は元のとおりには残りません。上書きして閉じますか？");
        h.dialogs.told.clear();
        h.dialogs.asked.clear();
        h.dialogs.buttons.clear();
        Show(kEdit);
        EXPECT_EQ(h.dialogs.told, std::vector<QString>{told});
        EXPECT_TRUE(Close());
        EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), c.file);

        Show(kEdit);
        EXPECT_EQ(h.dialogs.told, (std::vector<QString>{told, told}));
        Type(QStringLiteral("追加"));
        const QString edited = Memo();
        h.dialogs.answers = {mrNo};
        EXPECT_FALSE(Close());
        EXPECT_TRUE(Form2->isVisible());
        EXPECT_EQ(h.dialogs.asked, std::vector<QString>{asked});
        EXPECT_EQ(h.dialogs.buttons, (std::vector<std::vector<TMsgDlgBtn>>{{mbYes, mbNo}}));
        EXPECT_EQ(Memo(), edited);
        EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), c.file);
        h.dialogs.answers = {mrYes};
        EXPECT_TRUE(Close());
        EXPECT_EQ(h.dialogs.asked.size(), 2u);
        EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), c.written + Cp932("追加\r\n"));

        // What it wrote comes back as it is.
        Show(kEdit);
        EXPECT_EQ(h.dialogs.told.size(), 2u);
        Type(QStringLiteral("!"));
        EXPECT_TRUE(Close());
        EXPECT_EQ(h.dialogs.asked.size(), 2u);
    }
    EXPECT_EQ(StrayFiles(), 0);
}

// What the window found it cannot keep belongs to the file it showed: once that file is
// gone, a text typed afresh is written without a word of it.
TEST_F(TextWindow, CharactersNotKeptAreThoseOfTheFileShown)
{
    WriteBytes(IdiomPath(), "ok\r\n\x81 abc\r\n");
    Show(kEdit);
    ASSERT_EQ(h.dialogs.told.size(), 1u);
    EXPECT_TRUE(Close());
    fs::remove(IdiomPath());
    h.dialogs.told.clear();
    Show(kEdit);
    ASSERT_EQ(h.dialogs.told.size(), 1u);
    EXPECT_TRUE(h.dialogs.told[0].startsWith(QStringLiteral("ファイル「") + QString::fromStdString(IdiomPath()) +
                                             QStringLiteral("」を開けません。")));
    Type(QStringLiteral("一期一会"));
    EXPECT_TRUE(Close());
    EXPECT_TRUE(h.dialogs.asked.empty());
    EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), Cp932("一期一会\r\n"));
}

TEST_F(TextWindow, WhatThePlayerTypesIsSavedAtClose)
{
    WriteBytes(IdiomPath(), Cp932("見出し\r\n"));
    Show(kEdit);
    Type(QStringLiteral("一期一会"));
    QTest::keyClick(Form2->Memo1, Qt::Key_Return);
    Type(QStringLiteral("一生に一度の出会い"));
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), Cp932("見出し\r\n一期一会\r\n一生に一度の出会い\r\n"));
    EXPECT_EQ(StrayFiles(), 0);
}

TEST_F(TextWindow, EmptyMemoWritesAnEmptyFile)
{
    WriteBytes(IdiomPath(), Cp932("一石二鳥\r\n"));
    Show(kEdit);
    Form2->Memo1->clear();
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), "");
}

// Every caption but exactly the editor's shows the help text, and nothing typed there is
// ever written, neither to the help file nor to the idiom file.
TEST_F(TextWindow, HelpTextIsNeverWritten)
{
    const std::string help = Cp932("遊び方\r\n説明\n");
    const std::string idioms = Cp932("自分の熟語\r\n");
    WriteBytes(HelpPath(), help);
    WriteBytes(IdiomPath(), idioms);
    const auto helpTime = fs::last_write_time(HelpPath());
    for (const QString& caption : {kHelp, QString(), kEdit + QChar(' '), QStringLiteral("四文字言葉"),
                                   QStringLiteral("四文字言葉の追加(&W)")}) {
        SCOPED_TRACE(caption.toStdString());
        Show(caption);
        EXPECT_EQ(Memo(), QStringLiteral("遊び方\n説明\n"));
        Type(QStringLiteral("書き換え"));
        ASSERT_TRUE(Close());
        EXPECT_EQ(ReadBytesIfPresent(HelpPath()), help);
        EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), idioms);
    }
    EXPECT_EQ(fs::last_write_time(HelpPath()), helpTime);
    EXPECT_TRUE(h.dialogs.told.empty());
}

TEST_F(TextWindow, EditorShowsTheIdiomFileWhateverItShowedBefore)
{
    WriteBytes(HelpPath(), Cp932("ヘルプ\r\n"));
    WriteBytes(IdiomPath(), Cp932("熟語一\r\n熟語二\r\n"));
    Show(kHelp);
    Type(QStringLiteral("余計な文字"));
    ASSERT_TRUE(Close());
    Show(kEdit);
    EXPECT_EQ(Memo(), QStringLiteral("熟語一\n熟語二\n"));
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), Cp932("熟語一\r\n熟語二\r\n"));
}

TEST_F(TextWindow, FolderIsTakenAtEveryShowing)
{
    QTemporaryDir other;
    const std::string otherDir = other.path().toStdString() + "/";
    WriteBytes(IdiomPath(), "here\r\n");
    WriteBytes(otherDir + "追加問題.txt", "there\r\n");
    SetApplicationExeDirOverride(otherDir);
    Show(kEdit);
    EXPECT_EQ(Memo(), QStringLiteral("there\n"));
    Type(QStringLiteral("!"));
    ASSERT_TRUE(Close());
    SetApplicationExeDirOverride(h.dir());
    EXPECT_EQ(ReadBytesIfPresent(otherDir + "追加問題.txt"), "there\r\n!\r\n");
    EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), "here\r\n");
    Show(kEdit);
    EXPECT_EQ(Memo(), QStringLiteral("here\n"));
    ASSERT_TRUE(Close());
}

// A help file that cannot be read: the error box names the file, the window opens anyway
// and the memo keeps what it held.
TEST_F(TextWindow, MissingHelpFileIsReportedAndTheWindowOpens)
{
    WriteBytes(IdiomPath(), Cp932("熟語\r\n"));
    Show(kEdit);
    ASSERT_TRUE(Close());
    Show(kHelp);
    EXPECT_TRUE(Form2->isVisible());
    ASSERT_EQ(h.dialogs.told.size(), 1u);
    // The system's reason, in the player's words.
    EXPECT_EQ(h.dialogs.told[0], QStringLiteral("ファイル「") + QString::fromStdString(HelpPath()) +
                                     QStringLiteral("」を開けません。\rファイルまたはフォルダーが見つかりません。"));
    EXPECT_EQ(Memo(), QStringLiteral("熟語\n"));
    ASSERT_TRUE(Close());
    EXPECT_FALSE(fs::exists(HelpPath()));
}

// The editor never writes back a text that was not read from the idiom file: without the
// file it starts empty and creates the file at a close after an edit; a file that is there
// but cannot be read is left alone.
TEST_F(TextWindow, FailedReadNeverWritesOtherTextOverTheIdiomFile)
{
    WriteBytes(HelpPath(), Cp932("ヘルプの本文\r\n"));

    // No idiom file.
    Show(kHelp);
    ASSERT_TRUE(Close());
    Show(kEdit);
    ASSERT_EQ(h.dialogs.told.size(), 1u);
    EXPECT_TRUE(h.dialogs.told[0].contains(QString::fromStdString(IdiomPath())));
    EXPECT_EQ(Memo(), QString());
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), std::nullopt);

    Show(kHelp);
    ASSERT_TRUE(Close());
    Show(kEdit);
    Type(QStringLiteral("新しい熟語"));
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), Cp932("新しい熟語\r\n"));

    // There, but unreadable: a folder in its place, or a file without permissions.
    struct Unreadable {
        const char* name;
        std::function<void()> make;
        std::function<bool()> untouched;
    };
    const std::string path = IdiomPath();
    const std::vector<Unreadable> cases = {
        {"folder", [&] { fs::remove(path), fs::create_directory(path); },
         [&] { return fs::is_directory(path) && fs::is_empty(path); }},
        {"no permission",
         [&] {
             fs::remove_all(path);
             WriteBytes(path, "secret\r\n");
             chmod(path.c_str(), 0);
         },
         [&] {
             chmod(path.c_str(), 0600);
             return ReadBytesIfPresent(path) == std::optional<std::string>("secret\r\n");
         }},
    };
    for (const Unreadable& c : cases) {
        SCOPED_TRACE(c.name);
        const FilePermissionsHold hold;
        Show(kHelp);
        ASSERT_TRUE(Close());
        c.make();
        h.dialogs.told.clear();
        Show(kEdit);
        ASSERT_EQ(h.dialogs.told.size(), 1u);
        EXPECT_TRUE(h.dialogs.told[0].contains(QString::fromStdString(path)));
        EXPECT_FALSE(Memo().contains(QStringLiteral("ヘルプ")));
        // Nothing can be typed that the close would drop without a word.
        Type(QStringLiteral("入力"));
        EXPECT_EQ(Memo(), QString());
        EXPECT_TRUE(Close());
        EXPECT_EQ(h.dialogs.told.size(), 1u);
        EXPECT_TRUE(c.untouched());
    }
    // A file that reads again can be edited again.
    fs::remove_all(path);
    WriteBytes(path, Cp932("一期一会\r\n"));
    Show(kEdit);
    Type(QStringLiteral("!"));
    ASSERT_TRUE(Close());
    EXPECT_EQ(ReadBytesIfPresent(path), Cp932("一期一会\r\n!\r\n"));
}

// The memo shows files up to its bounds, in lines and in bytes not counting line ends, so
// that what it writes back (CR LF after every line) opens again. A larger file is not
// shown: the player is told, the memo holds none of the text before, and the close leaves
// the file as it was, whatever was typed.
TEST_F(TextWindow, FileLargerThanTheMemoShowsIsToldAndLeftAlone)
{
    const size_t lines = TForm2::MaxFileLines;
    const std::string full(TForm2::MaxFileBytes / lines, 'a');
    std::string atBounds;
    QString shown;
    for (size_t i = 0; i < lines; ++i) {
        atBounds += full + "\n";
        shown += QString::fromStdString(full) + "\n";
    }
    WriteBytes(IdiomPath(), atBounds);
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        Show(kEdit);
        EXPECT_TRUE(h.dialogs.told.empty());
        EXPECT_EQ(Memo(), shown);
        // Dropping the empty line at the end changes the text, not its lines: the file is
        // written back as it was, with CR LF.
        if (opening == 0) {
            Form2->Memo1->moveCursor(QTextCursor::End);
            QTest::keyClick(Form2->Memo1, Qt::Key_Backspace);
        }
        ASSERT_TRUE(Close());
    }
    std::string crlf;
    for (size_t i = 0; i < lines; ++i)
        crlf += full + "\r\n";
    ASSERT_EQ(ReadBytesIfPresent(IdiomPath()), crlf);

    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"one line more", std::string(lines + 1, '\n')},
        {"one byte more, on one line", std::string(TForm2::MaxFileBytes + 1, 'a')},
        {"one byte more, its size tells", crlf + "a"},
        {"ten megabytes of line ends", std::string(10u << 20, '\r')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(HelpPath(), Cp932("ヘルプの本文\r\n"));
        Show(kHelp);
        ASSERT_TRUE(Close());
        WriteBytes(IdiomPath(), c.file);
        h.dialogs.told.clear();
        Show(kEdit);
        ASSERT_EQ(h.dialogs.told.size(), 1u);
        EXPECT_TRUE(h.dialogs.told[0].contains(QString::fromStdString(IdiomPath())));
        EXPECT_TRUE(h.dialogs.told[0].contains(QStringLiteral("大きすぎる"))) << h.dialogs.told[0].toStdString();
        EXPECT_EQ(Memo(), QString());
        Type(QStringLiteral("入力"));
        EXPECT_EQ(Memo(), QString());
        EXPECT_TRUE(Close());
        EXPECT_EQ(h.dialogs.told.size(), 1u);
        EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), c.file);
    }
}

// A file too large to show after an edit of a small one has been written: nothing can be
// typed into the memo, and the close leaves the file.
TEST_F(TextWindow, FileTooLargeAfterAWrittenEditIsLeftAlone)
{
    WriteBytes(IdiomPath(), Cp932("一石二鳥\r\n"));
    Show(kEdit);
    Type(QStringLiteral("追加"));
    ASSERT_TRUE(Close());
    ASSERT_EQ(ReadBytesIfPresent(IdiomPath()), Cp932("一石二鳥\r\n追加\r\n"));
    const std::string large(TForm2::MaxFileLines + 1, '\n');
    WriteBytes(IdiomPath(), large);
    Show(kEdit);
    ASSERT_EQ(h.dialogs.told.size(), 1u);
    EXPECT_TRUE(Form2->Memo1->isReadOnly());
    Type(QStringLiteral("入力"));
    EXPECT_EQ(Memo(), QString());
    EXPECT_TRUE(Close());
    EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), large);
}

// The idiom file cannot be written at close, for a reason the permissions do not show: the
// player is asked whether to close without the change. No keeps the window open with it, and
// every further close tries again; Yes leaves the file as it was; once the cause is mended,
// a close writes the change.
TEST_F(TextWindow, EveryWriteFailureAsksBeforeDroppingAChange)
{
    struct Case {
        const char* name;
        // Stops the writes; false where that cannot be done here.
        std::function<bool()> block;
        std::function<void()> mend;
        QString reason;
    };
    std::optional<FileLimit> limit;
    const Case cases[] = {
        // Even as root, nothing replaces a folder with a file.
        {"a folder in the file's place",
         [&] {
             fs::remove(IdiomPath());
             fs::create_directory(IdiomPath());
             return true;
         },
         [&] {
             fs::remove(IdiomPath());
             WriteBytes(IdiomPath(), Cp932("熟語\r\n"));
         },
         QStringLiteral("フォルダーです。")},
        {"a full disk",
         [&] {
             limit.emplace(4);
             return true;
         },
         [&] { limit.reset(); }, QStringLiteral("ファイルが大きすぎます。")},
        // A file that only takes appends (root may set that) is never renamed over.
        {"an append-only file", [&] { return SetAppendOnly(IdiomPath(), true); },
         [&] { SetAppendOnly(IdiomPath(), false); }, QStringLiteral("アクセスが拒否されました。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Cp932("熟語\r\n");
        PutIdiomFile(file);
        Show(kEdit);
        Type(QStringLiteral("追加"));
        if (!c.block()) {
            Form2->hide();
            continue;
        }
        // Mended however the case ends: an append-only file would outlast the test.
        std::unique_ptr<const Case, void (*)(const Case*)> mended(&c, [](const Case* m) { m->mend(); });
        const QString question = CannotCreate() + QChar('\r') + c.reason + kDropQuestion;
        h.dialogs.answers = {mrNo, mrNo, mrYes};
        for (size_t attempt = 1; attempt <= 2; ++attempt) {
            EXPECT_FALSE(Close());
            EXPECT_TRUE(Form2->isVisible());
            EXPECT_EQ(h.dialogs.asked, std::vector<QString>(attempt, question));
            EXPECT_EQ(h.dialogs.buttons.back(), (std::vector<TMsgDlgBtn>{mbYes, mbNo}));
            EXPECT_EQ(Memo(), QStringLiteral("熟語\n追加"));
        }
        EXPECT_TRUE(Close());
        EXPECT_TRUE(h.dialogs.told.empty());
        mended.reset();
        EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), file);

        Show(kEdit);
        Type(QStringLiteral("追加"));
        EXPECT_TRUE(Close());
        EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), Cp932("熟語\r\n追加\r\n"));
        EXPECT_EQ(h.dialogs.asked.size(), 3u);
        EXPECT_EQ(StrayFiles(), 0);
    }
}

// A folder that cannot be written: a text the player did not change leaves without a word,
// whatever was done to it on the way, since nothing is written, and the file stays as it was.
TEST_F(TextWindow, ReadOnlyFolderLetsAnUnchangedTextClose)
{
    struct Case {
        const char* name;
        std::optional<std::string> file; // none: there is no idiom file
        std::function<void()> edit;
    };
    const auto undoAll = [] {
        for (int i = 0; i < 100 && Form2->Memo1->document()->isUndoAvailable(); ++i)
            QTest::keyClick(Form2->Memo1, Qt::Key_Z, Qt::ControlModifier);
    };
    // Line ends a write would change, so that a write that got through shows.
    const std::string file = Cp932("一石二鳥\nいっせき\rにちょう");
    const Case cases[] = {
        {"untouched", file, [] {}},
        {"typed and undone", file,
         [&] {
             Type(QStringLiteral("追加"));
             QTest::keyClick(Form2->Memo1, Qt::Key_Return);
             undoAll();
         }},
        {"typed and erased", file,
         [&] {
             Type(QStringLiteral("追"));
             QTest::keyClick(Form2->Memo1, Qt::Key_Backspace);
         }},
        {"no file, left empty", std::nullopt, [] {}},
        {"no file, typed and undone", std::nullopt,
         [&] {
             Type(QStringLiteral("追加"));
             undoAll();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = PutIdiomFile(c.file);
        {
            const ReadOnlyFolder readOnly(h.dir());
            Show(kEdit);
            c.edit();
            EXPECT_TRUE(Close());
            EXPECT_FALSE(Form2->isVisible());
        }
        EXPECT_TRUE(h.dialogs.asked.empty());
        // Without a file, only that it cannot be opened.
        ASSERT_EQ(h.dialogs.told.size(), c.file ? 0u : 1u);
        for (const QString& told : h.dialogs.told)
            EXPECT_FALSE(told.startsWith(CannotCreate())) << told.toStdString();
        EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), c.file);
        EXPECT_EQ(Folder(), before);
    }
}

// A changed text on a folder that cannot be written: the player is asked, No keeps the
// window open with the change and every close tries again, Yes closes and leaves the file
// exactly as it was. The next showing has the file's text, not the dropped change.
TEST_F(TextWindow, ReadOnlyFolderAsksBeforeDroppingAChange)
{
    struct Case {
        const char* name;
        std::optional<std::string> file; // none: there is no idiom file
        std::function<void()> edit;
    };
    const std::string file = Cp932("一石二鳥\r\nいっせきにちょう\r\n");
    const Case cases[] = {
        {"typed", file, [&] { Type(QStringLiteral("一期一会")); }},
        {"emptied", file, [] { Form2->Memo1->clear(); }},
        {"typed into no file", std::nullopt, [&] { Type(QStringLiteral("一期一会")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = PutIdiomFile(c.file);
        const ReadOnlyFolder readOnly(h.dir());
        Show(kEdit);
        const size_t toldAtShow = h.dialogs.told.size();
        c.edit();
        const QString edited = Memo();
        h.dialogs.answers = {mrNo, mrCancel};
        for (size_t attempt = 1; attempt <= 2; ++attempt) {
            EXPECT_FALSE(Close());
            EXPECT_TRUE(Form2->isVisible());
            ASSERT_EQ(h.dialogs.asked.size(), attempt);
            const QString& q = h.dialogs.asked.back();
            EXPECT_TRUE(q.startsWith(CannotCreate() + QChar('\r'))) << q.toStdString();
            EXPECT_TRUE(q.endsWith(kDropQuestion)) << q.toStdString();
            EXPECT_GT(q.size(), CannotCreate().size() + 1 + kDropQuestion.size()) << "the reason is missing";
            EXPECT_EQ(h.dialogs.buttons.back(), (std::vector<TMsgDlgBtn>{mbYes, mbNo}));
            EXPECT_EQ(Memo(), edited);
        }
        h.dialogs.answers = {mrYes};
        EXPECT_TRUE(Close());
        EXPECT_FALSE(Form2->isVisible());
        EXPECT_EQ(h.dialogs.asked.size(), 3u);
        EXPECT_EQ(h.dialogs.told.size(), toldAtShow);
        EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), c.file);
        EXPECT_EQ(Folder(), before);

        // Unchanged from this showing on: it leaves without a question.
        Show(kEdit);
        EXPECT_EQ(Memo(), c.file ? QStringLiteral("一石二鳥\nいっせきにちょう\n") : QString());
        EXPECT_TRUE(Close());
        EXPECT_EQ(h.dialogs.asked.size(), 3u);
        EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), c.file);
    }
}

// Through the menu, with a game under way on a folder that cannot be written: the player
// leaves the window both ways, the game goes on and closes as usual, saved.
TEST_F(TextWindow, ReadOnlyFolderNeverTrapsTheGame)
{
    const std::string file = Cp932("見出し\r\n");
    WriteBytes(IdiomPath(), file);
    h.StartGame(1);
    h.Frames(50);
    h.dialogs.asked.clear();
    const int32_t score = h->Score;
    const int32_t solved = h->Solved;
    {
        const ReadOnlyFolder readOnly(h.dir());
        WhileModal(Form2, [&] { h->W1Click(); }, [&] { Form2->close(); });
        EXPECT_TRUE(h.dialogs.asked.empty());
        EXPECT_TRUE(h.dialogs.told.empty());

        h.dialogs.answers = {mrYes};
        WhileModal(Form2, [&] { h->W1Click(); }, [&] {
            Type(QStringLiteral("一期一会"));
            Form2->close();
        });
        ASSERT_EQ(h.dialogs.asked.size(), 1u);
        EXPECT_TRUE(h.dialogs.asked[0].endsWith(kDropQuestion));
        EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), file);
    }
    EXPECT_EQ(h->Waiting, 0);
    EXPECT_EQ(h->Mode, 1);
    EXPECT_EQ(h->Score, score);
    EXPECT_EQ(h->Solved, solved);
    h.Frames(50);
    ASSERT_FALSE(fs::exists(h.dir() + "Data/Mode1.dat"));
    h.dialogs.asked.clear();
    h.dialogs.answers = {mrYes};
    ASSERT_TRUE(h.Close());
    ASSERT_EQ(h.dialogs.asked.size(), 1u);
    EXPECT_TRUE(h.dialogs.asked[0].startsWith(QStringLiteral("ゲームを保存しますか？")));
    EXPECT_TRUE(fs::exists(h.dir() + "Data/Mode1.dat"));
    EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), file);
}

// The escape key closes a dialog too; it must go through the same close handling.
TEST_F(TextWindow, EscapeClosesThroughTheCloseHandling)
{
    WriteBytes(IdiomPath(), "a\n");
    Show(kEdit);
    Type(QStringLiteral("b"));
    fs::remove(IdiomPath());
    fs::create_directory(IdiomPath());
    h.dialogs.answers = {mrNo};
    QTest::keyClick(Form2, Qt::Key_Escape);
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_EQ(h.dialogs.asked.size(), 1u);
    fs::remove(IdiomPath());
    QTest::keyClick(Form2, Qt::Key_Escape);
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), "a\r\nb\r\n");
}

// From the menu: 四文字言葉の追加(&W) edits the idiom file, ヘルプ(&H) shows the help text;
// an idiom added is asked only from the next start on.
TEST_F(TextWindow, MenuItemsOpenTheTwoUses)
{
    std::string header;
    for (int i = 1; i <= 15; ++i)
        header += Cp932("見出し") + std::to_string(i) + "\r\n";
    WriteBytes(IdiomPath(), header);
    WriteBytes(HelpPath(), Cp932("遊び方\r\n"));
    ASSERT_EQ(h->UserCount, 0);

    WhileModal(Form2, [&] { h->W1Click(); }, [&] {
        EXPECT_EQ(Form2->windowTitle(), kEdit);
        EXPECT_EQ(Form2->Memo1->blockCount(), 16); // the header and the empty line after it
        Type(QStringLiteral("一期一会"));
        QTest::keyClick(Form2->Memo1, Qt::Key_Return);
        Type(QStringLiteral("一生に一度の出会い"));
        QTest::keyClick(Form2->Memo1, Qt::Key_Return);
        Type(QStringLiteral("いちごいちえ"));
        Form2->close();
    });
    EXPECT_EQ(ReadBytesIfPresent(IdiomPath()), header + Cp932("一期一会\r\n一生に一度の出会い\r\nいちごいちえ\r\n"));
    EXPECT_EQ(h->UserCount, 0);

    WhileModal(Form2, [&] { h->H2Click(); }, [&] {
        EXPECT_EQ(Form2->windowTitle(), kHelp);
        EXPECT_EQ(Memo(), QStringLiteral("遊び方\n"));
        Form2->close();
    });

    h.Restart();
    ASSERT_EQ(h->UserCount, 1);
    EXPECT_EQ(h->UserIdioms[0], QStringLiteral("一期一会"));
    EXPECT_TRUE(h.dialogs.told.empty());
}

// The memo's right-click menu is Qt's own, in Japanese as the rest of the window.
TEST_F(TextWindow, RightClickMenuSpeaksJapanese)
{
    Show(kEdit);
    Type(QStringLiteral("一石二鳥"));
    QWidget* area = Form2->Memo1->viewport();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), area->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(area, &click);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> items;
    for (QAction* a : menu->actions())
        items.push_back(a->text().toStdString());
    menu->close();
    EXPECT_EQ(items, (std::vector<std::string>{"元に戻す(&U)\tCtrl+Z", "やり直す(&R)\tCtrl+Y", "",
                                               "切り取り(&T)\tCtrl+X", "コピー(&C)\tCtrl+C",
                                               "貼り付け(&P)\tCtrl+V", "削除", "", "すべてを選択\tCtrl+A"}));
    EXPECT_TRUE(Close());
}

} // namespace
