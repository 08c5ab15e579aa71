// The display state of a model slot: display bytes by position and for the whole slot, showing
// and hiding around a model change, the five-call change itself, the shadow's width and height,
// and mark painting.
#include "tvn2/arena.h"
#include "tvn2/engine.h"
#include "tvn2/frame_system.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/model_slots.h"
#include "tvn2/models.h"
#include "tvn2/scene.h"
#include "tvn2/slot_display.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"

#include "guestos/external_messages.h"
#include "guestos/os_thread_routines.h"
#include "guestos/threads.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
namespace sn = tvn2::scene_node;
namespace mp = tvn2::model_part;
namespace stb = tvn2::slot_table;

// Guest addresses for the tests' own buffers. The two queue buffers lie 0x100 bytes apart, room
// for 64 four-byte messages each, so a count above 64 would run the first into the second.
constexpr std::uint32_t queue_buffers = 0x80700000u;
constexpr std::uint32_t image = 0x80710000u;
constexpr std::uint32_t colours = 0x80711000u;
constexpr std::uint32_t pattern = 0x80712000u;

// Each call starts from a fresh GuestCall, so what one routine leaves for the next travels through
// guest memory, and the tests set up and check their state there.
class SlotDisplay : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::reset_external_messages();
        // The mark belongs to the thread running the test; TearDown takes it off again before the
        // base fixture goes.
        guestos::mark_game_side_thread();
        tvn2_test::put_sdk_math_constants(rdram);
        write_u32(draw_record_pool_word, 0x80480000u);
        write_f32(angle_to_radians, static_cast<float>(3.14159265358979 / 180.0));
        // 0xFF reads as -1 in these signed bytes, meaning no change is pending. A zero would count
        // as a change waiting at its first step.
        for (std::uint32_t s = 0; s < 4; ++s) {
            write_u8(model_change_steps + s, 0xFF);
        }
    }
    void TearDown() override {
        guestos::unmark_game_side_thread();
        guestos::reset_external_messages();
        GuestMemoryTest::TearDown();
    }
    std::uint32_t call(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(fn, args).v0);
    }
    // The frame thread's two queues with room for `n` requests and `n` answers ready, so that
    // each wait for the frame thread returns at once.
    void frame_thread_answers(std::uint32_t n) {
        // Creating the queues anew also sets their message counts back to zero, so frame_waits()
        // counts from this call on.
        call(osCreateMesgQueue, {frame_request_queue, queue_buffers, n});
        call(osCreateMesgQueue, {frame_answer_queue, queue_buffers + 0x100, n});
        for (std::uint32_t i = 0; i < n; ++i) {
            call(send_message_shim, {frame_answer_queue, 0, 0});
        }
    }
    // Offset 8 of a message queue is its count of waiting messages. The test takes no requests
    // out, so the count equals the requests sent.
    std::uint32_t frame_waits() const { return read_u32(frame_request_queue + 8); }
    std::uint8_t byte_of(std::uint32_t slot, std::uint32_t node) const {
        return read_u8(actor_node(slot, node) + sn::kind);
    }
};

TEST_F(SlotDisplay, TheDisplayByteFollowsThePositionRules) {
    for (std::uint32_t side = 0; side < 4; ++side) {
        write_u32(rope_side_facing + 4 * side, side == 1 ? 0u : 5u);
    }
    // The rows fall on both sides of these limits: at x 229, height 100 gives 4 and height 40
    // gives 5; at height 60, x 250 gives 2 but x 300, past 260, gives 5.
    write_f64(stb::high_limit, 100.0);
    write_f64(stb::ring_height, 50.0);
    write_f64(stb::ring_limit, 260.0);
    struct Case {
        float x, y, z;
        std::uint8_t byte;
    } cases[] = {
        {223.0f, 0, -223.0f, 4},    {224.0f, 0, 0, 5},      {229.0f, 100.0f, 0, 4},
        {229.0f, 40.0f, 0, 5},      {250.0f, 60.0f, 0, 2},  {0, 60.0f, -250.0f, 2},
        {-10.0f, 60.0f, 250.0f, 1}, {-10.0f, 0, 250.0f, 0}, {300.0f, 60.0f, 0, 5},
    };
    const std::uint32_t node = actor_node(0, 3);
    for (const Case& c : cases) {
        // Floats travel as their raw bits in integer arguments.
        call(func_80015168, {node, bits_of(c.x), bits_of(c.y), bits_of(c.z)});
        EXPECT_EQ(read_u8(node + sn::kind), c.byte) << c.x << " " << c.y << " " << c.z;
    }
}

