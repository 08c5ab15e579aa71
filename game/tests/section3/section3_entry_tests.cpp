// Sub-overlay A's entries on synthetic section-3 data: the scene node tree, the display-list
// halves, the leave checks and the fade out, the hand-over of the next game mode, the
// variant-4 start, a failed display-list allocation, and the entries inside other routines.
#include "support/section3_fixture.h"

#include "tvn2/frontend_save.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/scene.h"
#include "tvn2/subovl_a.h"
#include "tvn2/text.h"

#include "quorix_testing/child_process.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace tvn2;
using namespace tvn2::subovl_a;
using tvn2_test::ScriptEntry;
namespace sn = tvn2::scene_node;

// Each test builds guest memory from the fixture's synthetic tables, calls start() and then
// step(), and reads back what the sub-overlay left there. start() writes the game mode before
// init(), because init() branches on it, and the screen state after init(). step() returns 0 while
// the sub-overlay goes on and -1 on the frame that finishes it. Tests that start more than once
// call exit() between most runs. The display-list half, the fade level and the exit code carry
// over from one step() to the next, so the order of the calls matters.
class Section3Entry : public tvn2_test::Section3Test {
protected:
    // Init in `mode` after power-on checks already made, then run in screen state `state` (30
    // runs no logic of its own: it only hands the pads to port 5).
    void start(std::uint32_t mode, std::uint32_t state = 0) {
        write_u32(game_mode_word, mode);
        write_u8(checks_done, 1);
        init();
        // Written last so that the next step() sees the state the test asks for, whatever init()
        // leaves in the word.
        write_u32(screen_state, state);
    }
};

