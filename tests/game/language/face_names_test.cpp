// A face kept in the settings under another language's name than the one the game runs in.
// The system lists each font by its name in the language of the run ("IPAMincho" under
// C.UTF-8, "IPA明朝" under ja_JP.UTF-8), and Qt takes the language once a process, so CTest
// runs this program once under each.
#include "files.h"
#include "harness.h"
#include "snapshot.h"

#include "inifile.h"

#include <QFontDatabase>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The names of IPA Mincho, in code page 932 as the settings file holds them.
const std::string kEnglishName = "IPAMincho";
const std::string kJapaneseName = "IPA\x96\xbe\x92\xa9"; // IPA明朝
const std::string kJapaneseLower = "ipa\x96\xbe\x92\xa9";
const std::string kJapaneseBlank = "IPA \x96\xbe\x92\xa9";

bool RunsInJapanese()
{
    const char* lang = std::getenv("LANG");
    return lang && std::string(lang).rfind("ja", 0) == 0;
}

QString Name(const std::string& ansi) { return FromAnsi(ansi); }

// The name this run lists IPA Mincho by, and its other one.
std::string Listed() { return RunsInJapanese() ? kJapaneseName : kEnglishName; }
std::string Other() { return RunsInJapanese() ? kEnglishName : kJapaneseName; }

struct FaceCase {
    const char* name;
    std::string (*face)(); // as the file holds it
    bool taken;
};

void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.name; }

class FaceNames : public testing::TestWithParam<FaceCase> {};

// The writers' texts of the title screen: a tile and the apple count.
struct Drawn {
    std::string tile, apples;
    bool operator==(const Drawn&) const = default;
};

Drawn DrawnBy(TForm1& f, const QString& face)
{
    TSXTextWriter tile, info;
    tile.Font = f.FTileWriter->Font;
    info.Font = f.FInfoWriter->Font;
    tile.Font.Name = info.Font.Name = face;
    return {snap::TextureKey(snap::Rendered(f, QStringLiteral("四"), tile)),
            snap::TextureKey(snap::Rendered(f, QStringLiteral("残り:5"), info))};
}

} // namespace

TEST(FaceNamesRun, ListsIpaMinchoByTheNameOfItsLanguage)
{
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains(Name(Listed()))) << "LANG=" << (std::getenv("LANG") ? std::getenv("LANG") : "");
    EXPECT_FALSE(families.contains(Name(Other())));
}

TEST_P(FaceNames, StartUpDrawsTheFaceAndTheCloseKeepsItsName)
{
    const FaceCase& c = GetParam();
    const std::string face = c.face();
    const std::string before = "[Font]\r\nName=" + face + "\r\nCharset=1\r\n";
    GameHarness h({.prepare = [&](const std::string& dir) { WriteBytes(dir + "Data/Settei.ini", before); }});
    TForm1& f = h.form();
    const QString stock = StockGuiFontFace();
    ASSERT_NE(DrawnBy(f, Name(Listed())), DrawnBy(f, stock)) << "IPA Mincho and the default face look alike";

    for (const TFont* w : {&f.FTileWriter->Font, &f.FInfoWriter->Font}) {
        EXPECT_EQ(w->Name, c.taken ? Name(face) : stock);
        EXPECT_EQ(w->Charset, c.taken ? DEFAULT_CHARSET : SHIFTJIS_CHARSET);
    }
    const Drawn drawn{snap::TextureKey(f.TileTex[0]), snap::TextureKey(f.AppleCountTex)};
    EXPECT_TRUE(drawn == DrawnBy(f, c.taken ? Name(Listed()) : stock)) << (c.taken ? "not IPA Mincho" : "not the default");

    ASSERT_TRUE(h.Close());
    if (c.taken) {
        EXPECT_EQ(ReadBytes(h.dir() + "Data/Settei.ini"), before + "[Talk]\r\nValue=1\r\n");
    } else {
        EXPECT_EQ(FromAnsi(TIniFile(h.dir() + "Data/Settei.ini").ReadString("Font", "Name", "")), stock);
    }
}

// Any name the font goes by counts, letter for letter; a name only like one does not, though
// the system's own matching would take it.
INSTANTIATE_TEST_SUITE_P(
    FaceNames, FaceNames,
    testing::Values(FaceCase{"otherLanguage", Other, true}, FaceCase{"thisLanguage", Listed, true},
                    FaceCase{"japaneseInOtherCase", [] { return kJapaneseLower; }, false},
                    FaceCase{"japaneseWithABlank", [] { return kJapaneseBlank; }, false},
                    FaceCase{"englishInOtherCase", [] { return std::string("ipamincho"); }, false}),
    [](const auto& info) { return std::string(info.param.name); });
