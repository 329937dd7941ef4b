#pragma once
// The scene: a queue of textured, tinted rectangles composed by our own software
// renderer onto the device's back buffer: nearest sampling, tint multiplied in,
// source-over alpha blending, clipped to the buffer. Quads are drawn in the order queued;
// a texture is read when the scene is rendered, not when the quad is queued.
//
// A frame that starts with an opaque picture over the whole buffer, as the game's do, is
// composed again only where it can differ from the last one: where a quad came, went,
// moved or changed. Everywhere else the pixels are those the full composition gives.
#include "pixelrow.h"

#include <QRect>
#include <QRegion>
#include <cstdint>
#include <vector>

class TDGCarad;
class TDGTexture;

struct SpriteVertex {
    float X = 0, Y = 0;
    uint32_t Color = 0;
    float U = 0, V = 0;
};

enum TSXBlend { BlendAlpha };
enum TSXFilter { FilterPoint };

class TSXScene {
public:
    explicit TSXScene(TDGCarad& device) : device_(device) {}

    // Fills the whole back buffer with color at once (opaque: the frame has no alpha).
    void Clear(uint32_t color);
    // Corners in the order top-left, top-right, bottom-left, bottom-right, relative to (x, y).
    void AddQuad(float x, float y, const SpriteVertex (&v)[4], const TDGTexture* tex,
                 TSXBlend blend = BlendAlpha, TSXFilter filter = FilterPoint, bool is2D = true, float z = 0);
    // Draws the queue onto the back buffer and empties it.
    void Render();

    int QueuedCount() const { return static_cast<int>(quads_.size()); }

    struct Quad {
        float x, y;
        SpriteVertex v[4];
        const TDGTexture* tex;
    };
    // What the last Render drew, in order (read by tests).
    const std::vector<Quad>& LastRendered() const { return rendered_; }

    // Where the last Render composed anew (the whole buffer unless it could keep some).
    const QRegion& LastComposed() const { return composed_; }

private:
    // What decides a quad's pixels: the quad and its texture as they were when drawn.
    struct Signature {
        Quad q;
        uint64_t generation;
        uint32_t w, h, tw, th;
        bool operator==(const Signature& o) const;
    };
    static Signature SignatureOf(const Quad& q);
    QRect Covered(const Quad& q, int bufW, int bufH) const;
    bool OpaqueBase(const Quad& q, int bufW, int bufH) const;

    // Texel index along one axis: the texture coordinate at the pixel's centre, on an edge
    // a..b mapped to ta..tb, times the surface size, rounded down and held inside the surface.
    struct Axis {
        double base = 0, step = 0, size = 0;
        Axis() = default;
        Axis(double a, double b, double ta, double tb, uint32_t n) : size(n)
        {
            const double perPixel = (tb - ta) / (b - a);
            step = perPixel * size;
            base = (ta + (0.5 - a) * perPixel) * size;
        }
        int32_t operator()(int p) const
        {
            // Held inside before the conversion.
            const double k = At(p), low = k >= 0 ? k : 0; // NaN too
            return int32_t(low <= size - 1 ? low : size - 1);
        }
        // Whether pixels p0 .. p0 + n − 1 take consecutive texels; first is p0's.
        bool Consecutive(int p0, int n, int32_t& first) const
        {
            first = (*this)(p0);
            // k is monotonic in p: when both ends lie inside the surface, so does every k
            // between, and none needs holding inside.
            const double a = At(p0), b = At(p0 + n - 1);
            const bool inside = a >= 0 && b >= 0 && a < size && b < size;
            bool consecutive = true;
            for (int i = 0; i < n; ++i)
                consecutive &= (inside ? int32_t(At(p0 + i)) : (*this)(p0 + i)) == first + i;
            return consecutive;
        }

    private:
        double At(int p) const { return base + p * step; }
    };
    // A quad's part of one rectangle being composed, with what each of its rows needs.
    struct Part {
        const TDGTexture* tex;
        uint32_t tint;
        int x0, x1, y0, y1; // its pixels in the rectangle
        Axis row;
        int32_t row0;       // the texel row of pixel row y0
        bool rowsFollow;    // the texel rows follow row0
        int32_t col0;       // the texel column of pixel column x0
        int32_t cols;       // where in cols_ its texel columns are, or −1: they follow col0
        bool copy;          // its rows are copies of the texels
        pixelrow::Brush over;
    };
    // The part of quad i that lies in clip, if any: worked out again only when the quad, its
    // texture or the rectangle differs from the last time.
    void Prepare(size_t i, const Quad& q, const Signature& s, int bufW, int bufH, const QRect& clip);
    bool Work(const Quad& q, int bufW, int bufH, const QRect& clip, Part& part);
    void DrawRows(const Part& p, uint32_t* buffer, int bufW) const;
    struct Prepared {
        Signature s;
        QRect clip;
        QSize buffer;
        bool drawn;
        Part part;
    };

    TDGCarad& device_;
    std::vector<Quad> quads_;
    std::vector<Quad> rendered_;
    std::vector<Signature> last_;
    QRegion composed_;
    bool cleared_ = false;
    std::vector<Part> parts_;
    std::vector<Prepared> prepared_; // by quad, for the last rectangle composed
    std::vector<int32_t> cols_; // texel columns of the parts that are not drawn at their own size
};
