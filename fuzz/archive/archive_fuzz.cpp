// Arbitrary bytes as an archive. Only the reader's own failures may come out; when the
// first directory entry is looked up, its bytes are checked against the plain decoder.
#include "archive_util.h"
#include "qdarc.h"

#include <cstdlib>

namespace {

uint32_t LE32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The first entry's bytes as the format describes them; nullopt where the reader must fail.
std::optional<std::vector<uint8_t>> Expected(const uint8_t* data, size_t size, bool compressed)
{
    const uint8_t* e = data + 256;
    const uint32_t offset = LE32(e);
    const int32_t stored = int32_t(LE32(e + 4)), unpacked = int32_t(LE32(e + 8));
    const size_t held = offset < size ? size - offset : 0;
    std::vector<uint8_t> bytes(data + (offset < size ? offset : size),
                               data + (offset < size ? offset : size) + held);
    if (compressed) {
        bytes.resize(std::min(bytes.size(), size_t(stored)));
        return qdatest::ReferenceExpand(bytes, unpacked);
    }
    bytes.resize(size_t(unpacked), 0);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every size is kept: the run's memory limits catch an entry that takes more than the
    // reader's own limit.
    const size_t held = size >= 256 ? (size - 256) / 268 : 0;
    const int32_t count = size >= 12 ? int32_t(LE32(data + 8)) : 0;

    std::vector<std::string> ids = {"title.bmp"};
    if (held > 0 && count > 0) {
        // The first entry's own name, in capitals: the lookup finds it unless its offset is 0.
        const char* name = reinterpret_cast<const char*>(data + 256 + 12);
        std::string id(name, strnlen(name, 256));
        for (size_t i = 0; i < id.size(); ++i) {
            uint8_t b = uint8_t(id[i]);
            if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))
                ++i; // a double-byte character stays as it is
            else if (b >= 'a' && b <= 'z')
                id[i] = char(b - 'a' + 'A');
        }
        ids.push_back(id);
    }

    for (size_t k = 0; k < ids.size(); ++k) {
        TMemoryStream archive(std::vector<uint8_t>(data, data + size));
        std::unique_ptr<TMemoryStream> result;
        bool readerFailed = false;
        try {
            result = ExtractQDAEntry(archive, ids[k]);
            Check(result && result->Position() == 0);
        } catch (const EQDAError&) {
            readerFailed = true;
        } catch (const EStreamError&) {
            readerFailed = true;
        } catch (...) {
            std::abort();
        }

        // The first entry, found: compare with the plain decoder.
        if (k == 1 && IsQDAHeader(data) && LE32(data + 256) != 0) {
            const uint8_t* e = data + 256;
            const bool compressed = LE32(data) == 1;
            const int32_t stored = int32_t(LE32(e + 4)), unpacked = int32_t(LE32(e + 8));
            if (unpacked < 0 || unpacked > kMaxQDAEntrySize || (compressed && stored < 0)) {
                Check(readerFailed);
                continue;
            }
            auto expect = Expected(data, size, compressed);
            Check(expect.has_value() == !readerFailed);
            if (expect)
                Check(result->Memory == *expect);
        }
    }
    return 0;
}
