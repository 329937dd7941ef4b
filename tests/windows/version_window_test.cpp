// The version window: its pictures and texts, the link's two looks and opening the link.
#include "harness.h"
#include "children.h"
#include "windows_util.h"

#include "form3.h"

#include "texture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <filesystem>

namespace {

const QColor kTeal(0, 128, 128);
const QColor kRed(255, 0, 0);

class VersionWindow : public testing::Test {
protected:
    GameHarness h;
    QTemporaryDir handlerDir;

    void SetUp() override
    {
        // The handler is a real process of its own.
        SetProcessLauncher(nullptr);
        UseHandler("exit 0");
    }
    void TearDown() override { SetUrlHandler(""); }

    std::string HandlerPath() const { return handlerDir.path().toStdString() + "/handler"; }
    // A handler that writes down its arguments, one a line, then runs body.
    void UseHandler(const std::string& body)
    {
        WriteBytes(HandlerPath(), "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened\"\n" + body + "\n");
        std::filesystem::permissions(HandlerPath(), std::filesystem::perms::owner_all);
        SetUrlHandler(HandlerPath());
    }
    // The arguments of every handler run so far.
    std::vector<std::string> Opened() const
    {
        std::vector<std::string> lines;
        std::istringstream in(ReadBytes(handlerDir.path().toStdString() + "/opened"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Until every handler started has ended and been seen to end.
    void HandlersDone() const
    {
        EXPECT_TRUE(EventsUntil([] { return ChildrenNamed("handler").empty(); }));
    }

    QColor LinkColour() const { return Form3->LabelURL->palette().color(QPalette::WindowText); }
    bool HandCursor() const
    {
        return Form3->LabelURL->testAttribute(Qt::WA_SetCursor) &&
               Form3->LabelURL->cursor().shape() == Qt::PointingHandCursor;
    }
    // A pointer move at p (window coordinates), delivered as the platform delivers it: to
    // the widget under the pointer.
    void MoveTo(QPoint p)
    {
        QWidget* target = Form3->childAt(p);
        if (!target)
            target = Form3;
        Mouse(target, QEvent::MouseMove, target->mapFrom(Form3, p), Qt::NoButton);
    }
    static void Mouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButton button)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QMouseEvent e(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
    static QPoint Inside(QWidget* w) { return w->geometry().center(); }
    void ClickLink(QPoint releaseAt = QPoint(2, 2))
    {
        Mouse(Form3->LabelURL, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton);
        Mouse(Form3->LabelURL, QEvent::MouseButtonRelease, releaseAt, Qt::LeftButton);
    }
};

TEST_F(VersionWindow, IsBuiltAsItsFormDescriptionSays)
{
    EXPECT_EQ(Form3->windowTitle(), QStringLiteral("ぽむてらんのバージョン情報"));
    EXPECT_EQ(Form3->minimumSize(), QSize(375, 233));
    EXPECT_EQ(Form3->maximumSize(), QSize(375, 233));
    EXPECT_FALSE(Form3->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(Form3->palette().color(QPalette::Window), QColor(192, 220, 192));
    EXPECT_TRUE(Form3->autoFillBackground());

    EXPECT_EQ(Form3->Image1->geometry(), QRect(8, 16, 315, 65));
    EXPECT_EQ(Form3->Image2->geometry(), QRect(24, 87, 81, 71));
    EXPECT_EQ(Form3->Image3->geometry(), QRect(80, 164, 275, 42));

    EXPECT_EQ(Form3->Label1->pos(), QPoint(188, 96));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Ver \\d+\\.\\d+ $")).match(Form3->Label1->text()).hasMatch())
        << Form3->Label1->text().toStdString();
    const QFont version = Form3->Label1->font();
    EXPECT_EQ(version.family(), QStringLiteral("IPAGothic"));
    EXPECT_EQ(version.pixelSize(), 27);
    EXPECT_TRUE(version.bold() && version.italic());
    EXPECT_EQ(Form3->Label1->palette().color(QPalette::WindowText), QColor(Qt::black));

    EXPECT_EQ(Form3->LabelURL->pos(), QPoint(68, 212));
    const QUrl url(Form3->LabelURL->text());
    EXPECT_TRUE(url.isValid() && (url.scheme() == "https" || url.scheme() == "http"));
    const QFont link = Form3->LabelURL->font();
    EXPECT_EQ(link.family(), QStringLiteral("IPAPGothic"));
    EXPECT_EQ(link.pixelSize(), 13);
    EXPECT_TRUE(link.bold() && link.italic());
    EXPECT_EQ(LinkColour(), kTeal);
    // The link's text fits the window.
    EXPECT_LE(Form3->LabelURL->geometry().right(), 375);
}

// The logo and the jumper keep their proportions inside their boxes; the banner fills its box.
TEST_F(VersionWindow, PicturesAreScaledToTheirBoxes)
{
    struct Box {
        const char* name;
        QLabel* label;
        bool proportional;
    };
    for (const Box& b : {Box{"logo", Form3->Image1, true}, Box{"jumper", Form3->Image2, true},
                         Box{"banner", Form3->Image3, false}}) {
        SCOPED_TRACE(b.name);
        const QPixmap pixmap = b.label->pixmap();
        ASSERT_FALSE(pixmap.isNull());
        const QSize box = b.label->size();
        if (b.proportional) {
            EXPECT_TRUE(pixmap.width() <= box.width() && pixmap.height() <= box.height());
            EXPECT_TRUE(pixmap.width() == box.width() || pixmap.height() == box.height());
        } else {
            EXPECT_EQ(pixmap.size(), box);
        }
    }

}

// The same keying as the game's: the logo as the title screen's, the jumper as the one that
// hops on the barrels.
TEST_F(VersionWindow, PicturesAreKeyedAsTheGameKeysThem)
{
    struct Same {
        const char* entry;
        bool redBackdrop;
        const TDGTexture& game;
    };
    for (const Same& c : {Same{"rogo.bmp", false, h->Msg2Tex}, Same{"pyokuru0.bmp", true, h->JumperTexR}}) {
        SCOPED_TRACE(c.entry);
        const QImage picture = ArchivePicture(c.entry, c.redBackdrop);
        ASSERT_EQ(picture.size(), QSize(int(c.game.Width), int(c.game.Height)));
        int differ = 0, clear = 0;
        for (uint32_t y = 0; y < c.game.Height; ++y) {
            for (uint32_t x = 0; x < c.game.Width; ++x) {
                differ += picture.pixel(int(x), int(y)) != c.game.Pixel(x, y);
                clear += qAlpha(picture.pixel(int(x), int(y))) == 0;
            }
        }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(clear, 0);
    }
}

// A missing archive leaves the window without pictures, but it opens.
TEST(VersionWindowWithoutData, OpensWithoutPictures)
{
    GameHarness h;
    std::filesystem::remove(h.dir() + "Data/data.qda");
    EXPECT_TRUE(ArchivePicture("rogo.bmp", false).isNull());
    TForm3 window;
    EXPECT_TRUE(window.Image1->pixmap().isNull());
    window.open();
    EXPECT_TRUE(window.isVisible());
    window.close();
}

// The link turns red with the hand cursor as soon as the pointer moves over it, and goes
// back to teal only on a move over the free background, not over a picture or a label.
TEST_F(VersionWindow, LinkLooksHoveredUntilThePointerCrossesTheBackground)
{
    Form3->open();
    const QPoint background(2, 2);
    ASSERT_EQ(Form3->childAt(background), nullptr);
    struct Step {
        const char* where;
        QPoint at;
        QColor colour;
        bool hand;
    };
    const Step steps[] = {
        {"background at rest", background, kTeal, false},
        {"link", Inside(Form3->LabelURL), kRed, true},
        {"banner", Inside(Form3->Image3), kRed, true},
        {"jumper", Inside(Form3->Image2), kRed, true},
        {"version", Inside(Form3->Label1), kRed, true},
        {"logo", Inside(Form3->Image1), kRed, true},
        {"background", background, kTeal, false},
        {"link again", Inside(Form3->LabelURL), kRed, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.where);
        MoveTo(s.at);
        EXPECT_EQ(LinkColour(), s.colour);
        EXPECT_EQ(HandCursor(), s.hand);
    }

    // Leaving the window from the link keeps it red, also through the next showing.
    Form3->close();
    Form3->open();
    EXPECT_EQ(LinkColour(), kRed);
    EXPECT_TRUE(HandCursor());
    MoveTo({370, 5});
    EXPECT_EQ(LinkColour(), kTeal);
    EXPECT_FALSE(HandCursor());
    Form3->close();
}

// The handler's exit status tells whether the link was opened: any failure is reported
// once, and the window stays open.
TEST_F(VersionWindow, ClickOpensTheLinkOrReportsTheFailure)
{
    const struct {
        const char* name;
        std::string handler; // the end of its script; empty: no such program
        bool fails;
    } cases[] = {
        {"opened", "exit 0", false},
        {"nothingRegistered", "exit 4", true},
        {"toolMissing", "exit 3", true},
        {"failed", "exit 1", true},
        {"killed", "kill -KILL $$", true},
        {"slowThenOpened", "sleep 0.3; exit 0", false},
        {"noSuchProgram", "", true},
    };
    Form3->open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.dialogs.told.clear();
        std::filesystem::remove(handlerDir.path().toStdString() + "/opened");
        UseHandler(c.handler);
        if (c.handler.empty())
            std::filesystem::remove(HandlerPath());
        ClickLink();
        HandlersDone();
        if (!c.handler.empty()) {
            EXPECT_EQ(Opened(), std::vector<std::string>{Form3->LabelURL->text().toStdString()});
        }
        if (c.fails) {
            ASSERT_EQ(h.dialogs.told.size(), 1u);
            EXPECT_EQ(h.dialogs.told[0], QStringLiteral("作者サイトへの接続に失敗しました。"));
        } else {
            EXPECT_TRUE(h.dialogs.told.empty());
        }
        EXPECT_TRUE(Form3->isVisible());
    }

    // A press on the link released elsewhere is no click.
    UseHandler("exit 4");
    h.dialogs.told.clear();
    std::filesystem::remove(handlerDir.path().toStdString() + "/opened");
    ClickLink(QPoint(-20, -20));
    HandlersDone();
    EXPECT_TRUE(Opened().empty());
    EXPECT_TRUE(h.dialogs.told.empty());
    Form3->close();
}

// The handler's end is reported even when some other look at the children (the speech
// program's, a sweep of leftovers) comes after the handler has ended and before the event
// loop has seen it: that look must leave the handler's status to the window.
TEST_F(VersionWindow, FailureIsReportedWhenAnotherCheckComesFirst)
{
    WriteBytes(h.dir() + "softalk/SofTalk.exe", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(h.dir() + "softalk/SofTalk.exe", std::filesystem::perms::owner_all);
    h->MenuTalk->SetChecked(true);
    const struct {
        const char* name;
        std::function<void()> check;
    } cases[] = {
        // The start-up's speech program was only recorded: the close's check finds it gone.
        {"isTheSpeechProgramRunning", [&] { h->TalkStop(); }},
        {"readAloud", [&] { h->Speak(QStringLiteral("よみ")); }},
        {"leftoversReaped", [] { ReapChildren(); }},
    };
    Form3->open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.dialogs.told.clear();
        UseHandler("exit 4");
        ClickLink();
        // Ended, and not yet seen by the event loop, which does not run meanwhile.
        auto ended = [] {
            const std::vector<ChildInfo> children = ChildrenNamed("handler");
            return children.size() == 1 && children[0].state == 'Z';
        };
        for (int i = 0; i < 2000 && !ended(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(ended());
        c.check();
        HandlersDone();
        EXPECT_EQ(h.dialogs.told.size(), 1u);
        for (const QString& told : h.dialogs.told)
            EXPECT_EQ(told, QStringLiteral("作者サイトへの接続に失敗しました。"));
    }
    EXPECT_TRUE(EventsUntil([] { return ChildrenNamed("SofTalk.exe").empty(); }));
    Form3->close();
}

// Only web pages are opened: an address of any other kind would start a program or open a
// local file, and counts as a failure.
TEST_F(VersionWindow, OnlyHttpAndHttpsAreOpened)
{
    struct Case {
        const char* address;
        bool opens;
    };
    const Case cases[] = {
        {"http://example.com/pomuteran/", true},
        {"https://example.com/", true},
        {"HTTPS://EXAMPLE.COM/a?b=c", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"mailto:someone@example.com", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
        {"example.com/pomuteran/", false},
        {"http://", false},
        {"https:///no/host", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        std::filesystem::remove(handlerDir.path().toStdString() + "/opened");
        h.dialogs.told.clear();
        Form3->LabelURL->setText(QString::fromUtf8(c.address));
        Form3->LabelURLClick();
        HandlersDone();
        EXPECT_EQ(Opened().size(), c.opens ? 1u : 0u);
        EXPECT_EQ(h.dialogs.told.size(), c.opens ? 0u : 1u);
    }
}

TEST_F(VersionWindow, MenuItemShowsTheWindow)
{
    WhileModal(Form3, [&] { h->V1Click(); }, [&] {
        EXPECT_TRUE(Form3->isModal());
        MoveTo(Inside(Form3->LabelURL));
        ClickLink();
        Form3->close();
    });
    HandlersDone();
    EXPECT_EQ(Opened().size(), 1u);
    EXPECT_EQ(LinkColour(), kRed);
}

} // namespace
