#pragma once
// The file system calls of platform/files, recorded in the order they are
// made (which file or folder a sync was for, and whether a watched path was
// still there at that moment), with a rename that can be made to fail as one
// across file systems does.

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files/FileSystemCalls.h"

class RecordingFileCalls : public platform::FileSystemCalls {
public:
    struct Call {
        bool sync = false;  // else a rename
        dev_t device = 0;   // of the synced file or folder
        ino_t inode = 0;
        std::string from, to;  // of a rename
        bool watchedThere = false;
    };

    int Sync(int fd) override {
        struct stat status {};
        ::fstat(fd, &status);
        calls.push_back({true, status.st_dev, status.st_ino, {}, {}, WatchedThere()});
        return platform::FileSystemCalls::Sync(fd);
    }
    int Rename(const char* from, const char* to, bool replace) override {
        calls.push_back({false, 0, 0, from, to, WatchedThere()});
        if (from == crossDeviceFrom)
            return EXDEV;
        return platform::FileSystemCalls::Rename(from, to, replace);
    }

    // The index of the first sync of the file or folder at `path` (as it is
    // now) at or after `start`; -1 when there is none.
    int SyncOf(const std::string& path, std::size_t start = 0) const {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0)
            return -1;
        for (std::size_t i = start; i < calls.size(); ++i)
            if (calls[i].sync && calls[i].device == status.st_dev && calls[i].inode == status.st_ino)
                return static_cast<int>(i);
        return -1;
    }
    // The index of the last rename to `to` (the one that succeeded); -1
    // when there is none.
    int RenameTo(const std::string& to) const {
        for (std::size_t i = calls.size(); i-- > 0;)
            if (!calls[i].sync && calls[i].to == to)
                return static_cast<int>(i);
        return -1;
    }

    std::vector<Call> calls;
    std::string watched;          // a path each call notes the presence of
    std::string crossDeviceFrom;  // a rename from here fails with EXDEV

private:
    bool WatchedThere() const {
        struct stat status {};
        return !watched.empty() && ::lstat(watched.c_str(), &status) == 0;
    }
};
