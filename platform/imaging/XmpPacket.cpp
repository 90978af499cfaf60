/*
 * Brings a written file's XMP into line with its image and splits an oversized packet for JPEG.
 * AlignXmpWithImage edits the packet's own text through SetXmpFields. SplitXmpForJpeg parses with
 * Exiv2 and moves whole top-level properties, largest first, into an extended packet until the
 * standard packet, carrying the extended part's MD5 GUID in xmpNote:HasExtendedXMP, fits one
 * segment. InsertExtendedXmp needs a JPEG that already holds that standard packet and writes the
 * extended chunks right after it.
 */
#include "platform/imaging/XmpPacket.h"

#include <algorithm>
#include <cstring>
#include <map>

#include <QByteArray>
#include <QCryptographicHash>

#include <exiv2/exiv2.hpp>

#include "platform/imaging/JpegSegments.h"
#include "platform/imaging/XmpFieldEditor.h"

namespace imaging {

namespace {

// A segment's length field counts its own two bytes, so 65535 leaves 65533 bytes of body.
constexpr std::size_t kSegmentBytes = 65535 - 2;  // a segment's body, after its length field
// sizeof counts the id's NUL: 65533 - 29 = 65504 bytes left for the standard packet.
constexpr std::size_t kStandardPacketBytes = kSegmentBytes - sizeof(kStandardXmpId);
// Extended chunks: id, 32-character GUID, full length, offset, data.
constexpr std::size_t kExtendedChunkBytes = kSegmentBytes - sizeof(kExtendedXmpId) - 32 - 4 - 4;
constexpr char kHasExtendedXmp[] = "Xmp.xmpNote.HasExtendedXMP";
constexpr char kTiffNamespace[] = "http://ns.adobe.com/tiff/1.0/";
constexpr char kExifNamespace[] = "http://ns.adobe.com/exif/1.0/";

// The top-level property a key belongs to: "Xmp.ns.name" without the array
// index or struct field that may follow.
std::string TopLevelProperty(const std::string& key) {
    // The search starts past "Xmp." to find the dot after the namespace prefix.
    // "Xmp.dc.subject[1]" gives nameStart 6, and the '[' at 14 cuts it to "Xmp.dc.subject".
    const std::size_t nameStart = key.find('.', 4);
    if (nameStart == std::string::npos)
        return key;
    // With no '[' or '/', end is npos and the whole key is kept.
    const std::size_t end = key.find_first_of("[/", nameStart);
    return key.substr(0, end);
}

void EraseProperty(Exiv2::XmpData& xmp, const std::string& property) {
    // erase returns the following element, so the loop only advances by hand when nothing was
    // erased.
    for (auto it = xmp.begin(); it != xmp.end();)
        it = TopLevelProperty(it->key()) == property ? xmp.erase(it) : std::next(it);
}

bool Encode(std::string& packet, const Exiv2::XmpData& xmp, std::uint16_t flags) {
    // Exiv2 reports success as 0.
    return Exiv2::XmpParser::encode(packet, xmp, flags) == 0;
}

}  // namespace

// Both dimensions go to the EXIF and the TIFF names alike. A resolution or Software field of
// nullopt is removed from the packet.
std::string AlignXmpWithImage(const std::string& packet, const XmpImageFacts& facts) {
    const std::string width = std::to_string(facts.width), height = std::to_string(facts.height);
    const std::vector<XmpFieldValue> fields = {
        {kExifNamespace, "PixelXDimension", width},
        {kExifNamespace, "PixelYDimension", height},
        {kTiffNamespace, "ImageWidth", width},
        {kTiffNamespace, "ImageLength", height},
        {kTiffNamespace, "XResolution", facts.xResolution},
        {kTiffNamespace, "YResolution", facts.yResolution},
        {kTiffNamespace, "ResolutionUnit", facts.resolutionUnit},
        {kTiffNamespace, "Software", facts.software},
    };
    return SetXmpFields(packet, fields);
}

JpegXmp SplitXmpForJpeg(const std::string& packet) {
    JpegXmp split;
    // The unsplit packet is the answer whenever the split cannot be made.
    split.standard = packet;
    if (packet.size() <= kStandardPacketBytes)
        return split;
    try {
        Exiv2::XmpData xmp;
        if (Exiv2::XmpParser::decode(xmp, packet) != 0)
            return split;
        // The top-level properties by the room they take, largest first.
        std::map<std::string, std::size_t> sizes;
        for (const auto& datum : xmp)
            sizes[TopLevelProperty(datum.key())] += datum.key().size() + datum.size() + 16;
        std::vector<std::pair<std::string, std::size_t>> bySize(sizes.begin(), sizes.end());
        // A stable sort keeps the map's key order among equal sizes, so the split is repeatable.
        std::stable_sort(bySize.begin(), bySize.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });

        Exiv2::XmpData standard = xmp, extended;
        const std::uint16_t compact = Exiv2::XmpParser::useCompactFormat;
        // Each pass moves one more property into `extended` and re-encodes both packets. The first
        // standard packet that fits wins, and if none fits the unsplit packet is returned.
        for (const auto& [property, size] : bySize) {
            for (const auto& datum : xmp)
                if (TopLevelProperty(datum.key()) == property)
                    extended.add(datum);
            EraseProperty(standard, property);
            std::string extendedPacket;
            if (!Encode(extendedPacket, extended, compact | Exiv2::XmpParser::omitPacketWrapper))
                return split;
            const QByteArray digest =
                QCryptographicHash::hash(QByteArray::fromStdString(extendedPacket), QCryptographicHash::Md5);
            const std::string guid = digest.toHex().toUpper().toStdString();
            // The note goes on a copy, so `standard` stays without it for later passes.
            Exiv2::XmpData withNote = standard;
            withNote[kHasExtendedXmp] = guid;
            std::string standardPacket;
            if (!Encode(standardPacket, withNote, compact))
                return split;
            if (standardPacket.size() <= kStandardPacketBytes) {
                split = {standardPacket, extendedPacket, guid};
                return split;
            }
        }
    } catch (...) {
    }
    return split;
}

