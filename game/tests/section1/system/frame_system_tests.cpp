// The frame system's display-list work without threads: the frame preamble (segments, the
// screen clear of the first list, one fill colour or the background bands) and the task
// submission (closing commands, the OSTask, the task header and the alternating buffers).
// The frame thread itself runs in the end-to-end test.
#include "tvn2/frame_system.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/scene.h"

#include "guestos/external_messages.h"
#include "guestos/message_queue.h"
#include "guestos/threads.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;

// The fixed addresses lie 0x4000 or more apart at the buffers and 0x1000 apart after the record,
// so a list, the records and the received message do not overlap.
constexpr std::uint32_t buffers[2] = {0x80200000u, 0x80204000u};
constexpr std::uint32_t record = 0x80210000u;  // ProjectionRecord
constexpr std::uint32_t segment = 0x80211000u; // SegmentOneBlock
constexpr std::uint32_t slot = 0x80212000u;

// The fixture builds by hand the guest state the two frame routines read, so each test can call
// them directly on its own thread and inspect the words they leave.
class FrameLists : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
        write_u32(display_list_buffers, buffers[0]);
        write_u32(display_list_buffers + 4, buffers[1]);
        write_u32(segment_one_block_word, segment);
        write_u32(record + projection::framebuffer, frame_buffer_b);
        write_u16(record + projection::perspective_norm, 0x1234);
        // Two tables of 60 colour words lie back to back, the second 4 * 60 = 240 bytes after the
        // first.
        for (std::uint32_t i = 0; i < 60; ++i) { // as the frame-system start fills them
            write_u32(background_band_colours + 4 * i, 0x1BFE1BFEu);
            write_u32(background_band_colours + 240 + 4 * i, 0x19E819E8u);
        }
    }
    void TearDown() override {
        guestos::unmark_game_side_thread();
        GuestMemoryTest::TearDown();
    }

    // The preamble's words from buffer `b`.
    std::vector<std::uint32_t> preamble(bool clear, std::uint32_t b = 0) {
        // The call returns the address just past the last command, which bounds the read. Building
        // a preamble does not switch buffers; submission does, so repeated calls here keep
        // rewriting buffer 0.
        quorix_testing::GuestCall c(rdram);
        const auto end = static_cast<std::uint32_t>(c.call(func_80002E40, {record, clear ? 1u : 0u}).v0);
        std::vector<std::uint32_t> words;
        for (std::uint32_t a = buffers[b]; a < end; a += 4) {
            words.push_back(read_u32(a));
        }
        return words;
    }
    static std::vector<std::uint32_t> fill_colours(const std::vector<std::uint32_t>& words) {
        std::vector<std::uint32_t> out;
        // Commands are pairs of words, so only even positions are compared; a parameter that
        // happens to equal the opcode is not counted.
        for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
            if (words[i] == 0xF7000000u) {
                out.push_back(words[i + 1]);
            }
        }
        return out;
    }
};

// Segment 0 is based at 0 and segment 1 at the block's address without its top bits. The list
// call's 0x01000010 therefore means offset 0x10 in that block.
const std::vector<std::uint32_t> head{0xDB060000u, 0,      0xDB060004u, 0x00211000u,
                                      0xDB0E0000u, 0x1234, 0xDE000000u, 0x01000010u};
const std::vector<std::uint32_t> tail{0xD7000002u, 0xFFFFFFFFu, 0xD9C0F9FAu, 0,           0xD9FFFFFFu,
                                      0x00200404u, 0xE3000A01u, 0,           0xE3001001u, 0x00008000u};

TEST_F(FrameLists, APreambleWithoutClearIsSegmentsSetUpListAndRenderState) {
    std::vector<std::uint32_t> expected = head;
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(preamble(false), expected);
}

TEST_F(FrameLists, TheClearSetsTheColourImageAndFillsSixtyRowsOfFour) {
    const std::vector<std::uint32_t> w = preamble(true);
    // In commands: 4 of the head, 3 that set up the fill, 1 fill colour, 60 rectangles, 1 sync and
    // 5 of the tail, which makes 74 commands or 148 words.
    ASSERT_EQ(w.size(), 2u * (4 + 3 + 1 + 60 + 1 + 5));
    EXPECT_EQ(std::vector<std::uint32_t>(w.begin() + 8, w.begin() + 16),
              (std::vector<std::uint32_t>{0xFF1001DFu, 0x003C7C00u, 0xE3000A01u, 0x00300000u, 0xE200001Cu, 0,
                                          0xF7000000u, 0x00010001u}));
    // Rectangle corners are in quarter pixels: 0x77C is 479 * 4 and 0x00C is 3 * 4, so the first
    // rectangle ends at x 479, row 3.
    EXPECT_EQ(w[16], 0xF677C00Cu);
    EXPECT_EQ(w[17], 0u);
    EXPECT_EQ(w[16 + 2 * 59], 0xF677C3BCu); // x 0..479, rows 236..239
    // The top row of the last rectangle is 59 * 4 = 236, and in quarter pixels 236 * 4 = 59 * 16.
    EXPECT_EQ(w[17 + 2 * 59], 59u * 16);
    EXPECT_EQ(w[16 + 2 * 60], 0xE7000000u);
    EXPECT_EQ(std::vector<std::uint32_t>(w.end() - 10, w.end()), tail);
}

