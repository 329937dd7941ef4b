/*
 * Holds an ARGB32 surface in memory, fills it, keys a colour out of it or loads a BMP into it, and
 * answers questions about its transparency. LoadBMP takes the bytes out of an archive and passes
 * them to LoadBMPBytes, which checks and decodes them and hands the image to LoadFromBitmap, where
 * SetSize makes the surface. The methods that write call Changed for a new generation number;
 * Opaque and Scan keep their answers under that number and work them out again only once it
 * differs.
 */
#include "texture.h"

#include "drawing_error.h"
#include "filetext.h"
#include "qdarc.h"

#include <QImage>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

struct Box {
    uint32_t x0, y0, x1, y1; // exclusive ends
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// r cut to the surface; the game passes whole surfaces, but nothing outside may be written.
Box ClipToSurface(const TRect& r, uint32_t w, uint32_t h)
{
    // A negative edge becomes 0 before the cast to unsigned, which would turn it into a huge
    // number. On a surface 16 wide, Left -5 and Right 20 give columns 0 to 16; a rectangle wholly
    // outside comes out Empty.
    auto clamp = [](int32_t v, uint32_t hi) { return v < 0 ? 0u : std::min(uint32_t(v), hi); };
    return Box{clamp(r.Left, w), clamp(r.Top, h), clamp(r.Right, w), clamp(r.Bottom, h)};
}

int32_t ReadInt32LE(const uint8_t* p)
{
    // Each byte is widened to unsigned first, so that shifting the top one by 24 cannot overflow a
    // signed int.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

} // namespace

void TDGTexture::SetSize(uint32_t w, uint32_t h)
{
    Changed();
    // Our device takes any size: the surface is the picture.
    Width = TexWidth = w;
    Height = TexHeight = h;
    MaxU = w ? 1.f : 0.f;
    MaxV = h ? 1.f : 0.f;
    pixels_.assign(size_t(w) * h, FillColor);
}

void TDGTexture::FillRect(const TRect& r, uint32_t color, bool keepAlpha)
{
    Changed();
    const Box s = ClipToSurface(r, TexWidth, TexHeight);
    // The sizes are public and Pixels() lends the vector for writing, so the two may disagree; a
    // vector too short for the surface is left alone.
    if (s.Empty() || pixels_.size() < size_t(TexWidth) * TexHeight)
        return;
    for (uint32_t y = s.y0; y < s.y1; ++y) {
        uint32_t* row = pixels_.data() + size_t(y) * TexWidth;
        if (keepAlpha) {
            for (uint32_t x = s.x0; x < s.x1; ++x)
                row[x] = (row[x] & 0xFF000000u) | (color & 0x00FFFFFFu);
        } else {
            std::fill(row + s.x0, row + s.x1, color);
        }
    }
}

void TDGTexture::SetColorKey(const TRect& r, uint32_t key)
{
    Changed();
    const Box s = ClipToSurface(r, TexWidth, TexHeight);
    if (s.Empty() || pixels_.size() < size_t(TexWidth) * TexHeight)
        return;
    const uint32_t keyRgb = key & 0x00FFFFFFu;
    for (uint32_t y = s.y0; y < s.y1; ++y) {
        uint32_t* row = pixels_.data() + size_t(y) * TexWidth;
        for (uint32_t x = s.x0; x < s.x1; ++x) {
            const uint32_t rgb = row[x] & 0x00FFFFFFu;
            // The old alpha is dropped and the key's ignored: with key 0x00FF00FF, 0x80FF00FF
            // becomes 0x00FF00FF and 0x80123456 becomes 0xFF123456.
            row[x] = rgb == keyRgb ? rgb : rgb | 0xFF000000u;
        }
    }
}

void TDGTexture::LoadBMP(const std::string& id, const std::string& archive)
{
    std::unique_ptr<TMemoryStream> stream;
    try {
        stream = ExtractQDAFile(archive, id);
    } catch (const EFOpenError& e) {
        throw EDrawingError(e.what() + std::string("。") + SystemReason(e.Error()).toStdString(), archive, id);
    } catch (const std::bad_alloc&) {
        throw EDrawingError(SystemReason(ENOMEM).toStdString(), archive, id);
    } catch (const std::exception& e) {
        throw EDrawingError(e.what(), archive, id);
    } catch (...) {
        throw EDrawingError("アーカイブを読み込めません", archive, id);
    }
    if (!stream)
        throw EDrawingError("アーカイブを読み込めません", archive, id);
    try {
        LoadBMPBytes(stream->Memory);
    } catch (const EDrawingError& e) {
        // LoadBMPBytes knows neither archive nor entry, so its reason is thrown again with both.
        throw EDrawingError(e.Reason(), archive, id);
    }
}

void TDGTexture::LoadBMPBytes(const std::vector<uint8_t>& bytes)
{
    // File header (14 bytes), then the information header whose width and height give the size.
    constexpr size_t kInfoAt = 14, kHeadersEnd = 14 + 40;
    if (bytes.size() < kHeadersEnd || bytes[0] != 'B' || bytes[1] != 'M')
        throw EDrawingError("BMP形式の画像ではありません");
    const int32_t w = ReadInt32LE(bytes.data() + kInfoAt + 4);
    const int32_t h = ReadInt32LE(bytes.data() + kInfoAt + 8);
    // A negative height is valid in a BMP and means rows stored top down: -24 gives 24 below.
    // INT32_MIN is refused because its negation does not fit in int32_t.
    if (w <= 0 || h == 0 || h == INT32_MIN)
        throw EDrawingError("画像の大きさが正しくありません");
    const uint32_t width = uint32_t(w), height = uint32_t(h < 0 ? -h : h);

    const QImage decoded = QImage::fromData(bytes.data(), int(std::min<size_t>(bytes.size(), INT32_MAX)), "BMP");
    if (decoded.isNull() || uint32_t(decoded.width()) != width || uint32_t(decoded.height()) != height)
        throw EDrawingError("画像のデータが壊れています");
    LoadFromBitmap(decoded);
}

void TDGTexture::LoadFromBitmap(const QImage& image)
{
    Changed();
    if (image.isNull()) {
        SetSize(0, 0);
        return;
    }
    // Unpremultiplied ARGB32 is our surface's layout; formats without alpha come out opaque.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    SetSize(uint32_t(argb.width()), uint32_t(argb.height()));
    for (uint32_t y = 0; y < Height; ++y)
        std::memcpy(pixels_.data() + size_t(y) * TexWidth, argb.constScanLine(int(y)), size_t(Width) * 4);
}

void TDGTexture::Changed()
{
    // One counter serves all textures, so a number once given does not return for another texture
    // or a later change.
    static uint64_t counter = 0;
    generation_ = ++counter;
}

bool TDGTexture::Opaque() const
{
    if (opaqueChecked_ != generation_) {
        // Only the picture is examined, not the rest of the surface; one without pixels is not
        // opaque.
        opaque_ = Width > 0 && Height > 0 && pixels_.size() >= size_t(TexWidth) * TexHeight;
        for (uint32_t y = 0; y < Height && opaque_; ++y) {
            const uint32_t* row = pixels_.data() + size_t(y) * TexWidth;
            for (uint32_t x = 0; x < Width; ++x) {
                if ((row[x] >> 24) != 0xFF) {
                    opaque_ = false;
                    break;
                }
            }
        }
        opaqueChecked_ = generation_;
    }
    return opaque_;
}

void TDGTexture::Scan() const
{
    if (scanned_ == generation_)
        return;
    const uint32_t rows = pixels_.size() >= size_t(TexWidth) * TexHeight ? TexHeight : 0;
    spans_.assign(rows, Span{0, 0, false});
    bool one = true;
    uint32_t colour = 0, seen = 0;
    for (uint32_t y = 0; y < rows; ++y) {
        const uint32_t* row = pixels_.data() + size_t(y) * TexWidth;
        uint32_t begin = 0, end = TexWidth;
        while (begin < end && (row[begin] >> 24) == 0)
            ++begin;
        while (end > begin && (row[end - 1] >> 24) == 0)
            --end;
        // Alphas 0, 255, 128, 0 give the span [1, 3), not opaque. In a fully transparent row begin
        // meets end at TexWidth and this stays true, so a reader must test for an empty span
        // before relying on Opaque.
        bool opaque = true;
        for (uint32_t x = begin; x < end; ++x) {
            const uint32_t a = row[x] >> 24;
            opaque = opaque && a == 0xFF;
            if (a == 0)
                continue;
            if (seen++ == 0)
                colour = row[x] & 0x00FFFFFFu;
            one = one && (row[x] & 0x00FFFFFFu) == colour;
        }
        spans_[y] = Span{begin, end, opaque};
    }
    // A surface with no visible texel yields colour 0 rather than nullopt, as no two colours
    // disagreed.
    oneColour_ = one ? std::optional<uint32_t>(colour) : std::nullopt;
    scanned_ = generation_;
}

const std::vector<TDGTexture::Span>& TDGTexture::RowSpans() const
{
    Scan();
    return spans_;
}

std::optional<uint32_t> TDGTexture::OneColour() const
{
    Scan();
    return oneColour_;
}
