#pragma once
// Pictures as image editors leave them, made in the test: ImageMagick's file
// tagged by exiftool with a camera's EXIF, IPTC keywords, an XMP title and an
// RGB colour profile; and the changes to their bytes that careless writers
// make: stray bytes between a JPEG's segments, a segment's length one short,
// and one metadata block broken in the container's own structure (a JPEG's
// segments, a PNG's chunks with their CRCs made right, a TIFF's IFD0).

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include <QColorSpace>

#include <zlib.h>

#include "SavingFixtures.h"

namespace damagedsources {

using savingtests::Bytes;

// The profile the sources carry.
inline Bytes RgbProfile() { return savingtests::ToBytesOf(QColorSpace(QColorSpace::DisplayP3).iccProfile()); }

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ImageMagick's 640 x 480 picture at 200 dpi in the format of `path`'s
// extension, tagged by exiftool (a GIF with the XMP title and the profile
// alone); the profile goes through a file at `profilePath`.
inline Bytes TaggedByTools(const std::string& path, const std::string& profilePath) {
    using savingtests::RunTool;
    WriteBytes(profilePath, RgbProfile());
    const QString file = QString::fromStdString(path);
    RunTool("convert", {"-seed", "3", "-size", "640x480", "plasma:fractal", "-depth", "8", "-density", "200", "-units",
                        "PixelsPerInch", file});
    QStringList tags = {"-q", "-overwrite_original", "-XMP-dc:Title=Boats at first light",
                        QString::fromStdString("-ICC_Profile<=" + profilePath)};
    if (!path.ends_with(".gif"))
        tags << "-Model=TestCam X1"
             << "-DateTimeOriginal=2021:05:06 07:08:09"
             << "-IPTC:Keywords=harbour";
    RunTool("exiftool", tags << file);
    return savingtests::ReadFile(path);
}

// --- JPEG segments, walked by their lengths in a well-formed header --------

struct Segment {
    std::size_t at = 0;   // its FF
    std::size_t end = 0;  // past its body
};

inline bool Holds(const Bytes& bytes, std::size_t at, const std::string& text) {
    return at + text.size() <= bytes.size() && std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

// The first segment of `marker` whose body starts with `signature`.
inline Segment FindSegment(const Bytes& jpeg, std::uint8_t marker, const std::string& signature) {
    for (std::size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA;) {
        const std::size_t end = at + 2 + (std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
        if (jpeg[at + 1] == marker && Holds(jpeg, at + 4, signature))
            return {at, end};
        at = end;
    }
    ADD_FAILURE() << "no segment " << int{marker} << " " << signature;
    return {};
}

// Where the APPn segments end: the first other segment's FF.
inline std::size_t EndOfAppSegments(const Bytes& jpeg) {
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && (jpeg[at + 1] & 0xF0) == 0xE0)
        at += 2 + (std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
    return at;
}

// The JPEG with Adobe's APP14 segment after its APPn segments, as Photoshop
// writes it: version 100, no flags, transform 1 (YCbCr).
inline Bytes WithAdobeSegment(const Bytes& jpeg) {
    const Bytes app14 = {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0x00, 0x64, 0, 0, 0, 0, 0x01};
    Bytes out = jpeg;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(EndOfAppSegments(jpeg)), app14.begin(), app14.end());
    return out;
}

inline Bytes InsertedAt(const Bytes& bytes, std::size_t at, const Bytes& inserted) {
    Bytes out = bytes;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
    return out;
}

// --- PNG chunks -------------------------------------------------------------

inline std::uint32_t Be32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

inline void PutBe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Changes the data of the first chunk of `type` whose data starts with
// `prefix`, then makes its CRC right again: change(data, where its data
// starts).
inline Bytes WithChunkChanged(const Bytes& png, const char* type, const std::string& prefix,
                              const std::function<void(Bytes&, std::size_t)>& change) {
    Bytes out = png;
    for (std::size_t at = 8; at + 12 <= out.size();) {
        const std::size_t length = Be32(out, at), data = at + 8;
        if (Holds(out, at + 4, type) && Holds(out, data, prefix)) {
            change(out, data);
            PutBe32(out, data + length, static_cast<std::uint32_t>(crc32(0, out.data() + at + 4, 4 + length)));
            return out;
        }
        at = data + length + 4;
    }
    ADD_FAILURE() << "no chunk " << type << " " << prefix;
    return out;
}

// --- TIFF IFD0 --------------------------------------------------------------

inline std::uint32_t TiffU32(const Bytes& b, std::size_t at) {
    return b[0] == 'M' ? Be32(b, at)
                       : std::uint32_t{b[at + 3]} << 24 | std::uint32_t{b[at + 2]} << 16 |
                             std::uint32_t{b[at + 1]} << 8 | b[at];
}

inline void PutTiffU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(b[0] == 'M' ? v >> (24 - 8 * i) : v >> (8 * i));
}

// Where IFD0's entry of `tag` is.
inline std::size_t TiffEntry(const Bytes& tiff, std::uint32_t tag) {
    const std::size_t ifd = TiffU32(tiff, 4);
    const std::size_t count = tiff[0] == 'M' ? (tiff[ifd] << 8 | tiff[ifd + 1]) : (tiff[ifd + 1] << 8 | tiff[ifd]);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        const std::uint32_t entryTag =
            tiff[0] == 'M' ? (tiff[entry] << 8 | tiff[entry + 1]) : (tiff[entry + 1] << 8 | tiff[entry]);
        if (entryTag == tag)
            return entry;
    }
    ADD_FAILURE() << "no tag " << tag;
    return 0;
}

// The value offset of IFD0's entry of `tag`.
inline std::size_t TiffValue(const Bytes& tiff, std::uint32_t tag) { return TiffU32(tiff, TiffEntry(tiff, tag) + 8); }

// Damages the first name of XMP's rdf:RDF element from `from` on, so that no
// XML parser takes the packet.
inline void BreakRdfElement(Bytes& bytes, std::size_t from) {
    const std::string element = "<rdf:RDF";
    const auto at =
        std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), element.begin(), element.end());
    ASSERT_NE(at, bytes.end());
    std::copy_n("<r!!!F", 6, at);
}

}  // namespace damagedsources
