#include "platform/imaging/MetadataBlocks.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/imaging/ByteReader.h"
#include "platform/imaging/HeaderProbe.h"
#include "platform/imaging/JpegSegments.h"
#include "platform/imaging/PngChunks.h"
#include "platform/imaging/XmpPacket.h"

namespace imaging {

namespace {

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

// --- JPEG ---------------------------------------------------------------------

constexpr std::string_view kPhotoshopId{"Photoshop 3.0\0", 14};

// The kind of block an APPn segment holds, when it holds one.
std::optional<MetadataBlock> JpegSegmentBlock(std::uint32_t marker, std::span<const std::uint8_t> body) {
    if (marker == 0xE1 && StartsWith(body, {"Exif\0\0", 6}))
        return MetadataBlock::Exif;
    if (marker == 0xE1 && (StartsWith(body, {kStandardXmpId, sizeof kStandardXmpId}) ||
                           StartsWith(body, {kExtendedXmpId, sizeof kExtendedXmpId})))
        return MetadataBlock::Xmp;
    if (marker == 0xED && StartsWith(body, kPhotoshopId))
        return MetadataBlock::Iptc;
    if (marker == 0xE2 && StartsWith(body, {"ICC_PROFILE\0", 12}))
        return MetadataBlock::Icc;
    return std::nullopt;
}

// Whether Photoshop's image resources hold IPTC records (a resource 0x0404
// with data), or break off before their end: each resource
// is a signature, an id, a name padded to an even length and a length-counted
// block of data padded likewise.
bool ResourcesMayHoldIptc(std::span<const std::uint8_t> resources) {
    const ByteReader r(resources, true);
    std::uint64_t at = 0;
    while (at < resources.size()) {
        const auto signature = r.Bytes(at, 4);
        if (signature.empty())
            return true;
        if (!StartsWith(signature, "8BIM") && !StartsWith(signature, "PHUT") && !StartsWith(signature, "AgHg") &&
            !StartsWith(signature, "DCSR"))
            return true;
        std::uint32_t id = 0, nameLength = 0, size = 0;
        if (!r.U16(at + 4, id) || !r.U8(at + 6, nameLength))
            return true;
        const std::uint64_t sizeAt = at + 6 + ((nameLength + 2) & ~std::uint64_t{1});
        if (!r.U32(sizeAt, size) || !r.Has(sizeAt + 4, size))
            return true;
        if (id == 0x0404 && size > 0)
            return true;
        at = sizeAt + 4 + ((std::uint64_t{size} + 1) & ~std::uint64_t{1});
    }
    return false;
}

MetadataBlockSet HeldInJpeg(std::span<const std::uint8_t> file) {
    MetadataBlockSet held;
    ForEachJpegSegment(file, [&](std::uint32_t marker, std::span<const std::uint8_t> body) {
        const auto block = JpegSegmentBlock(marker, body);
        if (block && (*block != MetadataBlock::Iptc || ResourcesMayHoldIptc(body.subspan(kPhotoshopId.size()))))
            held.Add(*block);
        return true;
    });
    return held;
}

// A segment goes with the FF fill bytes before its marker: a fill byte left
// behind would take the next byte for a marker code.
std::vector<std::uint8_t> JpegWithout(std::span<const std::uint8_t> file, MetadataBlockSet blocks) {
    std::vector<std::uint8_t> out;
    out.reserve(file.size());
    std::size_t copied = 0;
    std::size_t previousEnd = 2;  // of the segment before, or of SOI
    ForEachJpegSegment(file, [&](std::uint32_t marker, std::span<const std::uint8_t> body) {
        const std::size_t bodyAt = static_cast<std::size_t>(body.data() - file.data());
        const auto block = JpegSegmentBlock(marker, body);
        if (block && blocks.Has(*block)) {
            std::size_t from = bodyAt - 4;  // FF, the code and the length
            while (from > std::max(copied, previousEnd) && file[from - 1] == 0xFF)
                --from;
            out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(copied),
                       file.begin() + static_cast<std::ptrdiff_t>(from));
            copied = bodyAt + body.size();
        }
        previousEnd = bodyAt + body.size();
        return true;
    });
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(copied), file.end());
    return out;
}