TEST_F(Section3Entry, SceneNodesHangUnderTheShellRootInTheirOrder) {
    start(0);
    EXPECT_EQ(read_u32(root_node + sn::first_child), layer_nodes[0]);
    // The closing 0 is compared as the sibling of the seventh node, so the chain must end there.
    const std::uint32_t chain[] = {layer_nodes[0],      layer_nodes[1],      layer_nodes[2],      overlay_nodes,
                                   overlay_nodes + 236, overlay_nodes + 472, overlay_nodes + 708, 0};
    // The first three words are the floats 32767, 32767 and -32767. The fourth value serves the
    // four overlay nodes, through the index i < 3 ? i : 3.
    const std::uint32_t bias[] = {0x46FFFE00u, 0x46FFFE00u, 0xC6FFFE00u, bits_of(8192.0f)};
    const std::uint8_t kinds[] = {0, 3, 5, 0};
    for (std::uint32_t i = 0; i < 7; ++i) {
        const std::uint32_t node = chain[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(read_u32(node + sn::parent), root_node);
        EXPECT_EQ(read_u32(node + sn::next_sibling), chain[i + 1]);
        EXPECT_EQ(read_u8(node + sn::kind), kinds[i < 3 ? i : 3]);
        EXPECT_EQ(read_u32(node + sn::vertices), i < 3 ? layer_vertices : overlay_vertices);
        const std::uint32_t record = read_u32(node + sn::first_record);
        // A fatal check, because the next line reads through this address.
        ASSERT_NE(record, 0u);
        EXPECT_EQ(read_u32(record + draw_record::depth_bias), bias[i < 3 ? i : 3]);
        if (i >= 3) {
            EXPECT_EQ(read_u16(node + overlay_node::scale), 0x100u);
            // The position matrix at the origin (its rotation comes from the sine table).
            EXPECT_EQ(read_u32(node + sn::local_matrix + 48), 0u);
            EXPECT_EQ(read_u32(node + sn::local_matrix + 60), bits_of(1.0f));
        }
    }
}

// The 0x10000-byte block holds two halves of 0x8000. A step switches half before it builds, so the
// first step uses half 1 at block + 0x8000 and the second uses half 0 at block. Each half opens
// with an 8-byte end-of-list command, which puts the first layer's list at + 8.
TEST_F(Section3Entry, FirstStepDrawsIntoHalfOneStartingWithTheEndOfAList) {
    start(0);
    const std::uint32_t block = read_u32(dl_block_word);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(read_u32(half_in_use), 1u);
    EXPECT_EQ(read_u32(block + 0x8000u), end_list);
    EXPECT_EQ(read_u32(block + 0x8004u), 0u);
    // The front layer first, with the frame's fade band over the groups; the back layers follow.
    EXPECT_EQ(read_u32(layer_nodes[2] + sn::display_list), block + 0x8008u);
    const auto bands = fakes().calls_to(later::fade_band);
    ASSERT_EQ(bands.size(), 1u);
    // The routine gets the address of the cursor word, not the cursor's value.
    EXPECT_EQ(bands[0].args[0], dl_cursor);
    EXPECT_EQ(bands[0].args[1], read_u32(fade_level));
    EXPECT_GT(read_u32(layer_nodes[1] + sn::display_list), block + 0x8008u);
    // Rising addresses give the build order inside the half: layer 2, layer 1, layer 0, then the
    // overlay nodes. The cursor must end past them and below the end of the block.
    EXPECT_GT(read_u32(layer_nodes[0] + sn::display_list), read_u32(layer_nodes[1] + sn::display_list));
    EXPECT_GT(read_u32(dl_cursor), read_u32(overlay_nodes + sn::display_list));
    EXPECT_LT(read_u32(dl_cursor), block + 0x10000u);
    step();
    EXPECT_EQ(read_u32(half_in_use), 0u);
    EXPECT_EQ(read_u32(layer_nodes[2] + sn::display_list), block + 8u);
}

TEST_F(Section3Entry, RecordsModeFinishesAtOnceWithoutLoadingSettings) {
    // A save image whose settings hold a power-on count of 7.
    const std::uint32_t image = 0x80500000u;
    write_u32(fesave::image_pointer, image);
    write_u8(image + fesave::power_on_copy, 7);
    for (const std::uint32_t mode : {24u, 0u}) {
        SCOPED_TRACE(mode);
        // Cleared on each pass, so a 7 can come only from the save image and a 0 shows that mode
        // 24 did not load it.
        write_u8(power_on_count, 0);
        start(mode);
        EXPECT_EQ(read_u8(power_on_count), mode == 24 ? 0u : 7u);
        if (mode == 24) {
            EXPECT_EQ(read_u32(scene_mode), 3u);
            EXPECT_EQ(step(), -1);
            EXPECT_EQ(read_u32(game_mode_word), 0u);
        } else {
            EXPECT_EQ(read_u32(scene_mode), 1u);
        }
        exit();
    }
}

// Both sides start 55 short of the end, at 200 and -200, with exit code 1, which fades before it
// finishes. The loop counts frames at full level that still return 0.
TEST_F(Section3Entry, FadeToWhiteHoldsOneFrameMoreAt255ThanFadeToBlack) {
    tables.script({ScriptEntry{}});
    int frames_at_end[2] = {};
    for (int side = 0; side < 2; ++side) {
        start(0, 30);
        write_u32(fade_level, side == 0 ? 200u : static_cast<std::uint32_t>(-200));
        write_u32(exit_code_word, 1);
        int frames = 0;
        // The limit of 50 ends the loop even if the fade does not finish.
        while (step() == 0 && frames < 50) {
            ++frames;
            if (std::abs(s32(fade_level)) == 255) {
                ++frames_at_end[side];
            }
        }
        EXPECT_EQ(s32(fade_level), side == 0 ? 255 : -255);
        // The loop body does not run for the step that returns -1, so that frame is added here.
        // The negative side totals 1, finishing on the frame that reaches -255, and the positive
        // side totals 2.
        ++frames_at_end[side]; // the finishing frame
        exit();
    }
    EXPECT_EQ(frames_at_end[0], frames_at_end[1] + 1);
    EXPECT_EQ(frames_at_end[1], 1);
}

TEST_F(Section3Entry, AOrStartLeavesOnlyInStateZeroWhenAllowedOutsideVariants10And20) {
    struct Case {
        std::uint32_t mode, state, allowed;
        std::uint8_t pressed;
        bool leaves;
    };
    // Either 0x80 or 0x10 is enough, and 0x40 is not. The refusals change one condition at a time:
    // the permission word, the screen state, then the mode.
    const Case cases[] = {
        {0, 0, 1, 0x80, true},     {0, 0, 1, 0x10, true},    {0, 0, 1, 0x40, false}, {0, 0, 0, 0x80, false},
        {0, 71, 1, 0x80, false},   {0, 88, 1, 0x90, false},  {0, 5, 1, 0x80, false}, {0x10, 0, 1, 0x80, false},
        {0x20, 0, 1, 0x80, false}, {0x04, 0, 1, 0x10, true},
    };
    tables.script({ScriptEntry{}}); // duration 0: never ends by itself
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.state << " " << c.allowed << " " << int(c.pressed));
        start(c.mode, c.state);
        write_u32(leave_allowed, c.allowed);
        write_u8(pad_pressed_high, c.pressed);
        step();
        EXPECT_EQ(s32(exit_code_word) != 0, c.leaves); // 1, or already -1 when the screen was covered
        exit();
    }
}

TEST_F(Section3Entry, TheFinishingFrameBuildsItsListsButAgesNoResource) {
    start(0, 30);
    write_u32(text_image_budget, 5);
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(read_u32(text_image_budget), 0u); // aged
    write_u32(text_image_budget, 5);
    // A negative code finishes on the next step without a fade, unlike the code 1 of the fade
    // test.
    write_u32(exit_code_word, static_cast<std::uint32_t>(-1));
    fakes().clear_calls();
    EXPECT_EQ(step(), -1);
    EXPECT_EQ(read_u32(text_image_budget), 5u);
    EXPECT_EQ(read_u32(layer_nodes[2] + sn::display_list), read_u32(dl_block_word) + 8u); // half 0 again
}

