// CMapStringToObPlus: its folder, its archive files, the load and the save.
#include <QDebug>
#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "browser/cache/ThumbCache.h"
#include "browser/cells/ThumbCacheLock.h"
#include "platform/archive/ArchiveException.h"
#include "platform/archive/ArchiveFile.h"
#include "platform/files/FolderEntries.h"
#include "platform/files/LocalFileName.h"
#include "platform/files/RegularFile.h"
#include "platform/paths/Paths.h"

namespace {

// The largest archive and index read back; ours are far smaller.
constexpr std::uint64_t kMaxArchiveBytes = std::uint64_t{1} << 30;
// 64 MiB is the read limit Load passes for the index file; archives are read with the 1 GiB limit
// above.
constexpr std::uint64_t kMaxIndexBytes = std::uint64_t{64} << 20;

// Every system call and platform file call in this file takes its path in this local form.
std::string Native(const QString& path) { return platform::LocalFilePath(path); }

// The folder exists as a real folder (not a link) of this user, mode 0700;
// made so when missing.
bool EnsurePrivateFolder(const QString& folder) {
    const std::string native = Native(folder);
    struct stat st {};
    // lstat, not stat, so a symbolic link at the path is judged as itself and fails the folder
    // test below instead of being followed.
    if (::lstat(native.c_str(), &st) != 0) {
        // A missing folder is made with mode 0700, then examined again so the checks below see
        // what was actually created.
        if (::mkdir(native.c_str(), 0700) != 0 || ::lstat(native.c_str(), &st) != 0)
            return false;
    }
    // A plain file, a link or a folder of another user is refused, never repaired.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // Wrong permission bits on our own folder are set right with chmod; only a failing chmod fails
    // the call.
    return (st.st_mode & 0777) == 0700 || ::chmod(native.c_str(), 0700) == 0;
}

// A folder key's own path: without its final '/', except the root.
QString FolderPath(const QString& folder) {
    // Example: "/a/b/" gives "/a/b", while "/" keeps its slash because its size is 1.
    if (folder.size() > 1 && folder.endsWith(u'/'))
        return folder.chopped(1);
    return folder;
}

}  // namespace

QString DefaultThumbCacheFolder() {
    const QString base = platform::PrivateCacheFolder();
    // Empty when the platform gives no private cache folder; the name is joined to the base
    // without adding a separator.
    return base.isEmpty() ? QString() : base + QStringLiteral("QVIMGBRW_QZTHM");
}

QString LegacyThumbCacheFile() {
    const QString base = platform::PrivateCacheFolder();
    return base.isEmpty() ? QString() : base + QStringLiteral("QVIMGBRW_TBCCH");
}

bool CMapStringToObPlus::Open(const QString& cacheFolder) {
    // The lock is held so no other thread sees the folder while it is replaced.
    std::lock_guard lock(g_csThumbCache);
    // Cleared first, so a refused folder leaves no folder at all rather than the previous one.
    m_strCacheFolder.clear();
    // Only an absolute path without a trailing slash passes: "/home/u/cache" is accepted, "cache"
    // and "/home/u/cache/" are not.
    if (!cacheFolder.startsWith(u'/') || cacheFolder.endsWith(u'/') || !EnsurePrivateFolder(cacheFolder))
        return false;
    m_strCacheFolder = cacheFolder;
    // Without the lock the cache works all the same; it only never cleans up.
    if (!m_useLock.Open(Native(cacheFolder + QStringLiteral("/QVIMGBRW.LCK"))))
        qWarning("thumbnail cache: no lock on the cache folder; orphaned archives stay");
    return true;
}

void CMapStringToObPlus::Close() {
    // m_csFiles is taken before g_csThumbCache, the same order as a save in LoadOrSave, so Close
    // waits for a running Save.
    std::lock_guard files(m_csFiles);
    std::lock_guard lock(g_csThumbCache);
    RemoveAll();
    m_mapArchives.clear();
    m_saved.clear();
    m_strCacheFolder.clear();
    m_useLock.Close();
    m_nextTrimAt = m_trimAt;
}

