#include "qdarc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

constexpr size_t kHeaderSize = 256;
constexpr size_t kEntrySize = 268;
constexpr size_t kNameSize = 256;

const char* const kBadHeaderMessage = "QDAアーカイブとして扱えるデータではありません";

uint32_t ReadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A stream may hand over less than asked even before its end; only 0 means the end.
size_t ReadUpTo(TStream& s, uint8_t* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        size_t n = s.Read(buffer + done, count - done);
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The system's lower-casing in code page 932 touches A to Z only; the second byte of a
// double-byte character may look like a capital letter and must stay as it is.
std::string LowerAnsi(std::string s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        uint8_t b = uint8_t(s[i]);
        if (IsLeadByte(b))
            ++i;
        else if (b >= 'A' && b <= 'Z')
            s[i] = char(b + ('a' - 'A'));
    }
    return s;
}

// The messages are UTF-8 while the ID is code page 932: bytes that do not convert become '?'.
std::string AnsiToUtf8(const std::string& ansi)
{
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == iconv_t(-1))
        return ansi;
    std::string out;
    char buffer[256];
    char* in = const_cast<char*>(ansi.data());
    size_t inLeft = ansi.size();
    while (inLeft > 0) {
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer, size_t(o - buffer));
        if (r == size_t(-1) && errno != E2BIG) {
            out += '?';
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

[[noreturn]] void NotFound(const std::string& ID)
{
    throw EQDAError("アーカイブ内には指定されたID '" + AnsiToUtf8(ID) + "' を持つデータが見つかりません");
}

[[noreturn]] void Damaged(const char* why)
{
    throw EQDAError(std::string("QDAアーカイブ内の圧縮データが壊れています (") + why + ")");
}

// Checked before the entry's memory is taken; a negative size is left to SetSize.
void CheckEntrySize(int32_t unpackedSize)
{
    if (unpackedSize > kMaxQDAEntrySize)
        throw EQDAError("QDAアーカイブ内のデータが壊れています (展開後の大きさ " + std::to_string(unpackedSize) +
                        " が上限の " + std::to_string(kMaxQDAEntrySize) + " を超えています)");
}

// Expands the blocks of one compressed entry.
//
// The plain decoder pops one code at a time off a 256-code stack. Every packed code
// starts on an empty stack, so whether it expands, and to which bytes, depends on the
// block's table alone: each code's expansion is worked out once per block (its length,
// and the bytes themselves while they are short) and then copied.
// A code that leads back to itself never ends: a loop through first halves grows the
// stack past 256 codes, one through second halves writes past the entry's size, and any
// code that reaches a loop expands it sooner or later. Without a loop the stack
// never holds more than 256 codes: a pair needs one more than its first half, and a
// code without a loop reaches at most 255 pairs, since it must come down to a literal.
// So a loop is the only thing to look for, and it fails before anything is written.
class Expander {
public:
    Expander(const uint8_t* in, const uint8_t* inEnd, uint8_t* out, uint8_t* outEnd)
        : in_(in), inEnd_(inEnd), out_(out), outEnd_(outEnd)
    {
        for (unsigned c = 0; c < 256; ++c)
            MakeLiteral(c);
    }

    const uint8_t* Run()
    {
        while (in_ < inEnd_)
            Block();
        // The quick copies write a whole chunk; what the last one wrote beyond its end is
        // not part of the output.
        if (out_ != outEnd_)
            std::memset(out_, 0, size_t(std::min<ptrdiff_t>(kChunk, outEnd_ - out_)));
        return in_;
    }

private:
    static constexpr uint64_t kBad = ~uint64_t(0);
    // Expansions of up to kShort bytes are kept; a slot has room for two of them so that
    // joining the halves can copy whole slots.
    static constexpr uint32_t kShort = 32;
    static constexpr uint32_t kSlot = 2 * kShort;
    // Nearly every code of a picture stands for a few bytes: those are copied as one
    // 8-byte chunk (quickBytes_), with no test but their length. quick_ holds that length,
    // or kSlow for a code that is longer, not yet worked out, or leads back to itself;
    // kSlow is a bit no short length has, so that one test covers four codes.
    static constexpr uint32_t kChunk = 8;
    static constexpr uint8_t kSlow = 16;

    struct Code {
        uint64_t Length; // kBad: the code leads back to itself
        bool Ready;      // Length and a short expansion's bytes are worked out
        bool Visiting;
    };

    void MakeLiteral(unsigned c)
    {
        left_[c] = uint8_t(c);
        right_[c] = 0;
        codes_[c] = Code{1, true, false};
        quick_[c] = 1;
        quickBytes_[c][0] = uint8_t(c); // the other bytes land beyond the code's end
        slots_[c * kSlot] = uint8_t(c);
    }

    // Literals stay ready from block to block; only the last block's pairs are undone.
    void Table()
    {
        for (int i = 0; i < pairCount_; ++i)
            MakeLiteral(pairs_[i]);
        pairCount_ = 0;
        int pos = 0;
        for (;;) {
            if (in_ >= inEnd_)
                Damaged("ペア表が途中で切れています");
            int n = *in_++;
            if (n > 127) {
                pos += n - 127;
                n = 0;
                if (pos > 256)
                    Damaged("ペア表の読み飛ばしが符号255を超えています");
                if (pos == 256)
                    return;
            }
            if (pos + n + 1 > 256)
                Damaged("ペア表が符号255を超えています");
            for (int last = pos + n; pos <= last; ++pos) {
                if (in_ >= inEnd_)
                    Damaged("ペア表が途中で切れています");
                uint8_t l = *in_++;
                if (l != pos) {
                    if (in_ >= inEnd_)
                        Damaged("ペア表が途中で切れています");
                    left_[pos] = l;
                    right_[pos] = *in_++;
                    codes_[pos].Ready = false;
                    quick_[pos] = kSlow;
                    pairs_[pairCount_++] = uint8_t(pos);
                }
            }
            if (pos == 256)
                return;
        }
    }

    void Resolve(unsigned c)
    {
        Code& k = codes_[c];
        k.Visiting = true;
        const unsigned l = left_[c], r = right_[c];
        bool loop = false;
        for (unsigned half : {l, r}) {
            const Code& h = codes_[half];
            if (h.Visiting)
                loop = true;
            else if (!h.Ready)
                Resolve(half);
        }
        k.Visiting = false;
        k.Ready = true;
        const Code &kl = codes_[l], &kr = codes_[r];
        if (loop || kl.Length == kBad || kr.Length == kBad) {
            k.Length = kBad;
            return;
        }
        // No longer than the output or the block fails before the excess matters.
        k.Length = std::min<uint64_t>(kl.Length + kr.Length, uint64_t(1) << 40);
        if (k.Length <= kShort) {
            uint8_t* slot = &slots_[c * kSlot];
            std::memcpy(slot, &slots_[l * kSlot], kShort);
            std::memcpy(slot + kl.Length, &slots_[r * kSlot], kShort);
            if (k.Length <= kChunk) {
                quick_[c] = uint8_t(k.Length);
                std::memcpy(quickBytes_[c], slot, kChunk);
            }
        }
    }

    // Codes longer than kShort: their halves, down to kept expansions.
    void EmitLong(unsigned c)
    {
        const Code& k = codes_[c];
        if (k.Length <= kShort) {
            std::memcpy(out_, &slots_[c * kSlot], k.Length);
            out_ += k.Length;
            return;
        }
        EmitLong(left_[c]);
        EmitLong(right_[c]);
    }

    // One code that the quick copy does not take, written exactly.
    void Emit(unsigned c)
    {
        if (!codes_[c].Ready)
            Resolve(c);
        const uint64_t length = codes_[c].Length;
        if (length > uint64_t(outEnd_ - out_))
            Damaged(length == kBad ? "ペアが自分自身に戻ります" : "展開後の大きさを超えています");
        if (length <= kShort) {
            std::memcpy(out_, &slots_[c * kSlot], length);
            out_ += length;
        } else {
            EmitLong(c);
        }
    }

    void Block()
    {
        Table();
        if (inEnd_ - in_ < 4)
            Damaged("符号の数が途中で切れています");
        const uint32_t count = ReadLE32(in_);
        in_ += 4;
        if (count > uint64_t(inEnd_ - in_))
            Damaged("符号の並びが途中で切れています");
        const uint8_t* p = in_;
        const uint8_t* const codesEnd = in_ + count;
        in_ = codesEnd;

        const uint8_t* const quick = quick_;
        const uint8_t(*const quickBytes)[kChunk] = quickBytes_;
        while (p < codesEnd) {
            // A quick copy writes one chunk and moves on by at most that much: this many
            // fit before the end of the output.
            const size_t room = size_t(outEnd_ - out_) / kChunk;
            const uint8_t* const stop = p + std::min(size_t(codesEnd - p), room);
            uint8_t* out = out_;
            for (; stop - p >= 4; p += 4) {
                const unsigned c0 = p[0], c1 = p[1], c2 = p[2], c3 = p[3];
                const unsigned l0 = quick[c0], l1 = quick[c1], l2 = quick[c2], l3 = quick[c3];
                if ((l0 | l1 | l2 | l3) & kSlow)
                    break;
                std::memcpy(out, quickBytes[c0], kChunk);
                out += l0;
                std::memcpy(out, quickBytes[c1], kChunk);
                out += l1;
                std::memcpy(out, quickBytes[c2], kChunk);
                out += l2;
                std::memcpy(out, quickBytes[c3], kChunk);
                out += l3;
            }
            for (; p < stop; ++p) {
                const unsigned c = *p;
                const unsigned length = quick[c];
                if (length & kSlow)
                    break;
                std::memcpy(out, quickBytes[c], kChunk);
                out += length;
            }
            out_ = out;
            if (p < codesEnd)
                Emit(*p++);
        }
    }

    const uint8_t* in_;
    const uint8_t* const inEnd_;
    uint8_t* out_;
    uint8_t* const outEnd_;
    uint8_t left_[256];
    uint8_t right_[256];
    uint8_t pairs_[256];
    uint8_t quick_[256];
    alignas(kChunk) uint8_t quickBytes_[256][kChunk] = {};
    int pairCount_ = 0;
    Code codes_[256];
    uint8_t slots_[256 * kSlot] = {};
};

} // namespace