TEST_F(SlotDisplay, TheSlotByteReachesItsNodesAndShadowNodesWithShadows) {
    // Only shadow 4 gets a kind, so it takes the slot's byte while shadow 5 gets 0x80.
    write_u8(shadow_kinds + 4, 2);
    write_u32(actor_node(1, 20) + sn::parent, actor_node(1, 5));
    call(func_80014F24, {1, 4});
    EXPECT_EQ(byte_of(1, 24), 4u);
    EXPECT_EQ(byte_of(1, 20), 4u);
    EXPECT_EQ(byte_of(1, 0), 0u);
    EXPECT_EQ(read_u8(shadow_node(1, 4) + sn::kind), 4u);
    EXPECT_EQ(read_u8(shadow_node(1, 5) + sn::kind), 0x80u);
    // Without a parent, node 20 gets 0x80 whatever byte the slot is given; with one it took the
    // slot's 4.
    write_u32(actor_node(1, 20) + sn::parent, 0);
    call(func_80014F24, {1, 2});
    EXPECT_EQ(byte_of(1, 20), 0x80u);
}

TEST_F(SlotDisplay, AModelChangeTakesFiveCallsAndTheSlotStaysHiddenUntilItIsDone) {
    // Ids are halfwords, so slot 2 sits at byte 4. The 9 differs from the id 0 asked for below,
    // which makes that call a real request.
    write_u16(requested_character_ids + 2 * 2, 9);
    call(func_80014F24, {2, 4});
    EXPECT_EQ(call(func_80015A78, {2, 0, 1}), 1u);
    // Hiding sets bit 0x80 over the display byte, 4 becoming 0x84, so showing can bring the 4
    // back.
    EXPECT_EQ(byte_of(2, 1), 0x84u);
    EXPECT_EQ(static_cast<std::int8_t>(read_u8(model_change_steps + 2)), 0);
    EXPECT_EQ(call(func_800159A8, {2, 1}), 0u); // showing waits for the change
    EXPECT_EQ(byte_of(2, 1), 0x84u);
    // A second request while one is pending changes nothing.
    EXPECT_EQ(call(func_80015A78, {2, 7, 2}), 1u);
    EXPECT_EQ(read_u16(character_variants + 4), 1u);
    EXPECT_EQ(read_u16(requested_character_ids + 4), 0u);

    // Eight answers cover the five waits of the change; with too few, a wait would find its queue
    // empty.
    frame_thread_answers(8);
    std::vector<std::int8_t> steps;
    for (int i = 0; i < 6; ++i) {
        call(func_80015B60);
        steps.push_back(static_cast<std::int8_t>(read_u8(model_change_steps + 2)));
    }
    EXPECT_EQ(steps, (std::vector<std::int8_t>{1, 2, 3, 4, -1, -1}));
    EXPECT_EQ(frame_waits(), 5u); // the sixth call finds no change pending
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(tvn2::slot_character_ids + 4)), 0);

    EXPECT_EQ(call(func_800159A8, {2, 1}), 1u);
    EXPECT_EQ(byte_of(2, 1), 4u);
    // The same id and variant as requested: nothing to do.
    EXPECT_EQ(call(func_80015A78, {2, 0, 5}), 0u);
    EXPECT_EQ(byte_of(2, 1), 4u);
    EXPECT_EQ(call(func_800159A8, {2, 0}), 0u);
    EXPECT_EQ(byte_of(2, 7), 0x84u);
}

