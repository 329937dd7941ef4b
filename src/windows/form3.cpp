/*
 * Builds a fixed-size version window from pictures in the data archive, a version line and a web
 * link. Pointer moves over the link and over the form's bare background reach separate handlers,
 * which turn the link red or back to teal. A left click has the link's text checked as a web
 * address and handed to an outside program, whose exit status arrives later through a callback.
 */
#include "form3.h"

#include "appdir.h"
#include "dialogs.h"
#include "drawing_error.h"
#include "font.h"
#include "process.h"
#include "texture.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QUrl>

#include <sys/wait.h>

TForm3* Form3 = nullptr;

QImage ArchivePicture(const std::string& entry, bool redBackdrop)
{
    TDGTexture tex;
    try {
        tex.LoadBMP(entry, ApplicationExeDir() + "Data/data.qda");
    } catch (const EDrawingError&) {
        // The window still opens without this picture: Picture sets no pixmap for a null image.
        return QImage();
    }
    const TRect all = Rect(0, 0, int32_t(tex.Width), int32_t(tex.Height));
    tex.SetColorKey(all, ARGB(0, 0, 0, 0));
    if (redBackdrop)
        tex.SetColorKey(all, ARGB(255, 255, 0, 0));
    QImage image(int(tex.Width), int(tex.Height), QImage::Format_ARGB32);
    // Copies Width by Height through Pixel, since the texture's own rows are TexWidth texels long,
    // which can differ from Width.
    for (uint32_t y = 0; y < tex.Height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(int(y)));
        for (uint32_t x = 0; x < tex.Width; ++x)
            row[x] = tex.Pixel(x, y);
    }
    return image;
}

namespace {
std::string g_urlHandler;

const QColor clTeal(0, 128, 128);
const QColor clRed(255, 0, 0);
const QColor clMoneyGreen(192, 220, 192);

void ConnectionFailed() { ShowMessage(QStringLiteral("作者サイトへの接続に失敗しました。")); }

// The desktop's handler of addresses: one that exits with a status other than 0 has found
// no program for the address, or the program failed.
void OpenUrl(const QUrl& url)
{
    const std::string handler = g_urlHandler.empty() ? FindProgram("xdg-open") : g_urlHandler;
    if (handler.empty()) {
        // Without one, Qt's own way, which can only tell whether it started something.
        if (!QDesktopServices::openUrl(url))
            ConnectionFailed();
        return;
    }
    // The status comes when the handler ends; the window goes on meanwhile.
    const pid_t pid = StartProcess({handler, url.toString(QUrl::FullyEncoded).toStdString()}, [](int status) {
        // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is tested first; a
        // handler killed by a signal counts as failed too.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ConnectionFailed();
    });
    if (pid < 0)
        ConnectionFailed();
}

// With proportional the image keeps its shape and may leave part of the box empty: 200 × 100 in a
// box of 81 × 71 becomes 81 × 40, at the top left. Otherwise it is stretched to fill the box.
QLabel* Picture(QWidget* parent, int x, int y, int w, int h, const QImage& image, bool proportional)
{
    auto* label = new QLabel(parent);
    label->setGeometry(x, y, w, h);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (!image.isNull()) {
        const QImage scaled = image.scaled(w, h, proportional ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio,
                                           Qt::SmoothTransformation);
        label->setPixmap(QPixmap::fromImage(scaled));
    }
    // A move over a picture is not one over the background.
    label->setAttribute(Qt::WA_NoMousePropagation);
    return label;
}

void SetColor(QLabel* label, const QColor& color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}
} // namespace

void SetUrlHandler(std::string program) { g_urlHandler = std::move(program); }

TLinkLabel::TLinkLabel(QWidget* parent) : QLabel(parent)
{
    // Without tracking, Qt reports moves only while a button is held, and the link would not turn
    // red under a passing pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoMousePropagation);
}

void TLinkLabel::mouseMoveEvent(QMouseEvent*)
{
    if (OnMouseMove)
        OnMouseMove();
}

void TLinkLabel::mousePressEvent(QMouseEvent* event) { pressed_ = event->button() == Qt::LeftButton; }

// Qt sends the release to the label that took the press even when the pointer has left it, hence
// the test of the position: a press dragged off the link opens nothing.
void TLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A click is a press and a release both on the link.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click && OnClick)
        OnClick();
}

TForm3::TForm3(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ぽむてらんのバージョン情報"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(375, 233);
    QPalette face = palette();
    face.setColor(QPalette::Window, clMoneyGreen);
    setPalette(face);
    setAutoFillBackground(true);
    setMouseTracking(true);

    Image1 = Picture(this, 8, 16, 315, 65, ArchivePicture("rogo.bmp", false), true);

    Label1 = new QLabel(QStringLiteral("Ver " POMU_VERSION " "), this);
    TFont versionFont;
    versionFont.Name = QStringLiteral("ＭＳ ゴシック");
    versionFont.Charset = ANSI_CHARSET;
    versionFont.Height = -27;
    versionFont.Bold = true;
    versionFont.Italic = true;
    Label1->setFont(versionFont.ToQFont());
    SetColor(Label1, Qt::black);
    Label1->move(188, 96);
    Label1->adjustSize();
    Label1->setAttribute(Qt::WA_NoMousePropagation);

    Image2 = Picture(this, 24, 87, 81, 71, ArchivePicture("pyokuru0.bmp", true), true);
    Image3 = Picture(this, 80, 164, 275, 42, ArchivePicture("kaiden.bmp", false), false);

    LabelURL = new TLinkLabel(this);
    LabelURL->setText(QStringLiteral(POMU_AUTHOR_URL));
    TFont linkFont;
    linkFont.Name = QStringLiteral("ＭＳ Ｐゴシック");
    linkFont.Charset = ANSI_CHARSET;
    linkFont.Height = -13;
    linkFont.Bold = true;
    linkFont.Italic = true;
    LabelURL->setFont(linkFont.ToQFont());
    SetColor(LabelURL, clTeal);
    LabelURL->move(68, 212);
    // Comes after the text and the font, as the label's size is also the area that takes moves and
    // clicks.
    LabelURL->adjustSize();
    LabelURL->OnMouseMove = [this] { LabelURLMouseMove(); };
    LabelURL->OnClick = [this] { LabelURLClick(); };
}

void TForm3::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore, and leaves the window
    // where the player put it. Otherwise it is centred: on a free area of 1920 × 1080 at (0, 0),
    // 959 - 187 and 539 - 116 give (772, 423).
    if (!event->spontaneous()) {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

void TForm3::mouseMoveEvent(QMouseEvent*) { FormMouseMove(); }

void TForm3::LabelURLMouseMove()
{
    SetColor(LabelURL, clRed);
    LabelURL->setCursor(Qt::PointingHandCursor);
}

void TForm3::FormMouseMove()
{
    SetColor(LabelURL, clTeal);
    LabelURL->unsetCursor();
}

void TForm3::LabelURLClick()
{
    const QUrl url(LabelURL->text(), QUrl::StrictMode);
    // Only a web page: the caption must never start a program or open a local file.
    const bool web = url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
    if (web)
        OpenUrl(url);
    else
        ConnectionFailed();
}
