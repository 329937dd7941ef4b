#include "device.h"

#include <cstring>

void TDGCarad::SetWindowMode(int width, int height)
{
    // Every pixel the scene writes is opaque, so both images can be plain RGB32.
    backBuffer_ = QImage(width, height, QImage::Format_RGB32);
    backBuffer_.fill(0xFFFFFFFFu);
    front_ = QImage(width, height, QImage::Format_RGB32);
    front_.fill(0xFFFFFFFFu);
    changed_ = QRegion();
    kept_ = false;
    state_ = D3D_OK;
}

void TDGCarad::ResetDevice()
{
    if (state_ == D3DERR_DEVICENOTRESET) {
        state_ = D3D_OK;
        kept_ = false;
    }
}

void TDGCarad::Present()
{
    // Only what changed is copied: most of a frame is the same picture as the last one.
    presented_ = changed_ & QRegion(backBuffer_.rect());
    for (const QRect& r : presented_) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memcpy(front_.scanLine(y) + r.left() * 4, backBuffer_.constScanLine(y) + r.left() * 4,
                        size_t(r.width()) * 4);
    }
    changed_ = QRegion();
    ++presents_;
    if (OnPresent)
        OnPresent(front_);
}
