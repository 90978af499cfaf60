#include "platform/files/LocalSaveFile.h"

#include "platform/files/FileSystemCalls.h"
#include "platform/files/LocalFileCalls.h"
#include "platform/files/LocalSaveTarget.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace platform {

namespace {

constexpr int kNameTries = 100;

// A hidden name in `folder` that no one else picks: a fixed prefix and eight
// random letters, as short for a long destination name as for a short one.
std::string TemporaryName(const std::string& folder) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = folder + "/.vespera-save-";
    for (int i = 0; i < 8; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kLetters - 1))];
    return name;
}

// Whether an unnamed file cannot be made there for want of support (an old
// kernel takes O_TMPFILE for O_DIRECTORY), not for a fault of the folder.
bool LacksUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Gives a name beside `folder`'s others to a file by `link` (a linkat of
// the file to the name given): 0 and the name in `named`, or the errno.
template <typename Link>
int LinkUnderTemporaryName(const std::string& folder, std::string& named, Link link) {
    for (int i = 0; i < kNameTries; ++i) {
        std::string name = TemporaryName(folder);
        if (link(name.c_str()) == 0) {
            named = std::move(name);
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

}  // namespace

LocalSaveFile::LocalSaveFile(std::string path) : path_(std::move(path)) {}

LocalSaveFile::~LocalSaveFile() { Cancel(); }

bool LocalSaveFile::Fail(int error) {
    error_ = qt_error_string(error);
    Cancel();
    return false;
}

bool LocalSaveFile::Open() {
    Cancel();
    error_.clear();
    if (path_.empty() || path_.back() == '/')
        return Fail(EISDIR);
    if (const int error = ResolveSaveTarget(path_, target_); error != 0)
        return Fail(error);
    if (const int error = CheckReplaceable(target_); error != 0)
        return Fail(error);
    // Readable as well, so that its bytes can be copied to a named file
    // where the unnamed one cannot be linked.
    fd_ = ::open(FolderOfPath(target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ < 0 && (!LacksUnnamedFiles(errno) || !OpenNamedTemporary()))
        return Fail(errno);
    struct stat existing {};
    if (::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(fd_, existing.st_mode & 07777) != 0)
        return Fail(errno);
    return true;
}

bool LocalSaveFile::OpenNamedTemporary() {
    const int error = LinkUnderTemporaryName(FolderOfPath(target_), temporary_, [this](const char* name) {
        fd_ = ::open(name, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        return fd_ >= 0 ? 0 : -1;
    });
    errno = error;
    return error == 0;
}

bool LocalSaveFile::Write(const char* bytes, std::size_t size) {
    if (fd_ < 0)
        return Fail(EBADF);
    if (const std::error_code error = WriteAll(fd_, bytes, size))
        return Fail(error.value());
    return true;
}

// Gives the unnamed file a hidden name in its folder, for the rename: by its
// descriptor where the kernel allows that, else through /proc, else (no
// /proc, as in some containers) by copying its bytes into a named file.
int LocalSaveFile::NameUnnamedFile() {
    const std::string folder = FolderOfPath(target_);
    const int fd = fd_;
    if (LinkUnderTemporaryName(folder, temporary_, [fd](const char* name) {
            errno = CurrentFileSystemCalls().LinkByDescriptor(fd, name);
            return errno == 0 ? 0 : -1;
        }) == 0)
        return 0;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (LinkUnderTemporaryName(folder, temporary_, [&self](const char* name) {
            return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW);
        }) == 0)
        return 0;
    return CopyIntoNamedTemporary();
}

// The unnamed file's bytes and permissions, copied into a named temporary
// that takes its place; the error of the copy when it fails.
int LocalSaveFile::CopyIntoNamedTemporary() {
    const int unnamed = std::exchange(fd_, -1);
    struct stat status {};
    int error = ::fstat(unnamed, &status) == 0 ? 0 : errno;
    if (error == 0 && !OpenNamedTemporary())
        error = errno;
    if (error == 0 && ::fchmod(fd_, status.st_mode & 07777) != 0)
        error = errno;
    std::vector<char> block(1 << 20);
    for (off_t offset = 0; error == 0;) {
        const ssize_t got = ::pread(unnamed, block.data(), block.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        error = WriteAll(fd_, block.data(), static_cast<std::size_t>(got)).value();
        offset += got;
    }
    ::close(unnamed);
    return error != 0 ? error : SyncFile(fd_);
}

bool LocalSaveFile::Commit() {
    if (fd_ < 0)
        return Fail(EBADF);
    // A sync that fails for want of space or for an input/output error
    // means the bytes may not be there.
    if (const int error = SyncFile(fd_); error != 0)
        return Fail(error);
    if (temporary_.empty()) {
        if (const int error = NameUnnamedFile(); error != 0)
            return Fail(error);
    }
    if (::close(std::exchange(fd_, -1)) != 0)
        return Fail(errno);
    if (const int error = CurrentFileSystemCalls().Rename(temporary_.c_str(), target_.c_str(), true); error != 0)
        return Fail(error);
    temporary_.clear();
    // The rename is undone by a crash until the folder is on disk.
    if (const int error = SyncFolderOf(target_); error != 0)
        return Fail(error);
    return true;
}

void LocalSaveFile::Cancel() {
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    if (!temporary_.empty())
        ::unlink(std::exchange(temporary_, std::string()).c_str());
}

}  // namespace platform
