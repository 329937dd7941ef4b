// Expansion and compression speed on about 1 MiB: a picture like the game's, random bytes
// (almost no pairs) and one long run (very long pair codes).
#include "archive_util.h"
#include "picture.h"
#include "qdarc.h"
#include "qdawriter.h"

#include <benchmark/benchmark.h>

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

void Expand(benchmark::State& state, const std::vector<uint8_t>& data)
{
    const std::vector<uint8_t> packed = CompressBytePairs(data);
    for (auto _ : state) {
        TMemoryStream in(packed);
        auto out = ExpandBytePairs(in, int32_t(data.size()));
        benchmark::DoNotOptimize(out->Memory.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.counters["ratio"] = double(packed.size()) / double(data.size());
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

BENCHMARK(BM_ExpandPicture);
BENCHMARK(BM_ExpandRandom);
BENCHMARK(BM_ExpandZeros);
BENCHMARK(BM_ExtractPictureEntry);
BENCHMARK(BM_CompressPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressRandom)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
