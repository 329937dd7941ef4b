// Each window's name as the X server holds it, which is what the window manager puts in
// the title bar and the task bar in its list: exactly the window's own caption, with the
// program's name only where the caption is the program's name.
#include "files.h"
#include "harness.h"
#include "xserver.h"

#include "dialogs.h"
#include "form2.h"
#include "form3.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

void ExpectNamed(QWidget* window, const QString& caption, const char* what)
{
    ASSERT_TRUE(QtDisplay()) << "not on an X server";
    const WindowNames names = NamesOf(QtDisplay(), window->winId());
    EXPECT_EQ(names.netWmName.toStdString(), caption.toStdString()) << what;
    EXPECT_EQ(names.wmName.toStdString(), caption.toStdString()) << what;
    // The task bar groups the windows by the program's name.
    EXPECT_TRUE(names.wmClass.endsWith(QStringLiteral("/pomuteran"))) << what << ": " << names.wmClass.toStdString();
}

} // namespace

TEST(WindowNames, EachWindowAndBoxCarriesItsOwnCaption)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Both files of the text window there, so that it opens without a message.
    GameHarness h({.prepare = [](const std::string& dir) {
        WriteBytes(dir + "追加問題.txt", "");
        WriteBytes(dir + "作品について.txt", "");
    }});
    h.StartGame(1);
    TForm1& f = h.form();
    ExpectNamed(&f, QStringLiteral("ぽむてらん"), "main window");
    // The boxes themselves, not the answers a test gives.
    SetDialogHandler(nullptr);
    const struct {
        const char* name;
        std::function<void()> open;
        QString caption;
        QWidget* window; // nullptr: a box or dialog of its own
    } cases[] = {
        {"text window, editing", [&] { f.W1->Action()->trigger(); }, QStringLiteral("四文字言葉の追加"), Form2},
        {"text window, help", [&] { f.H2->Action()->trigger(); }, QStringLiteral("作品について"), Form2},
        {"version window", [&] { f.V1->Action()->trigger(); }, QStringLiteral("ぽむてらんのバージョン情報"), Form3},
        {"font dialog", [&] { f.F1->Action()->trigger(); }, QStringLiteral("フォントの選択"), nullptr},
        {"question box",
         [] { MessageDlg(QStringLiteral("保存しますか？"), mtConfirmation, {mbYes, mbNo}, 0); },
         QStringLiteral("確認"), nullptr},
        {"message box", [] { ShowMessage(QStringLiteral("作者サイトへの接続に失敗しました。")); },
         QStringLiteral("ぽむてらん"), nullptr},
    };
    for (const auto& c : cases) {
        QWidget* shown = nullptr;
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!window)
                return;
            shown = window;
            ExpectNamed(window, c.caption, c.name);
            window->done(QDialog::Rejected);
        });
        c.open();
        ASSERT_TRUE(shown) << c.name << ": not shown";
        if (c.window) {
            EXPECT_EQ(shown, c.window) << c.name;
        }
    }
}
