#pragma once
// The mouse as the game reads it: button levels polled once per frame, and the cursor's
// screen position.
#include <QPoint>
#include <functional>

class QWidget;

class TDDIDEX {
public:
    // The window whose activity gates the buttons: no button reads as down while it is
    // not the active window.
    void SetWindow(QWidget* window) { window_ = window; }
    void Poll(int device);
    // 0 = left, 1 = right: down at the last Poll.
    bool Button(int index) const;

private:
    QWidget* window_ = nullptr;
    bool left_ = false, right_ = false;
};

namespace TMouse {
QPoint CursorPos();
}

// Tests set the buttons and the pointer.
struct MouseOverride {
    bool left = false;
    bool right = false;
    QPoint pos;
};
// nullptr restores the real mouse.
void SetMouseOverride(const MouseOverride* state);
