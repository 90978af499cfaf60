// Writes seeds for the header fuzz target: inputs it found, kept so that
// every run tries them again. The target puts each file type's magic bytes
// in front of an input, so a TIFF seed starts after "II", 42, 0.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void WriteSeed(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

void AppendJpegSegment(Bytes& out, std::uint8_t marker, const std::string& body) {
    const std::size_t length = body.size() + 2;
    out.insert(out.end(), {0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    Append(out, body);
}

void AppendPngChunk(Bytes& out, const char* type, const std::string& data) {
    const std::size_t length = data.size();
    out.insert(out.end(), {0, 0, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    Append(out, type);
    Append(out, data);
    out.insert(out.end(), {0, 0, 0, 0});  // no reader here checks the CRC
}

// Whole files with a block of each kind where their writers put them, and
// one stray byte between two JPEG segments; the target reads each whole and
// behind every magic.
void WriteMetadataSeeds(const std::filesystem::path& dir) {
    using namespace std::string_literals;
    Bytes jpeg = {0xFF, 0xD8};
    AppendJpegSegment(jpeg, 0xE1, "Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0"s);
    jpeg.push_back(0x00);
    AppendJpegSegment(jpeg, 0xE1, "http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>"s);
    AppendJpegSegment(jpeg, 0xED, "Photoshop 3.0\08BIM\x04\x04\0\0\0\0\0\x04\x1C\x02\0\0"s);
    AppendJpegSegment(jpeg, 0xE2,
                      "ICC_PROFILE\0\x01\x01"
                      "acsp"s);
    AppendJpegSegment(jpeg, 0xEE, "Adobe\0\x64\0\0\0\0"s);  // one short
    jpeg.insert(jpeg.end(), {0x01, 0xFF, 0xD9});
    WriteSeed(dir / "jpeg_metadata_blocks", jpeg);
    // Behind the target's FF D8 FF, whose last byte is then a fill byte: the
    // EXIF segment, stray bytes, APP13. The EXIF segment once went without its fill byte, which
    // then took the stray bytes for a marker.
    Bytes fill;
    AppendJpegSegment(fill, 0xE1, "Exif\0\0"s);
    Append(fill, "<x");
    AppendJpegSegment(fill, 0xED, "Photoshop 3.0\08BIM\x04\x04\0\0\0\0\0\x01\x1C\0"s);
    WriteSeed(dir / "jpeg_fill_before_a_block", fill);

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    AppendPngChunk(png, "IHDR", "\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0"s);
    AppendPngChunk(png, "eXIf", "MM\0*\0\0\0\x08\0\0"s);
    AppendPngChunk(png, "iCCP", "ICC profile\0\0\x78\x9C"s);
    AppendPngChunk(png, "zTXt", "Raw profile type iptc\0\0\x78\x9C"s);
    AppendPngChunk(png, "iTXt", "XML:com.adobe.xmp\0\0\0\0\0<x:xmpmeta/>"s);
    AppendPngChunk(png, "IEND", "");
    WriteSeed(dir / "png_metadata_blocks", png);

    // IFD0 at 8 with the XMP, IPTC, EXIF, ICC and GPS entries, their values inline.
    Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 5, 0};
    for (const std::uint16_t tag : {0x02BC, 0x83BB, 0x8769, 0x8773, 0x8825})
        tiff.insert(tiff.end(), {static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8), 7, 0, 4, 0, 0, 0,
                                 '<', 'x', '/', '>'});
    tiff.insert(tiff.end(), {0, 0, 0, 0});
    WriteSeed(dir / "tiff_metadata_blocks", tiff);

    // An XMP extension as editors write it, the packet raw before XMP's magic
    // trailer, and a profile in sub-blocks.
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    Append(gif, "\x21\xFF\x0BXMP DataXMP<x:xmpmeta/>\x01"s);
    for (int value = 255; value >= 0; --value)
        gif.push_back(static_cast<std::uint8_t>(value));
    gif.push_back(0);
    Append(gif,
           "\x21\xFF\x0BICCRGBG1012\x04"
           "acsp\0\x3B"s);
    WriteSeed(dir / "gif_metadata_blocks", gif);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: image_header_fuzz_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    // IFD0 at 8 with one ColorMap entry of four SHORTs at offset 0: the
    // byte-order turn once turned the header a second time through it.
    WriteSeed(dir / "tiff_value_over_header", {8, 0, 0, 0, 1, 0, 0x40, 0x01, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // IFD0 at 8 with ImageWidth 23 (SHORT) and XResolution 300/1 after the
    // directory: a structure the turn takes.
    const std::vector<std::uint8_t> twoEntries = {
        8,    0,    0, 0,                           // IFD0 offset
        2,    0,                                    // two entries
        0x00, 0x01, 3, 0, 1, 0, 0, 0, 23, 0, 0, 0,  // ImageWidth, SHORT, 23
        0x1A, 0x01, 5, 0, 1, 0, 0, 0, 38, 0, 0, 0,  // XResolution, RATIONAL at 38
        0,    0,    0, 0,                           // no next IFD
        0x2C, 0x01, 0, 0, 1, 0, 0, 0,               // 300/1
    };
    WriteSeed(dir / "tiff_two_entries", twoEntries);
    WriteMetadataSeeds(dir);
    return 0;
}
