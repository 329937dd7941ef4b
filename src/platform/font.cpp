#include "font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>

void TFont::SetSize(int points)
{
    // MulDiv(points, 96, 72), rounded as Windows rounds it.
    Height = -((points * 96 + 36) / 72);
}

int TFont::Size() const
{
    int px = Height < 0 ? -Height : Height;
    return (px * 72 + 48) / 96;
}

QFont TFont::ToQFont() const
{
    QFont f(MapFaceName(Name));
    f.setPixelSize(Height < 0 ? -Height : (Height == 0 ? 16 : Height));
    f.setBold(Bold);
    f.setItalic(Italic);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QString MapFaceName(const QString& face)
{
    if (face == QStringLiteral("ＭＳ ゴシック") || face == QStringLiteral("MS Gothic"))
        return QStringLiteral("IPAGothic");
    if (face == QStringLiteral("ＭＳ Ｐゴシック") || face == QStringLiteral("MS PGothic"))
        return QStringLiteral("IPAPGothic");
    return face;
}

QString StockGuiFontFace()
{
    QString face = QFontInfo(QApplication::font()).family();
    if (!QFontDatabase::writingSystems(face).contains(QFontDatabase::Japanese))
        face = QStringLiteral("IPAPGothic");
    return face;
}

QStringList InstalledFontNames() { return QFontDatabase::families(); }
