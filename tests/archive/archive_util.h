#pragma once
// Archives of every shape for the reader's tests, laid out byte by byte.
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace qdatest {

inline void PutLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// "FF 61 62" -> the three bytes.
inline std::vector<uint8_t> Hex(const std::string& text)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed, int alphabet = 256)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> d(0, alphabet - 1);
    std::vector<uint8_t> out(n);
    for (auto& b : out)
        b = uint8_t(d(gen));
    return out;
}

// The player reads every message in Japanese: once the format's name and the ID asked for
// (in quotes) are taken out, no word of Latin letters is left.
inline bool InJapanese(std::string message)
{
    const size_t open = message.find('\''), close = message.rfind('\'');
    if (open != std::string::npos && close > open)
        message.erase(open, close - open + 1);
    for (const std::string& name : {std::string("QDA"), std::string("ID")}) {
        for (size_t at; (at = message.find(name)) != std::string::npos;)
            message.erase(at, name.size());
    }
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    for (size_t i = 0; i + 1 < message.size(); ++i)
        if (letter(message[i]) && letter(message[i + 1]))
            return false;
    return true;
}

struct RawEntry {
    std::string Name;               // up to 256 bytes; 256 leaves no zero byte
    std::vector<uint8_t> Data;      // laid out after the directory, in entry order
    std::optional<uint32_t> Offset; // default: where Data lies
    std::optional<int32_t> Stored;  // default: Data's size
    std::optional<int32_t> Unpacked;
};

struct RawArchive {
    uint32_t Compressed = 0;
    std::vector<RawEntry> Entries;
    std::optional<int32_t> Count; // default: the number of entries
    std::string Magic = "QDA0";
    std::optional<size_t> CutAt;  // the file ends here

    std::vector<uint8_t> Build() const
    {
        std::vector<uint8_t> out(256 + Entries.size() * 268, 0);
        PutLE32(&out[0], Compressed);
        std::memcpy(&out[4], Magic.data(), 4);
        PutLE32(&out[8], uint32_t(Count.value_or(int32_t(Entries.size()))));
        for (size_t i = 0; i < Entries.size(); ++i) {
            const RawEntry& e = Entries[i];
            uint8_t* d = &out[256 + i * 268];
            PutLE32(d, e.Offset.value_or(uint32_t(out.size())));
            PutLE32(d + 4, uint32_t(e.Stored.value_or(int32_t(e.Data.size()))));
            PutLE32(d + 8, uint32_t(e.Unpacked.value_or(int32_t(e.Data.size()))));
            std::memcpy(d + 12, e.Name.data(), std::min<size_t>(e.Name.size(), 256));
            out.insert(out.end(), e.Data.begin(), e.Data.end());
        }
        if (CutAt && *CutAt < out.size())
            out.resize(*CutAt);
        return out;
    }
};

// The decoder exactly as the format describes it: one code at a time off a 256-code stack.
// written: the bytes it wrote; blocks: how many blocks it read.
inline std::optional<std::vector<uint8_t>> ReferenceExpand(const std::vector<uint8_t>& in, int32_t unpackedSize,
                                                           size_t* written = nullptr, size_t* blocks = nullptr)
{
    std::vector<uint8_t> out(size_t(unpackedSize), 0);
    size_t w = 0, r = 0, blockCount = 0;
    while (r < in.size()) {
        ++blockCount;
        uint8_t left[256], right[256];
        for (int c = 0; c < 256; ++c)
            left[c] = uint8_t(c), right[c] = 0;
        for (int pos = 0;;) {
            if (r >= in.size())
                return std::nullopt;
            int n = in[r++];
            if (n > 127) {
                pos += n - 127;
                n = 0;
                if (pos > 256)
                    return std::nullopt;
                if (pos == 256)
                    break;
            }
            if (pos + n + 1 > 256)
                return std::nullopt;
            for (int i = 0; i <= n; ++i, ++pos) {
                if (r >= in.size())
                    return std::nullopt;
                left[pos] = in[r++];
                if (left[pos] != pos) {
                    if (r >= in.size())
                        return std::nullopt;
                    right[pos] = in[r++];
                }
            }
            if (pos == 256)
                break;
        }
        if (in.size() - r < 4)
            return std::nullopt;
        uint32_t count = uint32_t(in[r]) | uint32_t(in[r + 1]) << 8 | uint32_t(in[r + 2]) << 16 | uint32_t(in[r + 3]) << 24;
        r += 4;
        uint8_t stack[256];
        int sp = 0;
        for (;;) {
            uint8_t c;
            if (sp > 0) {
                c = stack[--sp];
            } else {
                if (count == 0)
                    break;
                if (r >= in.size())
                    return std::nullopt;
                c = in[r++];
                --count;
            }
            if (left[c] == c) {
                if (w >= out.size())
                    return std::nullopt;
                out[w++] = c;
            } else {
                if (sp + 2 > 256)
                    return std::nullopt;
                stack[sp++] = right[c];
                stack[sp++] = left[c];
            }
        }
    }
    if (written)
        *written = w;
    if (blocks)
        *blocks = blockCount;
    return out;
}

} // namespace qdatest
