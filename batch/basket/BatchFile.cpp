/*
 * Turns basket items into batch-file bytes and back, and moves those bytes to and from disk.
 * Saving runs BatchRecordsOf, which copies each item into a record, then EncodeBatchFile, which
 * writes the header, the count and the records, then WriteBatchFile, which commits the bytes
 * through a save file. Loading runs ReadBatchFile, which reads the file once under a size limit,
 * then DecodeBatchFile, which checks the header and reads records until the count or the bytes run
 * out. ApplyTo gives a record's values back to an item.
 */
#include "batch/basket/BatchFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <bit>
#include <string_view>

#include "browser/items/Item.h"
#include "browser/items/ItemList.h"
#include "platform/archive/ArchiveException.h"
#include "platform/archive/ArchiveReader.h"
#include "platform/archive/ArchiveWriter.h"
#include "platform/files/RegularFile.h"

namespace {

// The header without its terminating null: 23 UTF-16 units, which the assertion ties to the 46
// bytes that HasHeader checks and EncodeBatchFile writes.
constexpr std::u16string_view kHeaderText{kBatchFileHeader, std::size(kBatchFileHeader) - 1};
static_assert(kHeaderText.size() * 2 == kBatchFileHeaderBytes);

bool HasHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kBatchFileHeaderBytes)
        return false;
    for (std::size_t i = 0; i < kHeaderText.size(); ++i) {
        // Each unit is put together little-endian, low byte first, so bytes 0x41 then 0x00 give
        // 0x0041.
        const char16_t unit = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        if (unit != kHeaderText[i])
            return false;
    }
    return true;
}

// Views the text's own UTF-16 storage without copying, so the view is good only while the QString
// lives unchanged, as the record does during its write in EncodeBatchFile.
std::u16string_view Utf16Of(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

BatchFileRecord ReadRecord(platform::ArchiveReader& reader) {
    BatchFileRecord record;
    record.path = QString::fromStdU16String(reader.ReadString());
    // Width and height as one block of 8 bytes.
    const std::uint64_t size = reader.ReadUint64();
    // The low 32 bits are the width and the high 32 the height, the order in which EncodeBatchFile
    // writes them as two int32. Going through uint32 keeps negative values bit for bit.
    record.width = static_cast<std::int32_t>(static_cast<std::uint32_t>(size));
    record.height = static_cast<std::int32_t>(static_cast<std::uint32_t>(size >> 32));
    // Rebuilds the float from its stored bits, the reverse of the bit_cast in EncodeBatchFile.
    record.dpi = std::bit_cast<float>(reader.ReadDword());
    record.mode = reader.ReadInt32();
    record.correction = reader.ReadInt32();
    return record;
}

}  // namespace

BatchFileRecord BatchFileRecord::Of(const CItem& item) {
    return {item.m_strPath,    item.m_nTargetWidth, item.m_nTargetHeight,
            item.m_fTargetDpi, item.m_nMode,        item.m_nCorrection};
}

void BatchFileRecord::ApplyTo(CItem& item) const {
    item.m_strPath = path;
    item.m_nTargetWidth = width;
    item.m_nTargetHeight = height;
    item.m_fTargetDpi = dpi;
    item.m_nMode = mode;
    item.m_nCorrection = correction;
}

std::vector<std::uint8_t> EncodeBatchFile(std::span<const BatchFileRecord> records) {
    platform::ArchiveWriter writer;
    for (const char16_t unit : kHeaderText)
        writer.WriteWord(unit);
    writer.WriteInt32(static_cast<std::int32_t>(records.size()));
    for (const BatchFileRecord& record : records) {
        writer.WriteString(Utf16Of(record.path));
        writer.WriteInt32(record.width);
        writer.WriteInt32(record.height);
        writer.WriteDword(std::bit_cast<std::uint32_t>(record.dpi));
        writer.WriteInt32(record.mode);
        writer.WriteInt32(record.correction);
    }
    return writer.TakeBytes();
}

std::optional<BatchFileRecords> DecodeBatchFile(std::span<const std::uint8_t> bytes) {
    if (!HasHeader(bytes))
        return std::nullopt;
    platform::ArchiveReader reader(bytes.subspan(kBatchFileHeaderBytes));
    BatchFileRecords result;
    try {
        // As an example of the reserve below, a count of 1,000,000 with 2,100 bytes left reserves
        // only 100 records (2,100 / 21).
        const std::int32_t count = reader.ReadInt32();
        // No writer gives a negative count.
        if (count < 0)
            return std::nullopt;
        // A damaged count reserves no more records than the bytes left can
        // hold; reading then stops at the end of the bytes.
        result.records.reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(count), reader.BytesLeft() / kMinBatchRecordBytes)));
        // A record cut short by the end of the bytes throws inside ReadRecord before push_back, so
        // only whole records are kept.
        for (std::int32_t i = 0; i < count; ++i)
            result.records.push_back(ReadRecord(reader));
    } catch (const platform::ArchiveException& error) {
        // Only running out of bytes is accepted, as an early end; any other archive error refuses
        // the whole file.
        if (error.m_cause != platform::ArchiveException::endOfFile)
            return std::nullopt;
        result.endsEarly = true;
    }
    return result;
}

std::vector<BatchFileRecord> BatchRecordsOf(const CITEMLIST& items) {
    std::vector<BatchFileRecord> records;
    records.reserve(items.GetCount());
    for (const auto& item : items)
        records.push_back(BatchFileRecord::Of(*item));
    return records;
}

BatchFileLoad ReadBatchFile(const QString& path) {
    BatchFileLoad load;
    // Only a regular file is read: a pipe or a device would block or never end.
    QFile file;
    // Either refusal leaves the status at CannotAccess; when no reason reached load.error, a fixed
    // one is put there.
    if (platform::RefuseSpecialFile(path, "batch file") || !platform::OpenRegularFile(file, path, &load.error)) {
        if (load.error.isEmpty())
            load.error = QStringLiteral("Not a regular file");
        return load;
    }
    // An oversized file counts as a wrong file, not an unreadable one, and is refused before any
    // byte is read.
    if (file.size() > kMaxBatchFileBytes) {
        load.status = BatchFileStatus::WrongFile;
        return load;
    }
    // One byte more than the limit tells a file that grew meanwhile.
    const QByteArray bytes = file.read(kMaxBatchFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        load.error = file.errorString();
        return load;
    }
    std::optional<BatchFileRecords> decoded;
    // More bytes than the limit means the file grew after the size check; decoded then stays empty
    // and the file is refused as wrong.
    if (bytes.size() <= kMaxBatchFileBytes)
        decoded = DecodeBatchFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                            static_cast<std::size_t>(bytes.size())));
    if (!decoded) {
        load.status = BatchFileStatus::WrongFile;
        return load;
    }
    load.status = BatchFileStatus::Ok;
    load.records = std::move(decoded->records);
    load.endsEarly = decoded->endsEarly;
    return load;
}

bool WriteBatchFile(const QString& path, std::span<const BatchFileRecord> records, QString* error) {
    const std::vector<std::uint8_t> bytes = EncodeBatchFile(records);
    // QSaveFile writes to a temporary file that commit renames over path; a failure before commit
    // discards the temporary file and leaves the old one as it was.
    QSaveFile file(path);
    const auto size = static_cast<qint64>(bytes.size());
    if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char*>(bytes.data()), size) != size ||
        !file.commit()) {
        if (error != nullptr)
            *error = file.errorString();
        return false;
    }
    return true;
}
