/*
 * Builds the output path of one batch item from its source path, target size and the run's
 * options, then sorts the path into a BatchOutputKind. Whether a path is taken is asked of a
 * predicate: by default only the file system, or the caller's own, which may also count outputs
 * that are planned but not yet written. The overwrite policy is applied first, then the folder is
 * checked, then whether the output is the source itself. Nothing is written here; only stat, lstat
 * and std::filesystem lookups touch the disk.
 */
#include "batch/BatchOutputName.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "batch/BatchIds.h"
#include "batch/BatchRun.h"
#include "platform/files/LocalFileName.h"
#include "platform/paths/Paths.h"
#include "platform/resources/StringTable.h"

namespace fs = std::filesystem;

namespace {

fs::path FsPath(const QString& path) { return fs::path(platform::LocalFilePath(path)); }

QString OutputExtension(int format, const QString& sourceExtension) {
    switch (format) {
    case 0:
        return sourceExtension;
    case 1:
        return QStringLiteral(".jpg");
    case 2:
        return QStringLiteral(".tif");
    case 3:
        return QStringLiteral(".bmp");
    case 4:
        return QStringLiteral(".png");
    default:
        // An unknown format gives no extension at all, so the path simply ends at the title.
        return {};
    }
}

QString ResizedSuffix(int width, int height) {
    // The suffix's text comes from the string table and takes the width, then the height.
    return QString::asprintf(platform::LoadResString(IDS_RESIZED_TO).toUtf8().constData(), width, height);
}

// The folder of a path without its trailing separator; a lone "/" stays.
QString FolderToTest(const QString& dir) {
    // For example "/photos/" becomes "/photos". An empty folder, as for a bare file name, stays
    // empty and IsFolder then answers false.
    if (dir.size() > 1 && dir.endsWith(u'/'))
        return dir.chopped(1);
    return dir;
}

bool IsFolder(const QString& path) {
    struct stat st {};
    // stat follows links, so a link that names a folder counts as a folder.
    return !path.isEmpty() && ::stat(platform::LocalFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

QString BatchOutputExtension(const QString& source, const BatchOptions& options) {
    return OutputExtension(options.outFormat, platform::SplitPath(source).ext);
}

bool HasOutputFolder(const QString& outputPath) {
    const platform::PathParts parts = platform::SplitPath(outputPath);
    return IsFolder(FolderToTest(parts.drive + parts.dir));
}

bool EntryExists(const QString& path) {
    struct stat st {};
    // lstat looks at the entry itself and never at what a link names.
    return ::lstat(platform::LocalFileName(path).constData(), &st) == 0;
}

bool IsSameFile(const QString& a, const QString& b) {
    std::error_code error;
    // weakly_canonical resolves only the part of the path that exists, so an output that has not
    // been written yet can still be compared. Any error falls back to comparing the two strings as
    // written.
    const fs::path canonicalA = fs::weakly_canonical(FsPath(a), error);
    if (error)
        return a == b;
    const fs::path canonicalB = fs::weakly_canonical(FsPath(b), error);
    if (error)
        return a == b;
    if (canonicalA == canonicalB)
        return true;
    // equivalent catches one file reached through two names. It fails when either path does not
    // exist, and that counts as not the same.
    return fs::equivalent(canonicalA, canonicalB, error) && !error;
}

BatchOutput MakeBatchOutputName(const QString& source, int width, int height, const BatchOptions& options,
                                int lastUniqueNumber) {
    return MakeBatchOutputName(source, width, height, options, lastUniqueNumber, EntryExists);
}

BatchOutput MakeBatchOutputName(const QString& source, int width, int height, const BatchOptions& options,
                                int lastUniqueNumber, const std::function<bool(const QString&)>& isTaken) {
    const platform::PathParts parts = platform::SplitPath(source);
    QString base;
    if (options.sameFolder) {
        base = parts.drive + parts.dir + parts.name;
    } else {
        QString folder = options.outFolder;
        // An empty output folder gets no separator, so the base is the bare title.
        if (!folder.isEmpty() && !folder.endsWith(u'/'))
            folder += u'/';
        base = folder + parts.name;
    }
    if (options.sameFolder || options.newName)
        base += ResizedSuffix(width, height);
    const QString path = base + OutputExtension(options.outFormat, parts.ext);

    // The built path is split again, so a unique number goes after the suffix and before the
    // extension: if "/out/cat.jpg" is taken, "/out/cat_1.jpg" is tried next, then "_2", and so on.
    const platform::PathParts out = platform::SplitPath(path);
    BatchOutput result{BatchOutputKind::New, path};
    if (isTaken(path)) {
        switch (options.overwriteMethod) {
        case 0:
            return {BatchOutputKind::Skip, path};
        case 2: {
            result.kind = BatchOutputKind::NoFreeName;
            const QString stem = out.drive + out.dir + out.name;
            // A lastUniqueNumber of 0 or less tries nothing and leaves NoFreeName with the taken
            // path.
            for (int n = 1; n <= lastUniqueNumber; ++n) {
                const QString candidate = stem + QString::asprintf("_%d", n) + out.ext;
                if (!isTaken(candidate)) {
                    result = {BatchOutputKind::New, candidate};
                    break;
                }
            }
            break;
        }
        default:  // 1 and values outside the policy's range replace the file
            result.kind = BatchOutputKind::Replace;
            break;
        }
    }
    // Skip has already returned above, so it is never checked for a folder. Every other kind that
    // lacks a folder becomes NoFolder.
    if (!HasOutputFolder(result.path))
        return {BatchOutputKind::NoFolder, result.path};
    // NoFreeName keeps its kind, since its path is only the taken one.
    if (result.kind != BatchOutputKind::NoFreeName && IsSameFile(result.path, source))
        return {BatchOutputKind::IsSource, result.path};
    return result;
}
