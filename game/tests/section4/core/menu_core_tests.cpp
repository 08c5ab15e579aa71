// The menu system's core on synthetic screen tables: the record layout, the init's build and
// the exit's release of the heap, the frame step's exit countdown, exit codes, camera finish,
// pulse and halves, the visibility and slide step with its slots, the node lists and their
// dispatch, the node pose, and the guards that drop what does not fit.
#include "support/menu_fixture.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_dl.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_display.h"
#include "tvn2/mode_loop.h"
#include "tvn2/play/match_words.h"
#include "tvn2/scene.h"
#include "tvn2_testing/display_list.h"

#include "quorix_testing/child_process.h"

#include "guestos/guest_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::menu;
using tvn2_test::NodeSpec;
using tvn2_test::ShapePoint;
using tvn2_testing::DlCommand;
namespace sn = tvn2::scene_node;

// Guest addresses the tests fill by hand, 0x10000 apart and passed straight to the menu's
// functions. DispatchByKind also uses 0x80470000 for an image, so a new scratch buffer has to stay
// clear of that one too.
constexpr std::uint32_t pose_buffer = 0x80480000u;
constexpr std::uint32_t shape_list = 0x80490000u;
constexpr std::uint32_t save_image = 0x804A0000u;
// Opcode 0xDF ends an F3DEX2 display list. The tests compare whole commands with this value to
// find where a list stops.
const DlCommand end_cmd{0xDF000000u, 0};

// Base fixture for the tests that run the menu. A test describes the screens through `tables`,
// calls init() to build records, nodes and slots from them, then pokes node or record fields and
// drives either the whole frame step or a single function. Tables must be complete before init(),
// since the nodes are built there.
class Menu : public tvn2_test::MenuTest {
protected:
    // Every screen `per_screen` nodes of kind 0xFF00 on shape 0 (a 40 x 20 box).
    void standard_screens(std::uint32_t per_screen = 2) {
        // The last two points, (-20, -10) and (20, 10), span the 40 x 20 box; the slot test finds
        // that maximum x of 20 in a slot's fourth vertex. The final 5 is the shape's depth, which
        // the depth key test multiplies out.
        tables.shape(0, {{-10, -5}, {10, 5}, {-20, -10}, {20, 10}}, 0, 5);
        // All screens are filled, so a test can replace just the ones it cares about before init()
        // and still have a valid table for the rest.
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            tables.screen(s, std::vector<NodeSpec>(per_screen));
        }
    }
    // Runs the visibility and slide step for one screen and hands back its result: 0 when the
    // screen isn't to be drawn yet, 0xFFFFFFFF when it is.
    std::uint32_t visibility(std::uint32_t s, std::uint32_t flags) { return v0(func_8011B39C, {record(s), flags}); }
    // Turns a slot's address back into its place in the slot block. It needs a non-zero slot: for
    // 0 the unsigned subtraction wraps and the result means nothing.
    std::uint32_t slot_index(std::uint32_t slot) const { return (slot - read_u32(slot_block_word)) / slot_bytes; }
    // Forces the alpha of all the screen's nodes and so skips the fade. The node count comes from
    // the screen's info, which the first word of the record points to.
    void set_alpha(std::uint32_t s, std::uint8_t a) {
        const std::uint32_t count = read_u8(read_u32(record(s)) + screen_info::count);
        for (std::uint32_t i = 0; i < count; ++i) {
            write_u8(node_of(s, i) + node::alpha, a);
        }
    }
    // Sets position and scale only; the other fields of the pose buffer keep what they held.
    void put_pose(float x, float y, float z, float scale) {
        write_f32(pose_buffer + pose::x, x);
        write_f32(pose_buffer + pose::y, y);
        write_f32(pose_buffer + pose::z, z);
        write_f32(pose_buffer + pose::scale, scale);
    }
    // The node list of node n (flags f) built at the frame's cursor: its commands.
    std::vector<DlCommand> node_list(std::uint32_t n, std::uint32_t f = 0) {
        // The start has to be read before the call, because the call moves the cursor. If nothing
        // is drawn the cursor stays put and the decoded list is empty, which
        // AlphaZeroOrNoSlotDrawsNothing relies on.
        const std::uint32_t start = read_u32(dl_cursor);
        call(func_8011A084, {n, pose_buffer, 0, f});
        return tvn2_testing::decode_list(rdram, start, read_u32(dl_cursor));
    }
    // One pose step of node n with flags f. The flags come second here but last in node_list's
    // guest call, so the argument lists can't be swapped.
    void pose(std::uint32_t n, std::uint32_t f, std::uint32_t r = record(0), std::uint32_t u = 0) {
        call(func_8011A378, {n, f, pose_buffer, bits_of(1.0f), r, u});
    }
};

// The expected values are literals, so a constant that drifts fails here instead of making the
// other tests read the wrong field. No guest memory is touched, hence a plain TEST.
TEST(MenuLayout, RecordOffsetsMatchTheirTables) {
    // Sizes and last fields back each other up: the slots word at 0x134 plus 4 bytes gives 312,
    // and the descriptor's range byte at 0x15 plus 1 gives 22. From a slot's vertices at 0xE0 to
    // its owner at 0x120 are 64 bytes, four vertices of 16.
    const std::pair<std::uint32_t, std::uint32_t> offsets[] = {
        {screen::selected, 0x04},
        {screen::entered, 0x06},
        {screen::state, 0x0A},
        {screen::page_x, 0x0C},
        {screen::slide, 0x0E},
        {screen::depth, 0x10},
        {screen::slide_speed, 0x12},
        {screen::nodes, 0x14},
        {screen::scene, 0x58},
        {screen::scene_child, 0x5C},
        {screen::scene_sibling, 0x60},
        {screen::scene_matrix, 0x74},
        {screen::slots, 0x134},
        {screen_record_bytes, 312},
        {node::x, 0x40},
        {node::y, 0x44},
        {node::bounce, 0x48},
        {node::flags, 0x4A},
        {node::edited, 0x4C},
        {node::shown, 0x4D},
        {node::committed, 0x4E},
        {node::bounce_step, 0x4F},
        {node::roll, 0x50},
        {node::roll_speed, 0x52},
        {node::highlight, 0x54},
        {node::alpha, 0x56},
        {node::grey, 0x57},
        {node::alpha_step, 0x59},
        {node::prompt, 0x5A},
        {node::scale_base, 0x5C},
        {node::depth, 0x5E},
        {node::kind, 0x60},
        {node::state, 0x62},
        {node::descriptor, 0x64},
        {node::shape, 0x68},
        {node::slot, 0x6C},
        {node::linked, 0x70},
        {node::home_x, 0x74},
        {node::home_y, 0x76},
        {node_bytes, 136},
        {slot::vertices, 0xE0},
        {slot::owner, 0x120},
        {slot_bytes, 296},
        {descriptor::kind, 0x0A},
        {descriptor::shape, 0x0E},
        {descriptor::format, 0x0F},
        {descriptor::linked, 0x10},
        {descriptor::flags, 0x14},
        {descriptor::range, 0x15},
        {descriptor_bytes, 22},
        {node_shape::points, 4},
        {node_shape::point_count, 8},
        {node_shape::depth, 10},
        {pose::scale, 0x18},
    };
    for (const auto& [constant, expected] : offsets) {
        EXPECT_EQ(constant, expected);
    }
    // Both pools are exact multiples with no header or padding, so element i lies at base + size *
    // i. The tests compute addresses this way.
    EXPECT_EQ(node_pool_bytes, node_bytes * node_capacity);
    EXPECT_EQ(slot_block_bytes, slot_bytes * slot_capacity);
}

