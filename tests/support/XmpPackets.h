#pragma once
// XMP packets as cameras and editors write them, put into a file's bytes as
// they are, and read back raw from a written JPEG, TIFF, PNG or GIF file:
// never through a parser that would serialise the packet again.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include "platform/imaging/JpegSegments.h"
#include "platform/imaging/PngChunks.h"
#include "platform/imaging/TiffDirectory.h"

namespace xmppackets {

using Bytes = std::vector<std::uint8_t>;

// An editor's packet of a camera file, with what Exiv2's own serialisation
// would change: another toolkit's name, elements before attributes and
// namespaces in an order of their own, a GPS time without a date, a simple
// value where a structure is expected ("." for a reference), text outside
// ASCII, an escaped ampersand, a comment, and Adobe's padding of 2 KB. Its
// image fields (ImageWidth and PixelXDimension as attributes, ImageLength and
// PixelYDimension as elements, the resolution and Software) hold values a
// save changes: 3008 x 2000 at 240 pixels per centimetre.
inline const std::string& EditorPacket() {
    static const std::string packet = [] {
        std::string padding;
        for (int line = 0; line < 20; ++line)
            padding += std::string(100, ' ') + "\n";
        return std::string("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n") +
               R"xmp(<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="Adobe XMP Core 5.6-c140 79.160451, 2017/05/06-01:08:21        ">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
    xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:xmpMM="http://ns.adobe.com/xap/1.0/mm/"
    xmlns:tiff="http://ns.adobe.com/tiff/1.0/"
    xmlns:exif="http://ns.adobe.com/exif/1.0/"
    xmlns:dc="http://purl.org/dc/elements/1.1/"
   xmp:CreatorTool="Adobe Photoshop Lightroom Classic 9.0 (Windows)"
   xmp:ModifyDate="2019-10-01T16:58:24+02:00"
   xmpMM:DerivedFrom="."
   tiff:Software="Adobe Photoshop Lightroom Classic 9.0 (Windows)"
   tiff:ImageWidth="3008"
   tiff:XResolution="240/1"
   tiff:YResolution="240/1"
   tiff:ResolutionUnit="3"
   exif:GPSTimeStamp="14:58:24Z"
   exif:PixelXDimension="3008">
   <tiff:ImageLength>2000</tiff:ImageLength>
   <dc:title>
    <rdf:Alt>
     <rdf:li xml:lang="x-default">Hafen von Zürich &amp; «Morgenlicht»</rdf:li>
    </rdf:Alt>
   </dc:title>
   <!-- keywords as the photographer typed them -->
   <dc:subject><rdf:Bag><rdf:li>harbour</rdf:li><rdf:li>東京</rdf:li></rdf:Bag></dc:subject>
   <exif:PixelYDimension>2000</exif:PixelYDimension>
   <xmp:Rating>4</xmp:Rating>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
)xmp" + padding +
               "<?xpacket end=\"w\"?>";
    }();
    return packet;
}

// The editor's packet as a save of a w x h picture at `dpi` dots per inch
// must write it: the image fields with the saved file's values, every other
// byte as it was. Empty when a field is not where the packet had it.
inline std::string EditorPacketSavedAs(int width, int height, int dpi) {
    const std::string w = std::to_string(width), h = std::to_string(height), r = std::to_string(dpi) + "/1";
    const std::pair<std::string, std::string> changes[] = {
        {R"x(tiff:Software="Adobe Photoshop Lightroom Classic 9.0 (Windows)")x", R"(tiff:Software="ORVEK Vespera")"},
        {R"(tiff:ImageWidth="3008")", "tiff:ImageWidth=\"" + w + "\""},
        {R"(tiff:XResolution="240/1")", "tiff:XResolution=\"" + r + "\""},
        {R"(tiff:YResolution="240/1")", "tiff:YResolution=\"" + r + "\""},
        {R"(tiff:ResolutionUnit="3")", R"(tiff:ResolutionUnit="2")"},
        {R"(exif:PixelXDimension="3008")", "exif:PixelXDimension=\"" + w + "\""},
        {"<tiff:ImageLength>2000<", "<tiff:ImageLength>" + h + "<"},
        {"<exif:PixelYDimension>2000<", "<exif:PixelYDimension>" + h + "<"},
    };
    std::string packet = EditorPacket();
    for (const auto& [before, after] : changes) {
        const std::size_t at = packet.find(before);
        if (at == std::string::npos || packet.find(before, at + 1) != std::string::npos)
            return {};
        packet.replace(at, before.size(), after);
    }
    return packet;
}

inline bool StartsWith(std::span<const std::uint8_t> bytes, const char* text, std::size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), text, length) == 0;
}

// XMP's magic trailer in a GIF: 1, then 255 down to 0.
inline Bytes GifXmpTrailer() {
    Bytes trailer = {1};
    for (int value = 255; value >= 0; --value)
        trailer.push_back(static_cast<std::uint8_t>(value));
    return trailer;
}

// The GIF with `packet` in an "XMP DataXMP" application extension right
// after its screen descriptor and colour table, as image editors write it:
// the packet raw, the magic trailer and the empty block.
inline Bytes GifWithXmpPacket(const Bytes& gif, const std::string& packet) {
    const std::size_t table = (gif[10] & 0x80) != 0 ? std::size_t{3} << ((gif[10] & 7) + 1) : 0;
    Bytes extension = {0x21, 0xFF, 0x0B};
    for (const char c : std::string("XMP DataXMP"))
        extension.push_back(static_cast<std::uint8_t>(c));
    extension.insert(extension.end(), packet.begin(), packet.end());
    const Bytes trailer = GifXmpTrailer();
    extension.insert(extension.end(), trailer.begin(), trailer.end());
    extension.push_back(0);
    Bytes out = gif;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(13 + table), extension.begin(), extension.end());
    return out;
}

