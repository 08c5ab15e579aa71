// The menus' screen logic on synthetic screens: the value edit, confirm and cancel with the
// history, the cursor walk, the change of screen with its hooks, the per-screen rows, the back
// step, the pick advance and port, the prompts and the music. Pads are scripted through
// FrontEndPadCopy; the sounds that start are seen through the driver's one-shot table, which a
// start consumes, with only the request ids under test remapped to a playable id.
#include "support/menu_fixture.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/menu.h"
#include "tvn2/menu_match.h"
#include "tvn2/scene.h"
#include "tvn2/sound_driver.h"
#include "tvn2/sound_effects.h"
#include "tvn2/text.h"
#include "tvn2_testing/display_list.h"

#include "quorix/sections.h"
#include "quorix_testing/child_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::menu;
using tvn2_test::NodeSpec;
namespace b = tvn2::menu::button;
namespace msound = tvn2::menu::sound;

constexpr std::uint32_t dummy_sound_table = 0x80470000u;
constexpr std::uint32_t texture_table = 0x80478000u;
constexpr std::uint32_t text_slots = 0x8047C000u;
constexpr std::uint32_t stored_key = 0x10000000u; // the texture table's mark of a numbered key

class MenuLogic : public tvn2_test::MenuTest {
protected:
    // Every screen with `count` plain nodes; screen-specific nodes replace them before init().
    void build(std::vector<std::pair<std::uint32_t, std::vector<NodeSpec>>> screens = {}, std::uint32_t count = 11) {
        std::vector<std::vector<NodeSpec>> all(screen_count, std::vector<NodeSpec>(count));
        for (auto& [s, nodes] : screens) {
            all[s] = nodes;
        }
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            tables.screen(s, all[s]);
        }
        init();
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            write_u16(record(s) + screen::slide, 0);
            write_u16(record(s) + screen::slide_speed, 0);
            for (std::uint32_t i = 0; i < all[s].size(); ++i) {
                write_u8(node_of(s, i) + node::alpha, 255); // takes input
            }
        }
        write_u32(sound_request, 0xFFFFFFFFu);
        write_u32(music_number, 0xFFFFFFFFu);
        write_u32(frontend::texture_slot_table_word, texture_table);
        write_u32(text_slot_table_pointer, text_slots);
        fakes().clear_calls();
    }
    void on(std::uint32_t s, std::int16_t cursor = 0) {
        write_u16(frontend::shell::current_screen, static_cast<std::uint16_t>(s));
        write_u16(record(s) + screen::selected, static_cast<std::uint16_t>(cursor));
    }
    void history_of(std::initializer_list<std::uint16_t> entries) {
        std::uint32_t i = 0;
        for (std::uint16_t e : entries) {
            write_u16(history + 2 * i++, e);
        }
        write_u16(frontend::shell::history_count, static_cast<std::uint16_t>(i));
    }
    std::int16_t count() const { return static_cast<std::int16_t>(read_u16(frontend::shell::history_count)); }
    // One frame of the screen logic with these newly pressed and repeated buttons.
    void logic(std::uint16_t pressed, std::uint16_t repeat) {
        write_u16(frontend::pad_pressed, pressed);
        write_u16(pad_repeat, repeat);
        call(func_80124810);
    }
    void logic(std::uint16_t buttons = 0) { logic(buttons, buttons); }
    // Only these requests play; the next start consumes the one-shot table.
    void arm(std::initializer_list<std::uint32_t> requests) {
        for (std::uint32_t r = sfx::remap_first; r < sfx::remap_first + 28; ++r) {
            write_u16(sfx::remap_table + 2 * (r - sfx::remap_first), 0xFFFF);
        }
        for (std::uint32_t r : requests) {
            write_u16(sfx::remap_table + 2 * (r - sfx::remap_first), 1);
        }
        write_u32(tvn2::sound::one_shot_table, dummy_sound_table);
        write_u16(sfx::music_request, 9); // the menus' music already playing: no music start
    }
    void arm_all() {
        arm({});
        for (std::uint32_t r = sfx::remap_first; r < sfx::remap_first + 28; ++r) {
            write_u16(sfx::remap_table + 2 * (r - sfx::remap_first), 1);
        }
    }
    bool played() const { return read_u32(tvn2::sound::one_shot_table) == 0; }
    std::vector<std::uint32_t> keys() const {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < frontend::texture_slots; ++i) {
            const std::uint32_t k =
                read_u32(texture_table + frontend::texture_slot_bytes * i + frontend::texture_slot::key);
            if (k != 0) {
                out.push_back(k);
            }
        }
        return out;
    }
    std::size_t calls_to(std::uint32_t vram) const { return fakes().calls_to(vram).size(); }
    std::uint32_t rec_of_current() const { return record(read_u16(frontend::shell::current_screen)); }
    std::uint32_t v0_of(NativeFunction fn, std::initializer_list<std::uint32_t> args) { return v0(fn, args); }
};

