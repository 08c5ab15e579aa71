// The audio library's bump heap, list links and byte copy, and the audio heap's wrappers: sizes
// rounded to 16, exact fits, sizes that would wrap, unaligned blocks, and the fatal end of an
// exhausted audio heap.
#include "tvn2/audio.h"
#include "tvn2/game_functions.h"

#include "quorix_testing/child_process.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

namespace {

using namespace tvn2::audio;

constexpr std::uint32_t heap_rec = 0x80600000u;
// The block starts on a 16-byte boundary, so a heap set up here loses nothing to alignment and its
// first allocation is expected at exactly this address.
constexpr std::uint32_t block = 0x80610000u;

class AudioLibrary : public quorix_testing::GuestMemoryTest {
protected:
    // Narrows the v0 result to 32 bits, so guest addresses compare directly with the unsigned
    // constants above.
    std::uint32_t call(NativeFunction fn, std::initializer_list<std::uint32_t> args) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(fn, args).v0);
    }
    void set_up(std::uint32_t at, std::uint32_t length) { call(func_8002FA90, {heap_rec, at, length}); }
    // Returns the address of count x size bytes, or 0 when they do not fit.
    std::uint32_t alloc(std::uint32_t count, std::uint32_t size) {
        return call(func_8002FAD0, {0, 0, heap_rec, count, size});
    }
    // The address the next allocation would return; tests read it before and after a call to see
    // what was taken.
    std::uint32_t current() const { return read_u32(heap_rec + heap::current); }
};

TEST_F(AudioLibrary, AllocationsRoundUpToSixteenAndCountZeroTakesNothing) {
    // A stale count, so the zero read after set_up shows that the setup itself writes the field.
    write_u32(heap_rec + heap::count, 99);
    set_up(block, 0x1000);
    EXPECT_EQ(read_u32(heap_rec + heap::start), block);
    EXPECT_EQ(read_u32(heap_rec + heap::length), 0x1000u);
    EXPECT_EQ(read_u32(heap_rec + heap::count), 0u);
    // Rounding applies to the product, not to each element: 3 x 7 is 21 bytes and takes 32, where
    // three rounded elements would take 48.
    const struct {
        std::uint32_t count, size, taken;
    } cases[] = {{1, 1, 16}, {1, 16, 16}, {1, 17, 32}, {3, 7, 32}, {0, 100, 0}, {100, 0, 0}};
    for (const auto& c : cases) {
        const std::uint32_t before = current();
        // A request for zero bytes still returns the current address, which tells it apart from
        // the 0 of a failure.
        EXPECT_EQ(alloc(c.count, c.size), before) << c.count << "x" << c.size;
        EXPECT_EQ(current() - before, c.taken) << c.count << "x" << c.size;
    }
}

TEST_F(AudioLibrary, AnExactFitSucceedsAndOneByteMoreGivesZero) {
    set_up(block, 0x100);
    EXPECT_EQ(alloc(1, 0xF0), block);
    // Only 16 bytes remain and 0x11 rounds up to 32. The failure must leave current unmoved, so
    // that the next request for 0x10 can still take the rest.
    EXPECT_EQ(alloc(1, 0x11), 0u);
    EXPECT_EQ(current(), block + 0xF0);
    EXPECT_EQ(alloc(1, 0x10), block + 0xF0);
    EXPECT_EQ(current(), block + 0x100);
    EXPECT_EQ(alloc(1, 1), 0u);
}

TEST_F(AudioLibrary, SizesThatWouldWrapFailWithZero) {
    set_up(block, 0x1000);
    // Kept to 32 bits, the last three would look small enough to fit: 0xFFFFFFF8 rounds up to 0, 2
    // x 0x80000000 is 0, and 0xFFFFFFFF squared is 1.
    for (const auto& [count, size] : {std::pair{0x10000u, 0x10001u}, std::pair{1u, 0xFFFFFFF8u},
                                      std::pair{2u, 0x80000000u}, std::pair{0xFFFFFFFFu, 0xFFFFFFFFu}}) {
        EXPECT_EQ(alloc(count, size), 0u) << count << "x" << size;
    }
    EXPECT_EQ(current(), block);
}

TEST_F(AudioLibrary, AnUnalignedBlockLosesWhatTheAlignmentTakes) {
    // Aligning block + 4 up to block + 16 skips 12 bytes, and the length shrinks with it: 0x104 -
    // 12 = 0xF8.
    set_up(block + 4, 0x104);
    EXPECT_EQ(read_u32(heap_rec + heap::start), block + 16);
    EXPECT_EQ(read_u32(heap_rec + heap::length), 0xF8u);
    EXPECT_EQ(alloc(1, 0xF0), block + 16);
    EXPECT_EQ(alloc(1, 8), 0u); // would end past block + 4 + 0x104
    // Alignment needs 15 bytes but only 10 exist, so the length must stop at 0 and not wrap to a
    // huge value.
    set_up(block + 1, 10);      // smaller than the alignment: an empty heap
    EXPECT_EQ(read_u32(heap_rec + heap::length), 0u);
    EXPECT_EQ(alloc(1, 1), 0u);
}

