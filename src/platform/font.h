#pragma once
// Fonts as the class library describes them, and the faces that stand in on Linux.
#include <QFont>
#include <QString>
#include <QStringList>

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
    // The face mapped to an installed one, pixel sized, hinting as the screen does.
    QFont ToQFont() const;
};

// "ＭＳ ゴシック" and "ＭＳ Ｐゴシック" are not on Linux: IPA Gothic and IPA P Gothic stand in.
QString MapFaceName(const QString& face);
// The stock GUI font's face: the application's default face, or IPA P Gothic where that
// face cannot show Japanese.
QString StockGuiFontFace();
// The installed faces, in the order the system lists them.
QStringList InstalledFontNames();