NodeSpec edit_node(std::uint8_t kind, std::uint8_t range) {
    return NodeSpec{.format = kind, .action = -1, .range = range};
}

TEST_F(MenuLogic, ValueEditByKindWrapsIntoTheRangeUnlessTheHighByteIsF0) {
    struct Case {
        std::uint8_t kind, range;
        std::int8_t start;
        std::uint16_t held;
        std::int8_t edited, committed;
    };
    const Case cases[] = {
        {3, 0x09, 9, b::d_right, 10, 0}, {3, 0x09, 0, b::d_left, -1, 9}, {3, 0xF0, 5, b::d_right, 6, 6},
        {6, 0x03, 0, b::d_left, 3, 3},   {6, 0x03, 3, b::d_right, 0, 0}, {2, 0x09, 4, b::c_down, 5, 5},
        {5, 0x09, 4, b::d_up, 5, 5},     {4, 0x09, 4, 0, 4, 4},
    };
    for (const Case& c : cases) {
        restart();
        build({{3, {edit_node(c.kind, c.range)}}});
        on(3);
        const std::uint32_t n = node_of(3, 0);
        write_u8(n + node::edited, static_cast<std::uint8_t>(c.start));
        write_u8(n + node::committed, static_cast<std::uint8_t>(c.start));
        arm({msound::value});
        logic(c.held);
        EXPECT_EQ(static_cast<std::int8_t>(read_u8(n + node::edited)), c.edited) << int(c.kind) << " " << int(c.start);
        EXPECT_EQ(static_cast<std::int8_t>(read_u8(n + node::committed)), c.committed) << int(c.kind);
        EXPECT_EQ(played(), c.edited != c.start) << int(c.kind);
        EXPECT_EQ(read_u16(frontend::shell::current_screen), 3);
    }
}

TEST_F(MenuLogic, AOnAnUndoActionTakesThePushBackAndReturnsToTheScreenBefore) {
    build({{5, {NodeSpec{.action = 0x200}}}});
    history_of({0x0103, 0x0204});
    on(5);
    arm({msound::back});
    logic(b::a, 0);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(read_u16(frontend::shell::current_screen), 4);
    EXPECT_EQ(read_u16(record(4) + screen::selected), 2);
    EXPECT_TRUE(played());
}

TEST_F(MenuLogic, BAnsweringBackWithAnEmptyHistoryChangesNothing) {
    build();
    on(7, 2);
    arm_all();
    logic(b::b, 0);
    EXPECT_FALSE(played());
    EXPECT_EQ(read_u16(frontend::shell::current_screen), 7);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(read_u16(record(7) + screen::selected), 2);
}

TEST_F(MenuLogic, StartAndBHandlersByScreen) {
    struct Case {
        bool start;
        std::uint32_t screen;
        std::int16_t cursor, history;
        std::uint32_t result;
        std::int16_t cursor_after, history_after;
        std::int32_t sound;
    };
    const Case cases[] = {
        {true, 8, 3, 0, 14, 3, 1, 0x418},   {true, 8, 3, 2, 8, 3, 2, -1},       {false, 13, 0, 2, 512, 0, 2, -1},
        {false, 21, 6, 0, 21, 7, 0, 0x401}, {false, 21, 7, 0, 0x458, 7, 0, -1}, {false, 22, 0, 0, 22, 1, 0, 0x401},
        {false, 22, 1, 0, 0x458, 1, 0, -1}, {true, 14, 2, 0, 14, 9, 0, 0x401}, // 14 and a target: 0x401
        {true, 15, 4, 0, 512, 4, 1, -1},
    };
    for (const Case& c : cases) {
        restart();
        build();
        on(c.screen, c.cursor);
        write_u16(frontend::shell::history_count, static_cast<std::uint16_t>(c.history));
        write_u32(sound_request, 0xFFFFFFFFu);
        const std::uint32_t r = record(c.screen);
        const std::uint32_t v =
            c.start ? v0_of(func_8011F7F0, {r, 0}) : v0_of(func_801201A0, {r, node_of(c.screen, c.cursor)});
        EXPECT_EQ(v, c.result) << c.screen << " " << c.cursor;
        EXPECT_EQ(read_u16(r + screen::selected), c.cursor_after) << c.screen;
        EXPECT_EQ(count(), c.history_after) << c.screen;
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(sound_request)), c.sound) << c.screen << " " << c.cursor;
    }
    EXPECT_EQ(read_u16(history), 15u | 0x400u); // START on 15 at node 4 pushes 15 | 4 << 8
}

