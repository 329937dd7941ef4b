#include "device.h"

#include <algorithm>
#include <cstring>

void TDGCarad::SetWindowMode(int width, int height)
{
    // Every pixel the scene writes is opaque, so the frame can be plain RGB32.
    frame_ = QImage(width, height, QImage::Format_RGB32);
    frame_.fill(0xFFFFFFFFu);
    fillPending_ = false;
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

void TDGCarad::Fill(uint32_t color)
{
    fill_ = color | 0xFF000000u;
    fillPending_ = true;
    MarkAllChanged();
}

uint32_t* TDGCarad::BackBufferToOverwrite(const QRegion& overwritten)
{
    if (frame_.isNull())
        return nullptr;
    uint32_t* pixels = reinterpret_cast<uint32_t*>(frame_.bits());
    if (fillPending_) {
        const int w = frame_.width();
        for (const QRect& r : QRegion(frame_.rect()) - overwritten) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                uint32_t* row = pixels + size_t(y) * w + r.left();
                // White, the game's colour, has four equal bytes: the C library's fill is the fastest.
                if (fill_ == 0xFFFFFFFFu)
                    std::memset(row, 0xFF, size_t(r.width()) * 4);
                else
                    std::fill(row, row + r.width(), fill_);
            }
        }
        fillPending_ = false;
    }
    return pixels;
}

void TDGCarad::Present()
{
    BackBuffer();
    presented_ = changed_ & QRegion(frame_.rect());
    changed_ = QRegion();
    ++presents_;
    if (OnPresent)
        OnPresent(frame_);
}
