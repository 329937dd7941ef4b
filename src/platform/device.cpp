#include "device.h"

#include <cstring>

void TDGCarad::SetWindowMode(int width, int height)
{
    backBuffer_ = QImage(width, height, QImage::Format_ARGB32);
    backBuffer_.fill(0xFFFFFFFFu);
    front_ = QImage(width, height, QImage::Format_RGB32);
    front_.fill(0xFFFFFFFFu);
    state_ = D3D_OK;
}

void TDGCarad::ResetDevice()
{
    if (state_ == D3DERR_DEVICENOTRESET)
        state_ = D3D_OK;
}

void TDGCarad::Present()
{
    // The frame is opaque; copying the bytes keeps the front image's own buffer.
    const int bytes = backBuffer_.bytesPerLine();
    for (int y = 0; y < backBuffer_.height(); ++y)
        std::memcpy(front_.scanLine(y), backBuffer_.constScanLine(y), size_t(bytes));
    ++presents_;
    if (OnPresent)
        OnPresent(front_);
}
