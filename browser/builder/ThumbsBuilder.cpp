/*
 * Builds thumbnails on kQueues worker threads, each of which owns one Queue of Work items, where
 * an item is a path plus an owner. Callers put paths at the front of queue 0, and thread 0 builds
 * first thumbnails and appends incomplete cells to queue 1 for a better pass; each thread wakes
 * the next when that queue has work. Cells are looked up in the shared cache under g_csThumbCache,
 * rebuilt when the file's modification time has changed, and listeners hear of each success or
 * failure. Per-path locks keep two threads from decoding one file at once. Stop joins the threads,
 * then clears every queue and event so that a later Start begins empty.
 */
#include "browser/builder/ThumbsBuilder.h"
#include "platform/files/LocalFileName.h"

#include <QDebug>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "browser/cells/ThumbCacheLock.h"
#include "browser/cells/ThumbProgress.h"
#include "imagefiles/ImageFileNames.h"

namespace {

// One second: a file whose modification time lies within this span of now counts as possibly still
// being written.
constexpr std::int64_t kRecentNanoseconds = 1'000'000'000;

// Lowers the calling thread's priority by `more` nice steps; the nice value
// it then runs at.
int LowerThreadPriority(int more) {
    const pid_t tid = ::gettid();
    // errno is cleared first because getpriority can legitimately return -1, and only errno tells
    // that apart from failure. The new value is capped at 19, the highest nice value; for example,
    // base 15 plus 10 gives 19.
    errno = 0;
    const int base = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (more > 0 && errno == 0)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), std::min(base + more, 19));
    errno = 0;
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
}

std::int64_t NowNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Uses the wall clock, because it is compared with file modification times in
    // WaitUntilSettled.
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

CThumbsBuilderThreads::CThumbsBuilderThreads(CMapStringToObPlus& cache) : m_cache(cache) {}

CThumbsBuilderThreads::~CThumbsBuilderThreads() { Stop(); }

void CThumbsBuilderThreads::Start() {
    std::lock_guard lock(m_startStop);
    // m_startStop serialises Start against Stop, and a second Start while the threads are running
    // does nothing.
    if (m_running)
        return;
    // Cleared before the threads exist so that none of them sees the previous Stop's flag and
    // returns at once.
    m_stopping = false;
    m_stopEvent.ResetEvent();
    for (int n = 0; n < kQueues; ++n)
        m_threads[n] = std::thread([this, n] { ThreadProc(n); });
    m_running = true;
}

void CThumbsBuilderThreads::Stop() noexcept {
    std::lock_guard lock(m_startStop);
    if (!m_running)
        return;
    // The stop flag and stop event come first, so settle waits and running loops see them. Each
    // queue's cancel and quit follow, so that a thread blocked on its events wakes and returns.
    m_stopping = true;
    m_stopEvent.Set();
    for (Queue& queue : m_queues) {
        queue.cancel = true;
        queue.quit.Set();
    }
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
    // After the join no thread reads the queues. Resetting quit and work here keeps a later Start
    // from creating threads that exit at once on a stale quit.
    for (Queue& queue : m_queues) {
        std::lock_guard queueLock(queue.mutex);
        queue.paths.clear();
        queue.quit.ResetEvent();
        queue.work.ResetEvent();
    }
    m_running = false;
}

void CThumbsBuilderThreads::ThreadProc(int n) noexcept {
    Queue& queue = m_queues[n];
    // Thread 0 keeps the process priority because it serves the files callers list. The other
    // threads run kBelowNormalNice steps lower.
    queue.nice = LowerThreadPriority(n == 0 ? 0 : kBelowNormalNice);
    for (;;) {
        // Index 0 in the list is the work event, so any other result means quit and the thread
        // returns.
        if (platform::WaitForEvents({&queue.work, &queue.quit}) != 0 || m_stopping)
            return;
        queue.busy = true;
        bool worked = false;
        try {
            worked = ProcessQueue(n);
        } catch (...) {
            // A run that fails ends; the thread waits for the next one.
            worked = true;
        }
        // The heap is given back only after a run that did something and left the queue empty,
        // that is, when the thread is about to go idle.
        if (worked && QueueEmpty(queue))
            GiveBackFreedHeap();
        // Thread 0 hands over to thread 1, thread 1 to thread 2.
        if (n + 1 < kQueues) {
            Queue& next = m_queues[n + 1];
            bool hasWork = false;
            {
                std::lock_guard lock(next.mutex);
                hasWork = !next.paths.empty();
            }
            if (hasWork)
                next.work.Set();
        }
        // WaitUntilIdle also checks the next queue's work event, so the gap between the hand-over
        // and the next thread marking itself busy does not read as idle.
        queue.busy = false;
    }
}

