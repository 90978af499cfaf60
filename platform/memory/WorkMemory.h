#pragma once
// The memory an operation will take, worked out from its sizes before it runs,
// so that one the machine cannot hold is refused before anything is
// allocated (Linux hands out memory it does not have and ends the process
// later, when the pages are touched).
//
// An operation's estimate walks its allocations in the order it makes them:
// Hold and Release for plain buffers (tables, rows, pictures, each thread's
// scratch), TakeBlock and GiveBlock for the blocks of an arena that keeps
// what it was given back and hands it out again (the engine's PlaneArena).
// Peak is the most held at once. Every buffer is counted whole, as the
// operations write every byte they allocate.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// The index of the smallest block that is free and holds at least `bytes`,
// or -1: the arena's choice (PlaneArena), shared with its estimate.
template <typename Block, typename BytesOf, typename InUse>
int SmallestFreeBlock(const std::vector<Block>& blocks, std::size_t bytes, BytesOf bytesOf, InUse inUse) {
    int best = -1;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::size_t size = bytesOf(blocks[i]);
        if (!inUse(blocks[i]) && size >= bytes && (best < 0 || size < bytesOf(blocks[static_cast<std::size_t>(best)])))
            best = static_cast<int>(i);
    }
    return best;
}

class WorkMemory {
public:
    // `threads`: how many threads the parallel loops run on at once, each
    // with buffers of its own.
    explicit WorkMemory(int threads);

    int Threads() const { return threads_; }

    void Hold(std::int64_t bytes);
    void Release(std::int64_t bytes);
    // Held by every thread of the parallel loops: threads x bytes.
    void HoldPerThread(std::int64_t bytes) { Hold(bytes * threads_); }
    void ReleasePerThread(std::int64_t bytes) { Release(bytes * threads_); }
    // The same for a loop of `tasks` tasks, which no more threads than that
    // take part in.
    std::int64_t ThreadsFor(std::int64_t tasks) const {
        return std::max<std::int64_t>(1, std::min<std::int64_t>(threads_, tasks));
    }

    // Buffers each thread keeps from one call to the next (thread_local),
    // grown to the largest asked: counted once per `owner`, at the largest.
    void KeepPerThread(const void* owner, std::int64_t bytes);

    // An arena's block: a free block large enough is reused, the smallest
    // such; else a new one is held until the arena goes (EndArena).
    int TakeBlock(std::int64_t bytes);
    void GiveBlock(int block);
    // The arena's blocks go back to the system.
    void EndArena();

    std::int64_t Held() const { return held_ + arenaBytes_; }
    std::int64_t Peak() const { return peak_; }

private:
    struct Block {
        std::int64_t bytes;
        bool inUse;
    };
    void NotePeak();

    struct Kept {
        const void* owner;
        std::int64_t bytes;
    };

    int threads_;
    std::vector<Kept> kept_;
    std::int64_t held_ = 0;
    std::int64_t arenaBytes_ = 0;
    std::int64_t peak_ = 0;
    std::vector<Block> blocks_;
};

// Releases what it held when the scope ends: a stage's own buffers.
class HeldWhileRunning {
public:
    HeldWhileRunning(WorkMemory& memory, std::int64_t bytes) : memory_(memory), bytes_(bytes) { memory_.Hold(bytes_); }
    ~HeldWhileRunning() { memory_.Release(bytes_); }
    HeldWhileRunning(const HeldWhileRunning&) = delete;
    HeldWhileRunning& operator=(const HeldWhileRunning&) = delete;

private:
    WorkMemory& memory_;
    std::int64_t bytes_;
};

}  // namespace platform
