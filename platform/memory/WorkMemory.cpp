/*
 * Keeps an estimate's running totals: Hold and Release move the plain total, KeepPerThread only
 * ever raises each owner's kept total, and arena blocks add to a separate total that only EndArena
 * clears. Peak is raised whenever either total grows.
 */
#include "platform/memory/WorkMemory.h"

#include <algorithm>

namespace platform {

// At least one thread, so a count of zero or less still charges per-thread buffers once.
WorkMemory::WorkMemory(int threads) : threads_(std::max(1, threads)) {}

void WorkMemory::NotePeak() { peak_ = std::max(peak_, Held()); }

void WorkMemory::Hold(std::int64_t bytes) {
    held_ += bytes;
    NotePeak();
}

void WorkMemory::Release(std::int64_t bytes) { held_ -= bytes; }

void WorkMemory::KeepPerThread(const void* owner, std::int64_t bytes) {
    const std::int64_t total = bytes * threads_;
    for (Kept& kept : kept_)
        if (kept.owner == owner) {
            // Only growth is charged: 4 MB then 6 MB on 2 threads holds 8 MB, then 4 MB more; a
            // smaller request adds nothing.
            if (total > kept.bytes) {
                Hold(total - kept.bytes);
                kept.bytes = total;
            }
            return;
        }
    kept_.push_back({owner, total});
    Hold(total);
}

int WorkMemory::TakeBlock(std::int64_t bytes) {
    const int free = SmallestFreeBlock(
        blocks_, static_cast<std::size_t>(bytes), [](const Block& b) { return static_cast<std::size_t>(b.bytes); },
        [](const Block& b) { return b.inUse; });
    if (free >= 0) {
        blocks_[static_cast<std::size_t>(free)].inUse = true;
        return free;
    }
    // No free block fits, so a new one is added; it stays counted until EndArena, since GiveBlock
    // only marks blocks free.
    blocks_.push_back({bytes, true});
    arenaBytes_ += bytes;
    NotePeak();
    return static_cast<int>(blocks_.size()) - 1;
}

void WorkMemory::GiveBlock(int block) {
    if (block >= 0 && static_cast<std::size_t>(block) < blocks_.size())
        blocks_[static_cast<std::size_t>(block)].inUse = false;
}

void WorkMemory::EndArena() {
    blocks_.clear();
    arenaBytes_ = 0;
}

}  // namespace platform
