// Stub: the compositor's textures are being written.
#include "texture.h"

#include "drawing_error.h"

#include <QImage>

void TDGTexture::SetSize(uint32_t w, uint32_t h)
{
    Width = TexWidth = w;
    Height = TexHeight = h;
    MaxU = w ? 1.f : 0.f;
    MaxV = h ? 1.f : 0.f;
    pixels_.assign(size_t(w) * h, FillColor);
}
void TDGTexture::FillRect(const TRect&, uint32_t color, bool) { std::fill(pixels_.begin(), pixels_.end(), color); }
void TDGTexture::SetColorKey(const TRect&, uint32_t) {}
void TDGTexture::LoadBMP(const std::string&, const std::string&) { SetSize(1, 1); }
void TDGTexture::LoadBMPBytes(const std::vector<uint8_t>&) { SetSize(1, 1); }
void TDGTexture::LoadFromBitmap(const QImage& image) { SetSize(uint32_t(image.width()), uint32_t(image.height())); }
