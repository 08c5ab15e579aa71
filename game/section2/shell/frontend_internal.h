// Helpers that the shell's files share: calls of routines of other work through the function
// lookup, the saved registers of routines with second entries, and the one-time reports of a heap
// that cannot supply a block.
#pragma once

#include "tvn2/guest_abi.h"
#include "tvn2/saved_registers.h"

#include "quorix/sections.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace tvn2::frontend::detail {

using tvn2::call_vram;

// The saved registers s0-s6 of a routine whose second entries take their inputs there.
using SavedRegisters = tvn2::CalleeSavedRegisters<7>;

// The places whose failed allocations are reported.
enum class HeapUser { texture_tables, resource_load, count };

// Prints one line the first time `user` finds the heap without a block of `bytes`; the caller
// then skips what would have written through the block.
inline void report_heap_failure(HeapUser user, std::uint32_t bytes) {
    static std::atomic<bool> reported[static_cast<int>(HeapUser::count)];
    static const char* const what[] = {"the texture-slot tables", "a resource-cache file"};
    if (!reported[static_cast<int>(user)].exchange(true)) {
        std::fprintf(stderr, "[jtn] front end: the game heap has no block of %u bytes for %s; it is skipped\n", bytes,
                     what[static_cast<int>(user)]);
    }
}

} // namespace tvn2::frontend::detail