// --- PNG ----------------------------------------------------------------------

constexpr std::uint64_t kPngSignatureBytes = 8;

bool IsChunkType(std::span<const std::uint8_t> type, const char* name) {
    return type.size() == 4 && std::memcmp(type.data(), name, 4) == 0;
}

// The kind of block a chunk holds: a text chunk by its keyword, the text
// before its NUL.
std::optional<MetadataBlock> PngChunkBlock(std::span<const std::uint8_t> png, const PngChunk& chunk) {
    if (IsChunkType(chunk.type, "eXIf"))
        return MetadataBlock::Exif;
    if (IsChunkType(chunk.type, "iCCP"))
        return MetadataBlock::Icc;
    if (!IsChunkType(chunk.type, "tEXt") && !IsChunkType(chunk.type, "zTXt") && !IsChunkType(chunk.type, "iTXt"))
        return std::nullopt;
    const auto data = png.subspan(chunk.offset + 8, chunk.end - chunk.offset - 12);
    const auto nul = std::find(data.begin(), data.end(), std::uint8_t{0});
    const std::string_view keyword(reinterpret_cast<const char*>(data.data()),
                                   static_cast<std::size_t>(nul - data.begin()));
    if (keyword == "Raw profile type exif" || keyword == "Raw profile type APP1")
        return MetadataBlock::Exif;
    if (keyword == "Raw profile type iptc")
        return MetadataBlock::Iptc;
    if (keyword == "XML:com.adobe.xmp" || keyword == "Raw profile type xmp")
        return MetadataBlock::Xmp;
    return std::nullopt;
}

// Calls visit(chunk, block) for each chunk up to IEND or the first that does
// not fit the file.
template <typename Visit>
void ForEachPngChunk(std::span<const std::uint8_t> png, Visit&& visit) {
    PngChunk chunk;
    for (std::uint64_t at = kPngSignatureBytes; at < png.size(); at = chunk.end) {
        if (!ReadPngChunk(png, at, chunk))
            return;
        visit(chunk, PngChunkBlock(png, chunk));
        if (IsChunkType(chunk.type, "IEND"))
            return;
    }
}

MetadataBlockSet HeldInPng(std::span<const std::uint8_t> png) {
    MetadataBlockSet held;
    ForEachPngChunk(png, [&](const PngChunk&, std::optional<MetadataBlock> block) {
        if (block)
            held.Add(*block);
    });
    return held;
}

std::vector<std::uint8_t> PngWithout(std::span<const std::uint8_t> png, MetadataBlockSet blocks) {
    std::vector<std::uint8_t> out;
    out.reserve(png.size());
    std::uint64_t copied = 0;
    ForEachPngChunk(png, [&](const PngChunk& chunk, std::optional<MetadataBlock> block) {
        if (block && blocks.Has(*block)) {
            out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(copied),
                       png.begin() + static_cast<std::ptrdiff_t>(chunk.offset));
            copied = chunk.end;
        }
    });
    out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(copied), png.end());
    return out;
}

// --- TIFF ---------------------------------------------------------------------

constexpr std::uint64_t kTiffHeaderBytes = 8;
constexpr std::uint64_t kTiffEntryBytes = 12;

std::optional<MetadataBlock> TiffTagBlock(std::uint32_t tag) {
    switch (tag) {
    case 0x8769:  // the EXIF directory
    case 0x8825:  // the GPS directory
        return MetadataBlock::Exif;
    case 0x83BB:
        return MetadataBlock::Iptc;
    case 0x8773:
        return MetadataBlock::Icc;
    case 0x02BC:
        return MetadataBlock::Xmp;
    default:
        return std::nullopt;
    }
}

// IFD0 as its bytes lie: where it is and how many entries it has, each
// checked to lie inside the file with the next directory's offset after them.
struct TiffIfd0 {
    ByteReader reader;
    std::uint64_t offset = 0;
    std::uint32_t count = 0;
};

