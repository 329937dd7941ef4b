#pragma once
// The version window, with the link to the author's web page.
#include <QDialog>
#include <QLabel>
#include <QImage>
#include <functional>
#include <string>

// The link: a label that reports pointer moves and clicks.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLinkLabel(QWidget* parent);
    std::function<void()> OnClick;
    std::function<void()> OnMouseMove;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr; // the title logo
    QLabel* Label1 = nullptr; // the version
    QLabel* Image2 = nullptr; // the jumper
    QLabel* Image3 = nullptr; // a banner
    TLinkLabel* LabelURL = nullptr;

    void LabelURLMouseMove();
    void FormMouseMove();
    void LabelURLClick();

protected:
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

extern TForm3* Form3;

// The program that opens the link, given the address as its one argument; its exit status
// tells whether a program took the address. Tests give their own; empty brings back the
// desktop's ("xdg-open").
void SetUrlHandler(std::string program);

// A picture of the data archive keyed as the game keys it: pure black transparent, and with
// redBackdrop red transparent and black opaque, as for the jumper. Empty when it cannot be read.
QImage ArchivePicture(const std::string& entry, bool redBackdrop);
