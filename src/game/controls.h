#pragma once
// Small models of the class library's controls where Qt's behave differently.
#include <QColor>
#include <QString>
#include <cstdint>
#include <functional>

class QAction;
class QMenu;
class QProgressBar;
class QPushButton;
class QWidget;

// Class-library colours are $00BBGGRR.
enum : uint32_t { clRed = 0x0000FF, clGreen = 0x008000, clBlue = 0xFF0000, clTeal = 0x808000, clBlack = 0 };
QColor VclColor(uint32_t bgr);

// A gauge: the position is held within 0..Max and read back by the game; the widget
// only mirrors it.
class TProgressBar {
public:
    TProgressBar(QWidget* parent, int left, int top, int width, int height, int max, int position);
    int Max() const { return max_; }
    void SetMax(int max);
    int Position() const { return position_; }
    void SetPosition(int position);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    int Left() const { return left_; }
    int Top() const { return top_; }
    QProgressBar* Widget() const { return bar_; }

private:
    void Mirror();
    QProgressBar* bar_;
    int left_, top_;
    int max_, position_;
    bool visible_ = true;
};

// A picture button: caption, font colour, enabled state.
class TBitBtn {
public:
    TBitBtn(QWidget* parent, const QString& caption, int left, int top, int width, int height, int fontPixels,
            uint32_t color);
    QPushButton* Widget() const { return button_; }
    void SetEnabled(bool enabled);
    bool Enabled() const;
    void SetCaption(const QString& caption);
    QString Caption() const;
    void SetFontColor(uint32_t bgr);
    uint32_t FontColor() const { return color_; }
    // Runs the click handler, as clicking by program does, whatever the enabled state.
    void Click();
    std::function<void()> OnClick;

private:
    QPushButton* button_;
    uint32_t color_;
};

// A menu item whose check mark only the game sets: a click never toggles it.
class TMenuItem {
public:
    explicit TMenuItem(QAction* action) : action_(action) {}
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    QString Caption() const;
    QAction* Action() const { return action_; }
    // Puts back the check mark that a click of Qt's checkable action has changed.
    void RestoreCheck();

private:
    QAction* action_;
    bool checked_ = false;
};
