#pragma once
// Fonts as the class library describes them, and the faces that stand in on Linux.
#include <QFont>
#include <QString>

enum : int { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SHIFTJIS_CHARSET = 128 };

struct TFont {
    QString Name;
    int Charset = DEFAULT_CHARSET;
    // Pixels; negative: the height of the characters themselves, as the class library has it.
    int Height = -16;
    bool Bold = false;
    bool Italic = false;

    // Points at 96 dots per inch, whatever the screen.
    void SetSize(int points);
    int Size() const;
    // The face mapped to an installed one under the name this run lists it by, pixel sized,
    // hinting as the screen does.
    QFont ToQFont() const;
};

// "ＭＳ ゴシック" and "ＭＳ Ｐゴシック" are not on Linux: IPA Gothic and IPA P Gothic stand in.
QString MapFaceName(const QString& face);
// The stock GUI font's face: the application's default face, or IPA P Gothic where that
// face cannot show Japanese.
QString StockGuiFontFace();
// Whether an installed font goes by exactly this name, same letters and same case. A font
// may have a name in each of its languages ("IPAMincho", "IPA明朝"), and the system lists it
// by the one of the language the program runs in; every one of them counts.
bool IsInstalledFace(const QString& face);
// The name this run lists the installed font that goes by face under; face itself when no
// installed font goes by it.
QString ListedFaceName(const QString& face);
