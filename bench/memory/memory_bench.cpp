// The peak resident growth of one step of the real game (start-up, continue, the text
// window) over a file of a given shape, against the file's size. Each case runs in a fresh
// process of its own, started from this one, after one ordinary start-up there, so that
// what the fonts, pictures and Qt take the first time is not counted.
// Counters: growth_MB, file_MB, x_file (growth / file size) and step_ms.
#include "harness.h"

#include "form2.h"

#include "ansi.h"
#include "measured_run.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr size_t kTenMB = 10u << 20;

long StatusKb(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long v = -1;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0 && line[n] == ':')
            v = std::atol(line + n + 1);
    std::fclose(f);
    return v;
}

// The peak from here on starts at what the process holds now.
long ResetPeak()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    return StatusKb("VmRSS");
}

void Write(const std::string& path, const std::string& bytes)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

std::string Repeat(const std::string& piece, size_t total)
{
    std::string s;
    s.reserve(total + piece.size());
    while (s.size() + piece.size() <= total)
        s += piece;
    return s;
}

std::string Header() { return Repeat("header\r\n", 15 * 8); }

// The shortest records that are all taken: an idiom of four characters, a meaning and a
// reading of one.
std::string ShortestRecords() { return Header() + Repeat("abcd\nx\ny\n", kTenMB); }

const std::string kIdiomFile = "追加問題.txt";

std::string OrdinaryRecord()
{
    return ToAnsi(QStringLiteral("一石二鳥\r\n一つのことをして、同時に二つの利益を得ること\r\nいっせきにちょう\r\n"));
}

struct Case {
    // The file and where it goes in the program folder.
    std::string file;
    std::function<std::string()> bytes;
    enum Step { StartUp, Continue, TextWindow } step;
};

std::string TuikaSection()
{
    return "[0]\r\nJukugo=" + ToAnsi(QStringLiteral("一二三四")) + "\r\nImi=" + ToAnsi(QStringLiteral("数")) +
           "\r\nYomi=" + ToAnsi(QStringLiteral("いち")) + "\r\n";
}

const std::map<std::string, Case>& Cases()
{
    static const std::map<std::string, Case> cases = {
        {"StartUp/Plain", {"", nullptr, Case::StartUp}},
        {"StartUp/SetteiLineEnds", {"Data/Settei.ini", [] { return std::string(kTenMB, '\n'); }, Case::StartUp}},
        {"StartUp/SetteiShortKeys", {"Data/Settei.ini", [] { return "[Font]\n" + Repeat("a=b\n", 8000000); }, Case::StartUp}},
        {"StartUp/SetteiSections", {"Data/Settei.ini", [] { return Repeat("[Font]\n", 7000000); }, Case::StartUp}},
        {"StartUp/IdiomFileLineEnds", {kIdiomFile, [] { return std::string(kTenMB, '\n'); }, Case::StartUp}},
        {"StartUp/IdiomFileCrLineEnds", {kIdiomFile, [] { return std::string(kTenMB, '\r'); }, Case::StartUp}},
        {"StartUp/IdiomFileShortestRecords", {kIdiomFile, ShortestRecords, Case::StartUp}},
        {"StartUp/IdiomFileOneLongLine", {kIdiomFile, [] { return Header() + std::string(kTenMB, 'a'); }, Case::StartUp}},
        {"Continue/TuikaLineEnds",
         {"Data/tuika.ini", [] { return std::string(kTenMB, '\n') + TuikaSection(); }, Case::Continue}},
        // The saved idiom is searched for among a million of the player's and added.
        {"Continue/ShortestRecords", {kIdiomFile, ShortestRecords, Case::Continue}},
        {"TextWindow/LineEnds", {kIdiomFile, [] { return std::string(kTenMB, '\n'); }, Case::TextWindow}},
        {"TextWindow/ShortestRecords", {kIdiomFile, ShortestRecords, Case::TextWindow}},
        {"TextWindow/OneLongLine", {kIdiomFile, [] { return Header() + std::string(kTenMB, 'a'); }, Case::TextWindow}},
        // The largest files the window shows: as many empty lines, one line as long, and
        // as many bytes of ordinary records.
        {"TextWindow/MostLines", {kIdiomFile, [] { return std::string(TForm2::MaxFileLines, '\n'); }, Case::TextWindow}},
        {"TextWindow/LongestLine", {kIdiomFile, [] { return std::string(TForm2::MaxFileBytes, 'a'); }, Case::TextWindow}},
        {"TextWindow/MostRecords", {kIdiomFile, [] { return Header() + Repeat(OrdinaryRecord(), TForm2::MaxFileBytes - 120); }, Case::TextWindow}},
    };
    return cases;
}

double Ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// A saved game of mode 0 whose first question is the player's own idiom, as the game
// writes it.
std::string SavedGameWithUserIdiom()
{
    GameHarness h;
    h.StartGame(0);
    h->CurSrcIdx[0] = -1;
    h->CurIdiom[0] = QStringLiteral("一二三四");
    h->CurMeaning[0] = QStringLiteral("数");
    h->CurReading[0] = QStringLiteral("いち");
    h->SaveGame(0);
    QFile f(QString::fromStdString(h.dir() + "Data/Mode0.dat"));
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

int Child(int argc, char** argv, const std::string& name)
{
    QApplication app(argc, argv);
    const Case& c = Cases().at(name);
    const std::string saved = c.step == Case::Continue ? SavedGameWithUserIdiom() : std::string();
    { GameHarness warm; }
    size_t fileSize = 0;
    HarnessOptions o;
    o.prepare = [&](const std::string& dir) {
        if (!c.bytes)
            return;
        const std::string bytes = c.bytes();
        fileSize = bytes.size();
        Write(dir + c.file, bytes);
        if (c.step == Case::Continue) {
            Write(dir + "Data/Mode0.dat", saved);
            if (c.file != "Data/tuika.ini")
                Write(dir + "Data/tuika.ini", TuikaSection());
        }
    };
    long base = 0;
    auto start = std::chrono::steady_clock::now();
    if (c.step == Case::StartUp)
        o.beforeCreate = [&](GameHarness&) {
            base = ResetPeak();
            start = std::chrono::steady_clock::now();
        };
    GameHarness h(o);
    bool ok = true;
    if (c.step == Case::StartUp) {
        // The settings are written back at the close.
        ok = h.Close();
    } else if (c.step == Case::Continue) {
        base = ResetPeak();
        start = std::chrono::steady_clock::now();
        h.dialogs.answers = {mrNo, mrYes};
        h.FramesUntil([&] { return h->G1->Enabled(); });
        ok = h->CurSrcIdx[0] == -1 && h->CurIdiom[0] == QStringLiteral("一二三四");
    } else {
        base = ResetPeak();
        start = std::chrono::steady_clock::now();
        // Drawn once, as the player sees it, and closed.
        QTimer::singleShot(0, Form2, [] {
            Form2->repaint();
            Form2->close();
        });
        h->W1Click();
        ok = !Form2->isVisible();
    }
    const double ms = Ms(start);
    const long peak = StatusKb("VmHWM");
    std::printf("%d %ld %zu %.1f\n", ok ? 1 : 0, peak - base, fileSize, ms);
    std::fflush(stdout);
    std::_Exit(0);
}

void Measure(benchmark::State& state, const std::string& name)
{
    for (auto _ : state) {
        const std::optional<std::string> said = RunThisProgram({"memory_bench", "--case", name});
        if (!said) {
            state.SkipWithError("cannot start the measured process");
            return;
        }
        const std::string& text = *said;
        int ok = 0;
        long kb = 0;
        size_t file = 0;
        double ms = 0;
        if (std::sscanf(text.c_str(), "%d %ld %zu %lf", &ok, &kb, &file, &ms) != 4 || !ok) {
            state.SkipWithError(("the measured process said: " + text).c_str());
            return;
        }
        state.counters["growth_MB"] = double(kb) / 1024;
        state.counters["file_MB"] = double(file) / (1 << 20);
        state.counters["x_file"] = file ? double(kb) * 1024 / double(file) : 0;
        state.counters["step_ms"] = ms;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::string(argv[1]) == "--case")
        return Child(argc, argv, argv[2]);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    for (const auto& [name, c] : Cases())
        benchmark::RegisterBenchmark(name.c_str(), [name](benchmark::State& s) { Measure(s, name); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