TEST_F(SlotDisplay, AShadowKeepsTheLowByteOfItsLengthBeforeTheMinimumApplies) {
    write_f64(stb::shadow_angle, 1.0);
    write_f64(stb::shadow_scale, 1.0);
    write_f64(stb::shadow_edge, 200.0);
    write_f64(stb::shadow_apron, 100.0);
    write_u8(shadow_kinds + 2, 2);
    write_f32(stb::shadow_lengths + 8, 1.0f);
    // The length is cut to its low byte first: 300 becomes 44, which loses to a minimum of 50 but
    // beats 40, and 256 becomes 0, so the minimum 3 stands.
    struct Case {
        float length;
        std::uint8_t minimum;
        float width;
    } cases[] = {{300.0f, 50, 50.0f}, {300.0f, 40, 44.0f}, {100.0f, 40, 100.0f}, {256.0f, 3, 3.0f}};
    const std::uint32_t b = bone_state(1, 2);
    for (const Case& c : cases) {
        write_u8(stb::shadow_widths + 2, c.minimum);
        // Both ends share x 10 and differ in z alone, so the distance between them is exactly the
        // case's length.
        write_words(b + 0x54, {bits_of(10.0f), bits_of(50.0f), bits_of(20.0f)});
        write_f32(b + 0x6C, 10.0f);
        write_f32(b + 0x74, 20.0f + c.length);
        call(func_80014A40, {1, bits_of(0.0f), bits_of(-30.0f)});
        const std::uint32_t m = shadow_node(1, 2) + sn::local_matrix;
        EXPECT_FLOAT_EQ(read_f32(m), c.width) << c.length << " " << int(c.minimum);
        EXPECT_FLOAT_EQ(read_f32(m + 40), static_cast<float>(c.minimum));
        EXPECT_EQ(read_f32(m + 48), -10.0f);
        EXPECT_EQ(read_f32(m + 52), 0.0f); // over the ring: the floor height
    }
    // With both ends at x 300, past the edge of 200, the shadow drops to the -30 passed in.
    write_words(b + 0x54, {bits_of(300.0f), bits_of(50.0f), bits_of(20.0f)});
    write_f32(b + 0x6C, 300.0f);
    call(func_80014A40, {1, bits_of(0.0f), bits_of(-30.0f)});
    EXPECT_EQ(read_f32(shadow_node(1, 2) + sn::local_matrix + 52), -30.0f);
}

TEST_F(SlotDisplay, MarksPaintTheZeroBitsOfThePatternAndAnAllOnesRowPaintsNothing) {
    const std::uint32_t object = slot_object(0, 20);
    write_u32(object + mp::image, image);
    write_u32(object + mp::palette, colours);
    for (std::uint32_t r = 0; r < 64; ++r) {
        // Bit 31 is the leftmost pixel, so row 5 marks columns 0 and 31: bytes 160 and 191 at one
        // byte per pixel.
        write_u32(pattern + 4 * r, r == 5 ? 0x7FFFFFFEu : 0xFFFFFFFFu); // row 5: bits 31 and 0 clear
    }
    // Finds painted bytes by their being nonzero, which works because the image starts at zero and
    // both colour indexes, 255 and 15, are nonzero.
    auto painted_bytes = [&](std::uint32_t n) {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (read_u8(image + 8 + i) != 0) {
                out.push_back(i);
            }
        }
        return out;
    };
    // One byte per pixel: colour 255 and pixels 32r + b.
    write_u8(image, 32);
    write_u8(image + 1, 64);
    // The halfword at offset 2 selects the pixel size: 0x100 here for whole bytes, 0 below for
    // nibbles. Pixels start after the 8-byte header.
    write_u16(image + 2, 0x100);
    call(func_80014284, {object, pattern, 0xABCD});
    EXPECT_EQ(read_u16(colours + 2 * 255), 0xABCDu);
    EXPECT_EQ(painted_bytes(2048), (std::vector<std::uint32_t>{32 * 5, 32 * 5 + 31}));
    // Painting leaves unmarked pixels alone, so bytes 160 and 191 from the first pass would
    // otherwise show up in the second list.
    for (std::uint32_t i = 0; i < 2048; ++i) {
        write_u8(image + 8 + i, 0);
    }
    // Four bits per pixel in a small image: colour 15 and nibbles 16r + b / 2.
    write_u16(image + 2, 0);
    call(func_80014284, {object, pattern, 0x1234});
    EXPECT_EQ(read_u16(colours + 2 * 15), 0x1234u);
    EXPECT_EQ(painted_bytes(2048), (std::vector<std::uint32_t>{16 * 5, 16 * 5 + 15}));
    // The left pixel of a pair is the high nibble: column 0 fills 0xF0 of byte 80, column 31 fills
    // 0x0F of byte 95.
    EXPECT_EQ(read_u8(image + 8 + 16 * 5), 0xF0u);
    EXPECT_EQ(read_u8(image + 8 + 16 * 5 + 15), 0x0Fu);
}

} // namespace
