/*
 * Checks TIniFile byte for byte against real files in a temporary folder. Most tests run a table
 * of cases: Put writes the starting bytes, a TIniFile reads or writes one key, and the result is
 * compared with the expected value or with the whole file from Get. Reading tests fix what counts
 * as a section, key, blank, quote and number, and when the caller's default comes back. Writing
 * tests fix which bytes may change, where new keys and sections go, and that the file is replaced
 * as a whole or an exception names its path.
 */
#include "inifile.h"
#include "readfile.h"
#include "temp_folder.h"

#include <QString>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Each test gets a folder of its own. path_ names a file in it that does not exist until Put or a
// TIniFile write creates it, so a test that calls neither sees a missing file.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = NewTempFolder("inifile_test");
        ASSERT_FALSE(dir_.empty());
        path_ = dir_ + "/Settei.ini";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Replaces the whole file. Binary mode keeps CR and LF as given, and the temporary stream
    // closes at the end of the statement, so the bytes are on hand before the next open.
    void Put(const std::string& bytes) const
    {
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    // A missing file gives an empty string, just as an empty file does. Tests that must tell the
    // two apart ask fs::exists first.
    std::string Get() const
    {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string dir_, path_;
};

// Stands in no case file as a value, so a key that is missing can be told from one that is present
// but empty.
const std::string kDef = "<default>";

struct ReadCase {
    const char* what;
    std::string file;
    std::string section, key;
    std::string expected;
};

TEST_F(IniFileTest, ReadsValuesAsWindowsProfileFilesDo)
{
    // The section and key are the names asked for, which may differ in case from those in the
    // file. Only one outer pair of like quotes goes: ""x"" reads as "x" with its inner quotes. A
    // header without ] opens no section, so its k belongs to none. In code page 932 a trail byte
    // can be 5D, the code of ], and must not end the header's name early.
    const ReadCase cases[] = {
        {"plain", "[Font]\r\nName=IPAGothic\r\n", "Font", "Name", "IPAGothic"},
        {"names ignore ASCII case", "[font]\r\nNAME=x\r\n", "FONT", "name", "x"},
        {"blanks around = and the line", "[Font]\r\n  Name \t=\t IPA Gothic  \r\n", "Font", "Name", "IPA Gothic"},
        {"blanks inside the header", "  [ Talk ]  \r\nValue=1\r\n", "Talk", "Value", "1"},
        {"double quotes removed", "[A]\r\nk=\" a b \"\r\n", "A", "k", " a b "},
        {"single quotes removed", "[A]\r\nk='x'\r\n", "A", "k", "x"},
        {"only one pair removed", "[A]\r\nk=\"\"x\"\"\r\n", "A", "k", "\"x\""},
        {"unlike quotes kept", "[A]\r\nk=\"x'\r\n", "A", "k", "\"x'"},
        {"a lone quote kept", "[A]\r\nk=\"\r\n", "A", "k", "\""},
        {"= inside the value", "[A]\r\nk=a=b\r\n", "A", "k", "a=b"},
        {"empty value is present", "[A]\r\nk=\r\nk2=x\r\n", "A", "k", ""},
        {"LF line ends", "[A]\nk=v\n", "A", "k", "v"},
        {"no line end at the end", "[A]\r\nk=v", "A", "k", "v"},
        {"missing key", "[A]\r\nj=v\r\n", "A", "k", kDef},
        {"key of another section", "[A]\r\nx=1\r\n[B]\r\nk=2\r\n", "A", "k", kDef},
        {"key before any section", "k=1\r\n[A]\r\n", "A", "k", kDef},
        {"first of two keys", "[A]\r\nk=1\r\nK=2\r\n", "A", "k", "1"},
        {"first of two sections", "[A]\r\nk=1\r\n[a]\r\nk=2\r\n", "A", "k", "1"},
        {"comment line", "[A]\r\n;k=1\r\nk=2\r\n", "A", "k", "2"},
        {"header without ]", "[A\r\nk=1\r\n", "A", "k", kDef},
        {"code page 932 value untouched", "[0]\r\nJukugo=\x8E\x6C\x8E\x9A\x8F\x6E\x8C\xEA\r\n", "0", "Jukugo",
         "\x8E\x6C\x8E\x9A\x8F\x6E\x8C\xEA"},
        // Trail bytes in the letter range are not folded: 83 41 and 83 61 are two kana.
        {"trail bytes keep their case", "[\x83\x61]\r\nk=v\r\n", "\x83\x41", "k", kDef},
        {"trail byte ] inside a header", "[\x83\x5D]\r\nk=v\r\n", "\x83\x5D", "k", "v"},
        {"full-width blank is no blank", "[A]\r\nk=x\x81\x40\r\n", "A", "k", "x\x81\x40"},
    };
    // A new TIniFile reads each case, so nothing can carry over from the file before.
    for (const ReadCase& c : cases) {
        Put(c.file);
        EXPECT_EQ(TIniFile(path_).ReadString(c.section, c.key, kDef), c.expected) << c.what;
    }
}

// Each read hands back the caller's default, and reading must not create the file.
TEST_F(IniFileTest, MissingFileGivesDefaults)
{
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("Font", "Name", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("Font", "Charset", 128), 128);
    EXPECT_TRUE(ini.ReadBool("Talk", "Value", true));
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(IniFileTest, IntegersAreWholeNumbersOrMissing)
{
    // nullopt means that the caller's default comes back. Decimal numbers must fit a signed 32-bit
    // integer, so 2147483648 counts as missing. Hexadecimal ones may fill all 32 bits and are
    // taken as a bit pattern, so 0xFFFFFFFF gives -1, while 0x100000000 needs a 33rd bit and is
    // missing. Text after the number makes the whole value missing instead of being cut off.
    const std::pair<std::string, std::optional<int32_t>> cases[] = {
        {"128", 128},
        {"  -5  ", -5},
        {"+7", 7},
        {"\"42\"", 42},
        {"0x1F", 31},
        {"$ff", 255},
        {"0xFFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"0x100000000", std::nullopt},
        {"12abc", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"1.5", std::nullopt},
        {"1 2", std::nullopt},
        {"0x", std::nullopt},
        {"-", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        Put("[Font]\r\nCharset=" + value + "\r\n");
        // 999 is the value of no case, so a default cannot pass for a parsed number.
        EXPECT_EQ(TIniFile(path_).ReadInteger("Font", "Charset", 999), expected.value_or(999)) << value;
    }
}

TEST_F(IniFileTest, BoolsAreAnyNonZeroNumber)
{
    const std::pair<std::string, std::optional<bool>> cases[] = {
        {"0", false}, {"1", true}, {"2", true}, {"-1", true}, {"yes", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        Put("[Talk]\r\nValue=" + value + "\r\n");
        TIniFile ini(path_);
        // Asked with both defaults, because one alone cannot tell a parsed value from a missing
        // one. "2" gives true both times, while "yes" gives whatever default was passed.
        EXPECT_EQ(ini.ReadBool("Talk", "Value", true), expected.value_or(true)) << value;
        EXPECT_EQ(ini.ReadBool("Talk", "Value", false), expected.value_or(false)) << value;
    }
}

// after is the complete file expected, so a byte changed outside the written line fails the case
// too.
struct WriteCase {
    const char* what;
    std::optional<std::string> before; // nullopt: no file
    std::string section, key, value;
    std::string after;
};

TEST_F(IniFileTest, WritesChangeOnlyTheirOwnLine)
{
    const std::string other = "; settings\r\n[Font]\r\nName=Old\r\nCharset=128\r\n\r\n[Talk]\r\nValue=1\r\n";
    // A replaced line keeps its key's spelling and its line end but loses the blanks around it. A
    // new key goes below the section's last key, or right below the header if there is none, which
    // puts it above a comment line. Added lines end in CR LF, and a last line without a full line
    // end is completed first: after x=1 and a lone CR only the LF is added. Values that reading
    // would trim or unquote get an extra pair of quotes.
    const WriteCase cases[] = {
        {"creates the file", std::nullopt, "Font", "Name", "IPAGothic", "[Font]\r\nName=IPAGothic\r\n"},
        {"empty file", "", "Font", "Name", "IPAGothic", "[Font]\r\nName=IPAGothic\r\n"},
        {"replaces in place", other, "Font", "Name", "New",
         "; settings\r\n[Font]\r\nName=New\r\nCharset=128\r\n\r\n[Talk]\r\nValue=1\r\n"},
        {"key found without regard to case, keeps its spelling", other, "FONT", "name", "New",
         "; settings\r\n[Font]\r\nName=New\r\nCharset=128\r\n\r\n[Talk]\r\nValue=1\r\n"},
        {"blanks around = found", "[A]\r\n  k  =  old  \r\nj=1\r\n", "A", "k", "new", "[A]\r\nk=new\r\nj=1\r\n"},
        {"LF file keeps its line ends", "[A]\nk=1\nj=2\n", "A", "k", "3", "[A]\nk=3\nj=2\n"},
        {"appends after the section's last key", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "k", "v",
         "[A]\r\nx=1\r\nk=v\r\n\r\n[B]\r\ny=2\r\n"},
        {"appends after a bare header at the end", "[A]", "A", "k", "v", "[A]\r\nk=v\r\n"},
        {"appends to the last section", "[A]\r\nx=1", "A", "k", "v", "[A]\r\nx=1\r\nk=v\r\n"},
        {"section matched without regard to case", "[font]\r\n", "Font", "Name", "x", "[font]\r\nName=x\r\n"},
        {"comment is no key", "[A]\r\n;k=1\r\n", "A", "k", "2", "[A]\r\nk=2\r\n;k=1\r\n"},
        {"new section at the end", "[A]\r\nx=1\r\n", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        {"new section after a last line without end", "[A]\r\nx=1", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        {"new section after a lone CR", "[A]\r\nx=1\r", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        {"leading blank quoted", std::nullopt, "A", "k", " x", "[A]\r\nk=\" x\"\r\n"},
        {"quoted value quoted again", std::nullopt, "A", "k", "\"q\"", "[A]\r\nk=\"\"q\"\"\r\n"},
        {"line break cuts the value", std::nullopt, "A", "k", "a\r\nb", "[A]\r\nk=a\r\n"},
    };
    for (const WriteCase& c : cases) {
        // Clears what the last case left, so that a case with nullopt truly starts without a file.
        fs::remove(path_);
        if (c.before)
            Put(*c.before);
        TIniFile(path_).WriteString(c.section, c.key, c.value);
        EXPECT_EQ(Get(), c.after) << c.what;
    }
}

// The reader takes one line at a time and keeps only the lines it needs: the key found, or
// the last key of the section, wherever they fall.
TEST_F(IniFileTest, WritesFindTheirPlaceWhereverItFalls)
{
    // Each case here has a starting file, as the loop reads before without a check. Only the first
    // section of a name counts, so a k in a later [a] is left alone and a new one goes into [A]. A
    // replaced last line gets no line end that it did not have.
    const WriteCase cases[] = {
        {"key on a last line without line end", "[A]\r\nj=1\r\nk=1", "A", "k", "2", "[A]\r\nj=1\r\nk=2"},
        {"key on a last line after a lone CR", "[A]\r\nk=1\r", "A", "k", "2", "[A]\r\nk=2\r"},
        {"key of a later section of that name", "[A]\r\nx=1\r\n[B]\r\n[a]\r\nk=2\r\n", "A", "k", "3",
         "[A]\r\nx=1\r\nk=3\r\n[B]\r\n[a]\r\nk=2\r\n"},
        {"appended after the last key, not after lines that follow it",
         "[A]\r\nx=1\r\n; note\r\n\r\ny=2\r\n\r\n; next\r\n[B]\r\n", "A", "k", "v",
         "[A]\r\nx=1\r\n; note\r\n\r\ny=2\r\nk=v\r\n\r\n; next\r\n[B]\r\n"},
        {"appended after a last key that ends in LF alone", "[A]\nx=1\n[B]\n", "A", "k", "v",
         "[A]\nx=1\nk=v\r\n[B]\n"},
        {"key after many empty lines", "[A]\n" + std::string(10000, '\n') + "k=1\n", "A", "k", "2",
         "[A]\n" + std::string(10000, '\n') + "k=2\n"},
        {"first of two keys replaced, the second kept", "[A]\r\nk=1\r\nk=2\r\n", "A", "K", "3",
         "[A]\r\nk=3\r\nk=2\r\n"},
    };
    for (const WriteCase& c : cases) {
        fs::remove(path_);
        Put(*c.before);
        TIniFile(path_).WriteString(c.section, c.key, c.value);
        EXPECT_EQ(Get(), c.after) << c.what;
        // Reading must find the same line that the write chose, even where the file holds the key
        // twice.
        EXPECT_EQ(TIniFile(path_).ReadString(c.section, c.key, kDef), c.value) << c.what;
    }
}

// Several keys in one replacement give the text that as many single writes give.
TEST_F(IniFileTest, SeveralValuesInOneWriteAsInSingleWrites)
{
    const std::optional<std::string> befores[] = {
        std::nullopt, "", "; settings\r\n[Font]\r\nName=Old\r\n\r\n[Talk]\r\nValue=1\r\n", "[A]\nk=1",
    };
    // The second list writes one key twice under different cases, needs quotes for " x", and
    // returns to section A after B. Without a file it must give [A] with k=2 and j=3, then [B]
    // with k=" x": the later value wins, and j joins the section already there.
    const std::vector<TIniValue> writes[] = {
        {{"Font", "Name", "IPAGothic"}, {"Font", "Charset", "128"}, {"Talk", "Value", "0"}},
        {{"A", "k", "1"}, {"a", "K", "2"}, {"B", "k", " x"}, {"A", "j", "3"}},
        {{"Talk", "Value", "0"}},
    };
    // Each start is paired with each list. The single writes run first and their result serves as
    // the expected text.
    for (const auto& before : befores) {
        for (const auto& values : writes) {
            fs::remove(path_);
            if (before)
                Put(*before);
            for (const TIniValue& v : values)
                TIniFile(path_).WriteString(v.section, v.key, v.value);
            // Get would show a missing file as an empty one, so a missing file gets a mark of its
            // own.
            const std::string single = fs::exists(path_) ? Get() : "<none>";
            // The combined write must start from the same bytes as the single ones, not from their
            // result.
            fs::remove(path_);
            if (before)
                Put(*before);
            TIniFile(path_).WriteValues(values);
            EXPECT_EQ(fs::exists(path_) ? Get() : "<none>", single)
                << (before ? *before : "no file") << ", " << values.size() << " values";
        }
    }
}

TEST_F(IniFileTest, ValuesReadBackUnchanged)
{
    // These values are the ones that trimming, unquoting or parsing could damage: outer blanks,
    // quotes in pairs and alone, and text that looks like a comment, a header or another key. In
    // ソ表 the second byte of each character is 5C, the code of a backslash, and must pass as plain
    // data.
    const std::string values[] = {
        "", "plain", " lead", "trail ", "  both  ", "\t", "\"quoted\"", "'single'", "\"", "\"half", "half'",
        "a=b", "; not a comment", "[not a section]",
        "\x8E\x6C\x8E\x9A\x8F\x6E\x8C\xEA",  // 四字熟語
        "\x83\x5C\x95\x5C",                  // ソ表: trail bytes 5C
        "\x81\x40x\x81\x40",                 // full-width blanks
    };
    TIniFile writer(path_);
    int n = 0;
    for (const std::string& v : values)
        writer.WriteString("S", "k" + std::to_string(n++), v);
    // A second object reads the values, so they must come from the file and not from anything the
    // writer holds. The keys are numbered k0, k1 and so on, and n starts over to meet them in the
    // same order.
    TIniFile reader(path_);
    n = 0;
    for (const std::string& v : values)
        EXPECT_EQ(reader.ReadString("S", "k" + std::to_string(n++), kDef), v) << v;
}

TEST_F(IniFileTest, NumbersAndBoolsAreWrittenInDecimal)
{
    TIniFile ini(path_);
    ini.WriteInteger("Font", "Charset", 128);
    ini.WriteInteger("Font", "Neg", -5);
    ini.WriteBool("Talk", "Value", true);
    ini.WriteBool("Talk", "Off", false);
    // Four writes through one object build up one file. Neg goes below Charset in the same
    // section, Talk is added as a new section, and the bools become 1 and 0.
    EXPECT_EQ(Get(), "[Font]\r\nCharset=128\r\nNeg=-5\r\n[Talk]\r\nValue=1\r\nOff=0\r\n");
    EXPECT_EQ(ini.ReadInteger("Font", "Neg", 0), -5);
    EXPECT_FALSE(ini.ReadBool("Talk", "Off", true));
}

TEST_F(IniFileTest, WriteReplacesTheFileAndLeavesNothingBeside)
{
    Put("[A]\r\nk=1\r\n");
    // A replacement is a new file and would not have this mode by itself, so finding 0640
    // afterwards shows that the mode was carried over.
    ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(stat(path_.c_str(), &before), 0);
    TIniFile(path_).WriteString("A", "k", "2");
    struct stat after {};
    ASSERT_EQ(stat(path_.c_str(), &after), 0);
    // The old file still exists while its replacement is being written, so the two cannot share an
    // inode number. Equal numbers would mean that the old file was rewritten, where a break
    // halfway could leave it cut short.
    EXPECT_NE(before.st_ino, after.st_ino) << "written in place instead of renamed over";
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    int files = 0;
    // Counts what is left in the folder, so a temporary file that was not renamed or removed would
    // make it more than one.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(IniFileTest, UnwritableFileThrowsWithItsPathAndTheReason)
{
    const QString dir = QString::fromStdString(dir_);
    const QString kNoSuchFile = QStringLiteral("ファイルまたはフォルダーが見つかりません。");
    // shown is the path as the message must spell it. In the last case the bytes 8E 9A are not
    // UTF-8, yet the message has to show them as 字.
    const struct {
        std::string path;
        QString shown;
        QString reason;
    } cases[] = {{dir_ + "/missing/Settei.ini", dir + "/missing/Settei.ini", kNoSuchFile},
                 // A folder where the file belongs is no file to read, nor to replace.
                 {dir_, dir, QStringLiteral("通常のファイルではありません。")},
                 // A folder named in code page 932, as an archive made on Windows keeps it.
                 {dir_ + "/\x8E\x9A/Settei.ini", dir + QStringLiteral("/字/Settei.ini"), kNoSuchFile}};
    for (const auto& c : cases) {
        try {
            TIniFile(c.path).WriteString("A", "k", "v");
            // Does not end the test, so the remaining cases still run.
            ADD_FAILURE() << "no exception for " << c.path;
        } catch (const EIniFileException& e) {
            // The message is UTF-8 and made of three parts: the path, the words that it cannot be
            // written, and the reason.
            EXPECT_EQ(QString::fromUtf8(e.what()), c.shown + QStringLiteral(" に書き込めません。") + c.reason);
        }
    }
    // The second case wrote to the path of the folder itself, which a rename or removal must not
    // have touched.
    EXPECT_TRUE(fs::is_directory(dir_));
}

} // namespace
