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

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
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

int Child(int argc, char** argv)
{
    QApplication app(argc, argv);
    NoQuestions answers;
    SetDialogHandler(&answers);
    SetApplicationExeDirOverride(POMU_GAME_DIR "/");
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
    if (argc > 1 && std::string(argv[1]) == "--measured")
        return Child(argc, argv);

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    int out[2];
    if (pipe(out) != 0)
        return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char self[] = "--measured";
    char* args[] = {argv[0], self, nullptr};
    const double start = MonotonicMs();
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, args, environ) != 0)
        return 1;
    close(out[1]);
    std::string text;
    char buf[256];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    int status = 0;
    waitpid(pid, &status, 0);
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