int CMapStringToObPlus::FirstFreeNumber() const {
    std::set<int> taken;
    for (const auto& entry : m_mapArchives)
        taken.insert(entry.second);
    // The lowest positive number neither held by a known folder nor present on disk; with 1 and 3
    // taken and a file 2 on disk, the result is 4.
    for (int number = 1;; ++number) {
        struct stat st {};
        // The disk check keeps a number written by another run, not yet in this run's index, from
        // being reused.
        if (!taken.contains(number) && ::lstat(Native(ArchiveFilePath(m_strCacheFolder, number)).c_str(), &st) != 0)
            return number;
    }
}

// A folder gets its number the first time it is written and keeps it; callers hold g_csThumbCache,
// as WriteFolder does.
int CMapStringToObPlus::ArchiveNumberFor(const QString& folder) {
    const auto found = m_mapArchives.find(folder);
    if (found != m_mapArchives.end())
        return found->second;
    const int number = FirstFreeNumber();
    m_mapArchives[folder] = number;
    return number;
}

std::optional<CellArchive> CMapStringToObPlus::ReadArchive(int number) const {
    const QString path = ArchiveFilePath(m_strCacheFolder, number);
    if (platform::RefuseSpecialFile(path, "thumbnail cache"))
        return std::nullopt;
    const auto bytes = platform::ReadArchiveFile(Native(path), kMaxArchiveBytes);
    if (!bytes)
        return std::nullopt;
    // An empty file counts as an empty archive, not a failure.
    if (bytes->empty())
        return CellArchive{};
    try {
        return ReadCellArchiveContents(*bytes);
    } catch (...) {
        return std::nullopt;
    }
}

CellRef CMapStringToObPlus::ReadArchiveElement(int number, const ElementSpan& span, const QString& path) const {
    // Only the element's byte range is read, so one cell loads without reading the whole archive;
    // a failed read or parse gives nullptr.
    const auto bytes =
        platform::ReadArchiveFileRange(Native(ArchiveFilePath(m_strCacheFolder, number)), span.offset, span.length);
    if (!bytes)
        return nullptr;
    try {
        return ReadCellElement(*bytes, span, path);
    } catch (...) {
        return nullptr;
    }
}

bool CMapStringToObPlus::WriteFolder(const Collection& collection) {
    // What is to be written, under the lock: the archive, what it holds, and
    // the records of the cells it does not hold yet, each taken with its
    // revision at once.
    int number = 0;
    std::optional<SavedArchive> saved;
    std::vector<std::pair<QString, Entry>> unsaved;
    {
        std::lock_guard lock(g_csThumbCache);
        number = ArchiveNumberFor(collection.folder);
        const auto known = m_saved.find(collection.folder);
        if (known != m_saved.end())
            saved = known->second;
        for (const auto& [key, entry] : collection.entries)
            if (entry.savedRevision != entry.cell->RecordRevision())
                unsaved.emplace_back(key, entry);
    }
    // Nothing changed since the last write: the archive stays as it is and counts as written.
    if (unsaved.empty())
        return true;
    // Each cell's revision is taken under the lock in the same step as its record bytes, so the
    // two always match.
    const auto recordsOf = [](const std::vector<std::pair<QString, Entry>>& entries,
                              std::vector<std::uint64_t>& revisions) {
        std::vector<CellElement> elements;
        elements.reserve(entries.size());
        for (const auto& [key, entry] : entries) {
            std::lock_guard lock(g_csThumbCache);
            revisions.push_back(entry.cell->RecordRevision());
            elements.push_back(CellElement{key, CellRecordBytes(*entry.cell)});
        }
        return elements;
    };
    // Appending needs a known non-empty archive whose count bytes, passed as the head, keep their
    // length after growing; otherwise the whole file is rewritten.
    bool appendable = saved && saved->count > 0 && saved->count + unsaved.size() < 0x3FFFFFFE &&
                      CellCountBytes(saved->count).size() == CellCountBytes(saved->count + unsaved.size()).size();
    // Appending only adds elements, so a cell whose key the archive already holds forces a whole
    // rewrite.
    for (const auto& entry : unsaved)
        appendable = appendable && !saved->elements.contains(entry.first);

    const QString archive = ArchiveFilePath(m_strCacheFolder, number);
    SavedArchive now;
    std::vector<std::uint64_t> revisions;
    // The entries whose records went to disk, in the order of revisions.
    const std::vector<std::pair<QString, Entry>>* recorded = &unsaved;
    try {
        bool appended = false;
        if (appendable)
            appended = AppendToArchive(archive, *saved, recordsOf(unsaved, revisions), now);
        if (!appended) {
            // Written whole: every collected record, then the old archive's others.
            revisions.clear();
            // recorded now points at all entries, so revisions[i] lines up with the entries
            // written whole.
            recorded = &collection.entries;
            if (!WriteWholeArchive(number, collection.folder, recordsOf(collection.entries, revisions), now)) {
                std::lock_guard lock(g_csThumbCache);
                m_saved.erase(collection.folder);  // not as known any more
                return false;
            }
        }
    } catch (...) {
        return false;  // the JPEG compression of a cell failed: nothing was written
    }
    std::lock_guard lock(g_csThumbCache);
    // The new layout replaces the known one only after a successful write.
    m_saved[collection.folder] = std::move(now);
    for (std::size_t i = 0; i < recorded->size(); ++i) {
        const auto& [key, collected] = (*recorded)[i];
        const auto found = m_map.find(key);
        // A cell is marked saved only if the map still holds the same cell at the revision whose
        // bytes were written; a cell changed meanwhile stays unsaved for the next Save.
        if (found != m_map.end() && found->second.cell == collected.cell &&
            found->second.cell->RecordRevision() == revisions[i])
            found->second.savedRevision = revisions[i];
    }
    return true;
}