bool IsQDAHeader(const uint8_t* Header)
{
    return Header[4] == 'Q' && Header[5] == 'D' && Header[6] == 'A' && Header[7] == '0';
}

std::unique_ptr<TMemoryStream> ExpandBytePairs(TStream& Packed, int32_t UnpackedSize)
{
    CheckEntrySize(UnpackedSize);
    auto result = std::make_unique<TMemoryStream>();
    result->SetSize(UnpackedSize);

    int64_t start = Packed.Position();
    std::vector<uint8_t> copy;
    const uint8_t* in = nullptr;
    size_t inSize = 0;
    if (auto* memory = dynamic_cast<TMemoryStream*>(&Packed)) {
        if (start >= 0 && start < memory->Size()) {
            in = memory->Memory.data() + start;
            inSize = size_t(memory->Size() - start);
        }
    } else {
        int64_t left = Packed.Size() - start;
        copy.resize(size_t(std::max<int64_t>(left, 0)));
        copy.resize(ReadUpTo(Packed, copy.data(), copy.size()));
        in = copy.data();
        inSize = copy.size();
    }

    if (inSize > 0) {
        auto expander = std::make_unique<Expander>(in, in + inSize, result->Memory.data(),
                                                   result->Memory.data() + result->Memory.size());
        const uint8_t* end = expander->Run();
        Packed.Seek(start + (end - in));
    }
    result->Seek(0);
    return result;
}

