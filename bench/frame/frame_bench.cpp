// A typical game frame at 560 × 432: the background, about forty tile-sized pictures, texts,
// the gauge captions and a translucent banner, composed and presented; and the same sprites
// drawn by Qt's QPainter and by SDL2's software renderer, for a speed that means something
// on any machine: ours over theirs, measured side by side.
#include "device.h"
#include "scene.h"
#include "textwriter.h"
#include "texture.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int CW = 560, CH = 432;

struct Sprite {
    const TDGTexture* tex;
    int x, y;
    uint32_t tint;
};

// What the game's textures hold: an opaque background, keyed pictures and text.
struct Frame {
    TDGTexture background, barrel, jumper, banner, tile[8], meaning[2], reading, score[4], caption[4], msg, msgBack;
    std::vector<Sprite> sprites;

    static void Text(TDGTexture& t, const char* utf8, int px, bool italic, TDGTexture* backdrop = nullptr)
    {
        TSXTextWriter w;
        w.Font.Name = QStringLiteral("IPAPGothic");
        w.Font.Height = -px;
        w.Font.Bold = !italic;
        w.Font.Italic = italic;
        const AnsiString s = ToAnsi(QString::fromUtf8(utf8));
        const int width = w.TextWidth(s) + (italic ? w.TextWidth("a") / 2 : 0), height = w.TextHeight(s);
        if (backdrop) {
            backdrop->SetSize(uint32_t(width), uint32_t(height));
            backdrop->FillRect(Rect(0, 0, width, height), 0xBB4F4D4Du, false);
        }
        t.SetSize(uint32_t(width), uint32_t(height));
        t.FillRect(Rect(0, 0, width, height), 0x00FFFFFFu, false);
        w.TextOut(0, 0, s, t);
    }

    static void Picture(TDGTexture& t, int w, int h, QColor colour)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(colour);
        p.setPen(Qt::darkGray);
        p.drawEllipse(1, 1, w - 3, h - 3);
        p.end();
        t.LoadFromBitmap(img);
        t.SetColorKey(Rect(0, 0, w, h), 0);
    }

    Frame()
    {
        QImage sky(CW, CH, QImage::Format_RGB32);
        for (int y = 0; y < CH; ++y)
            for (int x = 0; x < CW; ++x)
                sky.setPixel(x, y, qRgb(100 + y / 4, 150 + x / 8, 230));
        background.LoadFromBitmap(sky);
        Picture(barrel, 56, 44, QColor(150, 90, 40));
        Picture(jumper, 48, 48, QColor(250, 200, 210));
        Picture(banner, 300, 60, QColor(250, 230, 120));
        const char* chars[8] = {"四", "字", "熟", "語", "一", "期", "一", "会"};
        for (int i = 0; i < 8; ++i)
            Text(tile[i], chars[i], 37, false);
        Text(meaning[0], "一生に一度だけの機会。生涯に一度限りであること。", 18, false);
        Text(meaning[1], "茶道の心得から出た言葉。", 18, false);
        Text(reading, "いちごいちえ", 18, false);
        const char* scores[4] = {"SCORE:012345", "BEST:098765", "正解:012", "不正解:003"};
        for (int i = 0; i < 4; ++i)
            Text(score[i], scores[i], 20, true);
        const char* captions[4] = {"クリックミス残り:10", "連続不正解残り:5", "連続完全クリック:2",
                                   "ジャンプ回数残り:50"};
        for (int i = 0; i < 4; ++i)
            Text(caption[i], captions[i], 16, true);
        Text(msg, "ボーナス!!", 20, true, &msgBack);

        // In the order the game queues them.
        sprites.push_back({&background, 0, 0, 0xFFFFFFFFu});
        sprites.push_back({&jumper, 200, 150, 0xC0FFFFFFu});
        for (int i = 0; i < 8; ++i)
            sprites.push_back({&barrel, 10 + i * 68, 300, 0xFFFFFFFFu});
        // Tiles on the barrels, in flight and in the answer slots, with the answer slots'
        // earlier groups and the apples: forty tile-sized pictures.
        for (int i = 0; i < 32; ++i)
            sprites.push_back({&tile[i % 8], 20 + (i % 8) * 68, 270 - (i / 8) * 55, i % 3 ? 0xFFF0F008u : 0xFF24E347u});
        sprites.push_back({&meaning[0], 60, 120, 0xFF56E873u});
        sprites.push_back({&meaning[1], 60, 143, 0xFF56E873u});
        sprites.push_back({&reading, 60, 40, 0xFFF080A5u});
        sprites.push_back({&score[0], 250, 3, 0x99F7B50Fu});
        sprites.push_back({&score[1], 250, 26, 0x99E7F3E7u});
        sprites.push_back({&score[2], CW - int(score[2].Width) - 3, 3, 0x99E49BE2u});
        sprites.push_back({&score[3], CW - int(score[3].Width) - 3, 26, 0x99E51B1Bu});
        sprites.push_back({&banner, (CW - 300) / 2, 150, 0xAAFAE1FCu});
        sprites.push_back({&msgBack, (CW - int(msg.Width)) / 2, 213, 0xFFFFFFFFu});
        sprites.push_back({&msg, (CW - int(msg.Width)) / 2, 213, 0xFF25E7F1u});
        const int gauges[4][2] = {{392, 408}, {392, 368}, {226, 368}, {60, 368}};
        for (int i = 0; i < 4; ++i)
            sprites.push_back({&caption[i], gauges[i][0], gauges[i][1] - int(caption[i].Height), 0xFFEFE19Cu});
    }
};

