#pragma once
// The folder the Open and Save As dialogs start in: the folder of the last
// file opened or saved through either of them, kept in the profile (section
// "FILEDIALOG", value "FOLDER") across starts, as the desktop's dialogs
// remember the last folder of a program. A folder that is gone, or none
// stored, gives the pictures folder. The system's own areas (/proc, /sys,
// /dev) are never kept: their files are no pictures, and a dialog listing
// them may read one that never ends (/proc/kmsg). Read at start-up, written
// at exit.

#include <QString>

namespace platform {
class ProfileStore;
}

class DialogFolder {
public:
    void Read(const platform::ProfileStore& store);
    void Write(platform::ProfileStore& store) const;

    // Remembers the folder of `usedFile`, a file chosen in a dialog and then
    // opened or saved.
    void Remember(const QString& usedFile);

    // Where a dialog opens now: the remembered folder while it exists, else
    // the pictures folder, else the home folder.
    QString StartFolder() const;

private:
    QString folder_;
};