bool CMapStringToObPlus::AppendToArchive(const QString& archive, const SavedArchive& saved,
                                         const std::vector<CellElement>& elements, SavedArchive& now) {
    ElementSpans spans;
    // The new elements are laid out after the old saved.size bytes, counted on from saved.count;
    // spans receives their positions.
    const std::vector<std::uint8_t> tail = AppendedCellElements(elements, saved.count, saved.size, spans);
    const std::vector<std::uint8_t> head = CellCountBytes(saved.count + elements.size());
    if (m_writeHook)
        m_writeHook(archive);
    const platform::AppendResult result = platform::AppendToArchiveFile(Native(archive), saved.size, tail, head);
    // Any other result makes WriteFolder fall back to writing the archive whole.
    if (result != platform::AppendResult::appended)
        return false;
    m_bytesWritten += tail.size() + head.size();
    // now starts as a copy of the old layout and grows by the new spans, count and tail size.
    now = saved;
    now.elements.merge(spans);
    now.count += elements.size();
    now.size += tail.size();
    return true;
}

bool CMapStringToObPlus::WriteWholeArchive(int number, const QString& folder, std::vector<CellElement> elements,
                                           SavedArchive& now) {
    now = SavedArchive{};
    std::set<QString> taken;
    for (const CellElement& element : elements)
        taken.insert(element.path);
    // The old archive's entries of files that exist, which the new records
    // do not replace.
    if (std::optional<CellArchive> old = ReadArchive(number)) {
        for (auto& [key, cell] : old->entries)
            if (FolderViewOfPath(key) == folder && !taken.contains(key) && PathExists(key)) {
                taken.insert(key);
                elements.push_back(CellElement{key, CellRecordBytes(*cell)});
            }
    }
    const QString archive = ArchiveFilePath(m_strCacheFolder, number);
    const std::vector<std::uint8_t> bytes = WriteCellElements(elements, now.elements);
    if (m_writeHook)
        m_writeHook(archive);
    // The bytes are counted before the write, so a failed write adds to m_bytesWritten too.
    m_bytesWritten += bytes.size();
    if (!platform::WriteArchiveFile(Native(archive), bytes))
        return false;
    now.count = elements.size();
    now.size = bytes.size();
    return true;
}

bool CMapStringToObPlus::LoadOrSave(const QString& legacyPath, bool save) {
    // Only a save takes m_csFiles, and always before g_csThumbCache; a load takes the main lock
    // alone.
    std::unique_lock files(m_csFiles, std::defer_lock);
    if (save)
        files.lock();
    std::lock_guard lock(g_csThumbCache);
    try {
        return save ? Save() : Load(legacyPath);
    } catch (...) {
        return false;
    }
}

