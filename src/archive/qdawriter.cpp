#include "qdawriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

namespace {

// A block ends at kBlockSize bytes or before the byte value that would make kMaxLiterals
// + 1 different values, so that every block keeps codes free for pairs.
constexpr size_t kBlockSize = 8192;
constexpr int kMaxLiterals = 200;
// A pair pays for its two table bytes from its third occurrence on.
constexpr int kMinPairCount = 3;

void PutLE32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void PutLE32At(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

class BlockCompressor {
public:
    // Appends the block (pair table, packed length, packed codes) to out.
    void Compress(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
    {
        buf_.assign(data, data + size);
        bool present[256] = {};
        for (uint8_t b : buf_)
            present[b] = true;
        for (int c = 0; c < 256; ++c) {
            left_[c] = uint8_t(c);
            right_[c] = 0;
        }
        // Values absent from the block are free to stand for pairs; they are taken from
        // the top so that low values (common in pictures) stay in one literal run.
        int freeCodes[256];
        int freeCount = 0;
        for (int c = 255; c >= 0; --c)
            if (!present[c])
                freeCodes[freeCount++] = c;

        for (int next = 0; next < freeCount; ++next) {
            uint16_t pair = 0;
            if (MostFrequentPair(pair) < kMinPairCount)
                break;
            uint8_t code = uint8_t(freeCodes[next]);
            Replace(uint8_t(pair >> 8), uint8_t(pair), code);
            left_[code] = uint8_t(pair >> 8);
            right_[code] = uint8_t(pair);
        }

        PutTable(out);
        PutLE32(out, uint32_t(buf_.size()));
        out.insert(out.end(), buf_.begin(), buf_.end());
    }

private:
    bool IsPair(int c) const { return left_[c] != c; }

    // Occurrences that can be replaced together: in a run of one value, aaaa holds two
    // pairs aa, not three.
    int MostFrequentPair(uint16_t& best)
    {
        const size_t n = buf_.size();
        const uint8_t* d = buf_.data();
        int bestCount = 0;
        size_t i = 0;
        while (i + 1 < n) {
            uint16_t key = uint16_t(d[i] << 8 | d[i + 1]);
            int c = ++counts_[key];
            if (c > bestCount) {
                bestCount = c;
                best = key;
            }
            if (d[i] == d[i + 1] && i + 2 < n && d[i + 2] == d[i])
                i += 2;
            else
                i += 1;
        }
        for (i = 0; i + 1 < n; ++i)
            counts_[uint16_t(d[i] << 8 | d[i + 1])] = 0;
        return bestCount;
    }

    void Replace(uint8_t a, uint8_t b, uint8_t code)
    {
        const size_t n = buf_.size();
        uint8_t* d = buf_.data();
        size_t r = 0, w = 0;
        while (r < n) {
            if (r + 1 < n && d[r] == a && d[r + 1] == b) {
                d[w++] = code;
                r += 2;
            } else {
                d[w++] = d[r++];
            }
        }
        buf_.resize(w);
    }

    void PutEntry(int c, std::vector<uint8_t>& out) const
    {
        out.push_back(left_[c]);
        if (IsPair(c))
            out.push_back(right_[c]);
    }

    // Runs of literals are skipped (up to 128 codes a count byte); a skip that does not end
    // the table is followed by exactly one entry. Other codes go in groups of up to 128
    // entries, a lone literal among pairs costing its one entry byte.
    void PutTable(std::vector<uint8_t>& out) const
    {
        int pos = 0;
        while (pos < 256) {
            int run = 0;
            while (pos + run < 256 && !IsPair(pos + run))
                ++run;
            if (run > 0) {
                int skip = std::min(run, 128);
                out.push_back(uint8_t(127 + skip));
                pos += skip;
                if (pos == 256)
                    break;
                PutEntry(pos++, out);
                continue;
            }
            int entries = 1;
            while (entries < 128 && pos + entries < 256) {
                int c = pos + entries;
                if (!IsPair(c) && (c + 1 == 256 || !IsPair(c + 1)))
                    break;
                ++entries;
            }
            out.push_back(uint8_t(entries - 1));
            for (int i = 0; i < entries; ++i)
                PutEntry(pos + i, out);
            pos += entries;
        }
    }

    std::vector<uint8_t> buf_;
    uint8_t left_[256];
    uint8_t right_[256];
    std::array<uint16_t, 65536> counts_{};
};

} // namespace

std::vector<uint8_t> CompressBytePairs(const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out;
    out.reserve(data.size() / 2 + 64);
    auto compressor = std::make_unique<BlockCompressor>();
    size_t start = 0;
    while (start < data.size()) {
        bool seen[256] = {};
        int distinct = 0;
        size_t end = start;
        while (end < data.size() && end - start < kBlockSize) {
            uint8_t b = data[end];
            if (!seen[b]) {
                if (distinct == kMaxLiterals)
                    break;
                seen[b] = true;
                ++distinct;
            }
            ++end;
        }
        compressor->Compress(data.data() + start, end - start, out);
        start = end;
    }
    return out;
}

std::vector<uint8_t> BuildQDAArchive(const std::vector<QDAEntryData>& entries, bool compress)
{
    constexpr size_t kHeaderSize = 256, kEntrySize = 268, kNameSize = 256;
    if (entries.size() > size_t(std::numeric_limits<int32_t>::max()) / kEntrySize)
        throw std::length_error("QDA archive: too many entries");

    std::vector<uint8_t> out(kHeaderSize + entries.size() * kEntrySize, 0);
    PutLE32At(&out[0], compress ? 1 : 0);
    std::memcpy(&out[4], "QDA0", 4);
    PutLE32At(&out[8], uint32_t(entries.size()));

    for (size_t i = 0; i < entries.size(); ++i) {
        const QDAEntryData& e = entries[i];
        if (e.Name.size() > kNameSize)
            throw std::length_error("QDA archive: entry name longer than 256 bytes: " + e.Name);
        if (e.Data.size() > size_t(std::numeric_limits<int32_t>::max()))
            throw std::length_error("QDA archive: entry too large: " + e.Name);

        const size_t offset = out.size();
        if (compress) {
            std::vector<uint8_t> packed = CompressBytePairs(e.Data);
            out.insert(out.end(), packed.begin(), packed.end());
        } else {
            out.insert(out.end(), e.Data.begin(), e.Data.end());
        }
        const size_t stored = out.size() - offset;
        if (out.size() > std::numeric_limits<uint32_t>::max() || stored > size_t(std::numeric_limits<int32_t>::max()))
            throw std::length_error("QDA archive larger than 4 GiB");

        uint8_t* d = &out[kHeaderSize + i * kEntrySize];
        PutLE32At(d, uint32_t(offset));
        PutLE32At(d + 4, uint32_t(stored));
        PutLE32At(d + 8, uint32_t(e.Data.size()));
        std::memcpy(d + 12, e.Name.data(), e.Name.size());
    }
    return out;
}
