// Writes the seeds of the PNG decoder's fuzz target into the folder named on
// the command line: libpng files of each colour type, from 1 to 16 bits,
// with the transparent colour or palette alphas of a tRNS chunk, and
// interlaced; and two files cut inside a zTXt and an iTXt chunk whose length
// fields declare nearly 2 GB.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fuzz/imaging/SeedFolder.h"
#include "tests/support/LibpngFiles.h"

int main(int argc, char** argv) {
    const auto seedFolder = fuzzseeds::SeedFolder(argc, argv);
    if (!seedFolder)
        return 2;
    const std::filesystem::path& folder = *seedFolder;
    const struct {
        const char* name;
        pngfiles::PngCase layout;
    } pngs[] = {
        {"rgb16_trns", {PNG_COLOR_TYPE_RGB, 16, true, false}},
        {"rgb16_trns_interlaced", {PNG_COLOR_TYPE_RGB, 16, true, true}},
        {"grey_alpha16", {PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false}},
        {"grey16_trns_interlaced", {PNG_COLOR_TYPE_GRAY, 16, true, true}},
        {"grey1_trns", {PNG_COLOR_TYPE_GRAY, 1, true, false}},
        {"grey4_interlaced", {PNG_COLOR_TYPE_GRAY, 4, false, true}},
        {"palette2_trns", {PNG_COLOR_TYPE_PALETTE, 2, true, false}},
        {"palette8_trns_interlaced", {PNG_COLOR_TYPE_PALETTE, 8, true, true}},
        {"rgba8_interlaced", {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, true}},
        {"rgba16", {PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false}},
        {"rgb8", {PNG_COLOR_TYPE_RGB, 8, false, false}},
    };
    for (const auto& seed : pngs)
        if (!fuzzseeds::WriteSeed(folder / (std::string(seed.name) + ".png"), pngfiles::WritePng(seed.layout, 13, 7)))
            return 1;
    const std::vector<std::uint8_t> rgb = pngfiles::WritePng({PNG_COLOR_TYPE_RGB, 8, false, false}, 13, 7);
    if (!fuzzseeds::WriteSeed(folder / "ztxt_declaring_2gb.png",
                              pngfiles::WithDeclaredTextChunk(rgb, "zTXt", 0x78000000)) ||
        !fuzzseeds::WriteSeed(folder / "itxt_declaring_2gb.png",
                              pngfiles::WithDeclaredTextChunk(rgb, "iTXt", 0x77000000)))
        return 1;
    return 0;
}