// The JPEG, TIFF, PNG or GIF file with `packet` as its XMP, byte for byte
// (Exiv2 told to write the packet it is given rather than its own
// serialisation). Exiv2 0.27 keeps and writes a packet its XMP toolkit
// refuses, though it says it refuses it.
inline Bytes WithXmpPacket(const Bytes& file, const std::string& packet) {
    if (StartsWith(file, "GIF8", 4))
        return GifWithXmpPacket(file, packet);
    auto image = Exiv2::ImageFactory::open(file.data(), static_cast<long>(file.size()));
    image->readMetadata();
    try {
        image->setXmpPacket(packet);
    } catch (const Exiv2::AnyError&) {
    }
    image->writeXmpFromPacket(true);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.open();
    Bytes out(static_cast<std::size_t>(io.size()));
    io.read(out.data(), static_cast<long>(out.size()));
    io.close();
    return out;
}

// The packet of a JPEG's standard XMP segment.
inline std::optional<std::string> JpegXmp(const Bytes& jpeg) {
    static constexpr char kId[] = "http://ns.adobe.com/xap/1.0/";  // with its NUL
    std::optional<std::string> packet;
    imaging::ForEachJpegSegment(jpeg, [&](std::uint32_t marker, std::span<const std::uint8_t> body) {
        if (marker == 0xE1 && StartsWith(body, kId, sizeof kId))
            packet.emplace(body.begin() + sizeof kId, body.end());
        return !packet;
    });
    return packet;
}

// The text of a PNG's uncompressed iTXt chunk "XML:com.adobe.xmp".
inline std::optional<std::string> PngXmp(const Bytes& png) {
    static constexpr char kKeyword[] = "XML:com.adobe.xmp";  // with its NUL
    for (std::uint64_t at = 8; at < png.size();) {
        imaging::PngChunk chunk;
        if (!imaging::ReadPngChunk(png, at, chunk))
            return std::nullopt;
        const std::span<const std::uint8_t> data(png.data() + chunk.offset + 8, png.data() + chunk.end - 4);
        if (StartsWith(chunk.type, "iTXt", 4) && StartsWith(data, kKeyword, sizeof kKeyword)) {
            auto rest = data.subspan(sizeof kKeyword);
            if (rest.size() < 2 || rest[0] != 0)
                return std::nullopt;  // compressed
            rest = rest.subspan(2);
            for (int field = 0; field < 2; ++field) {  // language tag, translated keyword
                const auto nul = std::find(rest.begin(), rest.end(), 0);
                if (nul == rest.end())
                    return std::nullopt;
                rest = rest.subspan(static_cast<std::size_t>(nul - rest.begin()) + 1);
            }
            return std::string(rest.begin(), rest.end());
        }
        at = chunk.end;
    }
    return std::nullopt;
}

// The bytes of a TIFF's XMLPacket tag (700) in its first directory.
inline std::optional<std::string> TiffXmp(const Bytes& tiff) {
    const auto ifd0 = imaging::TiffDirectory::ReadFirst(tiff);
    if (!ifd0)
        return std::nullopt;
    const imaging::TiffEntry* entry = ifd0->Find(700);
    if (!entry)
        return std::nullopt;
    const auto value = ifd0->RawValue(*entry);
    return std::string(value.begin(), value.end());
}

// The packet of a GIF's "XMP DataXMP" application extension: the bytes after
// its identifier up to XMP's magic trailer (1, then 255 down to 0).
inline std::optional<std::string> GifXmp(const Bytes& gif) {
    Bytes head = {0x21, 0xFF, 0x0B};
    for (const char c : std::string("XMP DataXMP"))
        head.push_back(static_cast<std::uint8_t>(c));
    const Bytes trailer = GifXmpTrailer();
    const auto start = std::search(gif.begin(), gif.end(), head.begin(), head.end());
    if (start == gif.end())
        return std::nullopt;
    const auto packet = start + static_cast<std::ptrdiff_t>(head.size());
    const auto end = std::search(packet, gif.end(), trailer.begin(), trailer.end());
    if (end == gif.end())
        return std::nullopt;
    return std::string(packet, end);
}

// The XMP packet of a written file as its bytes hold it; none when it has
// none.
inline std::optional<std::string> RawXmpPacket(const Bytes& file) {
    if (file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8)
        return JpegXmp(file);
    if (file.size() >= 8 && StartsWith(file, "\x89PNG", 4))
        return PngXmp(file);
    if (file.size() >= 4 && (StartsWith(file, "II*", 4) || StartsWith(file, "MM\0*", 4)))
        return TiffXmp(file);
    if (file.size() >= 6 && StartsWith(file, "GIF8", 4))
        return GifXmp(file);
    return std::nullopt;
}

// Whether a file's packet is the one expected, byte for byte; else where
// they part.
inline ::testing::AssertionResult SamePacket(const std::optional<std::string>& packet, const std::string& expected) {
    if (!packet)
        return ::testing::AssertionFailure() << "no XMP packet";
    if (*packet == expected)
        return ::testing::AssertionSuccess();
    const auto [at, _] = std::mismatch(packet->begin(), packet->end(), expected.begin(), expected.end());
    const std::size_t offset = static_cast<std::size_t>(at - packet->begin());
    const std::size_t from = offset < 40 ? 0 : offset - 40;
    return ::testing::AssertionFailure() << packet->size() << " bytes where " << expected.size()
                                         << " were expected, parting at byte " << offset
                                         << ":\n  written: " << packet->substr(from, 120)
                                         << "\n  expected: " << expected.substr(from, 120);
}

}  // namespace xmppackets
