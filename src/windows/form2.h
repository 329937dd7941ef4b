#pragma once
// The text window: edits the player's idiom file or shows the help text, chosen by its caption.
#include <QDialog>

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
};

extern TForm2* Form2;