TEST_F(MenuLogic, StartOnScreen8WithAnEmptyHistoryLeavesOneEntry) {
    build();
    on(8, 3);
    EXPECT_EQ(v0_of(func_8011F7F0, {record(8), 0}), 14u);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(read_u16(history), 8u | 3u << 8);
}

TEST_F(MenuLogic, CursorWalkPassesSkippedNodesAndHighlightsUnlessTheDescriptorSaysNo) {
    // 0 -> 1 -> 2 -> 0 to the right; 1 and 2 skipped: the walk returns to its start.
    build({{1, {NodeSpec{.right = 1}, NodeSpec{.right = 2}, NodeSpec{.right = 0}}},
           {2, {NodeSpec{.right = 1}, NodeSpec{.right = 2, .flags = 0x07}, NodeSpec{.right = 0}}}});
    for (std::uint32_t i : {1u, 2u}) {
        write_u16(node_of(1, i) + node::flags, 0x1);
    }
    on(1);
    arm_all();
    logic(b::d_right);
    EXPECT_EQ(read_u16(record(1) + screen::selected), 0);
    EXPECT_FALSE(played());

    // The node look of row 6 (opening level 5, look byte 9) with the bits 0x90 set and 0x60 cleared.
    write_u8(tvn2::menu::motion_style_table + 2 * 6, 5);
    write_u8(tvn2::menu::motion_style_table + 2 * 6 + 1, 9);
    write_u16(node_of(2, 2) + node::flags, 0x0060);
    on(2);
    logic(b::d_right); // to node 1, whose descriptor forbids the highlight
    EXPECT_EQ(read_u16(record(2) + screen::selected), 1);
    EXPECT_TRUE(played());
    EXPECT_EQ(read_u8(node_of(2, 1) + node::bounce_step), 0u);
    logic(b::d_right);
    EXPECT_EQ(read_u16(record(2) + screen::selected), 2);
    EXPECT_EQ(read_u16(node_of(2, 2) + node::bounce), 5u);
    EXPECT_EQ(read_u8(node_of(2, 2) + node::bounce_step), 9u);
    EXPECT_EQ(read_u16(node_of(2, 2) + node::flags) & 0xF0u, 0x90u);
}

TEST_F(MenuLogic, ForwardChangesRunEnterHooksAndTheBackPathRunsNone) {
    build({{5, {NodeSpec{.action = 4}, NodeSpec{.action = 0x350}}}});
    write_u16(record(33) + screen::selected, 2);
    on(5, 1);
    arm({msound::confirm});
    write_u32(tvn2::menu::display::requested_kind, 77);
    logic(b::a, 0); // a code of group 3 leads to 33, whose hook selects node 0
    EXPECT_EQ(read_u16(frontend::shell::current_screen), 33);
    EXPECT_EQ(read_u16(record(33) + screen::selected), 0);
    EXPECT_TRUE(played());
    EXPECT_EQ(read_u32(tvn2::menu::display::requested_kind), 0u); // screen 33's backdrop request

    // Screen 4's entry step (the mode menu) fills its nodes from an empty list: the cursor goes to 0.
    write_u8(tvn2::menu::setup::mode_menu_lists[3], 0xFF);
    on(5, 0);
    write_u16(record(4) + screen::selected, 3);
    logic(b::a, 0);
    EXPECT_EQ(read_u16(frontend::shell::current_screen), 4);
    EXPECT_EQ(read_u16(record(4) + screen::selected), 0);

    history_of({0x0304});
    on(5, 0);
    logic(b::b, 0);
    EXPECT_EQ(read_u16(frontend::shell::current_screen), 4);
    EXPECT_EQ(read_u16(record(4) + screen::selected), 3); // not run again on the way back
}

TEST_F(MenuLogic, CodesThatNameNoScreenNeverBecomeTheCurrentScreen) {
    // A dispatcher's last answer and a back step's answer alike. Screen 26's own step answers
    // none while a property entry has the focus, so the A press reaches the dispatcher.
    build({{26, {NodeSpec{.action = 0x44C}}}});
    on(26);
    logic();
    EXPECT_EQ(read_u16(frontend::shell::current_screen), 26);
    EXPECT_EQ(read_u16(record(26) + screen::selected), 0);
    // Command 0x44C stores the record's variant and takes the record's two screens off the
    // history; its 512 is then a plain step back to the list's screen before.
    history_of({0x0003, 0x0105, 0x0007});
    write_u16(node_of(11, 0) + node::kind, 0x0005);
    write_u16(record(11) + screen::selected, 0);
    logic(b::a, 0);
    EXPECT_EQ(read_u8(fesave::group_table + 0x8E), 5u); // record 0's variant
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(read_u16(frontend::shell::current_screen), 5);
    EXPECT_EQ(read_u16(record(5) + screen::selected), 1);
}

