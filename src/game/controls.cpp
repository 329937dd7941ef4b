/*
 * Wraps Qt's button, progress bar and menu action so that the game's own values lead and the
 * widget follows. Setters store or clamp the value first and then pass it on, and the game reads
 * gauge positions, colours and check marks back from the wrapper. Enabled states and captions are
 * kept in the Qt object alone.
 */
#include "controls.h"

#include <QAction>
#include <QProgressBar>
#include <QPushButton>

// The lowest byte is red: clTeal, 0x808000, gives red 0, green 128, blue 128.
QColor VclColor(uint32_t bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

TProgressBar::TProgressBar(QWidget* parent, int left, int top, int width, int height, int max, int position)
    : bar_(new QProgressBar(parent)), left_(left), top_(top), max_(max), position_(0)
{
    bar_->setGeometry(left, top, width, height);
    bar_->setTextVisible(false);
    bar_->setMinimum(0);
    SetPosition(position);
}

void TProgressBar::SetMax(int max)
{
    max_ = max < 0 ? 0 : max;
    if (position_ > max_)
        position_ = max_;
    Mirror();
}

void TProgressBar::SetPosition(int position)
{
    // With a Max of 5, -1 is held as 0 and 7 as 5.
    position_ = position < 0 ? 0 : position > max_ ? max_ : position;
    Mirror();
}

void TProgressBar::SetVisible(bool visible)
{
    visible_ = visible;
    bar_->setVisible(visible);
}

void TProgressBar::Mirror()
{
    // The maximum goes first, since QProgressBar ignores a value outside its range.
    bar_->setMaximum(max_);
    bar_->setValue(position_);
}

TBitBtn::TBitBtn(QWidget* parent, const QString& caption, int left, int top, int width, int height, int fontPixels,
                 uint32_t color)
    : button_(new QPushButton(caption, parent)), color_(color)
{
    button_->setGeometry(left, top, width, height);
    QFont f(QStringLiteral("IPAPGothic"));
    f.setPixelSize(fontPixels);
    f.setBold(true);
    button_->setFont(f);
    button_->setEnabled(false);
    button_->setCursor(Qt::ArrowCursor);
    button_->setFocusPolicy(Qt::NoFocus);
    SetFontColor(color);
    QObject::connect(button_, &QPushButton::clicked, [this] { Click(); });
}

void TBitBtn::SetEnabled(bool enabled) { button_->setEnabled(enabled); }
bool TBitBtn::Enabled() const { return button_->isEnabled(); }
void TBitBtn::SetCaption(const QString& caption) { button_->setText(caption); }
QString TBitBtn::Caption() const { return button_->text(); }

void TBitBtn::SetFontColor(uint32_t bgr)
{
    color_ = bgr;
    // A disabled button keeps the platform's grey, as the class library draws it.
    QPalette p = button_->palette();
    p.setColor(QPalette::Active, QPalette::ButtonText, VclColor(bgr));
    p.setColor(QPalette::Inactive, QPalette::ButtonText, VclColor(bgr));
    button_->setPalette(p);
}

void TBitBtn::Click()
{
    // Calling an empty std::function would throw, so a button without a handler does nothing.
    if (OnClick)
        OnClick();
}

void TMenuItem::SetChecked(bool checked)
{
    checked_ = checked;
    // setChecked does not emit triggered, so setting the mark from the game does not run the
    // item's handler.
    action_->setChecked(checked);
}
bool TMenuItem::Enabled() const { return action_->isEnabled(); }
void TMenuItem::SetEnabled(bool enabled) { action_->setEnabled(enabled); }
QString TMenuItem::Caption() const { return action_->text(); }
void TMenuItem::RestoreCheck() { action_->setChecked(checked_); }
