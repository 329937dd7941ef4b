// Expansion and compression speed on about 1 MiB: a picture like the game's, random bytes
// (almost no pairs) and one long run (very long pair codes). Each expansion is also timed
// against the plain decoder (one code at a time off a 256-code stack) in the same loop, so
// that the ratio holds however loaded the machine is.
#include "archive_util.h"
#include "picture.h"
#include "qdarc.h"
#include "qdawriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace qdatest;

namespace {

// 640 x 546 pixels of 24 bits: just under 1 MiB of BMP.
const std::vector<uint8_t>& Picture()
{
    static const std::vector<uint8_t> bmp = MakePictureBmp(640, 546);
    return bmp;
}

const std::vector<uint8_t>& Random()
{
    static const std::vector<uint8_t> bytes = RandomBytes(1 << 20, 42);
    return bytes;
}

const std::vector<uint8_t>& Zeros()
{
    static const std::vector<uint8_t> bytes(1 << 20, 0);
    return bytes;
}

double Median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Counters: MiB/s of ours and of the plain decoder, and x_plain = ours / plain, each from
// the median of the iterations.
void Expand(benchmark::State& state, const std::vector<uint8_t>& data)
{
    using Clock = std::chrono::steady_clock;
    const std::vector<uint8_t> packed = CompressBytePairs(data);
    const int32_t size = int32_t(data.size());
    TMemoryStream in(packed);
    if (ExpandBytePairs(in, size)->Memory != ReferenceExpand(packed, size)) {
        state.SkipWithError("the expansions differ");
        return;
    }
    std::vector<double> ours, plain;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        in.Seek(0);
        auto out = ExpandBytePairs(in, size);
        benchmark::DoNotOptimize(out->Memory.data());
        const auto t1 = Clock::now();
        auto reference = ReferenceExpand(packed, size);
        benchmark::DoNotOptimize(reference->data());
        const auto t2 = Clock::now();
        ours.push_back(std::chrono::duration<double>(t1 - t0).count());
        plain.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    const double mib = double(data.size()) / (1 << 20);
    state.counters["ours_MiB/s"] = mib / Median(ours);
    state.counters["plain_MiB/s"] = mib / Median(plain);
    state.counters["x_plain"] = Median(plain) / Median(ours);
    state.counters["packed"] = double(packed.size()) / double(data.size());
}

void Compress(benchmark::State& state, const std::vector<uint8_t>& data)
{
    for (auto _ : state) {
        auto packed = CompressBytePairs(data);
        benchmark::DoNotOptimize(packed.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_ExpandPicture(benchmark::State& state) { Expand(state, Picture()); }
void BM_ExpandRandom(benchmark::State& state) { Expand(state, Random()); }
void BM_ExpandZeros(benchmark::State& state) { Expand(state, Zeros()); }
void BM_CompressPicture(benchmark::State& state) { Compress(state, Picture()); }
void BM_CompressRandom(benchmark::State& state) { Compress(state, Random()); }

// What the game pays per picture: header, directory, lookup and expansion.
void BM_ExtractPictureEntry(benchmark::State& state)
{
    std::vector<QDAEntryData> entries;
    for (int i = 0; i < 12; ++i)
        entries.push_back({"filler" + std::to_string(i) + ".bmp", RandomBytes(1000, uint32_t(i))});
    entries.push_back({"title.bmp", Picture()});
    const std::vector<uint8_t> archive = BuildQDAArchive(entries, true);
    for (auto _ : state) {
        TMemoryStream in(archive);
        auto out = ExtractQDAEntry(in, "Title.BMP");
        benchmark::DoNotOptimize(out->Memory.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Picture().size()));
}

} // namespace

// Each iteration times both expanders: the time shown is for the pair.
BENCHMARK(BM_ExpandPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandZeros)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractPictureEntry);
BENCHMARK(BM_CompressPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressRandom)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