TEST_F(FrameLists, BandsWriteAFillColourOnlyWhereTheColourChanges) {
    write_u8(record + projection::bands, 1);
    // Starting at band 30, the 60 rows take the last 30 words of the first table and then 30 of
    // the second, so the colour changes once.
    write_u8(record + projection::first_band, 30);
    EXPECT_EQ(fill_colours(preamble(true)), (std::vector<std::uint32_t>{0x1BFE1BFEu, 0x19E819E8u}));

    write_u8(record + projection::first_band, 0);
    write_u32(background_band_colours, 0); // the same as the previous word's start
    const std::vector<std::uint32_t> w = preamble(true);
    EXPECT_EQ(fill_colours(w), (std::vector<std::uint32_t>{0x1BFE1BFEu}));
    // Eight head words and six set-up words precede index 14. With a fill colour written first, as
    // in the plain clear, the rectangle would be at 16.
    EXPECT_EQ(w[14], 0xF677C00Cu); // rectangle 0 comes straight after the render mode
}

TEST_F(FrameLists, TasksAlternateBuffersAndOnlyTheLastSwaps) {
    guestos::create_message_queue(rdram, gfx_task_queue, gfx_task_queue + queue_buffer_offset, 8);
    quorix_testing::GuestCall c(rdram);
    // The call below takes these two in the opposite order, last before selector.
    const std::uint32_t runs[3][2] = {{0, 0}, {1, 0}, {0, 1}}; // {selector, last}
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t d = buffers[k & 1];
        // Read before the submission, which is what moves the index on: 0, 1, then 0 again.
        EXPECT_EQ(read_u16(current_dl_buffer_index), static_cast<std::uint32_t>(k & 1));
        const auto cursor = static_cast<std::uint32_t>(c.call(func_80002E40, {record, k == 0 ? 1u : 0u}).v0);
        c.call(func_80003120, {record, cursor + 4, runs[k][1], runs[k][0]}); // a cursor off the 8-byte grid
        // The closing commands start exactly at the given cursor, the sync first and the end of
        // the list 8 bytes later.
        EXPECT_EQ(read_u32(cursor + 4), 0xE9000000u);
        EXPECT_EQ(read_u32(cursor + 12), 0xDF000000u);
        const std::uint32_t t = d + dl_buffer::os_task;
        const std::uint32_t sel = runs[k][0];
        // The words follow the OSTask field order, each pointer followed by its size; the two
        // zeros are the output buffer and its size. The list size counts the 16 bytes of closing
        // commands and is rounded down to 8: without a clear the preamble is 72 bytes, so 72 + 4 +
        // 16 = 92 becomes 88.
        const std::vector<std::uint32_t> expected{1,
                                                  2,
                                                  tvn2::boot_ucode,
                                                  0xD0,
                                                  tvn2::gfx_ucode_text[sel ? 1 : 0],
                                                  0x1000,
                                                  tvn2::gfx_ucode_data[sel ? 1 : 0],
                                                  0x800,
                                                  tvn2::gfx_dram_stack,
                                                  0x400,
                                                  0,
                                                  0,
                                                  d,
                                                  (cursor + 4 + 16 - d) & ~7u,
                                                  tvn2::gfx_yield_buffer,
                                                  0xC00};
        std::vector<std::uint32_t> task;
        for (std::uint32_t i = 0; i < 16; ++i) {
            task.push_back(read_u32(t + 4 * i));
        }
        EXPECT_EQ(task, expected) << k;
        // 99 is 3 with 0x60 added, so a last task keeps the bits of the others.
        EXPECT_EQ(read_u32(d + dl_buffer::task + task::flags), runs[k][1] ? 99u : 3u) << k;
        EXPECT_EQ(read_u32(d + dl_buffer::task + task::framebuffer), frame_buffer_b);
        // Received without blocking, since no other thread would send later. The assertion stops
        // the test here because the slot would otherwise still hold the previous round's message.
        ASSERT_EQ(guestos::recv_message(rdram, gfx_task_queue, slot, 0), 0);
        EXPECT_EQ(read_u32(slot), d + dl_buffer::task);
    }
}

} // namespace
