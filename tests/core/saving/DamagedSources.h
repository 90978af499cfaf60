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
#include "platform/imaging/TiffDirectory.h"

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

inline void PutTiffU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(b[0] == 'M' ? v >> (24 - 8 * i) : v >> (8 * i));
}

// IFD0's entry of `tag`: where its 12 bytes start, and where its value is.
struct Ifd0Entry {
    std::size_t at = 0;
    std::size_t value = 0;
};

inline Ifd0Entry EntryOf(const Bytes& tiff, std::uint32_t tag) {
    const auto ifd0 = imaging::TiffDirectory::ReadFirst(tiff);
    const imaging::TiffEntry* entry = ifd0 ? ifd0->Find(tag) : nullptr;
    const auto value = entry ? ifd0->ValueAt(*entry) : std::nullopt;
    if (!value) {
        ADD_FAILURE() << "no tag " << tag;
        return {};
    }
    return {static_cast<std::size_t>(entry->fieldOffset - 8), static_cast<std::size_t>(*value)};
}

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
