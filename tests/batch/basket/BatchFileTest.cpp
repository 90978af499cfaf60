// Batch files: the layout byte for byte, a golden three-item file written,
// read back and read by an independent reader that follows the layout, and
// damaged, short and huge files refused whole.
#include "batch/basket/BatchFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "browser/items/ItemList.h"
#include "core/settings/AppSettings.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The expected bytes, written here by hand from the layout.
class Golden {
public:
    // Each character of the header text becomes one little-endian 16-bit unit, so the 23-character
    // default takes 46 bytes, and the count that follows brings an empty file to 50.
    Golden& Header(const char* text = "ORVEK Vespera 2.0 Batch") {
        for (const char* c = text; *c != 0; ++c)
            Word(static_cast<std::uint8_t>(*c));
        return *this;
    }
    Golden& Byte(std::uint8_t b) {
        bytes.push_back(b);
        return *this;
    }
    // Splits the value low byte first, so 0x1234 becomes 34 12; Dword and Float build on this and
    // are little-endian too.
    Golden& Word(std::uint16_t w) { return Byte(w & 0xFF).Byte(w >> 8); }
    Golden& Dword(std::uint32_t d) { return Word(d & 0xFFFF).Word(d >> 16); }
    // Stores the float's IEEE bit pattern unchanged, so 300.0f goes in as 0x43960000, bytes 00 00
    // 96 43.
    Golden& Float(float f) { return Dword(std::bit_cast<std::uint32_t>(f)); }
    // Writes the UTF-16 string form: the marker bytes FF FE FF, then the length in units, then
    // each unit as a little-endian word.
    Golden& Path(const std::u16string& text) {
        Byte(0xFF).Word(0xFFFE);
        // Lengths under 255 take one byte; longer ones take the escape byte FF and then a 16-bit
        // length, so 300 is written FF 2C 01.
        if (text.size() < 0xFF)
            Byte(static_cast<std::uint8_t>(text.size()));
        else
            Byte(0xFF).Word(static_cast<std::uint16_t>(text.size()));
        for (const char16_t unit : text)
            Word(unit);
        return *this;
    }
    // Field order is path, width, height, dpi, mode, correction; the five numbers always add 20
    // bytes after the path.
    Golden& Record(const std::u16string& path, std::int32_t w, std::int32_t h, float dpi, std::int32_t mode,
                   std::int32_t correction) {
        return Path(path)
            .Dword(static_cast<std::uint32_t>(w))
            .Dword(static_cast<std::uint32_t>(h))
            .Float(dpi)
            .Dword(static_cast<std::uint32_t>(mode))
            .Dword(static_cast<std::uint32_t>(correction));
    }
    Bytes bytes;
};

// Reads a batch file by the layout alone, without the archive reader.
struct IndependentRecord {
    std::u16string path;
    std::int32_t width, height;
    float dpi;
    std::int32_t mode, correction;
};

