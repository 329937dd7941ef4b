// Writes the first inputs of the archive fuzzer: small archives of each kind.
#include "qdawriter.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string dir = argv[1];
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };

    // Rows of a small picture: a gradient with a flat stripe, enough for two blocks.
    std::vector<uint8_t> picture;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
            bool stripe = y % 10 < 3;
            picture.push_back(uint8_t(stripe ? 0xFF : x * 2));
            picture.push_back(uint8_t(stripe ? 0x00 : y * 5));
            picture.push_back(uint8_t(stripe ? 0xFF : 128));
        }
    std::vector<uint8_t> text(std::string("the jumper hops, the jumper hops again").begin(),
                              std::string("the jumper hops, the jumper hops again").end());

    std::vector<QDAEntryData> entries = {{"Title.BMP", text}, {"barrel.bmp", picture}, {"empty", {}}};
    write("stored.qda", BuildQDAArchive(entries, false));
    write("compressed.qda", BuildQDAArchive(entries, true));
    entries[0].Data = picture;
    entries[1].Data = text;
    write("compressed-picture-first.qda", BuildQDAArchive(entries, true));
    write("no-entries.qda", BuildQDAArchive({}, true));
    // The largest size a directory can claim, stored and compressed: refused at once.
    for (bool compress : {false, true}) {
        std::vector<uint8_t> huge = BuildQDAArchive({{"Title.BMP", text}}, compress);
        for (int i = 0; i < 4; ++i)
            huge[256 + 8 + size_t(i)] = uint8_t(0x7FFFFFFFu >> (8 * i));
        write(compress ? "huge-compressed.qda" : "huge-stored.qda", huge);
    }
    return 0;
}
