#include "device.h"

void TDGCarad::SetWindowMode(int width, int height)
{
    // Every pixel the scene writes is opaque, so both buffers can be plain RGB32.
    backBuffer_ = QImage(width, height, QImage::Format_RGB32);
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
    // Every frame begins by clearing the whole back buffer, so the two buffers can simply
    // change places.
    front_.swap(backBuffer_);
    ++presents_;
    if (OnPresent)
        OnPresent(front_);
}