TEST_F(AudioLibrary, LinksInsertAfterANodeAndRemoveKeepsTheNodesOwnWords) {
    const std::uint32_t head = 0x80620000u, a = head + 0x10, b = head + 0x20, c = head + 0x30;
    // The first argument is the node to insert, the second the node it goes after; the head serves
    // as an ordinary predecessor.
    call(func_8002FA3C, {a, head});
    call(func_8002FA3C, {b, a}); // after the last node
    EXPECT_EQ(read_u32(b + link::next), 0u);
    EXPECT_EQ(read_u32(b + link::prev), a);
    EXPECT_EQ(read_u32(a + link::next), b);
    call(func_8002FA3C, {c, a}); // between a and b
    EXPECT_EQ(read_u32(c + link::next), b);
    EXPECT_EQ(read_u32(b + link::prev), c);
    call(func_8002FA5C, {a}); // the first node
    EXPECT_EQ(read_u32(head + link::next), c);
    EXPECT_EQ(read_u32(c + link::prev), head);
    // The removed node's own links stay as they were; only its neighbours, head and c, now bypass
    // it.
    EXPECT_EQ(read_u32(a + link::next), c);
    EXPECT_EQ(read_u32(a + link::prev), head);
    call(func_8002FA5C, {b}); // the last node
    EXPECT_EQ(read_u32(c + link::next), 0u);
}

TEST_F(AudioLibrary, CopyGoesUpOneByteAtATimeAndNothingForCountsBelowOne) {
    write_bytes(block, {1, 2, 3, 4, 5, 6, 7, 8});
    // The arguments run source, destination, count. Each byte written is the next one read, so the
    // 1 spreads through offsets 1 to 4.
    call(func_8002FB20, {block, block + 1, 4}); // overlapping upwards: repeats the first byte
    EXPECT_EQ(read_bytes(block, 8), (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 6, 7, 8}));
    call(func_8002FB20, {block + 5, block, 0});
    // The count is taken as signed: 0xFFFFFFFF is -1 and copies nothing.
    call(func_8002FB20, {block + 5, block, 0xFFFFFFFFu});
    EXPECT_EQ(read_bytes(block, 8), (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 6, 7, 8}));
}

TEST_F(AudioLibrary, TheAudioHeapWrappersClearTheBlockAndReportTheirUse) {
    write_u32(block + 0x40, 0xDEADBEEF);
    call(func_80027E70, {block, 0x200});
    EXPECT_EQ(read_u32(block + 0x40), 0u);
    EXPECT_EQ(call(func_80027F04, {}), audio_heap);
    EXPECT_EQ(call(func_80027EBC, {17}), block);
    // The 17 bytes before took 32; asking for 0 shows where the heap stands without moving it.
    EXPECT_EQ(call(func_80027EBC, {0}), block + 32);
    EXPECT_EQ(call(func_80027EEC, {}), 32u);
}

TEST_F(AudioLibrary, AnExhaustedAudioHeapEndsTheProgramWithAMessage) {
    // Exhaustion ends the process, so it runs in a child whose exit status and error output can be
    // checked.
    const auto result = quorix_testing::run_in_child([this] {
        call(func_80027E70, {block, 0x100});
        call(func_80027EBC, {0xF0});
        call(func_80027EBC, {0x20});
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("The audio heap is exhausted: 32 bytes asked, 16 of 256 left"), std::string::npos)
        << result.err;
}

TEST_F(AudioLibrary, ByteMovesHandleOverlapInBothDirections) {
    write_bytes(block, {1, 2, 3, 4, 5, 6});
    // Here the destination comes first, unlike func_8002FB20. Copying from the bottom would give
    // 1, 2, 1, 2, 1, 2.
    call(func_80027F3C, {block + 2, block, 4}); // destination above: copied from the top
    EXPECT_EQ(read_bytes(block, 6), (std::vector<std::uint8_t>{1, 2, 1, 2, 3, 4}));
    // With the destination below the source the copy must run upwards; the last byte is only read,
    // so 4 appears twice.
    call(func_80027F3C, {block, block + 1, 5});
    EXPECT_EQ(read_bytes(block, 6), (std::vector<std::uint8_t>{2, 1, 2, 3, 4, 4}));
    // Only the low byte of the fill value is used, 0xAB of 0x1AB, and the fourth byte keeps its 3.
    call(func_80027F10, {block, 0x1AB, 3});
    EXPECT_EQ(read_bytes(block, 4), (std::vector<std::uint8_t>{0xAB, 0xAB, 0xAB, 3}));
}

} // namespace
