// Writes the game's data folder: the pictures packed into data.qda, the background, the
// hand cursor, the sound effects and the clear tune.
//   usage: pomu_makedata <data folder> [<folder for PNG previews>]
#include "formats.h"
#include "geometry.h"
#include "pictures.h"
#include "sounds.h"

#include "qdawriter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Picture {
    const char* Name;
    QImage Image;
};

std::vector<Picture> DrawPictures(const PictureSizes& s)
{
    const QImage jumper = DrawJumper(s.JumperWidth, s.JumperHeight);
    return {
        {"taru.bmp", DrawBarrel(s.BarrelWidth, s.BarrelHeight)},
        {"pyokuru0.bmp", jumper},
        {"pyokuru1.bmp", jumper.mirrored(true, false)},
        {"apple.bmp", DrawApple()},
        {"title.bmp", DrawBanner(Banner::Title)},
        {"rogo.bmp", DrawBanner(Banner::Logo)},
        {"miss.bmp", DrawBanner(Banner::Miss)},
        {"seikai.bmp", DrawBanner(Banner::Right)},
        {"fuseikai.bmp", DrawBanner(Banner::Wrong)},
        {"kaiden.bmp", DrawBanner(Banner::Clear)},
        {"GO.bmp", DrawBanner(Banner::GameOver)},
        {"10toppa.bmp", DrawBanner(Banner::Passed10)},
        {"20toppa.bmp", DrawBanner(Banner::Passed20)},
    };
}

std::string Join(const std::string& dir, const std::string& name) { return dir + "/" + name; }

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <data folder> [<preview folder>]\n", argv[0]);
        return 2;
    }
    const std::string dataDir = argv[1];
    const std::string previewDir = argc == 3 ? argv[2] : "";
    try {
        if (!QDir().mkpath(QString::fromStdString(dataDir)))
            throw std::runtime_error("cannot create " + dataDir);
        if (!previewDir.empty() && !QDir().mkpath(QString::fromStdString(previewDir)))
            throw std::runtime_error("cannot create " + previewDir);

        // The sounds first: once the GUI libraries have run, the same arithmetic is
        // many times slower on some processors (their vector state is left dirty).
        for (const SoundFile& s : MakeSoundEffects())
            WriteFileAtomically(Join(dataDir, s.Name), EncodeWAV(s.Samples, SampleRate));
        WriteFileAtomically(Join(dataDir, "tamsp13.mp3"), EncodeMP3(MakeClearTune(), SampleRate, 128, "Pomuteran"));

        // The pictures need fonts; the program runs in the build, where there is no display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Given no runtime folder, Qt makes one in the temporary folder and leaves it there;
        // this run's own goes with it, whichever way the run ends but a crash.
        std::optional<QTemporaryDir> runtime;
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            runtime.emplace(QDir::tempPath() + "/pomu-makedata-XXXXXX");
            if (runtime->isValid())
                qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
        }
        QApplication app(argc, argv);

        const TileSize tile = MeasureLargestTile();
        const PictureSizes sizes = ChooseSizes(tile);
        std::printf("tile %d x %d, barrel %d x %d, jumper %d x %d\n", tile.Width, tile.Height, sizes.BarrelWidth,
                    sizes.BarrelHeight, sizes.JumperWidth, sizes.JumperHeight);

        std::vector<QDAEntryData> entries;
        for (const Picture& pic : DrawPictures(sizes)) {
            entries.push_back({pic.Name, EncodeBMP(pic.Image)});
            if (!previewDir.empty())
                pic.Image.save(QString::fromStdString(Join(previewDir, std::string(pic.Name) + ".png")));
        }
        WriteFileAtomically(Join(dataDir, "data.qda"), BuildQDAArchive(entries, true));

        const QImage background = DrawBackground();
        WriteFileAtomically(Join(dataDir, "haikei.jpg"), EncodeJPEG(background, 92));
        const QImage hand = DrawHandCursor();
        WriteFileAtomically(Join(dataDir, "hand.cur"), EncodeCursor(hand, HandHotX, HandHotY));
        if (!previewDir.empty()) {
            background.save(QString::fromStdString(Join(previewDir, "haikei.png")));
            hand.save(QString::fromStdString(Join(previewDir, "hand.png")));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pomu_makedata: %s\n", e.what());
        return 1;
    }
    return 0;
}