bool InsertExtendedXmp(std::vector<std::uint8_t>& jpeg, const JpegXmp& xmp) {
    if (xmp.extended.empty())
        return true;
    // The GUID is written as 32 bytes, and the total length must fit its 32-bit field.
    if (xmp.guid.size() != 32 || xmp.extended.size() > 0xFFFFFFFFu)
        return false;
    std::size_t after = 0;
    // Stopping at the first standard XMP segment, `after` is the offset just past its body.
    ForEachJpegSegment(jpeg, [&](std::uint32_t marker, std::span<const std::uint8_t> body) {
        if (marker == 0xE1 && body.size() >= sizeof(kStandardXmpId) &&
            std::memcmp(body.data(), kStandardXmpId, sizeof(kStandardXmpId)) == 0)
            after = static_cast<std::size_t>(body.data() - jpeg.data()) + body.size();
        return after == 0;
    });
    if (after == 0)
        return false;
    std::vector<std::uint8_t> segments;
    const auto total = static_cast<std::uint32_t>(xmp.extended.size());
    auto put32 = [&segments](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            segments.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    // A total of 100000 bytes gives chunks of 65458 bytes at offset 0 and 34542 bytes at offset
    // 65458.
    for (std::uint32_t offset = 0; offset < total; offset += kExtendedChunkBytes) {
        const std::uint32_t chunk = std::min<std::uint32_t>(kExtendedChunkBytes, total - offset);
        // The length counts its own two bytes, so a full chunk gives exactly 65535.
        const std::uint32_t length = 2 + sizeof(kExtendedXmpId) + 32 + 4 + 4 + chunk;
        segments.insert(segments.end(),
                        {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
        segments.insert(segments.end(), kExtendedXmpId, kExtendedXmpId + sizeof(kExtendedXmpId));
        segments.insert(segments.end(), xmp.guid.begin(), xmp.guid.end());
        put32(total);
        put32(offset);
        segments.insert(segments.end(), xmp.extended.begin() + offset, xmp.extended.begin() + offset + chunk);
    }
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(after), segments.begin(), segments.end());
    return true;
}

}  // namespace imaging