// Throws on any byte that breaks the layout, on running short, and on bytes left after the last
// record, so a passing read shows that the written file holds exactly the records and nothing
// more.
std::vector<IndependentRecord> ReadIndependently(const Bytes& b) {
    std::size_t at = 0;
    // Every read goes through this bounds check, so a cut file throws "short" rather than reading
    // past the vector.
    auto need = [&](std::size_t n) {
        if (at + n > b.size())
            throw std::runtime_error("short");
    };
    auto u8 = [&] {
        need(1);
        return b[at++];
    };
    auto u16 = [&] {
        const std::uint16_t low = u8();
        return static_cast<std::uint16_t>(low | u8() << 8);
    };
    auto u32 = [&] {
        const std::uint32_t low = u16();
        return low | std::uint32_t{u16()} << 16;
    };
    const std::u16string header = u"ORVEK Vespera 2.0 Batch";
    for (const char16_t unit : header)
        if (u16() != unit)
            throw std::runtime_error("header");
    // The count is read unsigned and then cast, so 0xFFFFFFFF becomes -1 and the loop below reads
    // no records.
    const std::int32_t count = static_cast<std::int32_t>(u32());
    std::vector<IndependentRecord> records;
    for (std::int32_t i = 0; i < count; ++i) {
        IndependentRecord r;
        // Only the UTF-16 form is accepted here; the 8-bit string form that the archive reader
        // also takes is not handled by this reader.
        if (u8() != 0xFF || u16() != 0xFFFE)
            throw std::runtime_error("not a UTF-16 string");
        // Follows the escape chain: a byte of 0xFF defers to a 16-bit length, and 0xFFFF there
        // defers again to a 32-bit one.
        std::uint32_t length = u8();
        if (length == 0xFF) {
            length = u16();
            if (length == 0xFFFF)
                length = u32();
        }
        for (std::uint32_t c = 0; c < length; ++c)
            r.path.push_back(static_cast<char16_t>(u16()));
        r.width = static_cast<std::int32_t>(u32());
        r.height = static_cast<std::int32_t>(u32());
        r.dpi = std::bit_cast<float>(u32());
        r.mode = static_cast<std::int32_t>(u32());
        r.correction = static_cast<std::int32_t>(u32());
        records.push_back(r);
    }
    if (at != b.size())
        throw std::runtime_error("bytes after the last record");
    return records;
}

// A file that cannot be opened reads as empty, the same result as an empty file.
Bytes ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = file.readAll();
    return Bytes(all.begin(), all.end());
}

void WriteBytes(const QString& path, const Bytes& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
}

// Pads with 'x' after the leading slash up to four short of the length, then adds ".jpg";
// LongPath(300) is 300 units, too long for a one-byte length.
std::u16string LongPath(std::size_t length) {
    std::u16string path = u"/";
    while (path.size() < length - 4)
        path += u'x';
    return path + u".jpg";
}

// Three items, each with its own settings: an ASCII path, one with letters
// beyond Latin-1, and a long one of an item never sized.
const std::u16string kPathA = u"/photos/a.jpg";
const std::u16string kPathB = u"/photos/\u00dcber \u20ac \u0416.png";
// Width and height of 0 stand for the item never sized.
const std::u16string kPathC = LongPath(300);

std::vector<BatchFileRecord> ThreeRecords() {
    return {
        {QString::fromStdU16String(kPathA), 640, 480, 300.0f, 4, 0},
        {QString::fromStdU16String(kPathB), 1024, 768, 72.5f, 9, 1},
        {QString::fromStdU16String(kPathC), 0, 0, 96.0f, 0, 2},
    };
}

Bytes GoldenThree() {
    return Golden()
        .Header()
        .Dword(3)
        .Record(kPathA, 640, 480, 300.0f, 4, 0)
        .Record(kPathB, 1024, 768, 72.5f, 9, 1)
        .Record(kPathC, 0, 0, 96.0f, 0, 2)
        .bytes;
}

// Each test gets a fresh temporary folder, removed with everything in it when the fixture is
// destroyed.
class BatchFileTest : public ::testing::Test {
protected:
    QString File(const char* name) const { return dir_.path() + u'/' + QLatin1String(name); }
    QTemporaryDir dir_;
};

// Compares the written file with bytes built by hand from the layout, not with the output of the
// library's own encoder.
TEST_F(BatchFileTest, GoldenThreeItemsWrittenByteForByte) {
    const QString path = File("three.vpb");
    QString error;
    ASSERT_TRUE(WriteBatchFile(path, ThreeRecords(), &error)) << error.toStdString();
    EXPECT_EQ(ReadBytes(path), GoldenThree());
}