// A screen's node data are ROM data a bad image or a mod's patch can break. A on screen 1's node
// enters screen 4 (three nodes): with its data sound it becomes the current screen; descriptors
// outside sub-overlay B's data (the fixture's descriptor area) stop the program there with status
// 1 and a line naming the screen and the fault, before the screen is run on them.
TEST_F(MenuLogic, EnteringAScreenChecksItsNodeDataAndABrokenOneStopsTheProgram) {
    const std::uint32_t info = screen_info_table + screen_info_bytes * 4;
    struct Case {
        const char* what;
        std::function<void(std::uint32_t descriptors)> change; // descriptors: screen 4's first
        std::string message;                                   // empty: the screen is entered
    };
    const Case cases[] = {
        {"sound", [](std::uint32_t) {}, ""},
        {"no nodes, the descriptor word pointing nowhere",
         [&](std::uint32_t) {
             write_u32(info, 0x00001000u);
             write_u8(info + screen_info::count, 0);
         },
         ""},
        {"descriptors past the data", [&](std::uint32_t) { write_u32(info, tvn2_test::point_area); },
         "menu screen 4: its 3 node descriptors at 0x80420000 lie outside the menu data (0x80400000-0x80420000)"},
        {"descriptors before the data", [&](std::uint32_t) { write_u32(info, tvn2_test::descriptor_area - 4); },
         "at 0x803FFFFC lie outside the menu data"},
        {"descriptors outside guest memory", [&](std::uint32_t) { write_u32(info, 0x00001000u); },
         "at 0x00001000 lie outside the menu data"},
        {"the data ending inside the descriptors",
         [&](std::uint32_t d) {
             tvn2_test::place_menu_data(rdram, tvn2_test::descriptor_area, d + 2 * descriptor_bytes);
         },
         "menu screen 4: its 3 node descriptors at"},
        // Links outside the screen are not a stop: the walk and the build take them for none.
        {"a cursor link and a linked node past the nodes",
         [&](std::uint32_t d) {
             write_u8(d + 2 * descriptor_bytes + descriptor::right, 3);
             write_u16(d + descriptor_bytes + descriptor::linked, 3);
         },
         ""},
    };
    for (const Case& c : cases) {
        restart();
        build({{1, {NodeSpec{.action = 4}}}}, 3);
        on(1);
        c.change(read_u32(info));
        const quorix_testing::ChildResult r = quorix_testing::run_in_child([&] {
            logic(b::a, 0);
            std::fflush(stderr);
            std::_Exit(read_u16(frontend::shell::current_screen) == 4 ? 0 : 2);
        });
        EXPECT_TRUE(r.exited) << c.what << ": " << r.err;
        if (c.message.empty()) {
            EXPECT_EQ(r.exit_status, 0) << c.what << ": " << r.err;
            EXPECT_EQ(r.err.find("[jtn] menu screen"), std::string::npos) << c.what << ": " << r.err;
        } else {
            EXPECT_EQ(r.exit_status, 1) << c.what << ": " << r.err;
            EXPECT_NE(r.err.find("[jtn] menu screen 4: "), std::string::npos) << c.what << ": " << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        }
    }
}

TEST_F(MenuLogic, AttractTimeoutStartsTheAttractStateAndPlaysNothing) {
    build();
    on(0, 1);
    write_u32(idle_frame_counter, 899);
    write_u8(attract_counter, 2);
    write_u8(tvn2::menu::match::demo_group_table + 3, 1); // demo 2: one record, whose empty slots need no character
    write_u32(sound_request, msound::confirm);
    arm_all();
    logic();
    EXPECT_EQ(read_u8(attract_counter), 3);
    EXPECT_EQ(read_u32(frontend::shell::state_word), 97u);
    EXPECT_EQ(read_u32(idle_frame_counter), 0xFFFFFFFFu);
    EXPECT_EQ(read_u32(frontend::shell::exit_code_word), 0u);
    EXPECT_FALSE(played());
    EXPECT_EQ(read_u32(sound_request), msound::confirm);            // kept for the next full frame
    EXPECT_EQ(keys(), std::vector<std::uint32_t>{stored_key | 22}); // bit 4 of 900 is clear
}