bool CMapStringToObPlus::Load(const QString& legacyPath) {
    if (!HasFolder())
        return false;
    m_saved.clear();  // another run may have written the archives since
    // An existing folder holds the archive layout, and its index maps folders to archive numbers.
    if (PathExists(m_strCacheFolder)) {
        const QString index = m_strCacheFolder + QStringLiteral("/QVIMGBRWS.IND");
        if (platform::RefuseSpecialFile(index, "thumbnail cache"))
            return false;
        const auto bytes = platform::ReadArchiveFile(Native(index), kMaxIndexBytes);
        if (!bytes)
            return false;
        try {
            // Numbers from the index overwrite numbers already given to the same folder in this
            // run.
            for (const auto& [folder, number] : ReadCacheIndex(*bytes, m_strCacheFolder))
                m_mapArchives[folder] = number;
        } catch (const platform::ArchiveException&) {
            return false;
        }
        // Archives that the index does not name are deleted, but only when this process is the
        // folder's only user.
        RemoveOrphanedArchives();
        return true;
    }
    // No cache folder: the cells of the legacy single file come into memory.
    bool read = false;
    if (!legacyPath.isEmpty()) {
        if (const auto bytes = platform::ReadArchiveFile(Native(legacyPath), kMaxArchiveBytes)) {
            try {
                for (auto& [key, cell] : ReadCellArchive(*bytes))
                    if (!m_map.contains(key))
                        Store(key, Entry{std::move(cell), kUnsaved});
                read = true;
            } catch (const platform::ArchiveException&) {
            }
        }
    }
    // The folder is made even without a legacy file, and the result is true only when both the
    // read and the creation succeed.
    const bool created = EnsurePrivateFolder(m_strCacheFolder);
    return read && created;
}

bool CMapStringToObPlus::Save() {
    // The folder is checked again, since it may have gone after Open.
    if (!HasFolder() || !EnsurePrivateFolder(m_strCacheFolder))
        return false;
    std::map<QString, Collection> groups;
    // Cells of files that no longer exist are left out of every group and never written.
    for (const auto& [key, entry] : m_map)
        if (PathExists(key)) {
            Collection& group = groups[FolderOfPath(key)];
            group.folder = FolderOfPath(key);
            group.entries.emplace_back(key, entry);
        }

    bool allWritten = true;
    // Every group is written even after a failure; allWritten remembers that one failed.
    for (const auto& [folder, group] : groups)
        allWritten = WriteFolder(group) && allWritten;

    // The index keeps the folders that still exist; the archives of the
    // others are deleted.
    ArchiveNumbers index;
    for (const auto& [folder, number] : m_mapArchives) {
        // Folder keys end with '/', which FolderPath removes for the existence check.
        if (PathExists(FolderPath(folder))) {
            index[folder] = number;
        } else {
            // The vanished folder's archive is deleted and its known layout dropped; its number
            // stays in m_mapArchives.
            platform::DeleteArchiveFile(Native(ArchiveFilePath(m_strCacheFolder, number)));
            m_saved.erase(folder);
        }
    }
    const std::vector<std::uint8_t> indexBytes = WriteCacheIndex(index, m_strCacheFolder);
    m_bytesWritten += indexBytes.size();
    const bool indexWritten =
        platform::WriteArchiveFile(Native(m_strCacheFolder + QStringLiteral("/QVIMGBRWS.IND")), indexBytes);
    // Orphans are removed only once the new index is on disk.
    if (indexWritten)
        RemoveOrphanedArchives();
    return allWritten && indexWritten;
}

void CMapStringToObPlus::RemoveOrphanedArchives() {
    // Another user may be writing an archive its index does not name yet,
    // or read one later: only the folder's only user cleans up.
    if (!m_useLock.TryAlone())
        return;
    std::set<int> named;
    for (const auto& entry : m_mapArchives)
        named.insert(entry.second);
    for (const QString& name : platform::NonFolderEntryNames(m_strCacheFolder)) {
        const QString path = m_strCacheFolder + u'/' + name;
        const std::optional<int> number = ArchiveNumberOf(path, m_strCacheFolder);
        // Entries for which ArchiveNumberOf gives no number are left alone.
        if (number && !named.contains(*number))
            platform::DeleteArchiveFile(Native(path));
    }
    // The exclusive hold that TryAlone took ends here with Share.
    m_useLock.Share();
}
