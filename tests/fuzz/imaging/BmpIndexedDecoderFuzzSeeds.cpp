// Writes the seeds of the palette BMP decoder's fuzz target into the folder
// named on the command line: uncompressed pictures of 1, 4 and 8 bits after
// Windows, OS/2 1.x and OS/2 2.x headers (one top-down, one with a short
// palette, OS/2 2.x ones of 16, 37 and 64 bytes), and RLE8 and RLE4 streams
// with runs, literals, jumps, runs past their rows and an early end of the
// bitmap.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fuzz/imaging/SeedFolder.h"
#include "tests/support/IndexedBmp.h"

namespace {

std::vector<QRgb> Palette(int entries) {
    std::vector<QRgb> palette;
    for (int i = 0; i < entries; ++i)
        palette.push_back(qRgb(i * 37 % 256, i * 91 % 256, i * 13 % 256));
    return palette;
}

std::vector<std::uint8_t> Indices(const indexedbmp::Header& header) {
    const int height = header.height < 0 ? -header.height : header.height;
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < header.width; ++x)
            indices.push_back(static_cast<std::uint8_t>((x * 3 + y * 5) % (1 << header.bits)));
    return indices;
}

}  // namespace

int main(int argc, char** argv) {
    const auto seedFolder = fuzzseeds::SeedFolder(argc, argv);
    if (!seedFolder)
        return 2;
    const std::filesystem::path& folder = *seedFolder;
    using indexedbmp::Header;
    const struct {
        const char* name;
        Header header;
        int colours;
    } uncompressed[] = {
        {"mono", {13, 3, 1}, 2},
        {"nibbles_topdown", {11, -4, 4}, 16},
        {"bytes_short_palette", {7, 5, 8}, 12},
        {"os2_bytes_short_palette", {9, 4, 8, 0, true}, 5},
        {"os2_nibbles", {6, 3, 4, 0, true}, 16},
        {"os2v2_16_bytes", {9, 4, 8, 0, false, 16}, 256},
        {"os2v2_37_mono", {13, 3, 1, 0, false, 37}, 2},
        {"os2v2_64_nibbles_short_palette", {6, 3, 4, 0, false, 64}, 9},
    };
    for (const auto& seed : uncompressed)
        if (!fuzzseeds::WriteSeed(folder / (std::string(seed.name) + ".bmp"),
                                  indexedbmp::File(seed.header, Palette(seed.colours),
                                                   indexedbmp::Rows(seed.header, Indices(seed.header)))))
            return 1;
    const struct {
        const char* name;
        Header header;
        std::vector<std::uint8_t> stream;
    } runLengths[] = {
        {"rle8_runs_literals_jump", {8, 4, 8, indexedbmp::kRle8}, {3, 1, 0, 3, 4, 5, 6, 0, 0, 2, 2, 1,
                                                                   2, 7, 0, 0, 8, 2, 0, 0, 9, 3, 0, 1}},
        {"rle8_early_end", {6, 5, 8, indexedbmp::kRle8}, {6, 4, 0, 1}},
        {"os2v2_20_rle8", {6, 5, 8, indexedbmp::kRle8, false, 20}, {6, 4, 0, 0, 2, 1, 0, 1}},
        {"rle4_runs_literals_jump",
         {9, 3, 4, indexedbmp::kRle4},
         {11, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 2, 1, 1, 2, 0x89, 0, 1}},
    };
    for (const auto& seed : runLengths)
        if (!fuzzseeds::WriteSeed(folder / (std::string(seed.name) + ".bmp"),
                                  indexedbmp::File(seed.header, Palette(1 << seed.header.bits), seed.stream)))
            return 1;
    return 0;
}
