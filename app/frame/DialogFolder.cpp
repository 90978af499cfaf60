#include "app/frame/DialogFolder.h"

#include "platform/paths/Paths.h"
#include "platform/profile/ProfileStore.h"
#include "platform/shellns/MountTable.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kSection = QStringLiteral("FILEDIALOG");
const QString kFolder = QStringLiteral("FOLDER");

// The folder is one of the system's areas or lies in one, by its name or by
// where its links lead.
bool IsSystemArea(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    for (const QString& area : {QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev")}) {
        if (platform::shellns::IsPathAtOrBelow(QDir::cleanPath(folder), area) ||
            (!canonical.isEmpty() && platform::shellns::IsPathAtOrBelow(canonical, area)))
            return true;
    }
    return false;
}
}  // namespace

void DialogFolder::Read(const platform::ProfileStore& store) {
    folder_ = store.GetString(kSection, kFolder, QString());
    if (IsSystemArea(folder_))
        folder_.clear();
}

void DialogFolder::Write(platform::ProfileStore& store) const {
    // A run that chose nothing leaves the stored folder as it was.
    if (!folder_.isEmpty())
        store.WriteString(kSection, kFolder, folder_);
}

void DialogFolder::Remember(const QString& usedFile) {
    if (usedFile.isEmpty())
        return;
    const QString folder = QFileInfo(usedFile).absolutePath();
    if (!IsSystemArea(folder))
        folder_ = folder;
}

QString DialogFolder::StartFolder() const {
    // Only an absolute path names a folder: a relative one would be taken
    // from the working directory, which is what the dialogs must not use.
    if (!folder_.isEmpty() && QDir::isAbsolutePath(folder_) && QFileInfo(folder_).isDir())
        return folder_;
    const QString pictures = platform::PicturesFolder();
    return pictures.isEmpty() ? QDir::homePath() : pictures;
}
