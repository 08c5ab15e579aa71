// The mod heap: placement of the arena, fragment sizes, merging, the exports, and a randomised
// run against a model of the live blocks.
#include "quorix/mods/heap.h"

#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>
#include <random>

namespace quorix {
namespace {

constexpr std::uint32_t kHeaderSize = 16;

// Walks an arena's fragments in address order (the layout of heap.h) and checks that they tile
// the capacity, link back, never leave two free neighbours unmerged, and that the bin of every
// free fragment is marked non-empty.
void expect_consistent(const HeapArena& arena) {
    const auto word = [&](std::uint32_t at) {
        std::uint32_t v;
        std::memcpy(&v, arena.base + at, 4);
        return v;
    };
    const std::uint32_t mask = word(128);
    std::uint32_t at = 160;
    std::uint32_t prev = 0;
    std::uint64_t total = 0;
    bool prev_free = false;
    for (int guard = 0; at != 0 && guard < 1 << 20; ++guard) {
        const std::uint32_t size = word(at + 8);
        const bool free = arena.base[at + 12] == 0;
        ASSERT_EQ(word(at + 4), prev) << "at " << at;
        ASSERT_GE(size, 32u);
        ASSERT_EQ(size % 32, 0u);
        ASSERT_FALSE(free && prev_free) << "unmerged free neighbours at " << at;
        if (free) {
            EXPECT_NE(mask & (1u << (std::bit_width(size / 32) - 1)), 0u) << "bin of " << size;
        }
        total += size;
        prev = at;
        prev_free = free;
        at = word(at + 0);
    }
    EXPECT_EQ(total, arena.capacity);
}

class ModHeapTest : public quorix_testing::GuestMemoryTest {
protected:
    // The heap as the game start places it after `used` bytes of mod code.
    void place(std::uint32_t used) {
        testing::internal::CaptureStdout();
        init_mod_heap(rdram, 0x81000000u + used);
        printed_ = testing::internal::GetCapturedStdout();
    }
    std::uint32_t fragment_size(const void* block) const {
        std::uint32_t size;
        std::memcpy(&size, static_cast<const std::uint8_t*>(block) - kHeaderSize + 8, 4);
        return size;
    }
    std::uint32_t guest(const void* block) const { return static_cast<std::uint32_t>(guest_address_of(rdram, block)); }
    std::string printed_;
};

TEST_F(ModHeapTest, SitsAfterTheModCodeUpToTheMark) {
    place(0x1234);
    EXPECT_EQ(mod_heap_offset(), 0x01001240u);
    EXPECT_EQ(printed_, "Initializing quorix heap at offset 0x01001240 with size 0x1EFFEDC0\n");
    void* first = mod_heap_alloc(rdram, 1);
    EXPECT_EQ(guest(first), 0x80000000u + 0x01001240u + 176);
    EXPECT_EQ(fragment_size(first), 32u);
}

TEST_F(ModHeapTest, RoundsRequestsToPowerOfTwoFragments) {
    place(0);
    EXPECT_EQ(fragment_size(mod_heap_alloc(rdram, 16)), 32u);
    EXPECT_EQ(fragment_size(mod_heap_alloc(rdram, 17)), 64u);
    EXPECT_EQ(fragment_size(mod_heap_alloc(rdram, 48)), 64u);
    EXPECT_EQ(fragment_size(mod_heap_alloc(rdram, 49)), 128u);
}

TEST_F(ModHeapTest, CountsOnlyNonZeroFailedRequests) {
    place(0);
    const HeapArena arena = mod_heap_arena(rdram);
    EXPECT_EQ(mod_heap_alloc(rdram, 0), nullptr);
    EXPECT_EQ(heap_stats(arena).failed_requests, 0u);
    EXPECT_EQ(mod_heap_alloc(rdram, arena.capacity - 15), nullptr);
    EXPECT_EQ(heap_stats(arena).failed_requests, 1u);
    EXPECT_EQ(heap_stats(arena).largest_request, arena.capacity - 15);
    EXPECT_EQ(heap_stats(arena).in_use, 0u);
}

TEST_F(ModHeapTest, FreedNeighboursMergeBackIntoOneFragment) {
    place(0);
    const HeapArena arena = mod_heap_arena(rdram);
    void* a = mod_heap_alloc(rdram, 100);
    void* b = mod_heap_alloc(rdram, 1000);
    void* c = mod_heap_alloc(rdram, 10);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(heap_stats(arena).in_use, 128u + 1024u + 32u);
    mod_heap_free(rdram, a);
    mod_heap_free(rdram, c); // merges with the tail
    mod_heap_free(rdram, b); // merges with both sides
    const HeapStats stats = heap_stats(arena);
    EXPECT_EQ(stats.in_use, 0u);
    EXPECT_EQ(stats.peak_in_use, 128u + 1024u + 32u);
    EXPECT_EQ(stats.nonempty_bins, 1u << (std::bit_width(arena.capacity / 32) - 1));
    // The whole capacity is one fragment again: the largest power of two fits.
    void* whole = mod_heap_alloc(rdram, std::bit_floor(arena.capacity) - kHeaderSize);
    EXPECT_EQ(guest(whole), 0x81000000u + 176);
}

TEST_F(ModHeapTest, TheExportsHandOutGuestAddressesAndTakeThemBack) {
    place(0x40);
    quorix_testing::GuestCall call(rdram);
    const std::int64_t block = call.call(&quorix_alloc, {24}).v0;
    EXPECT_EQ(block, static_cast<std::int32_t>(0x81000040u + 176));
    EXPECT_EQ(heap_stats(mod_heap_arena(rdram)).in_use, 64u);
    call.call(&quorix_free, {0});
    call.call(&quorix_free, {0x80000100u}); // outside the heap
    EXPECT_EQ(heap_stats(mod_heap_arena(rdram)).in_use, 64u);
    call.call(&quorix_free, {static_cast<std::uint32_t>(block)});
    EXPECT_EQ(heap_stats(mod_heap_arena(rdram)).in_use, 0u);
}

TEST_F(ModHeapTest, ModCodeUpToTheMarkLeavesNoArenaAndAllocationsGiveZero) {
    place(0x1F000000u - 64); // less than a control block and one fragment remain
    EXPECT_FALSE(mod_heap_arena(rdram));
    quorix_testing::GuestCall call(rdram);
    EXPECT_EQ(call.call(&quorix_alloc, {8}).v0, 0);
    call.call(&quorix_free, {0x9FFFFFF0u});
    place(0x20000000u); // past the mark: the size would wrap
    EXPECT_FALSE(mod_heap_arena(rdram));
    EXPECT_EQ(mod_heap_alloc(rdram, 8), nullptr);
}

TEST_F(ModHeapTest, BadFreesAndAnOverwrittenArenaStayInsideIt) {
    // A small arena between two guard words, so a stray write shows.
    const std::uint32_t base = 0x80100000u;
    const std::uint32_t size = 160 + 512;
    write_u32(base - 4, 0xA5A5A5A5u);
    write_u32(base + size, 0x5A5A5A5Au);
    const HeapArena arena = heap_init(rdram + (base - 0x80000000u), size);
    ASSERT_TRUE(arena);
    void* a = heap_allocate(arena, 40);
    void* b = heap_allocate(arena, 40);
    heap_free(arena, static_cast<std::uint8_t*>(a) + 8); // not a block
    heap_free(arena, a);
    heap_free(arena, a); // twice
    heap_free(arena, rdram);
    // Guest code scribbles over headers, bin heads and links.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        const std::uint32_t at = base + 4 * (random() % (size / 4));
        write_u32(at, round % 3 == 0 ? static_cast<std::uint32_t>(random()) : 160 + 32 * (random() % 20));
        void* p = heap_allocate(arena, 1 + random() % 200);
        heap_free(arena, p);
        heap_free(arena, b);
    }
    EXPECT_EQ(read_u32(base - 4), 0xA5A5A5A5u);
    EXPECT_EQ(read_u32(base + size), 0x5A5A5A5Au);
}

TEST_F(ModHeapTest, RandomRunsKeepBlocksApartAndBinsConsistent) {
    // A 64 KiB arena, driven by random allocations and frees against a map of live blocks.
    const std::uint32_t size = 160 + 0x10000;
    const HeapArena arena = heap_init(rdram + 0x200000, size);
    ASSERT_TRUE(arena);
    std::map<std::uintptr_t, std::uint32_t> live; // block -> fragment size
    std::mt19937 random(1234);
    std::uint32_t model_in_use = 0;
    for (int step = 0; step < 20000; ++step) {
        if (live.empty() || random() % 3 != 0) {
            const std::uint32_t amount = 1 + random() % (random() % 8 == 0 ? 4000 : 200);
            void* block = heap_allocate(arena, amount);
            if (block == nullptr) {
                continue;
            }
            const auto at = reinterpret_cast<std::uintptr_t>(block);
            const std::uint32_t fragment = fragment_size(block);
            ASSERT_EQ(at % 16, 0u);
            ASSERT_GE(fragment, amount + kHeaderSize);
            ASSERT_EQ(std::popcount(fragment), 1);
            ASSERT_LE(at - reinterpret_cast<std::uintptr_t>(arena.base) - kHeaderSize + fragment, size);
            // No overlap with a neighbour in address order.
            const auto next = live.lower_bound(at);
            if (next != live.end()) {
                ASSERT_LE(at - kHeaderSize + fragment, next->first - kHeaderSize);
            }
            if (next != live.begin()) {
                const auto prev = std::prev(next);
                ASSERT_LE(prev->first - kHeaderSize + prev->second, at - kHeaderSize);
            }
            std::memset(block, 0xCD, amount); // the mod uses all it asked for
            live.emplace(at, fragment);
            model_in_use += fragment;
        } else {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            heap_free(arena, reinterpret_cast<void*>(it->first));
            model_in_use -= it->second;
            live.erase(it);
        }
        ASSERT_EQ(heap_stats(arena).in_use, model_in_use);
        if (step % 500 == 0) {
            expect_consistent(arena);
        }
    }
    for (const auto& [at, fragment] : live) {
        heap_free(arena, reinterpret_cast<void*>(at));
    }
    // Everything merged: one free fragment of the whole capacity, in its one bin.
    expect_consistent(arena);
    const HeapStats stats = heap_stats(arena);
    EXPECT_EQ(stats.in_use, 0u);
    EXPECT_EQ(stats.nonempty_bins, 1u << (std::bit_width(arena.capacity / 32) - 1));
    EXPECT_NE(heap_allocate(arena, arena.capacity - kHeaderSize), nullptr);
}

} // namespace
} // namespace quorix
