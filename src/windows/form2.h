#pragma once
// The text window: edits the player's idiom file or shows the help text, chosen by its caption.
#include <QByteArray>
#include <QDialog>
#include <cstddef>
#include <string>

class QPlainTextEdit;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    // The program folder with its trailing "/", taken anew at every showing.
    std::string AppDir;

    void FormShow(QObject* Sender);
    // A close without a change writes nothing. After a change, CanClose becomes false when
    // the player would rather keep a file whose bytes the memo cannot write back as they
    // were, or, when the idiom file cannot be written, would rather not drop the change:
    // the window stays open, and the next close tries again.
    void FormCloseQuery(QObject* Sender, bool& CanClose);

    // Exactly this caption edits the idiom file; any other shows the help text.
    bool EditUse() const;

    // The largest file the memo shows, in lines and in bytes without their line ends: a
    // memo line costs over a hundred bytes and a long line is slow to lay out, so that a
    // larger file would take gigabytes and minutes.
    static constexpr size_t MaxFileBytes = 1 << 20;
    static constexpr size_t MaxFileLines = 65536;

protected:
    void showEvent(QShowEvent* event) override;
    // The close box and Esc both come here.
    void reject() override;

private:
    // The file the window shows: the idiom file or the help text.
    std::string ShownFile() const;
    // Tells the player that the shown file cannot be read, and why.
    void CannotOpen(int error);

    // What the memo holds in the edit use decides whether a close may write the file:
    // only the file's own lines, or a fresh start when there was no file.
    enum class Source { Other, IdiomFile, NoIdiomFile };
    Source source_ = Source::Other;
    // The memo's text as the window opened with it.
    QByteArray shown_;
    // The first line of the idiom file that a write would not give back as it was; 0: none.
    size_t notKeptLine_ = 0;
};

extern TForm2* Form2;
