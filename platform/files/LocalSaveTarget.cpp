#include "platform/files/LocalSaveTarget.h"

#include "platform/files/FileSystemCalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace platform {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

}  // namespace

int ResolveSaveTarget(const std::string& path, std::string& target) {
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat status {};
        // A name that is missing, or that cannot be looked at, is saved to as
        // it stands: the open that follows says why it cannot be.
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            target = std::move(current);
            return 0;
        }
        std::vector<char> link(static_cast<std::size_t>(PATH_MAX) + 1);
        const ssize_t size = ::readlink(current.c_str(), link.data(), link.size());
        if (size < 0)
            return errno;
        if (size == 0)
            return ENOENT;
        if (static_cast<std::size_t>(size) >= link.size())
            return ENAMETOOLONG;
        const std::string named(link.data(), static_cast<std::size_t>(size));
        current = named.front() == '/' ? named : FolderOfPath(current) + '/' + named;
    }
    return ELOOP;
}

int CheckReplaceable(const std::string& path) {
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0)
        return 0;
    return errno == ENOENT ? 0 : errno;
}

}  // namespace platform