TEST_F(MenuLogic, AttractCycleAlternatesDemosZeroTwoFourWithLeaving) {
    build();
    for (std::uint32_t d = 0; d < 6; ++d) {
        write_u8(tvn2::menu::match::demo_group_table + 1 + d, 1); // one record each, its slots empty
    }
    struct Period {
        std::uint8_t counter;
        bool demo, left;
    };
    const Period periods[] = {{1, true, false}, {2, false, true}, {3, true, false}, {4, false, true},
                              {5, true, false}, {6, false, true}, {1, true, false}};
    for (const Period& p : periods) {
        on(0, 0);
        write_u32(idle_frame_counter, 899);
        write_u32(frontend::shell::state_word, 0);
        write_u32(frontend::shell::exit_code_word, 0);
        logic();
        EXPECT_EQ(read_u8(attract_counter), p.counter);
        EXPECT_EQ(read_u32(frontend::shell::state_word), p.demo ? 97u : 0u) << int{p.counter};
        EXPECT_EQ(read_u32(frontend::shell::exit_code_word), p.left ? 1u : 0u) << int{p.counter};
    }
    // A demo group without records starts no demo.
    write_u8(tvn2::menu::match::demo_group_table + 1, 0);
    write_u8(attract_counter, 0);
    on(0, 0);
    write_u32(idle_frame_counter, 899);
    write_u32(frontend::shell::state_word, 0);
    logic();
    EXPECT_EQ(read_u8(attract_counter), 1);
    EXPECT_EQ(read_u32(frontend::shell::state_word), 0u);
}

TEST_F(MenuLogic, ScreenTenListClampsToItsBoundsAndScreen24TurnsTheMember) {
    build();
    on(10);
    write_u16(record(10) + screen::state, 2);
    const std::uint32_t n8 = node_of(10, 8);
    write_u8(n8 + node::variant, 18);
    write_u16(n8 + node::home_x, 0);
    write_u16(n8 + node::home_y, 20);
    arm({msound::value});
    logic(b::c_down);
    EXPECT_EQ(read_u8(n8 + node::variant), 20);
    EXPECT_TRUE(played());
    arm({msound::value});
    logic(b::c_down);
    EXPECT_EQ(read_u8(n8 + node::variant), 20);
    EXPECT_FALSE(played());

    on(24);
    const std::uint32_t shown = node_of(overlay_screen, 10); // names the variant shown
    write_u16(shown + node::kind, 0x8400);
    logic(b::l | b::a, b::l);
    EXPECT_EQ(read_u16(shown + node::kind), 0x8403u);
    EXPECT_EQ(count(), 0); // handled: A did not confirm
    write_u16(node_of(24, 7) + node::state, 1);
    logic(b::l);
    EXPECT_EQ(read_u16(shown + node::kind), 0x8403u);
}

TEST_F(MenuLogic, BackStepLeavingAndReturning) {
    build();
    // Leaving 25 while node 8 holds a value stays on 25.
    history_of({0x0003});
    on(25);
    write_u16(node_of(25, 8) + node::state, 1);
    write_u16(record(25) + screen::slide, 0);
    EXPECT_EQ(v0_of(func_8011E354, {record(25)}), 25u);
    EXPECT_EQ(read_u32(sound_request), msound::back);
    EXPECT_EQ(read_u16(record(25) + screen::slide), 0);
    EXPECT_EQ(count(), 0);

    // Returning to 19 from 23 stops after clearing the edit index.
    history_of({0x0213});
    on(23);
    write_u32(edit_index, 5);
    write_u16(name_cursor, 5);
    write_u16(record(19) + screen::selected, 2);
    EXPECT_EQ(v0_of(func_8011E354, {record(23)}), 19u);
    EXPECT_EQ(read_u32(edit_index), 0u);
    EXPECT_EQ(read_u16(record(19) + screen::selected), 2u); // the screen was not built again
    EXPECT_EQ(read_u16(record(19) + screen::slide), 136);
}

TEST_F(MenuLogic, NameEditAtEntryZeroLeavesTheScrollHalfword) {
    build();
    write_u16(scroll_half, 0x0007); // the halfword just before the entry table
    write_u16(tvn2::frontend::shell::setup_entry_table, 12);
    write_u32(edit_index, 0);
    history_of({0x0013});
    on(8);
    v0_of(func_8011E354, {record(8)});
    EXPECT_EQ(read_u16(scroll_half), 0x0007);
    EXPECT_EQ(read_u32(edit_index), 0xFFFFFFFFu);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(tvn2::frontend::shell::setup_entry_table)), -1);
}

TEST_F(MenuLogic, PickAdvanceByModeKind) {
    build();
    on(19, 0);
    // Mode kind 6: the first side complete moves the edit index to 5.
    write_u16(tvn2::frontend::shell::mode_half, 6);
    write_u16(tvn2::frontend::shell::member_count, 2);
    write_u16(tvn2::fesave::roster_member_count, 3);
    write_u16(tvn2::frontend::shell::setup_entry_table, 1);
    write_u16(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes, 2);
    write_u32(edit_index, 1);
    EXPECT_EQ(v0_of(func_8011F268, {0}), 20u);
    EXPECT_EQ(read_u32(edit_index), 5u);

    // Mode kind 10 with the list state 2.
    write_u16(tvn2::frontend::shell::mode_half, 10);
    write_u32(frontend::shell::menu_mode_word, 2);
    for (std::uint32_t i = 0; i < 4; ++i) {
        write_u32(frontend::scene_participants + 4 * i, 7);
    }
    EXPECT_EQ(v0_of(func_8011F268, {0}), 24u);
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(read_u32(frontend::scene_participants + 4 * i), 0xFFFFFFFFu);
    }
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(frontend::shell::scene_layout)), -14);
    // The copy dialog of screen 24 opened.
    EXPECT_EQ(read_u16(node_of(24, 7) + node::state), 1u);
    EXPECT_EQ(read_u16(record(24) + screen::selected), 7u);
}