TEST_F(Menu, InitBuildsRecordsNodesAndSlotsAndExitLeavesTheHeapAsFound) {
    standard_screens();
    // A depth of 9, unlike shape 0's 5, shows below that the node takes its depth from the shape
    // its own descriptor names.
    tables.shape(1, {{0, 0}}, 0, 9);
    NodeSpec a{.x = 30,
               .y = -40,
               .scale = 64,
               .kind = 0x1305,
               .prompt = 7,
               .shape = 1,
               .format = 0x21,
               .linked = 1,
               .flags = 0x04,
               .range = 0x52};
    tables.screen(0, {a, NodeSpec{.linked = 5}});
    // Allocating and releasing a block first records where a 0x100-byte request lands in the
    // untouched heap. Getting the same address after exit() shows that the free space is back in
    // place, which the live count alone can't show.
    const std::uint32_t probe = v0(func_80000898, {0x100});
    call(func_80000A00, {probe});
    const std::uint32_t live = read_u32(heap_live_count);

    // A value init() wouldn't leave by chance, so the 0 read later must have been written during
    // init().
    write_u32(tvn2::menu::display::requested_kind, 77);
    init();
    const std::uint32_t n = node_of(0, 0);
    EXPECT_EQ(read_f32(n + node::x), 30.0f);
    EXPECT_EQ(read_f32(n + node::y), -40.0f);
    EXPECT_EQ(read_u16(n + node::home_x), 30);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(n + node::home_y)), -40);
    EXPECT_EQ(read_u16(n + node::kind), 0x1305);
    EXPECT_EQ(read_u16(n + node::prompt), 7);
    // The descriptor's range byte 0x52 becomes the high byte of the node's flags, and the low byte
    // starts at zero. The edited and committed values both start at 5, the range's high nibble.
    EXPECT_EQ(read_u16(n + node::flags), 0x5200);
    EXPECT_EQ(read_u8(n + node::edited), 5);
    EXPECT_EQ(read_u8(n + node::committed), 5);
    EXPECT_EQ(read_u16(n + node::depth), 6); // shape depth 9, 3 less for descriptor flag 0x0400
    // The descriptor links by index within its screen and the node by address: index 1 becomes the
    // address of screen 0's second node.
    EXPECT_EQ(read_u32(n + node::linked), node_of(0, 1));
    EXPECT_EQ(read_u32(node_of(0, 1) + node::linked), 0u); // a link outside the screen is none
    EXPECT_EQ(read_u16(node_count), 2 * screen_count);
    EXPECT_EQ(read_u16(record(0) + screen::slide), 0);
    // Screen 0 starts in place, while screen 1 starts fully out at 136 with speed 16. The two
    // belong together: 16 + 15 + ... + 1 = 136, so a speed that drops by one each frame brings the
    // screen to exactly 0.
    EXPECT_EQ(read_u16(record(1) + screen::slide), 136);
    EXPECT_EQ(read_u16(record(1) + screen::slide_speed), 16);
    // The screens' scene nodes are chained as siblings in record order, here 4 to 5, under the
    // second tree's root.
    EXPECT_EQ(read_u32(record(4) + screen::scene_sibling), record(5) + screen::scene);
    EXPECT_EQ(read_u32(record(7) + screen::scene_parent), frontend::second_tree);
    // The three layer nodes come first under the root, the screens' scene nodes after them.
    EXPECT_EQ(read_u32(frontend::second_tree + sn::first_child), tvn2::menu::display::second_backdrop_node);
    EXPECT_EQ(read_u32(tvn2::menu::display::overlay_node + sn::next_sibling), record(0) + screen::scene);
    // A free slot has no owner, has bit 0x80 set in its scene node's kind, and points at the
    // undrawn model. The drawing tests use the last two to tell that a node was left out.
    for (std::uint32_t i = 0; i < slot_capacity; ++i) {
        const std::uint32_t s = read_u32(slot_block_word) + slot_bytes * i;
        EXPECT_EQ(read_u32(s + slot::owner), 0u);
        EXPECT_NE(read_u8(s + sn::kind) & 0x80, 0);
        EXPECT_EQ(read_u32(s + sn::display_list), undrawn_model);
    }
    EXPECT_EQ(read_u32(tvn2::menu::display::requested_kind), 0u); // the menu start asked for screen 0's backdrop
    EXPECT_EQ(read_u32(tvn2::frontend::stage::camera_table),
              camera_path); // the camera path started on the menu's table

    exit();
    // The count was taken with the probe already released, so equality means init()'s blocks were
    // all given back.
    EXPECT_EQ(read_u32(heap_live_count), live);
    EXPECT_EQ(v0(func_80000898, {0x100}), probe);
}

