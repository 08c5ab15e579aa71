// The game heap: formatting on first use, best fit cut from the end, exact fits down to an
// empty list, coalescing frees and the frees that change nothing.
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"

#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
namespace hb = tvn2::heap_block;

class GameHeap : public quorix_testing::GuestMemoryTest {
protected:
    std::uint32_t alloc(std::uint32_t bytes) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(func_80000898, {bytes}).v0);
    }
    void release(std::uint32_t p) {
        quorix_testing::GuestCall c(rdram);
        c.call(func_80000A00, {p});
    }
    std::uint32_t rover() const { return read_u32(heap_rover); }
    std::int32_t live() const { return static_cast<std::int32_t>(read_u32(heap_live_count)); }
    std::uint32_t size_of(std::uint32_t header) const { return read_u32(header + hb::size); }
    std::uint32_t magic_of(std::uint32_t header) const { return read_u32(header + hb::magic); }

    // The free list from the rover: (block, size) in list order, at most 64 entries.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> free_list() const {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        std::uint32_t b = rover();
        do {
            out.emplace_back(b, size_of(b));
            b = read_u32(b + hb::link);
        } while (b != rover() && out.size() < 64);
        return out;
    }
    std::uint32_t free_units() const {
        std::uint32_t n = 0;
        for (const auto& [b, s] : free_list()) {
            n += s;
        }
        return n;
    }
};

TEST_F(GameHeap, FirstAllocationFormatsTheArenaAndCutsFromTheEnd) {
    write_u32(heap_arena + 0x100, 0xDEADBEEF);
    write_u32(heap_live_count, 77);
    EXPECT_EQ(alloc(16), 0x8038F7F0u);
    EXPECT_EQ(read_u32(heap_arena + 0x100), 0u); // the arena was cleared
    EXPECT_EQ(rover(), heap_arena);
    EXPECT_EQ(size_of(heap_arena), 0x2165Eu);
    EXPECT_EQ(read_u32(heap_arena + hb::link), heap_arena);
    EXPECT_EQ(magic_of(heap_arena), hb::magic_free);
    EXPECT_EQ(size_of(0x8038F7E0u), 2u);
    EXPECT_EQ(magic_of(0x8038F7E0u), hb::magic_allocated);
    EXPECT_EQ(read_u32(0x8038F7E0u + hb::lock), 0u);
    EXPECT_EQ(live(), 1);
}

TEST_F(GameHeap, SizesRoundUpToUnitsAndZeroBytesTakesTheHeaderAlone) {
    const std::uint32_t a = alloc(0);
    const std::uint32_t b = alloc(0);
    const std::uint32_t c = alloc(17);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(size_of(a - 16), 1u);
    EXPECT_EQ(a - b, 16u);
    EXPECT_EQ(size_of(c - 16), 3u);
    EXPECT_EQ(b - c, 48u);
    EXPECT_EQ(live(), 3);
}

TEST_F(GameHeap, OversizeRequestsReturnZeroAndChangeNothing) {
    const std::uint32_t a = alloc(64);
    const auto before = free_list();
    for (const std::uint32_t bytes : {heap_arena_units * 16u, 0x7FFFFFFFu, 0xFFFFFFF8u, 0xFFFFFFFFu}) {
        EXPECT_EQ(alloc(bytes), 0u) << std::hex << bytes;
    }
    EXPECT_EQ(free_list(), before);
    EXPECT_EQ(live(), 1);
    EXPECT_EQ(magic_of(a - 16), hb::magic_allocated);
}

TEST_F(GameHeap, BestFitTakesTheSmallestAndTheFirstVisitedOnTies) {
    // Blocks from the top: guards g0..g4 between holes of 4, 2, 2 and 8 units.
    std::array<std::uint32_t, 9> p{};
    const std::uint32_t bytes[] = {0, 48, 0, 16, 0, 16, 0, 112, 0};
    for (std::size_t i = 0; i < p.size(); ++i) {
        p[i] = alloc(bytes[i]);
    }
    release(p[1]); // 4 units
    release(p[3]); // 2 units (higher address than p[5])
    release(p[5]); // 2 units
    release(p[7]); // 8 units
    // A 2-unit request fits both 2-unit holes exactly; the first visited after the rover wins.
    const std::uint32_t rover_before = rover();
    std::uint32_t first_tie = 0;
    for (std::uint32_t b = read_u32(rover_before + hb::link);; b = read_u32(b + hb::link)) {
        if (size_of(b) == 2) {
            first_tie = b;
            break;
        }
    }
    EXPECT_EQ(alloc(16), first_tie + 16);
    // A 3-unit request takes the 4-unit hole, cut from its end.
    EXPECT_EQ(alloc(32), p[1] - 16 + 16 + 16);
    EXPECT_EQ(size_of(p[1] - 16), 1u);
}

