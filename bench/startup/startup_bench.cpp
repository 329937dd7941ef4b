// Start-up and the idle title screen of the real game, in a process of its own:
//  - the time from the process start to the first presented frame,
//  - the processor time the title screen takes,
//  - how close frames start to their 20 ms schedule.
// Run without arguments; it starts itself again as the measured process.
#include "form1.h"
#include "form2.h"
#include "form3.h"

#include "appdir.h"
#include "dialogs.h"
#include "measured_run.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ctime>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

double MonotonicMs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

double CpuMs()
{
    rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000.0 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1000.0;
}

// The title prompt comes after five seconds; the measurement ends before it.
struct NoQuestions : DialogHandler {
    int Ask(const QString&, TMsgDlgType, const std::vector<TMsgDlgBtn>&) override { return mrNo; }
    void Tell(const QString&) override {}
};

// Runs the game in folder, a copy of the built one: its close writes the settings there.
int Child(int argc, char** argv, const std::string& folder)
{
    QApplication app(argc, argv);
    NoQuestions answers;
    SetDialogHandler(&answers);
    SetApplicationExeDirOverride(folder);
    Form1 = new TForm1();
    Form2 = new TForm2(Form1);
    Form3 = new TForm3(Form1);

    std::vector<double> frameStarts;
    double firstFrame = 0;
    auto present = Form1->DG.OnPresent;
    Form1->DG.OnPresent = [&](const QImage& img) {
        if (firstFrame == 0)
            firstFrame = MonotonicMs();
        frameStarts.push_back(double(Form1->LastFrameTime));
        present(img);
    };
    Form1->StartFrameLoop();

    double cpuStart = 0, wallStart = 0, cpuEnd = 0, wallEnd = 0;
    QTimer::singleShot(1000, [&] {
        cpuStart = CpuMs();
        wallStart = MonotonicMs();
        frameStarts.clear();
    });
    QTimer::singleShot(4500, [&] {
        cpuEnd = CpuMs();
        wallEnd = MonotonicMs();
        app.quit();
    });
    app.exec();

    std::vector<double> late;
    for (size_t i = 1; i < frameStarts.size(); ++i)
        late.push_back(frameStarts[i] - frameStarts[i - 1] - 20);
    std::sort(late.begin(), late.end());
    const double within1 =
        late.empty() ? 0 : 100.0 * double(std::count_if(late.begin(), late.end(), [](double d) { return d <= 1; })) /
                               double(late.size());
    std::printf("%.3f %.2f %zu %.1f %.1f\n", firstFrame, 100.0 * (cpuEnd - cpuStart) / (wallEnd - wallStart),
                frameStarts.size(), within1, late.empty() ? 0 : late.back());
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::string(argv[1]) == "--measured")
        return Child(argc, argv, argv[2]);

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    QTemporaryDir folder;
    std::error_code copied;
    std::filesystem::copy(POMU_GAME_DIR, folder.path().toStdString(), std::filesystem::copy_options::recursive,
                          copied);
    if (!folder.isValid() || copied)
        return 1;
    const double start = MonotonicMs();
    const std::optional<std::string> said = RunThisProgram({argv[0], "--measured", folder.path().toStdString()});
    if (!said)
        return 1;
    const std::string& text = *said;
    double firstFrame = 0, cpu = 0, within1 = 0, worst = 0;
    size_t frames = 0;
    if (std::sscanf(text.c_str(), "%lf %lf %zu %lf %lf", &firstFrame, &cpu, &frames, &within1, &worst) != 5) {
        std::fprintf(stderr, "the measured process said: %s\n", text.c_str());
        return 1;
    }
    std::printf("process start to first frame: %.1f ms (goal: 300 ms)\n", firstFrame - start);
    std::printf("title screen: %.1f %% of one core (goal: 5 %%), %zu frames in 3.5 s\n", cpu, frames);
    std::printf("frame starts within 1 ms of their time: %.1f %%, latest %.1f ms late\n", within1, worst);
    return 0;
}
