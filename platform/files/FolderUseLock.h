#pragma once
// A lock file through which the users of one folder (copies of the program,
// or several objects of one) know of each other: every user holds it shared
// for as long as it uses the folder, and a user that would clean the folder
// up holds it alone only while no other user holds it at all.
//
// Open file description locks (F_OFD_SETLK): each open is a user of its own,
// also within one process; going from shared to alone and back is atomic,
// and a failed try keeps the shared hold. A file system that has no such
// locks leaves the lock unheld: Open then fails and TryAlone never succeeds,
// so nothing is cleaned up there.

#include <string>

namespace platform {

class FolderUseLock {
public:
    FolderUseLock() = default;
    ~FolderUseLock();
    FolderUseLock(const FolderUseLock&) = delete;
    FolderUseLock& operator=(const FolderUseLock&) = delete;

    // Opens (creating it 0600, never through a link) the lock file and holds
    // it shared, waiting while another user cleans up. False when it could
    // not; the lock is then not held.
    bool Open(const std::string& path);
    void Close();
    // Shared to alone without waiting: false (still shared) while another
    // user holds it.
    bool TryAlone();
    // Alone back to shared.
    void Share();

private:
    bool Set(short type, bool wait);
    int m_fd = -1;
    bool m_held = false;
};

}  // namespace platform
