/*
 * Routes sync, rename and link-by-descriptor through one replaceable FileSystemCalls object. An
 * atomic pointer holds the replacement, and null means the system's calls. Each scope object
 * installs its calls and restores the previous pointer, so nested scopes must end in reverse
 * order. RenameDurably renames and then syncs the destination folder through these calls.
 */
#include "platform/files/FileSystemCalls.h"

#include "platform/files/LocalFileCalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace platform {

namespace {

FileSystemCalls& SystemCalls() {
    static FileSystemCalls calls;
    return calls;
}

std::atomic<FileSystemCalls*> g_current{nullptr};

}  // namespace

int FileSystemCalls::Sync(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

int FileSystemCalls::Rename(const char* from, const char* to, bool replace) {
    if (!replace)
        return RenameLocalNoReplace(from, to);
    return std::rename(from, to) == 0 ? 0 : errno;
}

int FileSystemCalls::LinkByDescriptor(int fd, const char* name) {
    // The empty path with AT_EMPTY_PATH makes linkat name the file open as fd itself.
    return ::linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0 ? 0 : errno;
}

FileSystemCalls& CurrentFileSystemCalls() {
    FileSystemCalls* calls = g_current.load();
    return calls != nullptr ? *calls : SystemCalls();
}

ScopedFileSystemCalls::ScopedFileSystemCalls(FileSystemCalls& calls) : previous_(g_current.exchange(&calls)) {}

ScopedFileSystemCalls::~ScopedFileSystemCalls() { g_current.store(previous_); }

int SyncFile(int fd) {
    const int error = CurrentFileSystemCalls().Sync(fd);
    // EINVAL is mapped to 0 here, not in Sync, so a replaced Sync can still report it.
    return error == EINVAL ? 0 : error;
}

std::string FolderOfPath(const std::string& path) {
    // Examples: "/a/b" gives "/a", "/x" gives "/", and "x" gives ".".
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

int SyncFolderOf(const std::string& path) {
    const int fd = ::open(FolderOfPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder this user may write but not read cannot be opened to be
    // synced; what was renamed in it stays renamed.
    if (fd < 0)
        return errno == EACCES ? 0 : errno;
    // The descriptor is closed whatever the sync returned.
    const int error = SyncFile(fd);
    ::close(fd);
    return error;
}

int RenameDurably(const std::string& from, const std::string& to, bool replace) {
    if (const int error = CurrentFileSystemCalls().Rename(from.c_str(), to.c_str(), replace); error != 0)
        return error;
    // The folder of `to` is synced because that is where the new name was written.
    return SyncFolderOf(to);
}

}  // namespace platform