TEST_F(Section3Entry, ExitCodesGiveTheNextGameMode) {
    struct Case {
        std::uint32_t mode;
        std::int32_t code;
        std::uint32_t next;
    };
    // The same code leads to different modes: -4 gives 42 from 0x20 but 0 from mode 0, and -1
    // gives 10 from 0x04 but 0 from 0x20.
    const Case cases[] = {
        {0x20, -4, 42}, {0x22, -3, 14}, {0x20, -1, 0},  {34, -4, 42}, {24, -1, 0},
        {0x10, -2, 24}, {0x04, -1, 10}, {0x05, -3, 10}, {0, -4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.code);
        start(0, 30);
        // Replaced after a start in mode 0, so the hand-over is tested on the mode word alone,
        // without the start-up work of the other modes.
        write_u32(game_mode_word, c.mode);
        write_u32(exit_code_word, static_cast<std::uint32_t>(c.code));
        write_u32(flash_alpha, 99);
        EXPECT_EQ(step(), -1);
        EXPECT_EQ(read_u32(game_mode_word), c.next);
        EXPECT_EQ(read_u32(flash_alpha), 0u);
        exit();
    }
}

TEST_F(Section3Entry, Variant4StartsAtTheFirstEntryOfType129InsideTheData) {
    ScriptEntry start129;
    start129.type = 129;
    tables.script({ScriptEntry{}, ScriptEntry{}, ScriptEntry{}, start129});
    start(4);
    EXPECT_EQ(read_u32(requested_entry), 3u);
    EXPECT_EQ(read_u32(due_entry), 3u);
    // Entries are 28 bytes, so entry 3 begins 84 bytes into the table.
    EXPECT_EQ(read_u32(current_entry), script_table + 3 * 28);
    // start() runs init() but no step, so the entry is chosen here and not yet started.
    EXPECT_EQ(read_u32(started_entry), 0u);
    EXPECT_EQ(read_u32(scene_fade), 255u);
    exit();

    // Only an entry that runs past the end of the data has type 129: the sequence starts at
    // entry 0, which the first step starts.
    tables.entry(3, ScriptEntry{});
    // The division counts the whole entries that fit, which is also the index of the first one
    // that does not. With 100 bytes of data it would give 3: entry 3 begins at byte 84 and would
    // end at 112.
    const std::uint32_t straddling = (data_end - script_table) / script_entry_bytes;
    write_u8(script_table + straddling * script_entry_bytes, 129);
    start(4);
    EXPECT_EQ(read_u32(requested_entry), 0u);
    EXPECT_EQ(read_u32(current_entry), script_table);
    step();
    EXPECT_EQ(read_u32(started_entry), 0u);
    // started_entry is 0 before and after the step, so this single call is the evidence that entry
    // 0 was started.
    EXPECT_EQ(count_of(later::lighting_mode), 1u);
}

TEST_F(Section3Entry, WithoutADisplayListBlockNoListIsBuiltAndTheLogicRuns) {
    // Take the whole game heap.
    for (int i = 0; i < 64 && call(func_80000898, {0x8000u}).v0 != 0; ++i) {
    }
    // Large blocks go first, then 0x100-byte ones fill the gaps, so no run of 65536 bytes is left
    // for init(). The loop limits keep both loops finite.
    for (int i = 0; i < 4096 && call(func_80000898, {0x100u}).v0 != 0; ++i) {
    }
    // Capture has to begin before start(), since init() is what reports the failed allocation.
    testing::internal::CaptureStderr();
    start(0, 30);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no block of 65536 bytes"), std::string::npos) << err;
    EXPECT_EQ(read_u32(dl_block_word), 0u);
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(count_of(later::camera_point_matrix), 0u); // no layer list was started
    EXPECT_EQ(read_u32(controlling_port), 5u); // the screen state ran
    // The half still switches although there is no block to build in.
    EXPECT_EQ(read_u32(half_in_use), 1u);
}

TEST(Section3MidRoutineEntries, EndTheProgramNamingThemselves) {
    const std::pair<NativeFunction, const char*> entries[] = {
        {func_8011BB50_s3, "func_8011BB50"},
        {func_8011D980_s3, "func_8011D980"},
        {func_8011DAA8_s3, "func_8011DAA8"},
        {func_8011DB60_s3, "func_8011DB60"},
    };
    for (const auto& [fn, name] : entries) {
        // These entries end the process, so each runs in a child. A crash would also give a
        // non-zero status; the name in the error output tells the two apart. The init-capture
        // copies fn because C++17 lambdas cannot capture a structured binding directly.
        const quorix_testing::ChildResult r = quorix_testing::run_in_child([fn = fn] {
            GuestContext ctx{};
            fn(nullptr, &ctx);
        });
        EXPECT_NE(r.exit_status, 0);
        EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
    }
}

} // namespace
