// Qt's Japanese catalogue: loaded from Qt's folder; a folder without it, or with a damaged
// one, leaves Qt's texts as they were and stops nothing.
#include "qtcatalogue.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

QString SelectFont() { return QCoreApplication::translate("QFontDialog", "Select Font"); }
qsizetype Catalogues() { return QCoreApplication::instance()->findChildren<QTranslator*>().size(); }

TEST(QtCatalogue, LoadsFromQtsFolderAndNothingFromAFolderWithoutIt)
{
    // The test programs load it at start, as the game does.
    ASSERT_EQ(SelectFont(), QStringLiteral("フォントの選択"));
    const qsizetype loaded = Catalogues();

    QTemporaryDir empty, damaged;
    QFile bad(damaged.filePath(QStringLiteral("qtbase_ja.qm")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\x3c\xb8\x64\x18garbage, not a catalogue");
    bad.close();
    for (const QString& folder : {empty.path(), damaged.path(), empty.filePath(QStringLiteral("none"))}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_FALSE(LoadQtCatalogue(folder));
        EXPECT_EQ(Catalogues(), loaded);
        EXPECT_EQ(SelectFont(), QStringLiteral("フォントの選択"));
    }

    // Qt's own folder has it.
    EXPECT_TRUE(LoadQtCatalogue());
    EXPECT_EQ(Catalogues(), loaded + 1);
}

} // namespace
