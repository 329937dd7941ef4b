#pragma once
// A texture: an ARGB32 surface (alpha in the top byte) with the sizes the game relies on.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QImage;

struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
inline TRect Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return TRect{l, t, r, b}; }

inline constexpr uint32_t ARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

class TDGTexture {
public:
    uint32_t Width = 0, Height = 0;       // the picture
    uint32_t TexWidth = 0, TexHeight = 0; // the surface, never smaller than the picture
    float MaxU = 0, MaxV = 0;             // Width / TexWidth, Height / TexHeight
    uint32_t FillColor = 0;               // fills every new surface

    // New surface of the picture's size, filled with FillColor; old contents are lost.
    void SetSize(uint32_t w, uint32_t h);
    // The game always passes keepAlpha false: every pixel of r becomes color.
    void FillRect(const TRect& r, uint32_t color, bool keepAlpha);
    // Alpha 0 where red, green and blue equal the key's, 255 elsewhere; colours stay.
    void SetColorKey(const TRect& r, uint32_t key);
    // The entry id of the archive file: a complete BMP. Throws EDrawingError on any failure.
    void LoadBMP(const std::string& id, const std::string& archive);
    // A BMP file in memory; throws EDrawingError when it cannot be read.
    void LoadBMPBytes(const std::vector<uint8_t>& bytes);
    void LoadFromBitmap(const QImage& image);

    // Surface rows of TexWidth pixels. Taking them for writing counts as a change.
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    std::vector<uint32_t>& Pixels()
    {
        Changed();
        return pixels_;
    }
    uint32_t Pixel(uint32_t x, uint32_t y) const { return pixels_[size_t(y) * TexWidth + x]; }

    // Changes whenever the surface may have changed, and is never the same for two
    // textures: the scene redraws only what changed between frames.
    uint64_t Generation() const { return generation_; }
    // Every pixel of the picture fully opaque.
    bool Opaque() const;
    // For each surface row, the columns [Begin, End) outside which every texel is fully
    // transparent (Begin = End when all are): what a drawing may skip; and whether every
    // texel between is fully opaque.
    struct Span {
        uint32_t Begin, End;
        bool Opaque;
    };
    const std::vector<Span>& RowSpans() const;
    // The colour (red, green, blue) of every texel that is not fully transparent, when they
    // all have one.
    std::optional<uint32_t> OneColour() const;

private:
    void Changed();
    // Works out the row spans and the one colour of the surface as it is now.
    void Scan() const;
    std::vector<uint32_t> pixels_;
    uint64_t generation_ = 0;
    mutable uint64_t opaqueChecked_ = ~uint64_t(0);
    mutable bool opaque_ = false;
    mutable uint64_t scanned_ = ~uint64_t(0);
    mutable std::vector<Span> spans_;
    mutable std::optional<uint32_t> oneColour_;
};
