// The metadata of a picture that opens is kept, whatever else a writer left
// damaged in the file: bytes between a JPEG's segments are skipped as
// libjpeg skips them, and a block that cannot be read is left out alone,
// with a word on the log, while the others are kept.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "DamagedSources.h"
#include "platform/imaging/HeaderProbe.h"
#include "platform/imaging/MetadataBlocks.h"
#include "tests/support/CategoryLog.h"

using namespace savingtests;
using namespace damagedsources;
using imaging::MetadataBlock;
using imaging::MetadataBlockSet;

namespace {

const char* const kOutputs[] = {"jpg", "tif", "png", "gif"};

// exiftool's reading of the blocks in each file: the camera model and date,
// the keywords, the XMP title, and whether the profile is the sources' one.
std::map<std::string, std::string> ToolViews(const std::vector<std::string>& paths) {
    QStringList arguments = {
        "-j", "-b", "-EXIF:Model", "-EXIF:DateTimeOriginal", "-IPTC:Keywords", "-XMP-dc:Title", "-ICC_Profile"};
    for (const auto& path : paths)
        arguments << QString::fromStdString(path);
    const QJsonArray files = QJsonDocument::fromJson(RunTool("exiftool", arguments)).array();
    const QByteArray profile =
        QByteArray(reinterpret_cast<const char*>(RgbProfile().data()), static_cast<qsizetype>(RgbProfile().size()));
    std::map<std::string, std::string> views;
    for (const QJsonValue& file : files) {
        const QJsonObject tags = file.toObject();
        const auto text = [&](const char* tag) {
            return tags.contains(tag) ? tags.value(tag).toVariant().toString().toStdString() : std::string("-");
        };
        const QString icc = tags.value("ICC_Profile").toString();
        const std::string iccView = icc.isEmpty()                                              ? "-"
                                    : QByteArray::fromBase64(icc.mid(7).toLatin1()) == profile ? "the sources'"
                                                                                               : "another";
        views[tags.value("SourceFile").toString().toStdString()] =
            "model " + text("Model") + ", date " + text("DateTimeOriginal") + ", keywords " + text("Keywords") +
            ", title " + text("Title") + ", profile " + iccView;
    }
    return views;
}

// What ToolViews gives for a file holding the blocks of the sources.
std::string ViewOf(MetadataBlockSet blocks) {
    const auto has = [&](MetadataBlock block) { return blocks.Has(block); };
    return std::string("model ") + (has(MetadataBlock::Exif) ? "TestCam X1" : "-") + ", date " +
           (has(MetadataBlock::Exif) ? "2021:05:06 07:08:09" : "-") + ", keywords " +
           (has(MetadataBlock::Iptc) ? "harbour" : "-") + ", title " +
           (has(MetadataBlock::Xmp) ? "Boats at first light" : "-") + ", profile " +
           (has(MetadataBlock::Icc) ? "the sources'" : "-");
}

// The blocks of `held` that an output of the extension has a place for.
MetadataBlockSet HeldInOutput(MetadataBlockSet held, const std::string& extension) {
    MetadataBlockSet kept;
    for (const MetadataBlock block : imaging::kMetadataBlocks)
        if (held.Has(block) && (extension != "gif" || block == MetadataBlock::Xmp || block == MetadataBlock::Icc))
            kept.Add(block);
    return kept;
}

MetadataBlockSet AllBlocks() {
    MetadataBlockSet all;
    for (const MetadataBlock block : imaging::kMetadataBlocks)
        all.Add(block);
    return all;
}

class DamagedSource : public SavingTest {
protected:
    Bytes Tagged(const std::string& extension) const {
        return TaggedByTools(Path("tagged." + extension), Path("tagged.icc"));
    }
    // The source decoded as the document decodes it, saved at its own size
    // and resolution as `name`; the file's path.
    std::string SavedAs(const Bytes& source, const std::string& name) const {
        const auto bitmap = Bitmap::FromMemory(source);
        EXPECT_TRUE(bitmap) << name;
        const auto target = bitmap ? bitmap->Clone() : nullptr;
        if (target) {
            EXPECT_TRUE(SaveImageWithEncoder(target.get(), Path(name), 1, bitmap.get(), 90,
                                             static_cast<float>(bitmap->HorizontalResolution())))
                << name;
        }
        return Path(name);
    }
};

// --- Bytes between a JPEG's segments ------------------------------------------

struct StrayCase {
    const char* name;
    std::function<Bytes(const Bytes&)> damage;
};

class BytesBetweenSegments : public DamagedSource, public ::testing::WithParamInterface<StrayCase> {};

// As image editors leave them: one byte after the EXIF segment, sixteen
// after Photoshop's APP13, Adobe's APP14 with a length one short (its last
// byte then stands between it and the next marker).
const StrayCase kStrayCases[] = {
    {"OneByteAfterTheExifSegment",
     [](const Bytes& jpeg) {
         return InsertedAt(jpeg, FindSegment(jpeg, 0xE1, {"Exif\0\0", 6}).end, {0x00});
     }},
    {"SixteenBytesAfterApp13",
     [](const Bytes& jpeg) { return InsertedAt(jpeg, FindSegment(jpeg, 0xED, "Photoshop 3.0").end, Bytes(16, 0x00)); }},
    {"App14OneByteShort",
     [](const Bytes& jpeg) {
         Bytes out = jpeg;
         --out[FindSegment(jpeg, 0xEE, "Adobe").at + 3];
         return out;
     }},
};

// Such a file is probed, decoded and saved as the clean file is: every
// output the same bytes, metadata and pixels alike, and the probe gives its
// 200 dpi.
TEST_P(BytesBetweenSegments, AreSkippedAndTheFileSavesAsTheCleanOneDoes) {
    const Bytes clean = WithAdobeSegment(Tagged("jpg"));
    const Bytes damaged = GetParam().damage(clean);
    ASSERT_NE(damaged, clean);
    const auto header = imaging::ProbeImageHeader(damaged);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 640);
    EXPECT_DOUBLE_EQ(header->dpiX, 200.0);