// The pool holds 384 nodes and a screen gets all of its nodes or none. Screen 0 takes 200; screen
// 1 would need 400 and is skipped; screen 2 brings the total to 380; screen 4's four nodes fill it
// exactly. A screen that is skipped doesn't stop later, smaller ones from fitting.
TEST_F(Menu, TheBuildStopsAtThePoolAndAScreenThatDoesNotFitGetsNoNodes) {
    tables.shape(0, {{0, 0}});
    tables.screen(0, std::vector<NodeSpec>(200));
    tables.screen(1, std::vector<NodeSpec>(200));
    tables.screen(2, std::vector<NodeSpec>(180));
    tables.screen_raw(3, 0x00001000u, 4); // descriptors outside guest memory
    tables.screen(4, std::vector<NodeSpec>(4));
    init();
    EXPECT_EQ(read_u16(node_count), 384);
    EXPECT_EQ(read_u32(record(1) + screen::nodes), 0u);
    // Screen 2 starts right behind screen 0's 200 nodes, so the skipped screen 1 used up no pool
    // space.
    EXPECT_EQ(read_u32(record(2) + screen::nodes), read_u32(node_pool_word) + node_bytes * 200);
    EXPECT_EQ(read_u32(record(3) + screen::nodes), 0u);
    EXPECT_EQ(read_u32(record(4) + screen::nodes), read_u32(node_pool_word) + node_bytes * 380);
    // Makes a screen without nodes the current one, so the frame step has to cope with a zero node
    // pointer.
    write_u16(frontend::shell::current_screen, 1);
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(step(), 0);
    }
}

