#include "form2.h"

#include "ansi.h"
#include "appdir.h"
#include "dialogs.h"
#include "filetext.h"
#include "font.h"
#include "readfile.h"
#include "textfile.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QTextBlock>

#include <cerrno>
#include <new>
#include <string_view>

TForm2* Form2 = nullptr;

namespace {
const QString kEditCaption = QStringLiteral("四文字言葉の追加");
const char* const kIdiomFile = "追加問題.txt";
const char* const kHelpFile = "作品について.txt";

// Enough to tell whether the player changed the text, without keeping a second copy of it.
QByteArray Digest(const QPlainTextEdit* memo)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (QTextBlock line = memo->document()->begin(); line.isValid(); line = line.next()) {
        const QString text = line.text();
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
        hash.addData(QByteArrayView("\n", 1));
    }
    return hash.result();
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

// The first line, counted from 1, that the memo's text written back would not give as the
// file has it; 0 when every line comes back. Line ends do not count: every line is written
// with CR LF anyway.
size_t FirstLineNotKept(std::string_view file, const QString& memo)
{
    const std::string back = ToAnsi(memo);
    LineWalker was(file), will(back);
    for (size_t n = 1;; ++n) {
        std::string_view a, b;
        const bool inFile = was.Next(a), inMemo = will.Next(b);
        if (!inFile && !inMemo)
            return 0;
        if (inFile != inMemo || a != b)
            return n;
    }
}

QString NotKept(const std::string& path, size_t line)
{
    return QStringLiteral("ファイル「%1」には、このウィンドウでは元のとおりに保存できない文字があります（最初は %2 行目）。")
        .arg(PathForDisplay(path))
        .arg(qulonglong(line));
}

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
    try {
        FormShow(this);
    } catch (const std::bad_alloc&) {
        // The file's text does not fit in memory: nothing of it is shown, and nothing is
        // written over it.
        Memo1->setPlainText(QString());
        source_ = Source::Other;
        CannotOpen(ENOMEM);
    }
    // What the player typed over a file that could not be shown would never be written:
    // nothing is typed there.
    Memo1->setReadOnly(EditUse() && source_ == Source::Other);
    shown_ = Digest(Memo1);
}

std::string TForm2::ShownFile() const { return AppDir + (EditUse() ? kIdiomFile : kHelpFile); }

void TForm2::CannotOpen(int error)
{
    ShowMessage(QStringLiteral("ファイル「%1」を開けません。\r%2").arg(PathForDisplay(ShownFile()), SystemReason(error)));
}

void TForm2::FormShow(QObject*)
{
    AppDir = ApplicationExeDir();
    const bool edit = EditUse();
    const std::string path = ShownFile();
    notKeptLine_ = 0;
    int error = 0;
    std::string bytes;
    bool read = false;
    bool tooLarge = false;
    {
        ReadableFile file(path);
        // A file too large for the memo is not even read when its size tells.
        tooLarge = file.IsOpen() && uint64_t(file.Size()) > kNeverFits;
        if (!tooLarge) {
            read = ReadFileBytes(file, bytes, error);
            tooLarge = read && !FitsTheMemo(bytes);
        }
    }
    if (tooLarge) {
        // The player edits such a file elsewhere; the close leaves it as it is.
        if (edit) {
            Memo1->setPlainText(QString());
            source_ = Source::Other;
        }
        ShowMessage(QStringLiteral("ファイル「%1」は大きすぎるため、このウィンドウでは開けません。\r"
                                   "開けるのは %2 MB、%3 行までです。ファイルはそのまま残ります。")
                        .arg(PathForDisplay(path))
                        .arg(MaxFileBytes >> 20)
                        .arg(QLocale(QLocale::English).toString(qulonglong(MaxFileLines))));
        return;
    }
    if (!read) {
        if (edit) {
            // Whatever the memo showed before is not the player's file and must never be
            // written over it: without a file the player starts afresh, and a file that is
            // there but cannot be read (a FIFO, a device, a folder among them) is left alone.
            Memo1->setPlainText(QString());
            source_ = error == ENOENT ? Source::NoIdiomFile : Source::Other;
        }
        CannotOpen(error);
        return;
    }
    QString text;
    LineWalker lines(bytes);
    for (std::string_view line; lines.Next(line);) {
        text += FromAnsi(std::string(line));
        text += QChar('\n');
    }
    Memo1->setPlainText(text);
    source_ = edit ? Source::IdiomFile : Source::Other;
    // Judged from what the memo holds, which is what a close would write.
    if (edit && (notKeptLine_ = FirstLineNotKept(bytes, Memo1->toPlainText())) != 0)
        ShowMessage(NotKept(path, notKeptLine_) + QStringLiteral("\r変更しなければ、ファイルはそのまま残ります。"));
}

void TForm2::FormCloseQuery(QObject*, bool& CanClose)
{
    if (!EditUse() || source_ == Source::Other)
        return;
    // Unchanged, the file stays as it is, byte for byte, line ends and all, and none is made
    // where there was none.
    if (Digest(Memo1) == shown_)
        return;
    const std::string path = AppDir + kIdiomFile;
    if (notKeptLine_ != 0 &&
        MessageDlg(NotKept(path, notKeptLine_) +
                       QStringLiteral("\r上書きすると、それらの文字は元のとおりには残りません。上書きして閉じますか？"),
                   mtConfirmation, {mbYes, mbNo}, 0) != mrYes) {
        CanClose = false;
        return;
    }
    int error = 0;
    if (!WriteTextLines(path, SplitLines(ToAnsi(Memo1->toPlainText())), &error)) {
        // Whatever stopped the write (a folder that cannot be written, a full disk, a file
        // that only takes appends), the player may leave without the change, or keep the
        // window and close again once it is mended.
        const QString failed =
            QStringLiteral("ファイル「%1」を作成できません。\r%2").arg(PathForDisplay(path), SystemReason(error));
        if (MessageDlg(failed + QStringLiteral("\r変更を保存せずに閉じますか？"), mtConfirmation, {mbYes, mbNo}, 0) !=
            mrYes)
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