std::unique_ptr<TMemoryStream> ExtractQDAEntry(TStream& Archive, const std::string& ID)
{
    uint8_t header[kHeaderSize] = {};
    ReadUpTo(Archive, header, kHeaderSize);
    if (!IsQDAHeader(header))
        throw EQDAError(kBadHeaderMessage);
    const bool compressed = ReadLE32(header) == 1;
    const int32_t count = int32_t(ReadLE32(header + 8));

    std::vector<uint8_t> directory;
    if (count > 0) {
        int64_t held = std::max<int64_t>(Archive.Size() - Archive.Position(), 0);
        directory.resize(size_t(std::min<int64_t>(int64_t(count) * kEntrySize, held)));
        directory.resize(ReadUpTo(Archive, directory.data(), directory.size()));
    }

    const std::string id = LowerAnsi(ID);
    const uint8_t* found = nullptr;
    for (size_t e = 0; e + kEntrySize <= directory.size(); e += kEntrySize) {
        const char* name = reinterpret_cast<const char*>(&directory[e + 12]);
        std::string entryName(name, strnlen(name, kNameSize));
        if (LowerAnsi(std::move(entryName)) == id) {
            found = &directory[e];
            break;
        }
    }
    if (!found || ReadLE32(found) == 0)
        NotFound(ID);

    const int64_t offset = ReadLE32(found);
    const int32_t storedSize = int32_t(ReadLE32(found + 4));
    const int32_t unpackedSize = int32_t(ReadLE32(found + 8));

    CheckEntrySize(unpackedSize);
    if (compressed) {
        // Sized to what the file still holds: a damaged size must not allocate gigabytes.
        int64_t held = std::max<int64_t>(Archive.Size() - offset, 0);
        TMemoryStream packed;
        packed.SetSize(std::min<int64_t>(storedSize, held));
        Archive.Seek(offset);
        packed.SetSize(int64_t(ReadUpTo(Archive, packed.Memory.data(), packed.Memory.size())));
        return ExpandBytePairs(packed, unpackedSize);
    }

    auto result = std::make_unique<TMemoryStream>();
    result->SetSize(unpackedSize);
    Archive.Seek(offset);
    ReadUpTo(Archive, result->Memory.data(), result->Memory.size());
    result->Seek(0);
    return result;
}

std::unique_ptr<TMemoryStream> ExtractQDAFile(const std::string& FileName, const std::string& ID)
{
    TFileStream file(FileName);
    return ExtractQDAEntry(file, ID);
}