TEST_F(MenuLogic, TheModeKindTenPickWritesItsGlyphOnlyInsideItsTable) {
    build({{28, std::vector<NodeSpec>(24)}}, 10); // 24 nodes on screen 28 still fit the pool
    on(19, 0);
    write_u16(tvn2::frontend::shell::mode_half, 10);
    for (const std::uint16_t v : {1, 2, 0x7FFF, 0xFFFF}) {
        write_u32(frontend::shell::menu_mode_word, 128);
        write_u16(node_of(28, 23) + node::state, v);
        const std::uint32_t at = glyph_slots + 2u * v;
        if (v != 0xFFFF) { // planted where a stray write of glyph 0 would show
            write_u16(at, 0xBEEF);
        }
        const std::uint16_t before = read_u16(at);
        v0_of(func_8011F268, {0});
        EXPECT_EQ(read_u16(at), v < glyph_slot_count ? 0 : before) << v; // the glyph of no entry is 0
    }
}

TEST_F(MenuLogic, ControllingPortOnScreen9FollowsTheOutcomeSlotWhenThereIsOne) {
    struct Case {
        std::uint16_t node10;
        std::uint32_t slot, port_word, expected;
    };
    const Case cases[] = {{0x400, 1, 3, 7}, {0x800, 1, 3, 2}, {0x800, 0xFFFFFFFFu, 3, 7}, {0x800, 2, 0, 0}};
    build();
    on(9);
    for (const Case& c : cases) {
        write_u16(node_of(9, 10) + node::state, c.node10);
        write_u32(outcome_slot, c.slot);
        write_u32(tvn2::play::slot_controllers + 4, c.port_word);
        write_u32(tvn2::play::slot_controllers + 8, c.port_word);
        write_u32(frontend::controlling_port, 7);
        call(func_801224C4);
        EXPECT_EQ(read_u32(frontend::controlling_port), c.expected) << c.node10 << " " << c.slot;
    }
}

TEST_F(MenuLogic, PromptAnswersAndWhatItShows) {
    build();
    const std::pair<std::uint16_t, std::int32_t> answers[] = {
        {b::z | b::c_left, -1}, {b::c_left, 1}, {b::a, 0}, {b::z, -1}};
    for (const auto& [pressed, expected] : answers) {
        write_u16(frontend::pad_pressed, pressed);
        EXPECT_EQ(static_cast<std::int32_t>(v0_of(func_80123EC8, {0xF0C1, 0, 1})), expected) << pressed;
    }
    EXPECT_EQ(keys(), std::vector<std::uint32_t>{stored_key | 0xF0C1});

    // 0x42C with a negative table byte: nothing shown, -1.
    restart();
    build({{26, {NodeSpec{.action = 0x42C}}}});
    on(26);
    write_u8(prompt_index_bytes, 0xFF);
    write_u16(frontend::pad_pressed, b::c_left);
    EXPECT_EQ(v0_of(func_80124074, {node_of(26, 0)}), 0xFFFFFFFFu);
    EXPECT_TRUE(keys().empty());
}

TEST_F(MenuLogic, TheIconPromptKeepsTheCallersS0AndS1) {
    build();
    quorix_testing::GuestCall c(rdram, tvn2_test::menu_stack_top);
    c.ctx().r16 = 0x1111;
    c.ctx().r17 = 0x2222;
    c.call(func_80123EC8, {0xF0CD, 0xE0, 1});
    EXPECT_EQ(c.ctx().r16, 0x1111);
    EXPECT_EQ(c.ctx().r17, 0x2222);
}

TEST_F(MenuLogic, PromptTextWithoutAFreeSlotIsTheEmptyTextAndStillShown) {
    build();
    for (std::uint32_t i = 0; i < text_slot_count; ++i) {
        write_u32(text_slots + text_slot_bytes * i + text_slot_key1, 1000 + i);
        write_u32(text_slots + text_slot_bytes * i + text_slot_key2, 1);
    }
    write_u16(prompt_messages, 3); // index 0 -> record 3
    write_u16(prompt_records + 8 * 3, 0xF0C4);
    EXPECT_EQ(v0_of(func_80126FD0, {0xF0C4}), prompt_empty_text);
    v0_of(func_80123EC8, {0xFFFFFFFFu, 0, 0});
    EXPECT_EQ(keys(), std::vector<std::uint32_t>{prompt_empty_text});
}