std::optional<TiffIfd0> ReadIfd0(std::span<const std::uint8_t> tiff) {
    TiffIfd0 ifd{ByteReader(tiff, StartsWith(tiff, "MM"))};
    std::uint32_t offset = 0;
    // A directory over the header is no directory a reader takes.
    if (!ifd.reader.U32(4, offset) || offset < kTiffHeaderBytes || !ifd.reader.U16(offset, ifd.count) ||
        !ifd.reader.Has(offset, 2 + ifd.count * kTiffEntryBytes + 4))
        return std::nullopt;
    ifd.offset = offset;
    return ifd;
}

std::uint32_t EntryTag(const TiffIfd0& ifd, std::uint32_t index) {
    std::uint32_t tag = 0;
    ifd.reader.U16(ifd.offset + 2 + index * kTiffEntryBytes, tag);
    return tag;
}

MetadataBlockSet HeldInTiff(std::span<const std::uint8_t> tiff) {
    MetadataBlockSet held;
    if (const auto ifd = ReadIfd0(tiff))
        for (std::uint32_t i = 0; i < ifd->count; ++i)
            if (const auto block = TiffTagBlock(EntryTag(*ifd, i)))
                held.Add(*block);
    return held;
}

void PutU16(std::vector<std::uint8_t>& out, std::uint64_t at, std::uint32_t value, bool bigEndian) {
    out[at] = static_cast<std::uint8_t>(bigEndian ? value >> 8 : value);
    out[at + 1] = static_cast<std::uint8_t>(bigEndian ? value : value >> 8);
}

// IFD0 written again in its own place with the entries kept, in their
// order, then the next directory's offset; the bytes it no longer fills
// become zero.
std::vector<std::uint8_t> TiffWithout(std::span<const std::uint8_t> tiff, MetadataBlockSet blocks) {
    std::vector<std::uint8_t> out(tiff.begin(), tiff.end());
    const auto ifd = ReadIfd0(tiff);
    if (!ifd)
        return out;
    const std::uint64_t entries = ifd->offset + 2;
    std::uint64_t kept = 0;
    for (std::uint32_t i = 0; i < ifd->count; ++i) {
        const auto block = TiffTagBlock(EntryTag(*ifd, i));
        if (block && blocks.Has(*block))
            continue;
        std::memmove(&out[entries + kept * kTiffEntryBytes], &tiff[entries + i * kTiffEntryBytes], kTiffEntryBytes);
        ++kept;
    }
    const std::uint64_t next = entries + std::uint64_t{ifd->count} * kTiffEntryBytes;
    std::memmove(&out[entries + kept * kTiffEntryBytes], &tiff[next], 4);
    std::memset(&out[entries + kept * kTiffEntryBytes + 4], 0, (ifd->count - kept) * kTiffEntryBytes);
    PutU16(out, ifd->offset, static_cast<std::uint32_t>(kept), ifd->reader.BigEndian());
    return out;
}

}  // namespace

const char* MetadataBlockName(MetadataBlock block) {
    switch (block) {
    case MetadataBlock::Exif:
        return "EXIF";
    case MetadataBlock::Iptc:
        return "IPTC";
    case MetadataBlock::Icc:
        return "colour profile";
    case MetadataBlock::Xmp:
        return "XMP packet";
    }
    return "";
}

MetadataBlockSet HeldMetadataBlocks(std::span<const std::uint8_t> file) {
    switch (SniffImageFileType(file).value_or(ImageFileType::Bmp)) {
    case ImageFileType::Jpeg:
        return HeldInJpeg(file);
    case ImageFileType::Png:
        return HeldInPng(file);
    case ImageFileType::Tiff:
        return HeldInTiff(file);
    default:
        return {};
    }
}

std::vector<std::uint8_t> WithoutMetadataBlocks(std::span<const std::uint8_t> file, MetadataBlockSet blocks) {
    switch (SniffImageFileType(file).value_or(ImageFileType::Bmp)) {
    case ImageFileType::Jpeg:
        return JpegWithout(file, blocks);
    case ImageFileType::Png:
        return PngWithout(file, blocks);
    case ImageFileType::Tiff:
        return TiffWithout(file, blocks);
    default:
        return {file.begin(), file.end()};
    }
}

}  // namespace imaging
