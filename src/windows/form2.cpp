#include "form2.h"

#include "ansi.h"
#include "appdir.h"
#include "dialogs.h"
#include "font.h"
#include "textfile.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <optional>
#include <string_view>
#include <sys/stat.h>

TForm2* Form2 = nullptr;

namespace {
const QString kEditCaption = QStringLiteral("四文字言葉の追加");
const char* const kIdiomFile = "追加問題.txt";
const char* const kHelpFile = "作品について.txt";

QString Path(const std::string& p) { return QString::fromStdString(p); }

// 0 when it cannot be told.
uint64_t SizeOnDisk(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
}

// Line ends are not counted, so that a file the window has written back, with CR LF after
// every line, fits whenever the file it was read from did.
bool FitsTheMemo(std::string_view bytes)
{
    LineWalker lines(bytes);
    size_t n = 0, text = 0;
    for (std::string_view line; lines.Next(line);) {
        text += line.size();
        if (++n > TForm2::MaxFileLines || text > TForm2::MaxFileBytes)
            return false;
    }
    return true;
}

// Larger than any file that fits: the most lines, each with its line end.
constexpr uint64_t kNeverFits = TForm2::MaxFileBytes + 2 * TForm2::MaxFileLines;

} // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(kEditCaption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(699, 482);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(8, 8, 681, 466);
    TFont font;
    font.Name = QStringLiteral("ＭＳ ゴシック");
    font.Charset = SHIFTJIS_CHARSET;
    font.Height = -16;
    Memo1->setFont(font.ToQFont());
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With a horizontal scroll bar the lines run on instead of wrapping.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // One empty line.
    Memo1->setPlainText(QString());
}

bool TForm2::EditUse() const { return windowTitle() == kEditCaption; }

void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window brought back from the task bar is no new showing.
    if (event->spontaneous())
        return;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow(this);
}

void TForm2::FormShow(QObject*)
{
    AppDir = ApplicationExeDir();
    const bool edit = EditUse();
    const std::string path = AppDir + (edit ? kIdiomFile : kHelpFile);
    std::string reason;
    std::optional<std::string> bytes;
    // A file too large for the memo is not even read when its size tells.
    bool tooLarge = SizeOnDisk(path) > kNeverFits;
    if (!tooLarge) {
        bytes = ReadTextBytes(path, &reason);
        tooLarge = bytes && !FitsTheMemo(*bytes);
    }
    if (tooLarge) {
        // The player edits such a file elsewhere; the close leaves it as it is.
        if (edit) {
            Memo1->setPlainText(QString());
            source_ = Source::Other;
        }
        ShowMessage(QStringLiteral("ファイル「%1」は大きすぎるため、このウィンドウでは開けません。\r"
                                   "開けるのは %2 MB、%3 行までです。ファイルはそのまま残ります。")
                        .arg(Path(path))
                        .arg(MaxFileBytes >> 20)
                        .arg(QLocale(QLocale::English).toString(qulonglong(MaxFileLines))));
        return;
    }
    if (!bytes) {
        if (edit) {
            // Whatever the memo showed before is not the player's file and must never be
            // written over it: without a file the player starts afresh, and a file that is
            // there but cannot be read is left alone.
            Memo1->setPlainText(QString());
            source_ = QFileInfo::exists(Path(path)) ? Source::Other : Source::NoIdiomFile;
        }
        ShowMessage(QStringLiteral("ファイル「%1」を開けません。\r%2").arg(Path(path), QString::fromStdString(reason)));
        return;
    }
    QString text;
    LineWalker lines(*bytes);
    for (std::string_view line; lines.Next(line);) {
        text += FromAnsi(std::string(line));
        text += QChar('\n');
    }
    Memo1->setPlainText(text);
    source_ = edit ? Source::IdiomFile : Source::Other;
}

void TForm2::FormCloseQuery(QObject*, bool& CanClose)
{
    if (!EditUse() || source_ == Source::Other)
        return;
    const std::string path = AppDir + kIdiomFile;
    std::string reason;
    if (!WriteTextLines(path, SplitLines(ToAnsi(Memo1->toPlainText())), &reason)) {
        ShowMessage(QStringLiteral("ファイル「%1」を作成できません。\r%2").arg(Path(path), QString::fromStdString(reason)));
        CanClose = false;
        return;
    }
    // From now on the file holds what the memo holds.
    source_ = Source::IdiomFile;
}

void TForm2::reject()
{
    bool canClose = true;
    FormCloseQuery(this, canClose);
    if (canClose)
        QDialog::reject();
}
