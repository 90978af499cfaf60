/*
 * Keeps one arena of large blocks per thread: Take hands out a free block picked by
 * SmallestFreeBlock or allocates a new one, Give only marks a block free for reuse, and the arena
 * frees all of them when destroyed. The outermost PlaneArenaScope on a thread creates and installs
 * the arena that CurrentPlaneArena returns, and nested scopes share it.
 */
#include "engine/PlaneArena.h"

#include "platform/memory/LargeBlock.h"
#include "platform/memory/WorkMemory.h"

namespace {

thread_local PlaneArena* t_arena = nullptr;

}  // namespace

PlaneArena::~PlaneArena() {
    for (const Block& block : blocks_)
        platform::FreeLargeBlock(block.memory);
}

std::uint8_t* PlaneArena::Take(std::size_t bytes) {
    const int free = platform::SmallestFreeBlock(
        blocks_, bytes, [](const Block& b) { return b.bytes; }, [](const Block& b) { return b.inUse; });
    if (free >= 0) {
        blocks_[static_cast<std::size_t>(free)].inUse = true;
        return blocks_[static_cast<std::size_t>(free)].memory;
    }
    // Reserving before allocating means a failed vector growth throws before the block exists, so
    // push_back cannot fail and lose it.
    blocks_.reserve(blocks_.size() + 1);
    std::uint8_t* memory = platform::AllocateLargeBlock(bytes);
    blocks_.push_back({memory, bytes, true});
    return memory;
}

void PlaneArena::Give(std::uint8_t* block) {
    for (Block& b : blocks_)
        if (b.memory == block) {
            // The block stays allocated and still counts in HeldBytes; a pointer the arena never
            // gave out is ignored.
            b.inUse = false;
            return;
        }
}

std::size_t PlaneArena::HeldBytes() const {
    std::size_t total = 0;
    for (const Block& block : blocks_)
        total += block.bytes;
    return total;
}

PlaneArena* CurrentPlaneArena() { return t_arena; }

PlaneArenaScope::PlaneArenaScope() {
    // An inner scope leaves own_ empty, so its destructor keeps the outer scope's arena installed.
    if (t_arena)
        return;
    own_.emplace();
    t_arena = &*own_;
}

PlaneArenaScope::~PlaneArenaScope() {
    if (own_)
        t_arena = nullptr;
}
