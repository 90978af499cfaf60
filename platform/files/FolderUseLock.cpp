/*
 * Keeps one open file description lock on a lock file: Open takes it shared and waits for it;
 * TryAlone tries exclusive without waiting; Share goes back to shared; Close drops both the
 * descriptor and the lock. m_held gates TryAlone and Share, so after a failed Open they do
 * nothing.
 */
#include "platform/files/FolderUseLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

FolderUseLock::~FolderUseLock() { Close(); }

bool FolderUseLock::Open(const std::string& path) {
    // Closing first means a second Open does not leak the earlier descriptor or its hold.
    Close();
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    struct stat st {};
    // Anything but a regular file is refused; O_NONBLOCK keeps the open of a FIFO from blocking.
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return false;
    }
    m_held = Set(F_RDLCK, true);
    return m_held;
}

void FolderUseLock::Close() {
    if (m_fd >= 0)
        ::close(m_fd);  // releases the lock
    m_fd = -1;
    m_held = false;
}

bool FolderUseLock::TryAlone() { return m_held && Set(F_WRLCK, false); }

void FolderUseLock::Share() {
    if (m_held)
        Set(F_RDLCK, true);
}

bool FolderUseLock::Set(short type, bool wait) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file
    for (;;) {
        if (::fcntl(m_fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0)
            return true;
        // When a signal interrupts the wait, the same request is retried.
        if (errno != EINTR)
            return false;
    }
}

}  // namespace platform
