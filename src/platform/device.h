#pragma once
// The drawing device: a frame of the client size, composed and then presented.
#include <QImage>
#include <QRegion>
#include <cstdint>
#include <functional>

class TDGCarad {
public:
    static constexpr uint32_t D3D_OK = 0;
    static constexpr uint32_t D3DERR_DEVICELOST = 0x88760868u;
    static constexpr uint32_t D3DERR_DEVICENOTRESET = 0x88760869u;

    // Allocates the frame (opaque white).
    void SetWindowMode(int width, int height);
    uint32_t TestCooperativeLevel() const { return state_; }
    // Makes a device that needs a reset usable again.
    void ResetDevice();
    void BeginScene() {}
    void EndScene() {}
    // Hands the frame to OnPresent; PresentedRegion() then tells where it changed.
    void Present();

    int Width() const { return frame_.width(); }
    int Height() const { return frame_.height(); }
    // Opaque 0xFFRRGGBB pixels, rows packed, Width() pixels each. It keeps the last frame
    // composed into it. Null before the window mode is set.
    uint32_t* BackBuffer() { return BackBufferToOverwrite(QRegion()); }
    // The back buffer for a caller that writes every pixel of overwritten before it reads
    // any of them: those pixels may hold anything.
    uint32_t* BackBufferToOverwrite(const QRegion& overwritten);
    // Every pixel of the back buffer becomes color (opaque); marks it all changed.
    void Fill(uint32_t color);
    // The image shown: after a Present, the frame presented.
    const QImage& FrontImage() const { return frame_; }
    int PresentCount() const { return presents_; }

    // The scene tells which pixels of the back buffer changed since the last present.
    void MarkChanged(const QRegion& region) { changed_ += region; }
    void MarkAllChanged() { changed_ = QRegion(frame_.rect()); }
    // Whether the back buffer still holds what the scene composed last: false after the
    // mode is set or the device reset.
    bool Kept() const { return kept_; }
    void SetKept(bool kept) { kept_ = kept; }
    const QRegion& PresentedRegion() const { return presented_; }

    std::function<void(const QImage&)> OnPresent;

    // Tests lose the device or make it need a reset.
    void ForceState(uint32_t state) { state_ = state; }

private:
    // The back buffer is the front image: the frame is composed where it is shown, and
    // Present copies nothing. One thread composes and shows it, so the picture is only
    // ever shown between a Present and the next frame's composition. A fill is made only
    // where it is not drawn over.
    QImage frame_;
    bool fillPending_ = false;
    uint32_t fill_ = 0;
    QRegion changed_;
    QRegion presented_;
    bool kept_ = false;
    uint32_t state_ = D3D_OK;
    int presents_ = 0;
};