TEST_F(Menu, AFailedAllocationEndsTheProgramNamingTheBuffer) {
    standard_screens();
    // The failure ends the process with status 1, so it runs in a child process and the test
    // runner survives to check the status and the error text.
    const auto result = quorix_testing::run_in_child([&] {
        // Room for the display-list block only.
        const std::uint32_t most = heap_arena_units * 16u - 0x12000u - 0x100u;
        // Leaves about 0x12100 bytes of heap. The display-list block is allocated first and still
        // fits, so the vertex block is the one that fails and is named; changing the allocation
        // order in init() changes the expected text.
        call(func_80000898, {most});
        init();
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("for the menu vertex block"), std::string::npos) << result.err;
}

TEST_F(Menu, ExitCountdownFadesOutOver32FramesAndFinishesOnThe33rd) {
    standard_screens();
    init();
    write_u32(frontend::shell::exit_code_word, 1);
    std::vector<std::int32_t> fades;
    for (int f = 1; f <= 32; ++f) {
        ASSERT_EQ(step(), 0) << f;
        // The fade stays at 0 through frame 24, then is 1 + 32 * (f - 25): 1 on frame 25 and 225
        // on frame 32. Frame 33 would give 257 and is held at 255, which the last check covers.
        if (f >= 24) {
            fades.push_back(static_cast<std::int32_t>(read_u32(frontend::shell::fade_level)));
        }
    }
    EXPECT_EQ(fades, (std::vector<std::int32_t>{0, 1, 33, 65, 97, 129, 161, 193, 225}));
    EXPECT_EQ(step(), -1);
    EXPECT_EQ(read_u32(frontend::shell::fade_level), 255u);
}

// A negative code ends the menu in the very step that sees it, with no countdown. Codes -5 and -6
// both choose mode 1 and differ only in the rule bit they set, while -2 and -7 both choose mode 18
// and restore the saved copy block.
TEST_F(Menu, NegativeExitCodesChooseTheGameMode) {
    struct Case {
        std::int32_t code;
        std::uint32_t mode, flag_bits;
        bool restores;
    } cases[] = {{-1, 3, 0, false},       {-2, 18, 0, true},      {-3, 6, 0, false}, {-4, 34, 0, false},
                 {-5, 1, 0x80000, false}, {-6, 1, 0x8000, false}, {-7, 18, 0, true}};
    standard_screens();
    init();
    write_u32(fesave::image_pointer, save_image);
    for (const Case& c : cases) {
        write_u32(frontend::shell::exit_code_word, static_cast<std::uint32_t>(c.code));
        // Cleared for each case, since rule bits or a restored word from the previous code would
        // otherwise pass for this one's result.
        write_u32(play::match_rule_word, 0);
        write_u32(fesave::copy_block_source, 0);
        // A marker in the save image: it turns up in copy_block_source only when the code restores
        // the block.
        write_u32(save_image + fesave::copy_block, 0x11223344u);
        EXPECT_EQ(step(), -1) << c.code;
        EXPECT_EQ(read_u32(tvn2::game_mode_word), c.mode) << c.code;
        EXPECT_EQ(read_u32(play::match_rule_word), c.flag_bits) << c.code;
        EXPECT_EQ(read_u32(fesave::copy_block_source), c.restores ? 0x11223344u : 0u) << c.code;
    }
}

TEST_F(Menu, FinishesOffScreen33AtOnceAndOnScreen33WithTheCamera) {
    standard_screens();
    init();
    write_u16(frontend::shell::current_screen, 5);
    // Code 1 ends on the 33rd step, but 2000 still runs after 40, so not every positive code ends
    // the menu after the same wait.
    write_u32(frontend::shell::exit_code_word, 2000);
    for (int f = 0; f < 40; ++f) {
        ASSERT_EQ(step(), 0) << f;
    }
    // Writing exit_countdown_end directly skips the fade and leaves only the finish condition. On
    // the camera screen that is a non-zero camera_states: the step returns 0, then -1, then 0
    // again as the word changes, so the camera is looked at anew in each step.
    write_u16(frontend::shell::current_screen, camera_screen);
    write_u32(frontend::shell::exit_code_word, exit_countdown_end);
    EXPECT_EQ(step(), 0);                               // the camera is idle
    write_u32(tvn2::frontend::stage::camera_states, 1); // a camera track still plays
    EXPECT_EQ(step(), -1);
    write_u32(tvn2::frontend::stage::camera_states, 0);
    EXPECT_EQ(step(), 0);
    // The same code with the camera still idle ends at once on screen 32, so the wait belongs to
    // the camera screen alone.
    write_u16(frontend::shell::current_screen, 32);
    write_u32(frontend::shell::exit_code_word, exit_countdown_end);
    EXPECT_EQ(step(), -1);

    // The idle counter of a normal finish picks the mode.
    const std::pair<std::int32_t, std::uint32_t> idle[] = {{-2, 0}, {-1, 2}, {7, 99}};
    for (const auto& [counter, mode] : idle) {
        // 99 is a marker for "mode not written". Counter -2 gives mode 0 and -1 gives mode 2,
        // while 7 leaves the 99 standing.
        write_u32(tvn2::game_mode_word, 99);
        write_u32(idle_frame_counter, static_cast<std::uint32_t>(counter));
        write_u32(frontend::shell::exit_code_word, exit_now);
        EXPECT_EQ(step(), -1);
        EXPECT_EQ(read_u32(tvn2::game_mode_word), mode) << counter;
    }
}

// Eighty steps cover two pulse periods and forty uses of each half of the display-list and vertex
// blocks.
TEST_F(Menu, PulseRepeatsEvery40FramesAndEachHalfStartsWithAnEnd) {
    standard_screens();
    init();
    std::vector<std::uint8_t> levels;
    std::uint32_t previous = 0;
    for (int f = 0; f < 80; ++f) {
        step();
        levels.push_back(read_u8(pulse_level));
        // Base plus half size times the half in use. It must differ from the previous frame's, so
        // the halves alternate; `previous` starts at 0, which no half's address equals.
        const std::uint32_t half = read_u32(dl_block_word) + dl_half_bytes * read_u32(half_in_use);
        EXPECT_NE(half, previous);
        previous = half;
        // Eight bytes are one command, so this decodes just the first command of the half.
        EXPECT_EQ(tvn2_testing::decode_list(rdram, half, half + 8).front(), end_cmd);
        EXPECT_EQ(read_u32(vtx_cursor) >= read_u32(vertex_block_word) + vertex_half_bytes * read_u32(half_in_use),
                  true);
    }
    for (int f = 0; f < 40; ++f) {
        EXPECT_EQ(levels[f], levels[f + 40]) << f;
    }
    // Comparing frames 40 apart would also pass for a constant level or a 20-frame period. The two
    // halves of the first period must differ, which rules both out.
    EXPECT_NE(std::vector<std::uint8_t>(levels.begin(), levels.begin() + 20),
              std::vector<std::uint8_t>(levels.begin() + 20, levels.begin() + 40));
}

// Sliding in subtracts the falling speed: 136 - 16 = 120, then 120 - 15 = 105, down to 1 - 1 = 0
// on the 16th frame. Without the current flag the screen moves out again with a rising speed, so
// two frames give 1 + 2 = 3.
TEST_F(Menu, ScreensSlideInAndOut) {
    standard_screens();
    init();
    set_alpha(1, 255);
    std::vector<std::int16_t> in;
    for (int f = 0; f < 16; ++f) {
        visibility(1, draw_flag::current);
        in.push_back(static_cast<std::int16_t>(read_u16(record(1) + screen::slide)));
    }
    EXPECT_EQ(in, (std::vector<std::int16_t>{120, 105, 91, 78, 66, 55, 45, 36, 28, 21, 15, 10, 6, 3, 1, 0}));
    visibility(1, 0);
    visibility(1, 0);
    EXPECT_EQ(read_u16(record(1) + screen::slide), 3); // speed 1, then 2
}

// Walks slots through their whole life: attached to a screen's nodes together, drawn from the
// following call, released together once the alphas are zero, and handed out again from the lowest
// free index.
TEST_F(Menu, SlotsAttachLowestFirstAreRetriedAndAreReleasedWithTheLastAlpha) {
    standard_screens();
    init();
    set_alpha(1, 255);
    EXPECT_EQ(visibility(1, draw_flag::current), 0u); // attached this frame, drawn from the next
    EXPECT_EQ(visibility(1, draw_flag::current), 0xFFFFFFFFu);
    EXPECT_EQ(slot_index(slot_of(1, 0)), 0u);
    EXPECT_EQ(read_u32(record(1) + screen::scene_child), slot_of(1, 0));
    EXPECT_EQ(read_u32(slot_of(1, 0) + sn::next_sibling), slot_of(1, 1));
    EXPECT_EQ(read_u32(slot_of(1, 0) + slot::owner), node_of(1, 0));
    // A vertex is 16 bytes with x in its first halfword, so this is the x of the fourth one,
    // written when the slot was attached.
    EXPECT_EQ(read_u16(slot_of(1, 1) + slot::vertices + 16 * 3), 20u); // the shape's max x
    set_alpha(2, 255);
    visibility(2, draw_flag::current);
    // Screen 1's two nodes hold slots 0 and 1, so screen 2 begins at 2.
    EXPECT_EQ(slot_index(slot_of(2, 0)), 2u);

    set_alpha(1, 0);
    // Kept before the release, because slot_of() gives 0 afterwards and the freed slot could no
    // longer be found.
    const std::uint32_t freed = slot_of(1, 0);
    EXPECT_EQ(visibility(1, draw_flag::current), 0u);
    EXPECT_EQ(read_u32(record(1) + screen::slots), 0u);
    EXPECT_EQ(read_u32(record(1) + screen::scene_child), 0u);
    EXPECT_EQ(read_u32(freed + slot::owner), 0u);
    EXPECT_EQ(slot_of(1, 0), 0u);
    set_alpha(3, 255);
    visibility(3, draw_flag::current);
    EXPECT_EQ(slot_of(3, 0), freed); // the lowest free index again

    // With fewer free slots than nodes the screen stays unattached and is retried.
    for (std::uint32_t i = 4; i < slot_capacity; ++i) {
        write_u32(read_u32(slot_block_word) + slot_bytes * i + slot::owner, 1);
    }
    write_u32(read_u32(slot_block_word) + slot_bytes * 3 + slot::owner, 1);
    set_alpha(4, 255);
    visibility(4, draw_flag::current);
    EXPECT_EQ(read_u32(record(4) + screen::slots), 0u);
    // Frees exactly the two slots that screen 4's two nodes need. The next identical call attaches
    // them, starting at 3, with no other reset of the record.
    write_u32(read_u32(slot_block_word) + slot_bytes * 3 + slot::owner, 0);
    write_u32(read_u32(slot_block_word) + slot_bytes * 4 + slot::owner, 0);
    visibility(4, draw_flag::current);
    EXPECT_EQ(slot_index(slot_of(4, 0)), 3u);
}

TEST_F(Menu, TheOverlayAndForcedMemberScreensAreDrawnBesideTheCurrentOne) {
    standard_screens();
    tables.screen(0, {NodeSpec{}, NodeSpec{.kind = 0x1305}});
    init();
    write_u16(node_of(overlay_screen, 0) + node::flags, 0); // a header shown again after the entry's reset
    // State 1 is what forces screen 19 in. Screen 20 gets the same alpha but no state and serves
    // as the control: it must stay fully out at 136.
    write_u16(record(19) + screen::state, 1);
    write_u16(tvn2::frontend::shell::pair_second, 5);
    set_alpha(19, 255);
    set_alpha(20, 255);
    for (int f = 0; f < 12; ++f) {
        step();
    }
    EXPECT_NE(read_u8(node_of(overlay_screen, 0) + node::alpha), 0); // faded in though not current
    EXPECT_LT(read_u16(record(19) + screen::slide), 136);            // forced: slides in
    EXPECT_EQ(read_u16(record(20) + screen::slide), 136);
    // Screen 5 is neither current, overlay nor forced, so twelve steps leave its alpha at 0 and no
    // slot hangs from its scene node.
    EXPECT_EQ(read_u8(node_of(5, 0) + node::alpha), 0);
    EXPECT_EQ(read_u32(record(5) + screen::scene_child), 0u);
    EXPECT_EQ(read_u32(selected_node_ptr), node_of(0, 0));
    // Node 1 is drawn as selected: its kind names selected member 5 of list B.
    EXPECT_NE(read_u16(node_of(0, 1) + node::highlight), 0);
}

// A negative level climbs by 16 and a positive one falls by 32, and neither passes zero: -40, -24,
// -8, 0 and 70, 38, 6, 0. In state 38 the level is left alone.
TEST_F(Menu, WithoutAnExitTheFadeReturnsToZero) {
    standard_screens();
    init();
    const std::tuple<std::int32_t, std::uint32_t, std::vector<std::int32_t>> cases[] = {
        {-40, 0, {-24, -8, 0}}, {70, 0, {38, 6, 0}}, {70, 38, {70, 70, 70}}};
    for (const auto& [start, state, levels] : cases) {
        write_u32(frontend::shell::fade_level, static_cast<std::uint32_t>(start));
        write_u32(frontend::shell::state_word, state);
        std::vector<std::int32_t> seen;
        for (std::size_t f = 0; f < levels.size(); ++f) {
            step();
            seen.push_back(static_cast<std::int32_t>(read_u32(frontend::shell::fade_level)));
        }
        EXPECT_EQ(seen, levels) << start;
    }
}

// Fixture for drawing a single node: it calls the node list function directly, without the frame
// step, so cursors, pose and alpha are known and commands can be compared exactly.
class MenuNodeList : public Menu {
protected:
    void SetUp() override {
        Menu::SetUp();
        standard_screens();
        // The same box as shape 0, but with a display list of its own. Only such a shape can show
        // whether the call to the shape's list, the trailer, follows the drawer's commands.
        tables.shape(2, {{-10, -5}, {10, 5}, {-20, -10}, {20, 10}}, shape_list, 5);
    }
    // Screen 0 with one node `first`, attached, at alpha `alpha`; its node.
    std::uint32_t attached_node(NodeSpec first, std::uint8_t alpha = 255) {
        // The screen must be set before init(), which builds the node from it. Some tests come
        // through here several times, and each pass rebuilds the menu and resets both cursors.
        tables.screen(0, {first});
        init();
        // Attaches slots directly and not through the visibility step, so the node can be drawn
        // straight away.
        call(func_8011B1EC, {record(0)});
        const std::uint32_t n = node_of(0, 0);
        write_u8(n + node::alpha, alpha);
        // Starts 8 bytes in, past the end command at the front of the half. The vertex cursor goes
        // to the block's start, which lets the tests predict the address in the vertex load.
        write_u32(dl_cursor, read_u32(dl_block_word) + 8);
        write_u32(vtx_cursor, read_u32(vertex_block_word));
        put_pose(10, 20, 30, 2);
        return n;
    }
    // The five commands in front of each drawn node: pipe sync, render mode, a further mode word,
    // environment colour and primitive colour, whose low byte is the node's alpha. They take 5 * 8
    // = 0x28 bytes, so the drawer's first command is at index 5.
    static std::vector<DlCommand> head(std::uint32_t alpha, std::uint32_t mode) {
        return {{0xE7000000u, 0}, {0xE200001Cu, mode}, {0xE2001E01u, 0}, {0xFB000000u, 0xFFu}, {0xFA000000u, alpha}};
    }
};

// The opaque mode needs both full alpha and a clear 0x08 flag. Alpha 200, or the flag at alpha
// 255, gives the translucent mode.
TEST_F(MenuNodeList, RenderModeFollowsTheAlphaAndTheTranslucentFlag) {
    struct Case {
        std::uint8_t alpha, flags;
        std::uint32_t mode;
    } cases[] = {{255, 0, 0x0F0A4000u}, {255, 0x08, 0x00504240u}, {200, 0, 0x00504240u}};
    for (const Case& c : cases) {
        const std::uint32_t n = attached_node(NodeSpec{.flags = c.flags}, c.alpha);
        std::vector<DlCommand> want = head(c.alpha, c.mode);
        want.push_back(end_cmd); // kind 0xFF00 ends at once
        want.push_back(end_cmd);
        EXPECT_EQ(node_list(n), want) << int(c.alpha);
        const std::uint32_t s = read_u32(n + node::slot);
        // The slot's model is the list just written, which began at the cursor set by
        // attached_node, and bit 0x80 is cleared so the scene draws it.
        EXPECT_EQ(read_u32(s + sn::display_list), read_u32(dl_block_word) + 8);
        EXPECT_EQ(read_u8(s + sn::kind) & 0x80, 0);
    }
}

// The pose is (10, 20, 30) with scale 2, so the matrix's translation row, at bytes 48 to 56, reads
// 12, 22 and 32. The depth key is the shape's depth times 1024, 5 * 1024 = 5120, and selection
// takes off 2048 to give 3072.
TEST_F(MenuNodeList, SlotMatrixAddsTheScaleToTheTranslationAndSelectionLowersTheDepthKey) {
    const std::uint32_t n = attached_node(NodeSpec{.shape = 2});
    const std::uint32_t s = read_u32(n + node::slot);
    const std::uint32_t rec = read_u32(s + sn::first_record);
    node_list(n, 0);
    EXPECT_EQ(read_f32(s + sn::local_matrix + 48), 12.0f);
    EXPECT_EQ(read_f32(s + sn::local_matrix + 52), 22.0f);
    EXPECT_EQ(read_f32(s + sn::local_matrix + 56), 32.0f);
    EXPECT_EQ(read_f32(rec + slot::depth_key), 5.0f * 1024);
    node_list(n, draw_flag::selected);
    EXPECT_EQ(read_f32(rec + slot::depth_key), 5.0f * 1024 - 2048);
}

TEST_F(MenuNodeList, AlphaZeroOrNoSlotDrawsNothing) {
    const std::uint32_t n = attached_node(NodeSpec{}, 0);
    const std::uint32_t s = read_u32(n + node::slot);
    // A marker, so that the undrawn model read afterwards must have been put back by this call and
    // not left over from init().
    write_u32(s + sn::display_list, 0x12345678u);
    EXPECT_TRUE(node_list(n).empty());
    EXPECT_EQ(read_u32(s + sn::display_list), undrawn_model);
    EXPECT_NE(read_u8(s + sn::kind) & 0x80, 0);
    // Full alpha with no slot: now the absent slot alone has to stop the drawing.
    write_u32(n + node::slot, 0);
    write_u8(n + node::alpha, 255);
    EXPECT_TRUE(node_list(n).empty());
}

// The kind picks the drawer, and the drawer decides whether the shape's own list is called
// afterwards. A list with the trailer ends in that call plus one end command; a caption ends
// without the call.
TEST_F(MenuNodeList, DispatchByKind) {
    // Kind 0x0600 (a caption on the shaded panel of entry 0x12): the dispatcher's own end and the
    // node list's, no shape trailer.
    std::uint32_t n = attached_node(NodeSpec{.kind = 0x0612, .shape = 2});
    std::vector<DlCommand> l = node_list(n);
    ASSERT_GE(l.size(), 13u);
    EXPECT_EQ(l[5], (DlCommand{combine_shade_w0, combine_shade_w1}));
    EXPECT_EQ(l[6].opcode(), 0x01);
    // F3DEX2 stores vertex indices doubled: 00 02 06 and 00 06 04 are the triangles 0, 1, 3 and 0,
    // 3, 2, one quad from four vertices.
    EXPECT_EQ(l[7], (DlCommand{0x07000206u, 0x00000604u}));
    EXPECT_EQ(l[9], (DlCommand{combine_texture_w0, combine_texture_w1}));
    EXPECT_EQ(l[10], (DlCommand{0xDE000000u, 0x0003EE68u})); // the caption's text follows
    EXPECT_EQ(l[l.size() - 2], end_cmd);
    EXPECT_EQ(l.back(), end_cmd);
    EXPECT_EQ(std::count(l.begin(), l.end(), DlCommand{0xDE000000u, shape_list - guestos::rdram_base_vram}), 0);

    // A drawer with the trailer (kind 0x07's four cells, 20 vertices in one load): the shape's
    // list by physical address after it.
    n = attached_node(NodeSpec{.kind = 0x0700, .shape = 2});
    l = node_list(n);
    ASSERT_GE(l.size(), 8u);
    // The vertex load counts 0x14 = 20 vertices and its last byte is the doubled end index, 0x28 =
    // 40. Twenty vertices make the five quads counted next.
    EXPECT_EQ(l[6], (DlCommand{0x01014028u, read_u32(vertex_block_word) - guestos::rdram_base_vram}));
    EXPECT_EQ(tvn2_testing::commands_named(l, 0x07).size(), 5u);
    EXPECT_EQ(l[l.size() - 2], (DlCommand{0xDE000000u, shape_list - guestos::rdram_base_vram}));
    EXPECT_EQ(l.back(), end_cmd);

    // Text kinds: the caption drawer and no trailer after it.
    tables.text_kind(0xF050, 0xF0C5, 0x0030);
    for (const std::uint32_t kind : {0xF050u, 0xF150u}) {
        n = attached_node(NodeSpec{.kind = static_cast<std::uint16_t>(kind), .shape = 2});
        write_u16(n + node::highlight, 9);
        l = node_list(n);
        EXPECT_EQ(std::count(l.begin(), l.end(), DlCommand{0xDE000000u, shape_list - guestos::rdram_base_vram}), 0)
            << kind;
        EXPECT_EQ(l.back(), end_cmd) << kind;
    }

    // An unlisted kind reads ImageKindTable by the whole kind (0x0100: entry 256).
    tables.image_kind(0x0100, 500);
    const std::uint32_t image = 0x80470000u;
    write_u16(image + frontend::image_header::width, 20);
    write_u16(image + frontend::image_header::height, 10);
    write_u8(image + frontend::image_header::format, 4);
    // Fills the first resource cache entry by hand, so image 500, the number the kind table gives,
    // is found at `image`. It is written before attached_node, so it also has to outlive init().
    const std::uint32_t e = frontend::resource_cache;
    write_u32(e + frontend::resource_entry::key, 500);
    write_u32(e + frontend::resource_entry::address, image);
    write_u32(e + frontend::resource_entry::countdown, 2);
    write_u32(e + frontend::resource_entry::flags, 0);
    n = attached_node(NodeSpec{.kind = 0x0100, .shape = 2});
    l = node_list(n);
    ASSERT_FALSE(tvn2_testing::commands_named(l, 0x01).empty());
    EXPECT_EQ(l.back(), end_cmd);
    EXPECT_EQ(l[l.size() - 2], (DlCommand{0xDE000000u, shape_list - guestos::rdram_base_vram}));
    const std::uint32_t v = read_u32(vertex_block_word);
    // Texture coordinates are in 1/32 texel: 20 * 32 = 640 at byte 8 of the second vertex and 10 *
    // 32 = 320 at byte 10 of the third.
    EXPECT_EQ(read_u16(v + 16 + 8), 640); // s of the image's width
    EXPECT_EQ(read_u16(v + 32 + 10), 320);
}

TEST_F(Menu, NodesThatDoNotFitTheirHalfStayUndrawnAndListsStayTerminated) {
    // The pair grid of kind 0x10, which takes 121 vertices and, with the overlay's eight members,
    // 190 commands per node, and the cell grid of kind 0x07, which takes 20 vertices per node.
    for (const bool heavy_list : {true, false}) {
        SCOPED_TRACE(heavy_list);
        // Each round starts on a fresh fixture and ends with exit(), so the second load doesn't
        // meet what the first one left.
        restart();
        tables.shape(0, {{0, 0}});
        tables.screen(
            0, std::vector<NodeSpec>(80, NodeSpec{.kind = static_cast<std::uint16_t>(heavy_list ? 0x1000 : 0x0700)}));
        init();
        for (int f = 0; f < 3; ++f) {
            step();
        }
        const std::uint32_t half = read_u32(dl_block_word) + dl_half_bytes * read_u32(half_in_use);
        const std::uint32_t vhalf = read_u32(vertex_block_word) + vertex_half_bytes * read_u32(half_in_use);
        // The cursor may stand exactly at the end of its half, a full half, but not beyond it.
        EXPECT_LE(read_u32(dl_cursor), half + dl_half_bytes);
        EXPECT_LE(read_u32(vtx_cursor), vhalf + vertex_half_bytes);
        // The 80th node still has a slot, since the guard works on drawing and not on attaching.
        // It must be hidden with the undrawn model and not point at a list cut short.
        const std::uint32_t last = slot_of(0, 79);
        ASSERT_NE(last, 0u);
        EXPECT_NE(read_u8(last + sn::kind) & 0x80, 0);
        EXPECT_EQ(read_u32(last + sn::display_list), undrawn_model);
        const std::uint32_t first = slot_of(0, 0);
        const std::uint32_t list = read_u32(first + sn::display_list);
        ASSERT_NE(list, undrawn_model);
        // The first node's list is whole: the drawer's commands, then its end.
        const std::vector<DlCommand> drawn = tvn2_testing::decode_list(rdram, list + 0x28, list + 0x28 + 0x800);
        const auto end = std::find(drawn.begin(), drawn.end(), end_cmd);
        ASSERT_NE(end, drawn.end());
        if (heavy_list) {
            EXPECT_EQ(end - drawn.begin(), 190);
        } else {
            EXPECT_EQ(drawn.front(), (DlCommand{combine_texture_w0, combine_texture_w1}));
            // Halving the index bytes gives the triangles 4, 5, 7 and 4, 7, 6: the second quad of
            // the cell grid, which must appear exactly once.
            EXPECT_EQ(std::count(drawn.begin(), end, DlCommand{0x07080A0Eu, 0x00080E0Cu}), 1);
        }
        exit();
    }
}

TEST_F(Menu, DrawersThatAskForMoreThanTheHalfWriteNothingPastIt) {
    // The pair grid in its scrolled view of sixteen members, every pair with a result: about
    // 0x1700 bytes of list per node, so the list room runs out before the vertices do.
    tables.shape(0, {{0, 0}});
    tables.screen(0, std::vector<NodeSpec>(12, NodeSpec{.kind = 0x1000}));
    init();
    // Sets byte 3 of sixteen 8-byte pairing entries, which gives each pair a result to draw and
    // makes the lists longer.
    for (std::uint32_t i = 0; i < 16; ++i) {
        write_u8(tvn2::frontend::shell::pairing_table + 8 * i + 3, 1);
    }
    const std::uint32_t block = read_u32(dl_block_word);
    constexpr std::uint32_t canary = 0x5A5A5A5Au;
    constexpr std::uint32_t guard = 64;
    // Behind half 0 lies half 1, which may be overwritten with a canary. Behind half 1 the
    // display-list block ends and other memory begins, so those bytes are only recorded here and
    // compared later.
    std::vector<std::uint32_t> past_block(guard / 4);
    for (std::uint32_t k = 0; k < guard; k += 4) {
        past_block[k / 4] = read_u32(block + dl_block_bytes + k);
    }
    // Four frames use each half twice, so both boundaries are checked more than once.
    for (int f = 0; f < 4; ++f) {
        // Set again before each step, so each frame draws the same sixteen-member view whatever
        // the last step did to the count or the node states.
        write_u16(tvn2::frontend::shell::member_count, 16);
        for (std::uint32_t i = 0; i < 12; ++i) {
            write_u16(node_of(0, i) + node::state, 0x8001);
        }
        // Must be read before step(), which switches halves; the XOR gives the half that step is
        // about to fill.
        const std::uint32_t next = read_u32(half_in_use) ^ 1u; // the half this frame draws into
        if (next == 0) {
            // Done only when half 0 is drawn next. With half 1 next, these bytes would be the
            // start of the list being written.
            for (std::uint32_t k = 0; k < guard; k += 4) {
                write_u32(block + dl_half_bytes + k, canary);
            }
        }
        step();
        const std::uint32_t half = block + dl_half_bytes * next;
        EXPECT_LE(read_u32(dl_cursor), half + dl_half_bytes);
        for (std::uint32_t k = 0; k < guard; k += 4) {
            if (next == 0) {
                EXPECT_EQ(read_u32(block + dl_half_bytes + k), canary) << "frame " << f << " +" << k;
            } else {
                EXPECT_EQ(read_u32(block + dl_block_bytes + k), past_block[k / 4]) << "frame " << f << " +" << k;
            }
        }
        // The nodes that fit are drawn whole, each list ending with its end command; the rest
        // are left out.
        std::uint32_t drawn = 0;
        for (std::uint32_t i = 0; i < 12; ++i) {
            const std::uint32_t slot = slot_of(0, i);
            ASSERT_NE(slot, 0u);
            const std::uint32_t list = read_u32(slot + sn::display_list);
            if (list == undrawn_model) {
                continue;
            }
            // While `drawn` equals i the drawn nodes form an unbroken run from node 0. Had an
            // earlier node been skipped and a later one drawn, i would be ahead of the count.
            EXPECT_EQ(drawn, i) << "the drawn nodes come first";
            ++drawn;
            ASSERT_GE(list, half);
            ASSERT_LT(list, half + dl_half_bytes);
            const std::vector<DlCommand> l = tvn2_testing::decode_list(rdram, list, half + dl_half_bytes);
            EXPECT_NE(std::find(l.begin(), l.end(), end_cmd), l.end()) << i;
        }
        // At least one node must fit and at least one must not; otherwise the room never ran out
        // and the checks above prove nothing about the guard.
        EXPECT_GE(drawn, 1u);
        EXPECT_LT(drawn, 12u);
        EXPECT_EQ(half_list().back(), end_cmd); // the last layer's list is closed
    }
    exit();
}

// Fixture for single pose steps on a screen of two nodes. The first is the one under test, and the
// second can serve as a partner that links to it.
class MenuPose : public Menu {
protected:
    std::uint32_t node_with(NodeSpec first, NodeSpec second = {}) {
        tables.shape(0, {{0, 0}});
        tables.screen(0, {first, second});
        init();
        return node_of(0, 0);
    }
};

// The range byte holds the lowest value in its high nibble and the highest in its low one. With
// 0x05 an edit of 7 wraps to 0, -1 wraps to 5 and 3 stays. Equal nibbles, as in 0x33, mean no
// range, so 7 is kept. In each case the value changes, so the roll must start.
TEST_F(MenuPose, AnEditCommitsWithWrapInsideTheRange) {
    struct Case {
        std::uint8_t range;
        std::int8_t edit, commit;
    } cases[] = {{0x05, 7, 0}, {0x05, -1, 5}, {0x05, 3, 3}, {0x33, 7, 7}};
    for (const Case& c : cases) {
        const std::uint32_t n = node_with(NodeSpec{.format = 2, .range = c.range});
        write_u8(n + node::alpha, 255);
        write_u8(n + node::edited, static_cast<std::uint8_t>(c.edit));
        pose(n, draw_flag::current);
        EXPECT_EQ(static_cast<std::int8_t>(read_u8(n + node::committed)), c.commit) << int(c.edit);
        EXPECT_NE(read_u16(n + node::roll_speed), 0);
    }
}

TEST_F(MenuPose, AnOffNodeHoldsAlphaZeroAndNothingElseChanges) {
    const std::uint32_t n = node_with(NodeSpec{.format = 2, .range = 0x05});
    // The low bit switches the node off; the next test uses 0x0510, the same word without it. The
    // high byte 05 is the range.
    write_u16(n + node::flags, 0x0511);
    write_u8(n + node::alpha, 200);
    // An edit still to commit, a bounce under way and a highlight count are all things a pose step
    // would move on in a live node, so the comparison below would notice if any of them ran.
    write_u8(n + node::edited, 3);
    write_u16(n + node::bounce, 40);
    write_u16(n + node::highlight, 12);
    std::vector<std::uint8_t> before = read_bytes(n, node_bytes);
    pose(n, draw_flag::current | draw_flag::selected);
    std::vector<std::uint8_t> after = read_bytes(n, node_bytes);
    EXPECT_EQ(read_u8(n + node::alpha), 0);
    // Alpha is the one byte allowed to differ, so it is patched in the snapshot and then the whole
    // 136-byte node is compared.
    before[node::alpha] = 0;
    EXPECT_EQ(after, before);
}

TEST_F(MenuPose, AStillNodeSkipsBounceAndMoveButFadesAndRolls) {
    for (const bool still : {false, true}) {
        const std::uint32_t n =
            node_with(NodeSpec{.format = 2, .flags = still ? std::uint8_t{0x02} : std::uint8_t{0}, .range = 0x05});
        // The flags are the same in both rounds, so the difference comes from the descriptor's
        // 0x02 bit alone. With it the bounce stays at 50; without it one step of 3 gives 47.
        write_u16(n + node::flags, 0x0510);
        write_u16(n + node::bounce, 50);
        write_u8(n + node::bounce_step, 3);
        write_u8(n + node::alpha, 100);
        write_u8(n + node::edited, 2);
        pose(n, draw_flag::current);
        EXPECT_EQ(read_u16(n + node::bounce), still ? 50 : 47) << still;
        EXPECT_NE(read_u8(n + node::alpha), 100) << still;
        // The edit of 2 against a committed 0 starts the roll in both rounds, so standing still
        // doesn't hold back a commit.
        EXPECT_EQ(read_u16(n + node::roll_speed), 1) << still;
    }
}

TEST_F(MenuPose, FadeSpeedsUpHighlightCountsAndALinkedNodeCopiesItsPartner) {
    // Link index 0 is a real link, to the screen's first node, and doesn't stand for "none".
    const std::uint32_t n = node_with(NodeSpec{}, NodeSpec{.linked = 0});
    std::vector<int> alphas;
    for (int f = 0; f < 6; ++f) {
        pose(n, draw_flag::current);
        alphas.push_back(read_u8(n + node::alpha));
    }
    // The step grows by 16 each frame: 16, 32, 48, 64 and 80 add up to 240, and the next 96 would
    // give 336 and is held at 255.
    EXPECT_EQ(alphas, (std::vector<int>{16, 48, 96, 160, 240, 255}));
    write_u16(n + node::highlight, 254);
    pose(n, draw_flag::current | draw_flag::selected);
    EXPECT_EQ(read_u16(n + node::highlight), 255);
    EXPECT_EQ(read_u8(n + node::grey), 0);
    pose(n, draw_flag::current | draw_flag::selected);
    EXPECT_EQ(read_u16(n + node::highlight), 0); // wraps at 256
    // Without the selected flag the count rests at 0 and the node turns grey at 0x80; selected
    // nodes have grey 0.
    pose(n, draw_flag::current);
    EXPECT_EQ(read_u16(n + node::highlight), 0);
    EXPECT_EQ(read_u8(n + node::grey), 0x80);

    const std::uint32_t partner = node_of(0, 1);
    write_u8(partner + node::alpha, 255);
    // An arbitrary count that one pose step of the partner couldn't reach by itself, so finding 77
    // there shows it was copied from node 0.
    write_u16(n + node::highlight, 77);
    pose(partner, draw_flag::current);
    EXPECT_EQ(read_u16(partner + node::highlight), 77);
}

} // namespace
