#pragma once
// The calls by which a written file is made durable and put in place: the
// sync of a file or a folder, the link that names an unnamed file and the
// rename. They go through one object that a test may replace, to see which
// calls are made in which order or to make one fail as a system would (a
// rename across file systems, a kernel that refuses a link by descriptor).
//
// And the steps built on them: a file is synced before it takes its name,
// and the folder after, so that a crash never leaves the name pointing at a
// file whose bytes were lost, nor undoes a rename that was reported done.

#include <string>

namespace platform {

class FileSystemCalls {
public:
    virtual ~FileSystemCalls() = default;
    // fsync(fd): 0, or the errno of the failure.
    virtual int Sync(int fd);
    // Renames `from` to `to`: over an existing file when `replace` is set,
    // else never over anything (RenameLocalNoReplace). 0, or the errno.
    virtual int Rename(const char* from, const char* to, bool replace);
    // Names the unnamed file open as `fd` (O_TMPFILE) `name`: linkat with
    // AT_EMPTY_PATH, which kernels before 6.10 allow only with
    // CAP_DAC_READ_SEARCH. 0, or the errno.
    virtual int LinkByDescriptor(int fd, const char* name);
};

// The calls in use: the system's, unless a test put others in place.
FileSystemCalls& CurrentFileSystemCalls();

// While it lives, `calls` stand in for the system's (tests only; made and
// dropped while no other thread touches files).
class ScopedFileSystemCalls {
public:
    explicit ScopedFileSystemCalls(FileSystemCalls& calls);
    ~ScopedFileSystemCalls();
    ScopedFileSystemCalls(const ScopedFileSystemCalls&) = delete;
    ScopedFileSystemCalls& operator=(const ScopedFileSystemCalls&) = delete;

private:
    FileSystemCalls* previous_;
};

// Syncs an open file. 0, or the errno of a failure that means the bytes may
// not be on disk; a file system that cannot sync (EINVAL) keeps the file as
// written and counts as synced.
int SyncFile(int fd);

// Syncs the folder that holds `path` (its last component's folder), so that
// a name given or taken there outlives a crash. 0 or the errno, as SyncFile;
// a folder this user cannot open for reading is not synced.
int SyncFolderOf(const std::string& path);

// Renames `from` to `to` as above, then syncs the folder of `to`; `from` is
// a complete file that was synced. 0, or the errno of the first failure
// (when the folder's sync failed, the file is at `to`).
int RenameDurably(const std::string& from, const std::string& to, bool replace);

// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string FolderOfPath(const std::string& path);

}  // namespace platform
