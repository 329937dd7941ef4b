#pragma once
// The drawing device: a back buffer of the client size, presented as a finished frame.
#include <QImage>
#include <QRegion>
#include <cstdint>
#include <functional>

class TDGCarad {
public:
    static constexpr uint32_t D3D_OK = 0;
    static constexpr uint32_t D3DERR_DEVICELOST = 0x88760868u;
    static constexpr uint32_t D3DERR_DEVICENOTRESET = 0x88760869u;

    // Allocates the back buffer (opaque white) and the front image.
    void SetWindowMode(int width, int height);
    uint32_t TestCooperativeLevel() const { return state_; }
    // Makes a device that needs a reset usable again.
    void ResetDevice();
    void BeginScene() {}
    void EndScene() {}
    // Brings the front image up to the back buffer where the frame changed, and hands it
    // to OnPresent; PresentedRegion() then tells where.
    void Present();

    int Width() const { return backBuffer_.width(); }
    int Height() const { return backBuffer_.height(); }
    // Opaque 0xFFRRGGBB pixels, rows packed, Width() pixels each. It keeps the last frame
    // composed into it.
    uint32_t* BackBuffer() { return reinterpret_cast<uint32_t*>(backBuffer_.bits()); }
    const QImage& FrontImage() const { return front_; }
    int PresentCount() const { return presents_; }

    // The scene tells which pixels of the back buffer changed since the last present.
    void MarkChanged(const QRegion& region) { changed_ += region; }
    void MarkAllChanged() { changed_ = QRegion(backBuffer_.rect()); }
    // Whether the back buffer still holds what the scene composed last: false after the
    // mode is set or the device reset.
    bool Kept() const { return kept_; }
    void SetKept(bool kept) { kept_ = kept; }
    const QRegion& PresentedRegion() const { return presented_; }

    std::function<void(const QImage&)> OnPresent;

    // Tests lose the device or make it need a reset.
    void ForceState(uint32_t state) { state_ = state; }

private:
    QImage backBuffer_;
    QImage front_;
    QRegion changed_;
    QRegion presented_;
    bool kept_ = false;
    uint32_t state_ = D3D_OK;
    int presents_ = 0;
};