void Queue(TSXScene& scene, const Sprite& s)
{
    const float w = float(s.tex->Width), h = float(s.tex->Height), u = s.tex->MaxU, v = s.tex->MaxV;
    const SpriteVertex corners[4] = {
        {0, 0, s.tint, 0, 0}, {w, 0, s.tint, u, 0}, {0, h, s.tint, 0, v}, {w, h, s.tint, u, v}};
    scene.AddQuad(float(s.x), float(s.y), corners, s.tex);
}

// The whole frame composed: the clear makes the compositor keep nothing of the last one (and
// costs nothing itself, the background covering it).
struct Ours {
    const Frame& frame;
    TDGCarad device;
    TSXScene scene{device};
    explicit Ours(const Frame& f) : frame(f) { device.SetWindowMode(CW, CH); }
    void Draw()
    {
        scene.Clear(0xFFFFFFFFu);
        for (const Sprite& s : frame.sprites)
            Queue(scene, s);
        scene.Render();
        device.Present();
        benchmark::DoNotOptimize(device.FrontImage().constBits());
    }
    const char* Failure() const { return nullptr; }
};

// One renderer alone, frame after frame.
template <class Renderer>
void Alone(benchmark::State& state)
{
    static const Frame frame;
    Renderer renderer(frame);
    if (const char* failure = renderer.Failure()) {
        state.SkipWithError(failure);
        return;
    }
    for (auto _ : state)
        renderer.Draw();
    state.counters["quads"] = double(frame.sprites.size());
}
BENCHMARK(Alone<Ours>)->Name("BM_Frame")->Unit(benchmark::kMicrosecond);

// A frame in which only the jumper has moved, as most of the game's are: composed again
// only where it changed.
void BM_FrameJumperMoves(benchmark::State& state)
{
    static const Frame frame;
    TDGCarad device;
    device.SetWindowMode(CW, CH);
    TSXScene scene(device);
    std::vector<Sprite> sprites = frame.sprites;
    int step = 0;
    for (auto _ : state) {
        sprites[1].x = 100 + (step++ % 100) * 2;
        for (const Sprite& s : sprites)
            Queue(scene, s);
        scene.Render();
        device.Present();
        benchmark::DoNotOptimize(device.FrontImage().constBits());
    }
}
BENCHMARK(BM_FrameJumperMoves)->Unit(benchmark::kMicrosecond);

// The part of a frame that does not depend on what is drawn.
void BM_ClearAndPresent(benchmark::State& state)
{
    TDGCarad device;
    device.SetWindowMode(CW, CH);
    TSXScene scene(device);
    for (auto _ : state) {
        scene.Clear(0xFFFFFFFFu);
        scene.Render();
        device.Present();
        benchmark::DoNotOptimize(device.FrontImage().constBits());
    }
}
BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMicrosecond);

// QPainter has no tint: each sprite's picture is tinted once beforehand, as a Qt program
// would keep a tinted copy, and the tint's alpha is the painter's opacity. Pictures are
// premultiplied, the opaque ones plain RGB32, the formats Qt draws fastest. So QPainter
// does less per frame than we do: no colour multiply.
struct Painter {
    struct Item {
        QImage image;
        int x, y;
        double opacity;
    };
    std::vector<Item> items;
    QImage target{CW, CH, QImage::Format_RGB32};

