#pragma once
// What every seeds program of the decoders' fuzz targets does around its
// own files: take the folder from its one argument, and write each seed
// whole.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace fuzzseeds {

// The folder named on the command line, made if need be; none (after a
// usage line) when the program was not given exactly one argument.
inline std::optional<std::filesystem::path> SeedFolder(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return std::nullopt;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    return folder;
}

// False when the seed came out empty or could not be written.
inline bool WriteSeed(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return !bytes.empty() && static_cast<bool>(out);
}

}  // namespace fuzzseeds