// Reading the hand-built bytes and encoding the result again must give back the same bytes, so
// decoding loses nothing that encoding needs.
TEST_F(BatchFileTest, GoldenThreeItemsReadBackAndRewrittenTheSame) {
    const QString path = File("three.vpb");
    WriteBytes(path, GoldenThree());
    const BatchFileLoad load = ReadBatchFile(path);
    ASSERT_EQ(load.status, BatchFileStatus::Ok);
    EXPECT_EQ(load.records, ThreeRecords());
    EXPECT_EQ(EncodeBatchFile(load.records), GoldenThree());
}

// Checks each field by itself, so a failure names the record index and the field that differs.
TEST_F(BatchFileTest, IndependentReaderReadsWhatIsWritten) {
    const QString path = File("three.vpb");
    ASSERT_TRUE(WriteBatchFile(path, ThreeRecords(), nullptr));
    const std::vector<IndependentRecord> records = ReadIndependently(ReadBytes(path));
    ASSERT_EQ(records.size(), 3u);
    const auto expected = ThreeRecords();
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].path, expected[i].path.toStdU16String()) << i;
        EXPECT_EQ(records[i].width, expected[i].width) << i;
        EXPECT_EQ(records[i].height, expected[i].height) << i;
        EXPECT_EQ(records[i].dpi, expected[i].dpi) << i;
        EXPECT_EQ(records[i].mode, expected[i].mode) << i;
        EXPECT_EQ(records[i].correction, expected[i].correction) << i;
    }
}

// After the header: count 1, the FF FE FF marker, length 8, the eight characters as UTF-16, 640 as
// 80 02, 480 as E0 01, 300.0f as 00 00 96 43, mode 4 and correction 0.
TEST(BatchFileLayout, OneItemAsTheFormatShowsIt) {
    const Bytes bytes =
        EncodeBatchFile(std::vector<BatchFileRecord>{{QStringLiteral("C:\\a.jpg"), 640, 480, 300.0f, 4, 0}});
    Bytes expected = Golden().Header().bytes;
    const Bytes rest = {0x01, 0x00, 0x00, 0x00, 0xFF, 0xFE, 0xFF, 0x08, 'C',  0,    ':',  0,    '\\', 0,    'a',
                        0,    '.',  0,    'j',  0,    'p',  0,    'g',  0,    0x80, 0x02, 0x00, 0x00, 0xE0, 0x01,
                        0x00, 0x00, 0x00, 0x00, 0x96, 0x43, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(bytes, expected);
}

TEST(BatchFileLayout, EmptyBasketIsHeaderAndZeroCount) {
    const Bytes bytes = EncodeBatchFile({});
    // 46 bytes of header and 4 bytes of count, with no records after them.
    ASSERT_EQ(bytes.size(), 50u);
    EXPECT_EQ(bytes, Golden().Header().Dword(0).bytes);
    const auto decoded = DecodeBatchFile(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->records.empty());
    EXPECT_FALSE(decoded->endsEarly);
}

TEST(BatchFileLayout, LongPathLengthTakesThreeBytes) {
    const Bytes bytes =
        EncodeBatchFile(std::vector<BatchFileRecord>{{QString::fromStdU16String(LongPath(300)), 1, 1, 1.0f, 0, 0}});
    // Header, count, FF FE FF, then FF 2C 01 for 300 characters.
    ASSERT_GT(bytes.size(), 57u);
    // Offset 50 is where the first record starts, just past the header and count.
    EXPECT_EQ(Bytes(bytes.begin() + 50, bytes.begin() + 56), (Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}));
}

// A record whose first byte is not 0xFF has an 8-bit path, and its length is that byte itself;
// bytes above 0x7F are read as Windows-1252, so 0x80 becomes the euro sign and 0xE9 becomes é.
TEST(BatchFileLayout, SingleBytePathsReadAsWindows1252) {
    // An older file's 8-bit path: length 7, "C:\\x\x80.j" with the euro sign.
    const Bytes bytes = Golden()
                            .Header()
                            .Dword(1)
                            .Byte(7)
                            .Byte('C')
                            .Byte(':')
                            .Byte('\\')
                            .Byte('x')
                            .Byte(0x80)
                            .Byte('.')
                            .Byte(0xE9)
                            .Dword(10)
                            .Dword(20)
                            .Float(150.0f)
                            .Dword(6)
                            .Dword(1)
                            .bytes;
    const auto decoded = DecodeBatchFile(bytes);
    ASSERT_TRUE(decoded.has_value());
    const std::vector<BatchFileRecord>& records = decoded->records;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().path, QString::fromStdU16String(u"C:\\x\u20ac.\u00e9"));
    EXPECT_EQ(records.front().width, 10);
    EXPECT_EQ(records.front().height, 20);
    EXPECT_EQ(records.front().mode, 6);
}