    explicit Painter(const Frame& frame)
    {
        std::map<std::pair<const TDGTexture*, uint32_t>, QImage> tinted;
        for (const Sprite& s : frame.sprites) {
            QImage& image = tinted[{s.tex, s.tint}];
            if (image.isNull())
                image = Tinted(*s.tex, s.tint);
            items.push_back({image, s.x, s.y, double(s.tint >> 24) / 255.0});
        }
        target.fill(Qt::white);
    }
    static QImage Tinted(const TDGTexture& t, uint32_t tint)
    {
        QImage image(int(t.Width), int(t.Height), QImage::Format_ARGB32);
        const uint32_t cr = tint >> 16 & 0xFF, cg = tint >> 8 & 0xFF, cb = tint & 0xFF;
        for (uint32_t y = 0; y < t.Height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image.scanLine(int(y)));
            for (uint32_t x = 0; x < t.Width; ++x) {
                const uint32_t p = t.Pixel(x, y);
                row[x] = ARGB(p >> 24, (p >> 16 & 0xFF) * cr / 255, (p >> 8 & 0xFF) * cg / 255, (p & 0xFF) * cb / 255);
            }
        }
        return image.convertToFormat(t.Opaque() ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    }
    void Draw()
    {
        QPainter p(&target);
        for (const Item& i : items) {
            p.setOpacity(i.opacity);
            p.drawImage(i.x, i.y, i.image);
        }
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    const char* Failure() const { return nullptr; }
};

// SDL2's software renderer onto an ARGB8888 surface: colour and alpha modulation, blending.
struct SoftwareRenderer {
    struct Item {
        SDL_Texture* texture;
        SDL_Rect to;
        uint32_t tint;
    };
    SDL_Surface* target = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::map<const TDGTexture*, SDL_Texture*> textures;
    std::vector<Item> items;

    explicit SoftwareRenderer(const Frame& frame)
    {
        target = SDL_CreateRGBSurfaceWithFormat(0, CW, CH, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
        if (!renderer)
            return;
        for (const Sprite& s : frame.sprites) {
            SDL_Texture*& texture = textures[s.tex];
            if (!texture) {
                SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
                    const_cast<uint32_t*>(s.tex->Pixels().data()), int(s.tex->Width), int(s.tex->Height), 32,
                    int(s.tex->TexWidth * 4), SDL_PIXELFORMAT_ARGB8888);
                texture = SDL_CreateTextureFromSurface(renderer, picture);
                SDL_FreeSurface(picture);
                SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            }
            items.push_back({texture, {s.x, s.y, int(s.tex->Width), int(s.tex->Height)}, s.tint});
        }
    }
    ~SoftwareRenderer()
    {
        for (auto& [tex, texture] : textures)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(target);
    }
    const char* Failure() const { return renderer ? nullptr : SDL_GetError(); }
    void Draw()
    {
        for (const Item& i : items) {
            SDL_SetTextureColorMod(i.texture, Uint8(i.tint >> 16), Uint8(i.tint >> 8), Uint8(i.tint));
            SDL_SetTextureAlphaMod(i.texture, Uint8(i.tint >> 24));
            SDL_RenderCopy(renderer, i.texture, nullptr, &i.to);
        }
        SDL_RenderFlush(renderer);
        benchmark::DoNotOptimize(target->pixels);
    }
};

BENCHMARK(Alone<Painter>)->Name("BM_FrameQPainter")->Unit(benchmark::kMicrosecond);
BENCHMARK(Alone<SoftwareRenderer>)->Name("BM_FrameSDL2Software")->Unit(benchmark::kMicrosecond);

// The three in turn, frame after frame, so that a busy machine slows them alike; each
// follows each of the others as often, as each finds the caches as the one before left them.
// The counters give each one's time per frame and ours over theirs (below 1: we are faster).
void BM_FrameRatios(benchmark::State& state)
{
    static const Frame frame;
    Ours ours(frame);
    Painter painter(frame);
    SoftwareRenderer sdl(frame);
    if (const char* failure = sdl.Failure()) {
        state.SkipWithError(failure);
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration t[3] = {};
    auto timed = [](Clock::duration& total, auto&& draw) {
        const auto start = Clock::now();
        draw();
        total += Clock::now() - start;
    };
    int first = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            switch (const int i = (first + k) % 3) {
            case 0: timed(t[i], [&] { ours.Draw(); }); break;
            case 1: timed(t[i], [&] { painter.Draw(); }); break;
            default: timed(t[i], [&] { sdl.Draw(); }); break;
            }
        }
        first = (first + 1) % 3;
    }
    const double n = double(state.iterations());
    auto us = [n](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count() / n; };
    state.counters["ours_us"] = us(t[0]);
    state.counters["qpainter_us"] = us(t[1]);
    state.counters["sdl2_us"] = us(t[2]);
    state.counters["vs_qpainter"] = us(t[0]) / us(t[1]);
    state.counters["vs_sdl2"] = us(t[0]) / us(t[2]);
}
BENCHMARK(BM_FrameRatios)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
