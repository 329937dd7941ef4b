/*
 * Button answers from the levels stored at the last Poll, while CursorPos reads the position at
 * each call. An override replaces both sources, whichever window is active.
 */
#include "mouse.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

namespace {
// Not owned: the state must outlive its use here, and later changes to it are seen.
const MouseOverride* g_override = nullptr;
}

void SetMouseOverride(const MouseOverride* state) { g_override = state; }

void TDDIDEX::Poll(int)
{
    if (g_override) {
        left_ = g_override->left;
        right_ = g_override->right;
        return;
    }
    // Read only while our window is in the foreground, as the input device is.
    if (!window_ || !window_->isActiveWindow()) {
        left_ = right_ = false;
        return;
    }
    Qt::MouseButtons b = QApplication::mouseButtons();
    left_ = b & Qt::LeftButton;
    right_ = b & Qt::RightButton;
}

bool TDDIDEX::Button(int index) const { return index == 0 ? left_ : index == 1 ? right_ : false; }

QPoint TMouse::CursorPos() { return g_override ? g_override->pos : QCursor::pos(); }
