#pragma once
// The metadata blocks a JPEG, PNG or TIFF file holds beside its picture (its
// EXIF data, IPTC records, colour profile and XMP packet), found without a
// metadata library; and the file with the blocks of some kinds taken out, so
// that a block a metadata reader refuses can be left out alone while the
// others are read.
//
// Where each kind lives:
//   JPEG  EXIF: APP1 "Exif"; XMP: APP1 of the standard or the extended XMP
//         namespace; IPTC: APP13 "Photoshop 3.0" (held when its resources
//         hold IPTC records, or cannot be walked); profile: APP2
//         "ICC_PROFILE".
//   PNG   EXIF: eXIf, or a text chunk "Raw profile type exif" or "Raw
//         profile type APP1"; IPTC: a text chunk "Raw profile type iptc";
//         XMP: a text chunk "XML:com.adobe.xmp" or "Raw profile type xmp";
//         profile: iCCP.
//   TIFF  entries of IFD0: EXIF: the pointers to the EXIF and GPS
//         directories (IFD0's own tags describe the file itself); IPTC:
//         33723; profile: 34675; XMP: 700.
// Taking blocks out, a JPEG's segments and a PNG's chunks go whole; a TIFF's
// entries go from IFD0, which stays where it is, so that no offset of the
// file changes (what the entries pointed at stays, unreferenced).
//
// The data is untrusted: every length is checked against the bytes there,
// and a file whose structure breaks off keeps what comes before the break.

#include <cstdint>
#include <span>
#include <vector>

namespace imaging {

enum class MetadataBlock : std::uint8_t { Exif, Iptc, Icc, Xmp };

inline constexpr MetadataBlock kMetadataBlocks[] = {MetadataBlock::Exif, MetadataBlock::Iptc, MetadataBlock::Icc,
                                                    MetadataBlock::Xmp};

// What a message calls a block: "EXIF", "IPTC", "colour profile", "XMP packet".
const char* MetadataBlockName(MetadataBlock block);

// A set of kinds of block.
class MetadataBlockSet {
public:
    bool Has(MetadataBlock block) const { return (bits_ & Bit(block)) != 0; }
    void Add(MetadataBlock block) { bits_ |= Bit(block); }
    bool Empty() const { return bits_ == 0; }
    // The kinds of this set that `other` lacks.
    MetadataBlockSet Except(MetadataBlockSet other) const {
        MetadataBlockSet rest;
        rest.bits_ = static_cast<std::uint8_t>(bits_ & ~other.bits_);
        return rest;
    }
    bool operator==(const MetadataBlockSet&) const = default;

private:
    static std::uint8_t Bit(MetadataBlock block) { return static_cast<std::uint8_t>(1u << static_cast<int>(block)); }
    std::uint8_t bits_ = 0;
};

// The kinds of block a JPEG, PNG or TIFF file holds; none for other files.
MetadataBlockSet HeldMetadataBlocks(std::span<const std::uint8_t> file);

// The file without its blocks of the given kinds; the file as it is when it
// holds none of them or is of another type.
std::vector<std::uint8_t> WithoutMetadataBlocks(std::span<const std::uint8_t> file, MetadataBlockSet blocks);

}  // namespace imaging