TEST_F(GameHeap, DoubleAndForeignFreesChangeNothing) {
    const std::uint32_t a = alloc(32);
    const std::uint32_t b = alloc(32);
    release(a);
    const auto after_first = free_list();
    const int live_after = live();
    release(a);                      // double free
    release(0);                      // null
    release(b + 16);                 // inside a block: no allocated magic there
    release(heap_arena + 16);        // the free block itself
    release(0x80001000u);            // outside the arena
    release(0x00000010u);            // outside guest memory
    write_u32(b - 16 + hb::lock, 1); // a locked block stays allocated
    release(b);
    EXPECT_EQ(free_list(), after_first);
    EXPECT_EQ(live(), live_after);
    EXPECT_EQ(magic_of(b - 16), hb::magic_allocated);
}

TEST_F(GameHeap, ThreeAdjacentFreesCoalesceInAnyOrder) {
    const int orders[][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& order : orders) {
        quorix_testing::clear_test_rdram();
        const std::uint32_t below = alloc(16);
        std::array<std::uint32_t, 3> m{alloc(32), alloc(48), alloc(64)}; // descending addresses
        const std::uint32_t above = alloc(16);
        (void)below;
        (void)above;
        const std::uint32_t total = size_of(m[0] - 16) + size_of(m[1] - 16) + size_of(m[2] - 16);
        const std::uint32_t units_before = free_units();
        for (const int i : order) {
            release(m[i]);
        }
        const std::uint32_t lowest = m[2] - 16;
        EXPECT_EQ(magic_of(lowest), hb::magic_free);
        EXPECT_EQ(size_of(lowest), total);
        for (const std::uint32_t p : {m[0], m[1]}) {
            EXPECT_EQ(magic_of(p - 16), hb::magic_absorbed);
            EXPECT_EQ(size_of(p - 16), 0u);
            EXPECT_EQ(read_u32(p - 16 + hb::link), 0u);
        }
        EXPECT_EQ(free_list().size(), 2u); // the merged block and the arena's low part
        EXPECT_EQ(free_units(), units_before + total);
        EXPECT_EQ(live(), 2);
    }
}

TEST_F(GameHeap, FreeingEverythingMergesBackIntoOneBlock) {
    std::vector<std::uint32_t> blocks;
    for (std::uint32_t i = 0; i < 6; ++i) {
        blocks.push_back(alloc(16 * i));
    }
    for (const std::size_t i : {3u, 0u, 5u, 1u, 4u, 2u}) {
        release(blocks[i]);
    }
    ASSERT_EQ(free_list().size(), 1u);
    EXPECT_EQ(rover(), heap_arena);
    EXPECT_EQ(size_of(heap_arena), heap_arena_units);
    EXPECT_EQ(read_u32(heap_arena + hb::link), heap_arena);
    EXPECT_EQ(live(), 0);
}

TEST_F(GameHeap, AnExactFitOfTheLastBlockEmptiesTheListUntilTheNextFree) {
    alloc(16);                                      // formats the arena
    const std::uint32_t rest = size_of(heap_arena); // units left in the one free block
    const std::uint32_t all = alloc((rest - 1) * 16);
    EXPECT_EQ(all, heap_arena + 16);
    EXPECT_EQ(read_u32(heap_arena + hb::link), 0u);
    // Nothing is free now: every request fails with 0 and reads no guest address 0.
    EXPECT_EQ(alloc(0), 0u);
    EXPECT_EQ(alloc(16), 0u);
    EXPECT_EQ(live(), 2);
    // The next free makes the list again from the freed block alone.
    release(all);
    ASSERT_EQ(free_list().size(), 1u);
    EXPECT_EQ(rover(), heap_arena);
    EXPECT_EQ(read_u32(heap_arena + hb::link), heap_arena);
    EXPECT_EQ(magic_of(heap_arena), hb::magic_free);
    EXPECT_EQ(alloc(16), heap_arena + (rest - 2) * 16 + 16);
}

TEST_F(GameHeap, FreeingBelowTheOnlyFreeBlockAbsorbsIt) {
    alloc(16);
    const std::uint32_t rest = size_of(heap_arena);
    const std::uint32_t low = alloc(16 * 9);                         // cut from the end of the free block
    const std::uint32_t free_block = heap_arena;                     // now directly below `low`
    const std::uint32_t top = alloc((size_of(free_block) - 1) * 16); // exact fit: list empty
    ASSERT_EQ(top, heap_arena + 16);
    release(low); // the only free block
    release(top); // directly below it: absorbs it and replaces it in the list
    ASSERT_EQ(free_list().size(), 1u);
    EXPECT_EQ(rover(), heap_arena);
    EXPECT_EQ(size_of(heap_arena), rest);
    EXPECT_EQ(magic_of(low - 16), hb::magic_absorbed);
    (void)free_block;
}

TEST_F(GameHeap, ABrokenFreeListFailsInsteadOfWanderingOff) {
    alloc(16);
    write_u32(heap_arena + hb::link, 0x00000000u); // the game overwrote the list
    EXPECT_EQ(alloc(16), 0u);
    write_u32(heap_rover, 0x12345678u);
    EXPECT_EQ(alloc(16), 0u);
}

} // namespace