TEST_F(MenuLogic, MusicIsResentEveryFrameAndScreensWithoutMusicCallNothing) {
    build();
    on(1);
    write_u16(sfx::music_hold, 10); // counts down once per call of the music routine
    call(func_80122848);
    call(func_80122848);
    EXPECT_EQ(read_u32(music_number), 9u);
    EXPECT_EQ(read_u16(sfx::music_hold), 8);
    for (std::uint32_t s : {0u, 2u, 16u, 30u, 32u, 33u}) {
        on(s);
        write_u32(music_number, 0xFFFFFFFFu);
        write_u16(sfx::music_hold, 10);
        call(func_80122848);
        EXPECT_EQ(read_u32(music_number), 0xFFFFFFFFu) << s;
        EXPECT_EQ(read_u16(sfx::music_hold), 10) << s;
    }
    write_u16(tvn2::frontend::shell::mode_half, 0x40);
    for (std::uint32_t s : {0u, 5u}) {
        write_u32(music_slot_selector, s);
        EXPECT_EQ(v0_of(func_80122734, {}), 18u) << s;
    }
}

TEST_F(MenuLogic, ScreenTwoCursorFromTheSavedOptionStaysInsideTheScreen) {
    build({{1, {NodeSpec{.action = 2}}}, {2, std::vector<NodeSpec>(5)}});
    for (const auto& [option, cursor] : {std::pair<std::uint8_t, std::uint16_t>{3, 3}, {200, 4}}) {
        on(1);
        write_u8(option_cursor, option);
        logic(b::a, 0);
        EXPECT_EQ(read_u16(frontend::shell::current_screen), 2);
        EXPECT_EQ(read_u16(record(2) + screen::selected), cursor) << int(option);
    }
}

TEST_F(MenuLogic, TheEntryBeforeEditIndexZeroIsNoEntry) {
    build();
    write_u16(scroll_half, 0x0033);
    write_u32(edit_index, 0);
    // Screen 24 with node 7 open: display slot 2 is edited, but slot 1 shows no member.
    on(24);
    write_u16(node_of(24, 7) + node::state, 1);
    logic();
    EXPECT_EQ(read_u32(frontend::edited_slot), 2u);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(frontend::scene_participants + 4)), -14);
    // The member display of screen 20 with the second slot edited and no first-side entry.
    on(20);
    write_u32(frontend::edited_slot, 1);
    write_u32(frontend::scene_participants, 7);
    logic();
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(frontend::scene_participants)), -2);
}

TEST_F(MenuLogic, PostMatchStepRunsInPlaceOfInput) {
    build();
    write_u32(post_match_flag, 1); // mode kind 0: nothing to enter, the step finishes at once
    on(5);
    logic(b::a, 0);
    EXPECT_EQ(read_u32(post_match_flag), 0u);
    EXPECT_EQ(count(), 0); // handled: A confirmed nothing
    EXPECT_EQ(read_u16(frontend::shell::current_screen), 5);
}

TEST_F(MenuLogic, MemberDisplayWithTheFixedRuleGivesATakenMemberNoSlot) {
    std::vector<NodeSpec> nodes(11);
    nodes[0] = NodeSpec{.down = 1, .action = 0x417};
    nodes[1] = NodeSpec{.up = 0, .action = 0x417};
    build({{19, nodes}});
    write_u16(tvn2::frontend::shell::mode_half, 1); // mode kind 1: the fixed rule
    write_u16(node_of(19, 0) + node::state, 5);
    write_u16(node_of(19, 1) + node::state, 6);
    write_u16(node_of(19, 1) + node::kind, 0x1200);
    write_u16(tvn2::frontend::shell::setup_entry_table, 6); // member 6 is taken
    on(19);
    logic(b::d_down);
    EXPECT_EQ(read_u16(record(19) + screen::selected), 1);
    EXPECT_EQ(read_u16(node_of(19, 1) + node::kind), 0xFFFF);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(slot_under_cursor)), -1);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(frontend::shell::scene_layout)), -1);
    EXPECT_EQ(read_u16(name_cursor), 1);
    EXPECT_EQ(read_u16(node_of(overlay_screen, 9) + node::kind), 0x8200);
}

// The real frame step with this logic on a three-screen menu (0, 1, 2), 120 scripted frames:
// D-right on frame 35, A on frame 50 (screen 1's node 1 leads to screen 2), B on frame 100. The
// run goes twice: the first time every sound can play, the second time all but the one each event
// frame expects, so a frame with a second sound would show there.
class MenuHeadless : public MenuLogic {
protected:
    struct Run {
        std::vector<int> sound_frames;
        std::vector<std::int32_t> one_out, two_in;
        std::uint32_t enter_cursor = 0;
    };
    static constexpr int cursor_frame = 35, confirm_frame = 50, back_frame = 100;