    std::vector<std::string> outputs;
    for (const std::string extension : kOutputs) {
        SCOPED_TRACE(extension);
        const std::string fromClean = SavedAs(clean, "clean." + extension);
        const std::string fromDamaged = SavedAs(damaged, "damaged." + extension);
        const Bytes cleanBytes = ReadFile(fromClean), damagedBytes = ReadFile(fromDamaged);
        ASSERT_FALSE(cleanBytes.empty());
        EXPECT_TRUE(damagedBytes == cleanBytes) << damagedBytes.size() << " bytes against " << cleanBytes.size();
        outputs.push_back(fromDamaged);
    }
    // The outputs hold what the source holds.
    const auto views = ToolViews(outputs);
    for (std::size_t i = 0; i < outputs.size(); ++i)
        EXPECT_EQ(views.at(outputs[i]), ViewOf(HeldInOutput(AllBlocks(), kOutputs[i]))) << kOutputs[i];
}

INSTANTIATE_TEST_SUITE_P(Jpeg, BytesBetweenSegments, ::testing::ValuesIn(kStrayCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- One block broken ---------------------------------------------------------

struct BrokenCase {
    const char* name;
    const char* extension;
    MetadataBlock block;
    std::function<void(Bytes&)> damage;
};

class OneBlockBroken : public DamagedSource, public ::testing::WithParamInterface<BrokenCase> {};

// The PNG's IPTC records and profile are compressed: their data is damaged
// past the zlib header, so they no longer inflate.
void BreakDeflate(Bytes& png, std::size_t dataStart) {
    const auto nul = std::find(png.begin() + static_cast<std::ptrdiff_t>(dataStart), png.end(), 0);
    const std::size_t stream = static_cast<std::size_t>(nul - png.begin()) + 2;  // NUL, compression method
    std::fill_n(png.begin() + static_cast<std::ptrdiff_t>(stream) + 2, 8, 0xFF);
}

const BrokenCase kBrokenCases[] = {
    // EXIF whose TIFF header is not one; IPTC records longer than their
    // resource; a profile whose header states another length; XMP that is no
    // XML.
    {"JpegExif", "jpg", MetadataBlock::Exif,
     [](Bytes& f) {
         std::copy_n("XX", 2, f.begin() + FindSegment(f, 0xE1, {"Exif\0\0", 6}).at + 10);
     }},
    {"JpegIptc", "jpg", MetadataBlock::Iptc,
     [](Bytes& f) {
         const std::size_t resource = FindSegment(f, 0xED, "Photoshop 3.0").at + 4 + 14;
         ASSERT_TRUE(Holds(f, resource, "8BIM\x04\x04"));
         PutBe32(f, resource + 8, 0x10000);
     }},
    {"JpegProfile", "jpg", MetadataBlock::Icc,
     [](Bytes& f) { PutBe32(f, FindSegment(f, 0xE2, "ICC_PROFILE").at + 4 + 14, 0xFFFF); }},
    {"JpegXmp", "jpg", MetadataBlock::Xmp,
     [](Bytes& f) { BreakRdfElement(f, FindSegment(f, 0xE1, "http://ns.adobe.com/xap/1.0/").at); }},
    // The same in a PNG's chunks.
    {"PngExif", "png", MetadataBlock::Exif,
     [](Bytes& f) {
         f = WithChunkChanged(f, "eXIf", "", [](Bytes& b, std::size_t at) { std::copy_n("XX", 2, b.begin() + at); });
     }},
    {"PngIptc", "png", MetadataBlock::Iptc,
     [](Bytes& f) { f = WithChunkChanged(f, "zTXt", "Raw profile type iptc", BreakDeflate); }},
    {"PngProfile", "png", MetadataBlock::Icc, [](Bytes& f) { f = WithChunkChanged(f, "iCCP", "", BreakDeflate); }},
    {"PngXmp", "png", MetadataBlock::Xmp,
     [](Bytes& f) { f = WithChunkChanged(f, "iTXt", "XML:com.adobe.xmp", BreakRdfElement); }},
    // And in a TIFF's IFD0: an EXIF directory past the file's end, IPTC
    // records and a profile that run past it.
    {"TiffExif", "tif", MetadataBlock::Exif,
     [](Bytes& f) { PutTiffU32(f, EntryOf(f, 0x8769).at + 8, static_cast<std::uint32_t>(f.size() + 1000)); }},
    {"TiffIptc", "tif", MetadataBlock::Iptc,
     [](Bytes& f) { PutTiffU32(f, EntryOf(f, 0x83BB).at + 4, static_cast<std::uint32_t>(f.size())); }},
    {"TiffProfile", "tif", MetadataBlock::Icc,
     [](Bytes& f) { PutTiffU32(f, EntryOf(f, 0x8773).at + 4, static_cast<std::uint32_t>(f.size())); }},
    {"TiffXmp", "tif", MetadataBlock::Xmp, [](Bytes& f) { BreakRdfElement(f, EntryOf(f, 0x02BC).value); }},
};

TEST_P(OneBlockBroken, IsLeftOutAloneWithAWordAndTheOthersAreKept) {
    const BrokenCase c = GetParam();
    Bytes source = Tagged(c.extension);
    c.damage(source);
    MetadataBlockSet kept = AllBlocks().Except([&] {
        MetadataBlockSet broken;
        broken.Add(c.block);
        return broken;
    }());
    std::vector<std::string> outputs;
    {
        CategoryLog log("vespera.imaging");
        for (const std::string extension : kOutputs)
            outputs.push_back(SavedAs(source, std::string("saved.") + extension));
        const QString expected = QString("%1 of the source left out").arg(imaging::MetadataBlockName(c.block));
        EXPECT_EQ(log.Lines().filter(expected).size(), 4) << log.Lines().join('\n').toStdString();
        EXPECT_EQ(log.Lines().filter("of the source left out").size(), 4) << log.Lines().join('\n').toStdString();
    }
    // A TIFF's camera model is a tag of IFD0, the file's own directory,
    // which stays when its EXIF directory goes.
    const bool modelStays = c.block == MetadataBlock::Exif && std::string(c.extension) == "tif";
    const auto views = ToolViews(outputs);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        std::string expected = ViewOf(HeldInOutput(kept, kOutputs[i]));
        if (modelStays && std::string(kOutputs[i]) != "gif")
            expected.replace(0, std::strlen("model -"), "model TestCam X1");
        EXPECT_EQ(views.at(outputs[i]), expected) << kOutputs[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, OneBlockBroken, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