// A call without an owner drops every owner's queued work before listing the given paths.
void CThumbsBuilderThreads::QueueThumbnailFiles(const QStringList& paths) { ReplaceWork(nullptr, paths, true); }

void CThumbsBuilderThreads::QueueThumbnailFiles(ThumbWorkOwner owner, const QStringList& paths) {
    ReplaceWork(owner, paths, false);
}

void CThumbsBuilderThreads::DropWork(Queue& queue, ThumbWorkOwner owner, bool all) {
    // With all set, every owner's work goes. Otherwise only items with a matching owner are
    // removed, so other browsers' queued files stay.
    if (all)
        queue.paths.clear();
    else
        std::erase_if(queue.paths, [owner](const Work& work) { return work.owner == owner; });
}

void CThumbsBuilderThreads::ReplaceWork(ThumbWorkOwner owner, const QStringList& paths, bool all) {
    // A listing stops every run in progress, which starts again on what is
    // queued first. An owner's work dropped with nothing in its place (a
    // browser that goes) stops only a run on that owner's path: browsers that
    // come and go must not keep another browser's run from ever finishing.
    const bool listing = all || !paths.isEmpty();
    const auto stopRun = [&](Queue& queue) {
        if (listing || queue.running == owner)
            queue.cancel = true;
    };
    // Queues 1 and 2 only lose work here. Their threads are woken so that a cancelled run ends and
    // each thread re-reads its queue.
    for (int n : {1, 2}) {
        Queue& queue = m_queues[n];
        {
            std::lock_guard lock(queue.mutex);
            DropWork(queue, owner, all);
            stopRun(queue);
        }
        queue.work.Set();
    }
    Queue& first = m_queues[0];
    {
        std::lock_guard lock(first.mutex);
        DropWork(first, owner, all);
        std::vector<Work> listed;
        listed.reserve(static_cast<std::size_t>(paths.size()));
        for (const QString& path : paths)
            listed.push_back(Work{path, owner});
        // The new listing goes ahead of what remains, in its given order: remaining [c] and paths
        // [a, b] give [a, b, c].
        first.paths.insert(first.paths.begin(), listed.begin(), listed.end());
        stopRun(first);
        if (listing)
            m_failed.clear();  // a listing tries every file again
    }
    first.work.Set();
}

// Moves each given path of this owner to the front of queue 0, keeping the given order. A path
// that is not queued is added unless it has failed since the last listing. Unlike ReplaceWork,
// this drops nothing and cancels no run.
void CThumbsBuilderThreads::PrioritizeThumbnailFiles(ThumbWorkOwner owner, const QStringList& paths) {
    Queue& first = m_queues[0];
    bool queued = false;
    {
        std::lock_guard lock(first.mutex);
        std::vector<Work> front;
        front.reserve(static_cast<std::size_t>(paths.size()));
        for (const QString& path : paths) {
            // Only the first item matching both path and owner is moved; a later duplicate stays
            // where it is.
            const auto found = std::find_if(first.paths.begin(), first.paths.end(),
                                            [&](const Work& work) { return work.path == path && work.owner == owner; });
            if (found != first.paths.end())
                first.paths.erase(found);
            else if (m_failed.contains(path))
                continue;
            front.push_back(Work{path, owner});
        }
        first.paths.insert(first.paths.begin(), front.begin(), front.end());
        queued = !front.empty();
    }
    // Thread 0 may sleep with nothing queued; a wake while it works only
    // makes it look at its queue once more.
    if (queued)
        first.work.Set();
}

void CThumbsBuilderThreads::AddThumbnailListener(IThumbUpdate* listener) {
    std::lock_guard lock(m_listenersMutex);
    m_listeners.push_back(listener);
}

void CThumbsBuilderThreads::RemoveThumbnailListener(IThumbUpdate* listener) {
    std::lock_guard lock(m_listenersMutex);
    // Walks backwards so that erasing an entry does not skip the one after it; every registration
    // of the listener is removed.
    for (auto i = m_listeners.size(); i-- > 0;)
        if (m_listeners[i] == listener)
            m_listeners.erase(m_listeners.begin() + static_cast<std::ptrdiff_t>(i));
}

void CThumbsBuilderThreads::NotifyListeners(const QString& path, int flag) {
    std::lock_guard lock(m_listenersMutex);
    // Listeners run on the builder thread with m_listenersMutex held. An exception from one
    // listener is swallowed so that the rest are still told.
    for (IThumbUpdate* listener : m_listeners) {
        try {
            listener->OnThumbUpdate(path, flag);
        } catch (...) {
        }
    }
}

QStringList CThumbsBuilderThreads::QueuedPaths(int queue) const {
    // Copies the paths under the queue's lock, so the caller gets a snapshot.
    std::lock_guard lock(m_queues[queue].mutex);
    QStringList paths;
    for (const Work& work : m_queues[queue].paths)
        paths.append(work.path);
    return paths;
}

