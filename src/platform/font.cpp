#include "font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QSet>

#include <fontconfig/fontconfig.h>

namespace {

// Every name of every installed font, each with the name this run lists that font by.
// Qt lists a font by one of its names only, so the others come from fontconfig. Taken
// once, as Qt takes its own list once a run; the application object must exist by then.
const QHash<QString, QString>& FaceNames()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> listedBy;
        const QStringList families = QFontDatabase::families();
        const QSet<QString> listed(families.begin(), families.end());
        for (const QString& family : families)
            listedBy.insert(family, family);
        FcPattern* any = FcPatternCreate();
        FcObjectSet* familyOnly = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* fonts = any && familyOnly ? FcFontList(nullptr, any, familyOnly) : nullptr;
        for (int i = 0; fonts && i < fonts->nfont; ++i) {
            QStringList all;
            FcChar8* name = nullptr;
            for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &name) == FcResultMatch; ++k)
                all << QString::fromUtf8(reinterpret_cast<const char*>(name));
            QString shown;
            for (const QString& n : all)
                if (listed.contains(n)) {
                    shown = n;
                    break;
                }
            // A font Qt does not list is none the game draws with.
            if (shown.isEmpty())
                continue;
            // A name Qt lists for a font of its own (a subfamily) stays that font's.
            for (const QString& n : all)
                if (!listedBy.contains(n))
                    listedBy.insert(n, shown);
        }
        if (fonts)
            FcFontSetDestroy(fonts);
        if (familyOnly)
            FcObjectSetDestroy(familyOnly);
        if (any)
            FcPatternDestroy(any);
        return listedBy;
    }();
    return names;
}

} // namespace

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
    QFont f(ListedFaceName(MapFaceName(Name)));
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

bool IsInstalledFace(const QString& face) { return FaceNames().contains(face); }

QString ListedFaceName(const QString& face) { return FaceNames().value(face, face); }