    // The alpha a node's list draws with this frame (its G_SETPRIMCOLOR), -1 when it is not drawn.
    std::int32_t drawn_alpha(std::uint32_t s, std::uint32_t i) const {
        const std::uint32_t slot = read_u32(node_of(s, i) + node::slot);
        if (slot == 0 || (read_u8(slot + scene_node::kind) & scene_node::never_drawn) != 0) {
            return -1;
        }
        const std::uint32_t list = read_u32(slot + scene_node::display_list);
        for (const tvn2_testing::DlCommand& c : tvn2_testing::decode_list(rdram, list, read_u32(dl_cursor))) {
            if (c.opcode() == 0xFA) {
                return static_cast<std::int32_t>(c.w1 & 0xFF);
            }
            if (c.opcode() == 0xDF) {
                break;
            }
        }
        return -1;
    }

    Run run(bool others_only) {
        restart();
        tables.shape(0, {{-10, -5}, {10, 5}, {-20, -10}, {20, 10}}, 0, 5);
        tables.screen(0, {NodeSpec{}});
        tables.screen(1, {NodeSpec{.right = 1}, NodeSpec{.left = 0, .action = 2}});
        tables.screen(2, std::vector<NodeSpec>(5));
        for (std::uint32_t s = 3; s < screen_count; ++s) {
            tables.screen_raw(s, 0, 0);
        }
        init();
        write_u16(frontend::shell::current_screen, 1);
        write_u32(sound_request, 0xFFFFFFFFu);
        write_u8(option_cursor, 3); // screen 2's enter hook takes its cursor from here
        write_u32(frontend::texture_slot_table_word, texture_table);
        write_u32(text_slot_table_pointer, text_slots);
        Run out;
        for (int f = 0; f < 120; ++f) {
            const std::uint16_t buttons = f == cursor_frame    ? b::d_right
                                          : f == confirm_frame ? b::a
                                          : f == back_frame    ? b::b
                                                               : 0;
            write_u16(frontend::pad_pressed, buttons);
            write_u16(pad_repeat, buttons);
            arm_all();
            if (others_only) {
                const std::uint32_t expected = f == cursor_frame    ? msound::cursor
                                               : f == confirm_frame ? msound::confirm
                                               : f == back_frame    ? msound::back
                                                                    : 0;
                if (expected != 0) {
                    write_u16(sfx::remap_table + 2 * (expected - sfx::remap_first), 0xFFFF);
                }
            }
            EXPECT_EQ(step(), 0);
            if (played()) {
                out.sound_frames.push_back(f);
            }
            if (f == confirm_frame) {
                out.enter_cursor = read_u16(record(2) + screen::selected);
            }
            if (f >= confirm_frame && f < back_frame) {
                out.one_out.push_back(drawn_alpha(1, 0));
                out.two_in.push_back(drawn_alpha(2, 0));
            }
        }
        return out;
    }
};

TEST_F(MenuHeadless, CursorEnterAndBackWithOneSoundAFrameAndTheScreensCrossFading) {
    const Run first = run(false);
    EXPECT_EQ(first.sound_frames, (std::vector<int>{cursor_frame, confirm_frame, back_frame}));
    EXPECT_EQ(first.enter_cursor, 3u); // screen 2 entered through its enter hook
    EXPECT_EQ(read_u16(frontend::shell::current_screen), 1);
    EXPECT_EQ(read_u16(record(1) + screen::selected), 1); // the cursor stored with the push
    EXPECT_EQ(count(), 0);

    // Screen 2 fades in while screen 1 fades out: 1's alpha falls to undrawn, 2's rises to 255.
    ASSERT_FALSE(first.two_in.empty());
    EXPECT_EQ(first.one_out.back(), -1);
    EXPECT_EQ(first.two_in.back(), 255);
    bool crossed = false;
    for (std::size_t i = 1; i < first.one_out.size(); ++i) {
        EXPECT_TRUE(first.one_out[i] == -1 || first.one_out[i] <= first.one_out[i - 1]) << i;
        EXPECT_TRUE(first.two_in[i] >= first.two_in[i - 1] || first.two_in[i - 1] == -1) << i;
        crossed =
            crossed || (first.one_out[i] > 0 && first.one_out[i] < 255 && first.two_in[i] > 0 && first.two_in[i] < 255);
    }
    EXPECT_TRUE(crossed) << "the two fades overlap";

    EXPECT_TRUE(run(true).sound_frames.empty()) << "an event frame played a second sound";
}

} // namespace