// Negative width, zero height, negative dpi and out-of-range mode and correction all come back
// unchanged.
TEST(BatchFileLayout, ValuesOutsideTheirRangesAreKeptAsStored) {
    // The users of the values check them; the file keeps what it says.
    const std::vector<BatchFileRecord> odd = {{QStringLiteral("/x.jpg"), -5, 0, -1.0f, 42, 7}};
    const auto decoded = DecodeBatchFile(EncodeBatchFile(odd));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->records, odd);
}

// A file cut anywhere after its header keeps the records that end before the
// cut and says that it ended early; one cut in its header is no batch file.
TEST(BatchFileDamage, EveryShortenedFileKeepsItsWholeRecords) {
    const Bytes golden = GoldenThree();
    const std::vector<BatchFileRecord> three = ThreeRecords();
    std::vector<std::size_t> recordEnds;
    // Encoding the first k records gives the offset where record k ends, for k from 1 to 3.
    for (std::size_t k = 1; k <= three.size(); ++k)
        recordEnds.push_back(EncodeBatchFile(std::span(three.data(), k)).size());
    // Tries every length shorter than the whole file, from empty up to one byte short.
    for (std::size_t n = 0; n < golden.size(); ++n) {
        const auto decoded = DecodeBatchFile(std::span(golden.data(), n));
        // Cuts inside the header are refused; any cut at or past the header's end decodes and
        // reports that it ended early, even one inside the count.
        if (n < kBatchFileHeaderBytes) {
            EXPECT_FALSE(decoded.has_value()) << n;
            continue;
        }
        ASSERT_TRUE(decoded.has_value()) << n;
        EXPECT_TRUE(decoded->endsEarly) << n;
        // The number of records expected is the number whose end offset lies at or before the cut.
        const auto whole = static_cast<std::size_t>(
            std::count_if(recordEnds.begin(), recordEnds.end(), [n](std::size_t end) { return end <= n; }));
        EXPECT_EQ(decoded->records, std::vector<BatchFileRecord>(three.begin(), three.begin() + long(whole))) << n;
    }
    const auto all = DecodeBatchFile(golden);
    ASSERT_TRUE(all.has_value());
    EXPECT_FALSE(all->endsEarly);
    EXPECT_EQ(all->records, three);
}

