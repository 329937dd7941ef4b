// The system's reasons as the player reads them: each error in its own Japanese words.
#include "filetext.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(SystemReason, EachErrorInItsOwnWords)
{
    const struct {
        const char* name;
        int error;
        QString reason;
    } cases[] = {
        {"EACCES", EACCES, QStringLiteral("アクセスが拒否されました。")},
        {"ENOSPC", ENOSPC, QStringLiteral("ディスクの空き領域が足りません。")},
        {"EROFS", EROFS, QStringLiteral("読み取り専用のファイルシステムです。")},
        {"noRegularFile", kNotRegularFile, QStringLiteral("通常のファイルではありません。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SystemReason(c.error), c.reason);
    }
}