bool CThumbsBuilderThreads::WaitUntilIdle(int timeoutMs) const {
    // Polls every 2 ms until all queues are empty, no thread is busy and no wake is pending, or
    // until the timeout has passed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool idle = true;
        for (const Queue& queue : m_queues) {
            std::lock_guard lock(queue.mutex);
            idle = idle && queue.paths.empty() && !queue.busy && !queue.work.IsSet();
        }
        if (idle)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void CThumbsBuilderThreads::Append(int n, const Work& work) {
    std::lock_guard lock(m_queues[n].mutex);
    m_queues[n].paths.push_back(work);
}

void CThumbsBuilderThreads::RememberFailed(const QString& path) {
    // m_failed is guarded by queue 0's mutex, the same lock that ReplaceWork and
    // PrioritizeThumbnailFiles hold when they read or clear it.
    std::lock_guard lock(m_queues[0].mutex);
    m_failed.insert(path);
}

void CThumbsBuilderThreads::RemoveFirst(int n, const QString& path) {
    Queue& queue = m_queues[n];
    std::lock_guard lock(queue.mutex);
    // Removes by path rather than popping the front, because callers may reorder the queue while a
    // file is being built.
    const auto found =
        std::find_if(queue.paths.begin(), queue.paths.end(), [&](const Work& work) { return work.path == path; });
    if (found != queue.paths.end())
        queue.paths.erase(found);
}

bool CThumbsBuilderThreads::ReadStatus(const QString& path, FileStatus& status) {
    struct stat st {};
    // Only regular files count; a missing path or a directory gives false.
    if (::stat(platform::LocalFileName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    status.size = st.st_size;
    // Whole seconds are compared with a cell's m_timeFile. The nanosecond time lets
    // WaitUntilSettled see changes within one second.
    status.mtimeSeconds = st.st_mtim.tv_sec;
    status.mtimeNanoseconds = std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
    return true;
}

bool CThumbsBuilderThreads::QueueEmpty(const Queue& queue) {
    std::lock_guard lock(queue.mutex);
    return queue.paths.empty();
}

void CThumbsBuilderThreads::GiveBackFreedHeap() noexcept {
    // The decoders of a run allocate and free some megabytes per file, in the
    // arena of their thread; glibc keeps what they freed for the next run,
    // which for an idle browser is memory held for nothing.
    ::malloc_trim(0);
}

// Returns false only when the queue was empty on entry, which tells ThreadProc no run happened.
// Otherwise cancel is reset, so a flag set while idle does not end the new run at once.
bool CThumbsBuilderThreads::ProcessQueue(int n) {
    Queue& queue = m_queues[n];
    {
        std::lock_guard lock(queue.mutex);
        if (queue.paths.empty())
            return false;
        queue.cancel = false;
    }
    for (;;) {
        if (Stopping(queue))
            return true;
        Work work;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.paths.empty())
                return true;
            // The front is copied, not popped, so the item stays queued while it is built. running
            // records the owner so that ReplaceWork's stopRun can cancel this run.
            work = queue.paths.front();
            queue.running = work.owner;
        }
        const QString& path = work.path;
        if (m_stepHook)
            m_stepHook(n, path);
        FileStatus status;
        if (!ReadStatus(path, status)) {
            RemoveFirst(n, path);  // the file is gone, or is no regular file
            // Only thread 0 records the failure and tells listeners; later queues simply drop the
            // file.
            if (n == 0) {
                RememberFailed(path);
                NotifyListeners(path, kThumbFailed);
            }
            continue;
        }
        CellRef cell;
        {
            std::lock_guard lock(g_csThumbCache);
            if (m_cache.Lookup(path, cell)) {
                // A cell is stale when the file's modification second differs. On queue 0 it is
                // also stale when it holds no thumbnail data, so the first pass rebuilds it.
                const bool stale = cell->m_timeFile != status.mtimeSeconds || (n == 0 && !cell->HasThumbnailData());
                if (stale) {
                    m_cache.RemoveKey(path);
                    cell = nullptr;
                }
            }
        }
        if (cell) {
            // An incomplete cached cell moves from queue 0 to queue 1; on a later queue it gets a
            // better pass in place.
            if (!cell->IsComplete()) {
                if (n == 0) {
                    Append(1, work);
                } else {
                    BetterPass(path, cell, status);
                    if (Stopping(queue))
                        return true;
                }
            }
        } else {
            try {
                // False means the builder is stopping; the run ends with the file still queued.
                if (!BuildNewCell(n, work, status))
                    return true;
            } catch (...) {
                // The cell is dropped; the step goes on.
            }
        }
        RemoveFirst(n, path);
    }
}

bool CThumbsBuilderThreads::WaitUntilSettled(const QString& path, FileStatus& status) {
    // Succeeds once a read matches the previous status in size and nanosecond mtime and that mtime
    // is at least kRecentNanoseconds old. Otherwise it waits kSettleWaitMs on the stop event and
    // reads again, up to kSettleTries times. A file last written 0.3 s ago is recent, so even an
    // unchanged read waits.
    for (int attempt = 0; attempt < kSettleTries; ++attempt) {
        FileStatus now;
        if (!ReadStatus(path, now))
            return false;
        const bool changed = now.size != status.size || now.mtimeNanoseconds != status.mtimeNanoseconds;
        const std::int64_t age = (m_now ? m_now() : NowNanoseconds()) - now.mtimeNanoseconds;
        // A negative age, from an mtime in the future, does not count as recent.
        const bool recent = age >= 0 && age < kRecentNanoseconds;
        // Updated on each try, so the next read compares with the latest one and the caller gets
        // the settled values.
        status = now;
        if (!changed && !recent)
            return true;
        if (m_stopEvent.Wait(kSettleWaitMs))
            return false;
    }
    return false;
}

bool CThumbsBuilderThreads::BuildNewCell(int n, const Work& work, FileStatus status) {
    const QString& path = work.path;
    Queue& queue = m_queues[n];
    auto cell = std::make_shared<CPaletteItemImg>();
    // The progress object is given the queue's cancel flag, through which ReplaceWork's cancel
    // reaches the load.
    CThumbsBrowserThreadsProgress progress(queue.cancel);
    bool built = false;
    // The path lock covers both the settle wait and the load, so a BetterPass on another thread
    // cannot decode the same file at the same time.
    LockPath(path);
    try {
        built = WaitUntilSettled(path, status) && cell->LoadThumbnail(path, false, &progress);
    } catch (...) {
        built = false;
    }
    UnlockPath(path);
    // Checked only after the unlock so the path lock is always released; a stopped run drops the
    // built cell without caching it.
    if (Stopping(queue))
        return false;
    if (!built) {
        // The cell stays without a thumbnail; those waiting for the file
        // hear that it is done with, and painting does not queue it again
        // before the next listing.
        RememberFailed(path);
        NotifyListeners(path, kThumbFailed);
        return true;
    }
    // Set before the cell enters the cache, where the UI may draw it at once.
    cell->m_timeFile = status.mtimeSeconds;
    cell->m_bSoundNote = HasSoundNote(path);
    const bool complete = cell->IsComplete();
    // A failed archive write is only logged; listeners are still notified.
    if (!m_cache.Insert(path, cell))
        qWarning("thumbnail builder: the cache could not write an archive");
    NotifyListeners(path);
    // Only thread 0 hands a not-yet-complete cell on, and only for supported image extensions.
    if (n == 0 && !complete && IsSupportedImageExtension(path))
        Append(1, work);
    return true;
}

void CThumbsBuilderThreads::BetterPass(const QString& path, const CellRef& cell, const FileStatus& status) {
    std::optional<ThumbnailBuild> build;
    LockPath(path);
    try {
        build = cell->BuildThumbnail(path, true);
    } catch (...) {
        build.reset();
    }
    UnlockPath(path);
    // A pass that returns nothing or returns no image changes nothing, and no listener is told.
    if (!build || !build->dib)
        return;  // a failed pass keeps the thumbnail the cell has
    bool swapped = false;
    {
        std::lock_guard lock(g_csThumbCache);
        CellRef current;
        // The new thumbnail is adopted only if the cache still holds this same cell with the same
        // mtime. If the cell was replaced or the file changed during the pass, the result is
        // discarded.
        if (m_cache.LookupInMemory(path, current) && current == cell && cell->m_timeFile == status.mtimeSeconds) {
            cell->AdoptThumbnail(std::move(*build));
            swapped = true;
        }
    }
    if (swapped)
        NotifyListeners(path);
}

void CThumbsBuilderThreads::LockPath(const QString& path) {
    PathLock* lock = nullptr;
    {
        std::lock_guard guard(m_csPathLocks);
        // The user count is raised under m_csPathLocks before blocking, so that an UnlockPath on
        // another thread cannot erase an entry someone is about to lock.
        auto& entry = m_mapPathLocks[path];
        if (!entry)
            entry = std::make_unique<PathLock>();
        ++entry->users;
        lock = entry.get();
    }
    // The map guard is already released here, so waiting on one file does not block locking of
    // other paths.
    lock->mutex.lock();
}

void CThumbsBuilderThreads::UnlockPath(const QString& path) {
    std::lock_guard guard(m_csPathLocks);
    const auto found = m_mapPathLocks.find(path);
    if (found == m_mapPathLocks.end())
        return;
    found->second->mutex.unlock();
    // The entry is erased when its last user unlocks, which keeps the map to paths currently in
    // use.
    if (--found->second->users == 0)
        m_mapPathLocks.erase(found);
}