TEST(BatchFileDamage, WrongHeadersAreRefused) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // A correct header layout with different text must still be refused.
    Bytes settings = Golden().Header("ORVEK Vespera 2.0 Settings").Dword(0).bytes;
    Bytes oneLetter = GoldenThree();
    // Byte 2 is the low byte of the header's second character.
    oneLetter[2] = 'X';
    Bytes narrowHeader;
    for (const char c : std::string("ORVEK Vespera 2.0 Batch"))
        narrowHeader.push_back(static_cast<std::uint8_t>(c));
    // The header in one byte per character, padded with zeros to 50 bytes, so the refusal comes
    // from the text form and not from the length.
    narrowHeader.resize(50, 0);
    const Case cases[] = {
        {"a settings file", settings},
        {"one letter changed", oneLetter},
        {"the header in 8-bit letters", narrowHeader},
        {"nothing", {}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(DecodeBatchFile(c.bytes).has_value()) << c.name;
}

// A count the bytes cannot hold reserves no more than the bytes can fill and
// ends early after the records there are; a negative count is refused.
TEST(BatchFileDamage, CountsTheBytesCannotHoldEndEarly) {
    struct Case {
        const char* name;
        std::uint32_t count;
        std::size_t recordBytes;
        bool refused;
        std::size_t records;
    };
    // An empty 8-bit-path record is 21 bytes: one length byte of 0 and five 4-byte fields. Count 2
    // with 41 bytes leaves the second record one byte short.
    const Case cases[] = {
        {"two thousand million items in one record's bytes", 0x7FFFFFFF, 21, false, 1},
        {"a negative count", 0xFFFFFFFF, 21, true, 0},
        {"one more than the records", 2, 21 * 2 - 1, false, 1},
    };
    // Each record of zeros reads as width, height, dpi, mode and correction all zero.
    for (const Case& c : cases) {
        Bytes bytes = Golden().Header().Dword(c.count).bytes;
        // Records of empty 8-bit paths, 21 bytes each, as many as fit.
        for (std::size_t i = 0; i + 21 <= c.recordBytes; i += 21) {
            bytes.push_back(0);
            bytes.resize(bytes.size() + 20, 0);
        }
        // Pads to the given record bytes, so a part-record that the loop did not fill still
        // appears in the data.
        bytes.resize(50 + c.recordBytes, 0);
        const auto decoded = DecodeBatchFile(bytes);
        ASSERT_EQ(decoded.has_value(), !c.refused) << c.name;
        if (c.refused)
            continue;
        EXPECT_TRUE(decoded->endsEarly) << c.name;
        EXPECT_EQ(decoded->records.size(), c.records) << c.name;
        // The reserved capacity is bounded by what the bytes could hold, so a count near two
        // thousand million does not allocate for that many records.
        EXPECT_LE(decoded->records.capacity(), c.recordBytes / kMinBatchRecordBytes) << c.name;
    }
}

TEST(BatchFileDamage, StringLengthsPastTheEndEndEarly) {
    struct Case {
        const char* name;
        Bytes string;
    };
    // The first length escapes twice to the 32-bit value FE FF FF FF, which is 2^32 - 2; the
    // second has FF FD as its first bytes, not the UTF-16 marker, so it is an 8-bit escape to
    // 65533; the third asks for 400 bytes of characters.
    const Case cases[] = {
        {"UTF-16 length of 2^32 - 2", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"8-bit length of 65533", {0xFF, 0xFD, 0xFF}},
        {"UTF-16 length of 200 with 20 bytes behind it", {0xFF, 0xFE, 0xFF, 0xC8}},
    };
    for (const Case& c : cases) {
        Bytes bytes = Golden().Header().Dword(1).bytes;
        bytes.insert(bytes.end(), c.string.begin(), c.string.end());
        // The 20 trailing bytes would hold one record's numbers, but the string length claims more
        // than is left.
        bytes.resize(bytes.size() + 20, 0);
        const auto decoded = DecodeBatchFile(bytes);
        ASSERT_TRUE(decoded.has_value()) << c.name;
        EXPECT_TRUE(decoded->endsEarly) << c.name;
        EXPECT_TRUE(decoded->records.empty()) << c.name;
    }
}

TEST_F(BatchFileTest, CutFilesReadAsTheirWholeRecords) {
    const Bytes golden = GoldenThree();
    // Dropping the last 3 bytes cuts into the third record's correction field, so only the first
    // two records remain.
    WriteBytes(File("short.vpb"), Bytes(golden.begin(), golden.end() - 3));
    const BatchFileLoad cut = ReadBatchFile(File("short.vpb"));
    EXPECT_EQ(cut.status, BatchFileStatus::Ok);
    EXPECT_TRUE(cut.endsEarly);
    const std::vector<BatchFileRecord> three = ThreeRecords();
    EXPECT_EQ(cut.records, std::vector<BatchFileRecord>(three.begin(), three.begin() + 2));
    // Header and a huge count but no record bytes: the file still loads as Ok, with no records and
    // marked as ending early.
    WriteBytes(File("huge.vpb"), Golden().Header().Dword(0x7FFFFFFF).bytes);
    const BatchFileLoad huge = ReadBatchFile(File("huge.vpb"));
    EXPECT_EQ(huge.status, BatchFileStatus::Ok);
    EXPECT_TRUE(huge.endsEarly);
    EXPECT_TRUE(huge.records.empty());
}

// The first bytes form a valid golden file, so the refusal can come only from the size, and the
// contents are never read.
TEST_F(BatchFileTest, FilesBeyondTheLimitAreRefusedUnread) {
    const QString path = File("big.vpb");
    WriteBytes(path, GoldenThree());
    // A sparse file just past the limit, with a valid start.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), kMaxBatchFileBytes + 1), 0);
    const BatchFileLoad load = ReadBatchFile(path);
    // A size past the limit is reported as the wrong kind of file, not as a file that cannot be
    // accessed.
    EXPECT_EQ(load.status, BatchFileStatus::WrongFile);
    EXPECT_TRUE(load.records.empty());
}

TEST_F(BatchFileTest, MissingFilesAndFoldersCannotBeAccessed) {
    const BatchFileLoad missing = ReadBatchFile(File("none.vpb"));
    EXPECT_EQ(missing.status, BatchFileStatus::CannotAccess);
    EXPECT_FALSE(missing.error.isEmpty());
    // A folder path fails like a missing file, and in both cases a message is given.
    const BatchFileLoad folder = ReadBatchFile(dir_.path());
    EXPECT_EQ(folder.status, BatchFileStatus::CannotAccess);
    EXPECT_FALSE(folder.error.isEmpty());
}

// Saves an empty basket first, so the old contents are exactly 50 bytes.
TEST_F(BatchFileTest, SavingWritesANewFileAndRenamesIt) {
    const QString path = File("basket.vpb");
    const QString link = File("old-contents.vpb");
    ASSERT_TRUE(WriteBatchFile(path, {}, nullptr));
    // A second name of the old file keeps the old contents: the save never
    // wrote into the file in place.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_TRUE(WriteBatchFile(path, ThreeRecords(), nullptr));
    EXPECT_EQ(ReadBytes(path), GoldenThree());
    // The hard link still holds the 50-byte empty basket, so the save replaced the directory entry
    // and did not overwrite the old file.
    EXPECT_EQ(ReadBytes(link).size(), 50u);
    // Nothing but the two names is left in the folder.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// The save is expected to fail with a message and not to create the missing folder as a side
// effect.
TEST_F(BatchFileTest, AFailedSaveReportsWhyAndLeavesNothing) {
    QString error;
    EXPECT_FALSE(WriteBatchFile(File("no-such-folder/basket.vpb"), ThreeRecords(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(File("no-such-folder")));
}

// Dpi, interpolation mode and correction come from the item's settings; width and height come from
// its target size.
TEST(BatchRecords, ItemsGiveAndTakeTheirSettings) {
    AppSettings settings;
    settings.m_fDpi = 200.0f;
    settings.m_nInterpolMode = 3;
    settings.m_nCorrectProp = 1;
    CITEMLIST list;
    CItem* item = list.AddTail(std::make_unique<CItem>(settings, QStringLiteral("/a.jpg")));
    item->m_nTargetWidth = 12;
    item->m_nTargetHeight = 34;
    const std::vector<BatchFileRecord> records = BatchRecordsOf(list);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], (BatchFileRecord{QStringLiteral("/a.jpg"), 12, 34, 200.0f, 3, 1}));

    CItem fresh(AppSettings{});
    // Applying the record to a default item and reading it back must give the same record, so each
    // field goes both ways.
    records[0].ApplyTo(fresh);
    EXPECT_EQ(BatchFileRecord::Of(fresh), records[0]);
}

}  // namespace
