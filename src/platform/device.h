#pragma once
// The drawing device: a back buffer of the client size, presented as a finished frame.
#include <QImage>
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
    // The back buffer becomes the front image, handed to OnPresent; the old front image
    // is the next back buffer.
    void Present();

    int Width() const { return backBuffer_.width(); }
    int Height() const { return backBuffer_.height(); }
    // Opaque 0xFFRRGGBB pixels, rows packed, Width() pixels each.
    uint32_t* BackBuffer() { return reinterpret_cast<uint32_t*>(backBuffer_.bits()); }
    const QImage& FrontImage() const { return front_; }
    int PresentCount() const { return presents_; }

    std::function<void(const QImage&)> OnPresent;

    // Tests lose the device or make it need a reset.
    void ForceState(uint32_t state) { state_ = state; }

private:
    QImage backBuffer_;
    QImage front_;
    uint32_t state_ = D3D_OK;
    int presents_ = 0;
};
