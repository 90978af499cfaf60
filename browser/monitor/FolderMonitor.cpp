#include "browser/monitor/FolderMonitor.h"
#include "platform/files/RegularFile.h"

#include "platform/resources/CommandIds.h"

#include <QtGlobal>

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <optional>
#include <set>

namespace {

// How long the folder must stay unchanged before a change asks for the
// browser's Refresh first.
constexpr int kQuietMs = 2000;

// How often a missing folder's watch above it is moved down before the
// monitor gives up awaiting it.
constexpr int kAwaitRounds = 64;

// The folder itself when it exists, else the nearest folder above it that
// does (the root at last).
QString NearestExistingFolder(const QString& folder) {
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (platform::KindOfFile(path) != platform::FileKind::Folder) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    return path;
}

// Whether the log has not named `folder` yet; from now on it has.
bool FirstReportOf(const QString& folder) {
    static std::mutex mutex;
    static std::set<QString> reported;
    std::lock_guard lock(mutex);
    return reported.insert(folder).second;
}

}  // namespace

CFolderMonitor::CFolderMonitor(std::shared_ptr<platform::CommandPort> mainWindow)
    : mainWindow_(std::move(mainWindow)) {}

CFolderMonitor::~CFolderMonitor() {
    {
        std::lock_guard lock(mutex_);
        requests_.quit = true;
    }
    watch_.Wake();
    if (thread_.joinable())
        thread_.join();
}

bool CFolderMonitor::Start() {
    if (thread_.joinable() || !watch_.IsValid())
        return false;
    thread_ = std::thread([this] { ThreadProc(); });
    return true;
}

void CFolderMonitor::SetFolder(const QString& path, CThumbsBrowser* browser) {
    {
        std::lock_guard lock(mutex_);
        requests_.newFolder = true;
        requests_.folder = MonitoredFolder{path, browser};
    }
    watch_.Wake();
}

void CFolderMonitor::StopWatching() {
    {
        std::lock_guard lock(mutex_);
        requests_.stopWatching = true;
    }
    watch_.Wake();
}

CFolderMonitor::Requests CFolderMonitor::TakeRequests() {
    std::lock_guard lock(mutex_);
    Requests taken = std::move(requests_);
    requests_ = Requests{};
    requests_.quit = taken.quit;  // quitting stays asked for
    return taken;
}

std::int64_t CFolderMonitor::NowMs() const {
    if (now_)
        return now_();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CFolderMonitor::ThreadProc() {
    try {
        // Quiet until the first change; quiet again once kQuietMs pass
        // without the wait ending for anything.
        bool quiet = true;
        std::optional<std::int64_t> lastEnd;  // when the last wait ended for something
        for (;;) {
            const platform::FolderWatch::WaitResult result = watch_.Wait(-1);
            // The kernel ends the watch of a folder that is deleted.
            watching_.store(WatchesFolder());
            if (result.failed)
                break;
            if (!result.Any())
                continue;
            const std::int64_t now = NowMs();
            if (lastEnd && now - *lastEnd >= kQuietMs)
                quiet = true;
            lastEnd = now;
            Requests requests = TakeRequests();
            if (requests.quit)
                break;
            if (requests.stopWatching) {
                watch_.Unwatch();
                awaiting_ = false;
            }
            // A change of the folder that is being replaced is of no interest.
            else if (result.changed && !requests.newFolder && awaiting_)
                OnAwaitedChange(quiet);
            else if (result.changed && !requests.newFolder)
                OnChange(quiet);
            if (requests.newFolder)
                OnNewFolder(std::move(requests.folder));
            watching_.store(WatchesFolder());
        }
    } catch (...) {
        // Nothing may leave the thread; the monitor just stops watching.
    }
}

void CFolderMonitor::OnChange(bool& quiet) {
    if (paused_.load() || !WatchesFolder())
        return;
    if (quiet) {
        Post(ID_REFRESH);
        quiet = false;
    }
    CheckFolder();
}

void CFolderMonitor::OnNewFolder(MonitoredFolder folder) {
    if (folder.folder.size() > 1 && folder.folder.endsWith(u'/'))
        folder.folder.chop(1);
    current_ = std::move(folder);
    awaiting_ = false;
    if (current_.folder.isEmpty()) {
        watch_.Unwatch();
    } else if (WatchOrAwait() != Watching::Folder) {
        // A folder that cannot be watched (the user's inotify watches used
        // up, no permission, not a folder, not made yet) is still listed:
        // only its later changes go unseen, unless it is awaited.
        ReportUnwatched();
        ListFolder();
        return;
    }
    CheckFolder();
}

void CFolderMonitor::OnAwaitedChange(bool& quiet) {
    switch (WatchOrAwait()) {
    case Watching::Folder:
        // Made: listed as after any change of it.
        OnChange(quiet);
        break;
    case Watching::Awaited:
        break;
    case Watching::Nothing:
        // Made but not watchable, or nothing above it can be watched any
        // more: listed once when it is there.
        if (platform::KindOfFile(current_.folder) != platform::FileKind::Missing) {
            ReportUnwatched();
            if (!paused_.load())
                ListFolder();
        }
        break;
    }
}

CFolderMonitor::Watching CFolderMonitor::WatchOrAwait() {
    awaiting_ = false;
    // Folders made and removed above it all the while could keep this going.
    for (int round = 0; round < kAwaitRounds; ++round) {
        if (watch_.Watch(current_.folder))
            return Watching::Folder;
        if (platform::KindOfFile(current_.folder) != platform::FileKind::Missing)
            return Watching::Nothing;
        const QString above = NearestExistingFolder(current_.folder);
        if (!watch_.Watch(above))
            return Watching::Nothing;
        // A folder made below `above` before its watch was in place would
        // go unseen: look again until nothing was made meanwhile.
        if (NearestExistingFolder(current_.folder) == above) {
            awaiting_ = true;
            return Watching::Awaited;
        }
    }
    watch_.Unwatch();
    return Watching::Nothing;
}

void CFolderMonitor::ReportUnwatched() const {
    if (!FirstReportOf(current_.folder))
        return;
    if (awaiting_)
        qWarning("folder monitor: %s does not exist; it will be listed and watched once it is made",
                 qUtf8Printable(current_.folder));
    else
        qWarning(
            "folder monitor: %s cannot be watched; changes made to it will not be shown until it is "
            "chosen again",
            qUtf8Printable(current_.folder));
}

void CFolderMonitor::ListFolder() {
    if (firstCheck_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        firstCheck_ = false;
    }
    watching_.store(WatchesFolder());  // before anything is posted for the folder
    if (current_.browser != nullptr)
        Post(ID_BEGINREADFOLDER);
}

void CFolderMonitor::CheckFolder() {
    if (current_.folder.isEmpty() || platform::KindOfFile(current_.folder) != platform::FileKind::Missing)
        ListFolder();
    else if (current_.browser != nullptr)
        watch_.Unwatch();  // the folder has gone: no listing is asked for
}

void CFolderMonitor::Post(int id) {
    if (mainWindow_)
        mainWindow_->Post(platform::Command{id, 0, 0, std::make_shared<const MonitoredFolder>(current_)});
}
