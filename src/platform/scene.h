#pragma once
// The scene: a queue of textured, tinted rectangles composed by our own software
// renderer onto the device's back buffer: nearest sampling, tint multiplied in,
// source-over alpha blending, clipped to the buffer. Quads are drawn in the order queued;
// a texture is read when the scene is rendered, not when the quad is queued.
//
// A frame that starts with an opaque picture over the whole buffer, as the game's do, is
// composed again only where it can differ from the last one: where a quad came, went,
// moved or changed. Everywhere else the pixels are those the full composition gives.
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
    void Draw(const Quad& q, uint32_t* buffer, int bufW, int bufH, const QRect& clip);

    TDGCarad& device_;
    std::vector<Quad> quads_;
    std::vector<Quad> rendered_;
    std::vector<Signature> last_;
    QRegion composed_;
    bool cleared_ = false;
    std::vector<int32_t> cols_; // texel column of each pixel column of the quad being drawn
};
