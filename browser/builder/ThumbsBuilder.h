#pragma once
// CThumbsBuilderThreads (g_ThumbsBuilder): makes the thumbnails of the files
// the browsers list, in the background, in two passes.
//
// Three queues, each served by its own thread: queue 0 (normal priority)
// makes the first thumbnail of every new file, from its EXIF thumbnail when
// it has one; queue 1 (below normal: nice +5) makes complete thumbnails from
// the whole image for cells that are not complete; queue 2 (below normal) is
// served like queue 1 and nothing fills it. Work is kept per owner (the
// browser that listed or painted it): a browser's listing replaces that
// browser's work only and goes to the front of queue 0, ahead of the other
// browsers' work, which stays queued behind it (QueueThumbnailFiles); a
// listing of no owner replaces all work. Painting moves the visible items
// without a thumbnail to the front of queue 0, queueing those that are not
// queued, and wakes thread 0 (PrioritizeThumbnailFiles); a file the builder
// gave up on since the last listing is not queued again by painting. So
// every thumbnail a browser shows is built in the end, whichever browser
// listed last. Listeners hear of every thumbnail that is ready. Finished
// cells go into the cache.
//
// Threads: each queue's list and cancel flag are guarded by the queue's lock;
// two threads never build one path at once (the per-path lock); cache work
// holds g_csThumbCache for the single lookup, removal, insertion or swap
// only; a better pass builds without any lock and swaps its result in only
// if the cache still holds the same cell for the same file. Listeners are
// added, removed and called under one mutex. The threads run from Start to
// Stop, which cancels, wakes and joins them; the destructor stops them too.
//
// A file that is being written (its size or modification time changed since
// the listing, or it was modified less than a second ago) is looked at again
// every 500 ms, up to eight times; a file still changing then gets no
// thumbnail this time (the next listing queues it again).
//
// Memory: a thread whose queue runs empty gives the heap its decoders freed
// back to the system (once per run, not per file).

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "browser/builder/ThumbUpdate.h"
#include "browser/cache/ThumbCache.h"
#include "platform/threads/Event.h"

// Whose work a queued path is: a browser's own tag (its address); null for
// work of no browser in particular.
using ThumbWorkOwner = const void*;

class CThumbsBuilderThreads {
public:
    static constexpr int kQueues = 3;
    static constexpr int kBelowNormalNice = 5;
    static constexpr int kSettleTries = 8;
    static constexpr int kSettleWaitMs = 500;
    static constexpr int kNiceUnknown = -1000;

    explicit CThumbsBuilderThreads(CMapStringToObPlus& cache = g_ThumbCache);
    virtual ~CThumbsBuilderThreads();
    CThumbsBuilderThreads(const CThumbsBuilderThreads&) = delete;
    CThumbsBuilderThreads& operator=(const CThumbsBuilderThreads&) = delete;

    // Starts the three threads (once; later calls do nothing until Stop).
    void Start();
    // Cancels the work, wakes and joins the threads. Never throws.
    void Stop() noexcept;
    bool IsRunning() const { return m_running.load(); }

    // Replaces all work with these paths (a listing of no owner).
    void QueueThumbnailFiles(const QStringList& paths);
    // Replaces the owner's work with these paths (its listing), put in front
    // of the other owners' work; every run in progress stops at its next
    // step and starts again on what is queued.
    void QueueThumbnailFiles(ThumbWorkOwner owner, const QStringList& paths);
    // Moves these paths to the front of queue 0, in their order (paths not
    // queued are queued now, except files given up on since the last
    // listing), and wakes thread 0. Cancels nothing.
    void PrioritizeThumbnailFiles(const QStringList& paths) { PrioritizeThumbnailFiles(nullptr, paths); }
    void PrioritizeThumbnailFiles(ThumbWorkOwner owner, const QStringList& paths);
    void AddThumbnailListener(IThumbUpdate* listener);
    // Every occurrence; once it returns, the listener is not called again.
    void RemoveThumbnailListener(IThumbUpdate* listener);

    // For tests and measurements: the paths waiting in a queue; whether every
    // queue is empty and no thread is working (waits up to timeoutMs).
    QStringList QueuedPaths(int queue) const;
    bool WaitUntilIdle(int timeoutMs) const;
    // Tests: called on thread n with each path right before its step reads
    // the file (the test may hold the thread there). Set before Start.
    void SetStepHook(std::function<void(int n, const QString& path)> hook) { m_stepHook = std::move(hook); }
    // Tests: the wall clock that tells whether a file was modified recently
    // (nanoseconds since the epoch; it is read on the builder's threads after
    // each look at a file's status). Set before Start.
    void SetClock(std::function<std::int64_t()> nowNanoseconds) { m_now = std::move(nowNanoseconds); }
    // The nice value each thread runs at; kNiceUnknown until it has started.
    int ThreadNice(int queue) const { return m_queues[queue].nice.load(); }

private:
    struct Work {
        QString path;
        ThumbWorkOwner owner = nullptr;
    };
    struct Queue {
        mutable std::mutex mutex;
        std::deque<Work> paths;
        ThumbWorkOwner running = nullptr;  // whose path the run took last
        std::atomic<bool> cancel{false};
        platform::Event work{platform::Event::Reset::Automatic};
        platform::Event quit{platform::Event::Reset::Automatic};
        std::atomic<bool> busy{false};
        std::atomic<int> nice{kNiceUnknown};
    };
    struct PathLock {
        std::mutex mutex;
        int users = 0;
    };
    struct FileStatus {
        std::int64_t size = 0;
        std::int64_t mtimeSeconds = 0;
        std::int64_t mtimeNanoseconds = 0;
    };

    void ThreadProc(int n) noexcept;
    // Builds the queue's files until it is empty or cancelled; true when
    // there was a file to look at.
    bool ProcessQueue(int n);
    static bool QueueEmpty(const Queue& queue);
    // Returns the heap the run freed to the system (a queue that ran empty).
    static void GiveBackFreedHeap() noexcept;
    // False when the run must end (cancel or stop).
    bool BuildNewCell(int n, const Work& work, FileStatus status);
    void BetterPass(const QString& path, const CellRef& cell, const FileStatus& status);
    bool WaitUntilSettled(const QString& path, FileStatus& status);
    bool Stopping(const Queue& queue) const { return queue.cancel.load() || m_stopping.load(); }
    // Drops the owner's work from queue n (every owner's when `all`); under
    // the queue's lock.
    static void DropWork(Queue& queue, ThumbWorkOwner owner, bool all);
    void ReplaceWork(ThumbWorkOwner owner, const QStringList& paths, bool all);
    void RememberFailed(const QString& path);
    void Append(int n, const Work& work);
    void RemoveFirst(int n, const QString& path);
    void NotifyListeners(const QString& path, int flag = 0);
    void LockPath(const QString& path);
    void UnlockPath(const QString& path);
    static bool ReadStatus(const QString& path, FileStatus& status);

    CMapStringToObPlus& m_cache;
    Queue m_queues[kQueues];
    std::mutex m_listenersMutex;
    std::vector<IThumbUpdate*> m_listeners;
    std::mutex m_csPathLocks;
    std::map<QString, std::unique_ptr<PathLock>> m_mapPathLocks;
    std::thread m_threads[kQueues];
    std::mutex m_startStop;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    platform::Event m_stopEvent{platform::Event::Reset::Manual};
    std::function<std::int64_t()> m_now;
    std::function<void(int, const QString&)> m_stepHook;
    // The files given up on since the last listing; guarded by queue 0's lock.
    std::set<QString> m_failed;
};
