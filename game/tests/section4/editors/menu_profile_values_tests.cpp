// Screen 25, the profile values of the edited character, on screens built by the real menu init:
// opening from the character and variant records, the main step's value moves and slot
// exchanges, the store, command 0x427's write-back of node 8's slots, the list window placement
// and the sound bank switch on the real bank loaders.
#include "support/menu_fixture.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_edit_character.h"
#include "tvn2/menu_profile_values.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2/sound_effects.h"
#include "tvn2_testing/menu_command_fakes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using namespace tvn2::menu;
using tvn2_test::NodeSpec;
namespace pv = tvn2::menu::profile;

constexpr std::uint32_t edited_character = 0x80500000u, edited_variant = 0x80500100u;
constexpr std::uint32_t all_bits = 0xFFFFFFFFu;
constexpr std::array<std::int16_t, 18> limit_values = {0, 1, 0, 1, 0, 250, 0, 200, 0, 12, 0, 20, 0, 13, 0, 30, -1, 9};

class ProfileValues : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        std::vector<NodeSpec> nodes(11);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            nodes[i].x = static_cast<std::int16_t>(-41 + 10 * static_cast<int>(i));
        }
        tables.screen(9, std::vector<NodeSpec>(11));
        tables.screen(pv::screen_id, nodes);
        tables.screen(overlay_screen, std::vector<NodeSpec>(17));
        init();
        fakes().install(tvn2_testing::menu_command_fake_table());
        write_u16(tvn2::frontend::shell::current_screen, static_cast<std::uint16_t>(pv::screen_id));
        write_u16(node(pv::slot_node) + node::kind, pv::slot_kind);
        for (std::size_t i = 0; i < limit_values.size(); ++i) {
            write_u16(pv::limits + 2 * static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(limit_values[i]));
        }
        for (std::uint32_t i = 0; i < 13; ++i) {
            write_u8(tvn2::menu::slot_value_table + i, static_cast<std::uint8_t>(10 * (i + 1)));
        }
        write_u32(edit::character_word, edited_character);
        write_u32(edit::edited_variant_word, edited_variant);
        write_u32(sound_request, all_bits);
    }
    std::uint32_t node(std::int32_t k) const { return node_of(pv::screen_id, static_cast<std::uint32_t>(k)); }
    std::int16_t value(std::int32_t k) const { return static_cast<std::int16_t>(read_u16(node(k) + pv::entry::value)); }
    void set_value(std::int32_t k, std::int16_t v) {
        write_u16(node(k) + pv::entry::value, static_cast<std::uint16_t>(v));
    }
    std::int16_t slot(std::uint32_t t) const { return static_cast<std::int16_t>(read_u16(pv::slot_halves + 2 * t)); }
    void slots(std::array<std::int16_t, 4> s) {
        for (std::uint32_t t = 0; t < 4; ++t) {
            write_u16(pv::slot_halves + 2 * t, static_cast<std::uint16_t>(s[t]));
        }
    }
    void focus(std::int16_t k) { write_u16(pv::focus_word, static_cast<std::uint16_t>(k)); }
    std::int32_t main_step(std::uint16_t pressed, std::uint16_t repeat) {
        write_u16(tvn2::frontend::pad_pressed, pressed);
        write_u16(pad_repeat, repeat);
        return static_cast<std::int32_t>(v0(func_80160A48));
    }
    std::int32_t command(std::uint32_t code) {
        const std::uint32_t n = node(lh_focus());
        return static_cast<std::int32_t>(v0(func_80120A84, {record(pv::screen_id), code, n}));
    }
    std::int16_t lh_focus() const { return static_cast<std::int16_t>(read_u16(pv::focus_word)); }
    std::uint32_t sound() const { return read_u32(sound_request); }
};

TEST_F(ProfileValues, OpeningShowsTheRecordsValuesAndTheStoreWritesThemBackAsShown) {
    write_u16(edited_character + 0, static_cast<std::uint16_t>(-150));
    write_u16(edited_character + 2, static_cast<std::uint16_t>(-20));
    write_u8(edited_character + 4, 11);
    write_u8(edited_character + 5, 3);
    write_u8(edited_character + 10, 70); // position 6 of the choice table
    write_u8(edited_character + 11, 29);
    const std::array<std::uint8_t, 4> stored_slots = {2, 0xFF, 7, 1};
    for (std::uint32_t t = 0; t < 4; ++t) {
        write_u8(edited_character + 6 + t, stored_slots[t]);
    }
    for (std::uint32_t i = 0; i < 24; ++i) {
        write_u8(edited_variant + i, static_cast<std::uint8_t>('A' + i));
    }
    write_u8(edited_variant + 0x19, 'z');
    write_u8(edited_variant + 0x18, 0x55);
    write_u8(edited_variant + 0x27, 0x55);
    write_u32(tvn2::frontend::shell::menu_mode_word, 0);

    EXPECT_EQ(v0(func_801605B8), 25u);
    EXPECT_EQ(value(2), 0);
    EXPECT_EQ(value(3), 50);
    EXPECT_EQ(value(4), 11);
    EXPECT_EQ(value(5), 3);
    EXPECT_EQ(value(6), 6);
    EXPECT_EQ(value(7), 29);
    EXPECT_EQ(read_u16(node(8) + pv::entry::slots_low), 0xFF02u);
    EXPECT_EQ(read_u16(node(8) + pv::entry::slots_high), 0x0107u);
    EXPECT_EQ(read_u16(node(4) + pv::entry::count), 12u); // the end from the limit table
    EXPECT_EQ(read_u8(value_editor::part_text + 23), 'A' + 23);
    EXPECT_EQ(read_u8(value_editor::date_text), 'z');
    EXPECT_EQ(lh_focus(), 0);
    EXPECT_EQ(read_u16(node(9) + node::kind), pv::leave_kind);

    set_value(2, 30);
    set_value(3, 0);
    set_value(6, 12);
    write_u8(value_editor::part_text, 'Q');
    call(func_8016092C);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(edited_character + 0)), -120);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(edited_character + 2)), -70);
    EXPECT_EQ(read_u8(edited_character + 10), 130);
    EXPECT_EQ(read_u8(edited_character + 4), 11);
    for (std::uint32_t t = 0; t < 4; ++t) {
        EXPECT_EQ(read_u8(edited_character + 6 + t), stored_slots[t]) << t;
    }
    EXPECT_EQ(read_u8(edited_variant), 'Q');
    EXPECT_EQ(read_u8(edited_variant + 0x18), 0);
    EXPECT_EQ(read_u8(edited_variant + 0x27), 0);

    // A choice position outside the table stores no choice.
    set_value(6, 13);
    call(func_8016092C);
    EXPECT_EQ(read_u8(edited_character + 10), 130);
}

TEST_F(ProfileValues, TheSubScreenCommandClearsTheParticipantsAndOpensScreen25) {
    write_u32(tvn2::frontend::shell::menu_mode_word, 0);
    write_u32(pv::bank_state, 1);
    write_u16(edited_character + 0, 20);
    const std::uint32_t button = node_of(9, 1);
    write_u16(button + node::kind, 0x065C);
    write_u16(tvn2::frontend::shell::current_screen, 9);
    write_u16(tvn2::frontend::shell::history_count, 1);
    EXPECT_EQ(static_cast<std::int32_t>(v0(func_80120A84, {record(9), 0x422, button})), 25);
    for (std::uint32_t w = 0; w < 4; ++w) {
        EXPECT_EQ(read_u32(tvn2::frontend::scene_participants + 4 * w), all_bits) << w;
    }
    EXPECT_EQ(read_u32(pv::bank_state), 0u);
    EXPECT_EQ(value(2), 170);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 1u);
}

TEST_F(ProfileValues, AReadOnlyVisitMarksTheValuesAndFocusesTheCentredButton) {
    write_u32(tvn2::frontend::shell::menu_mode_word, pv::read_only_mode);
    EXPECT_EQ(v0(func_801605B8), 25u);
    EXPECT_EQ(lh_focus(), 9);
    EXPECT_EQ(read_u16(node(9) + node::kind), pv::close_kind);
    EXPECT_EQ(read_u16(node(10) + node::flags) & node::off, node::off);
    // Nodes 9 and 10 sit at 49 and 59: node 9 goes midway, truncated toward zero.
    EXPECT_FLOAT_EQ(read_f32(node(9) + node::x), 54.0f);
    for (std::int32_t k = 0; k < 9; ++k) {
        EXPECT_EQ(read_u16(node(k) + node::flags) & pv::read_only_flag, pv::read_only_flag) << k;
    }
    write_u32(tvn2::frontend::shell::menu_mode_word, 0);
    v0(func_801605B8);
    for (std::int32_t k = 0; k < 9; ++k) {
        EXPECT_EQ(read_u16(node(k) + node::flags) & pv::read_only_flag, 0u) << k;
    }
    EXPECT_FLOAT_EQ(read_f32(node(9) + node::x), 49.0f);
}

// The window's top is count - 8 when that lies below the value, so a list shorter than the window
// starts before its first entry (the top byte negative).
TEST_F(ProfileValues, TheListWindowOnOpeningFollowsTheValueAndTheCount) {
    struct Case {
        std::uint8_t value;
        std::int16_t count;
        std::uint8_t top;
    };
    const Case cases[] = {{20, 24, 16}, {10, 40, 6}, {7, 40, 0}, {0, 5, 0xFD}, {3, 2, 0xFA}};
    for (const Case& c : cases) {
        write_u8(edited_character + 4, c.value);
        write_u16(node(4) + pv::entry::count, static_cast<std::uint16_t>(c.count));
        v0(func_801605B8);
        for (const std::uint32_t b : {node::edited, node::shown, node::committed}) {
            EXPECT_EQ(read_u8(node(4) + b), c.top) << int{c.value} << " of " << c.count;
        }
    }
}

TEST_F(ProfileValues, ValueMovesHoldToTheLimitsAndTheWindow) {
    focus(4);
    set_value(4, 11); // the last allowed value: end 12
    write_u8(node(4) + node::edited, 4);
    EXPECT_EQ(main_step(0, button::d_down), 25);
    EXPECT_EQ(value(4), 11);
    EXPECT_EQ(sound(), all_bits);
    EXPECT_EQ(main_step(0, button::c_up), 25);
    EXPECT_EQ(value(4), 3);
    EXPECT_EQ(sound(), sound::value);
    EXPECT_EQ(read_u8(node(4) + node::edited), 3); // the window follows the value up
    EXPECT_EQ(read_u8(node(4) + node::committed), 3);
    EXPECT_EQ(main_step(0, 0), -1);
    // A window that starts before the list's first value (top -3, a short list) is read signed:
    // a move inside it keeps the top.
    set_value(4, 1);
    write_u8(node(4) + node::edited, 0xFD);
    EXPECT_EQ(main_step(0, button::d_down), 25);
    EXPECT_EQ(value(4), 2);
    EXPECT_EQ(read_u8(node(4) + node::edited), 0xFDu);
    // Node 2 has no window; C-Down moves it by eight.
    focus(2);
    set_value(2, 100);
    write_u8(node(2) + node::edited, 0x77);
    EXPECT_EQ(main_step(0, button::c_down), 25);
    EXPECT_EQ(value(2), 108);
    EXPECT_EQ(read_u8(node(2) + node::edited), 0x77);
    // On the buttons Up sets node 8's value to 7 and Down to 0.
    focus(9);
    EXPECT_EQ(main_step(0, button::d_up), -1);
    EXPECT_EQ(value(8), 7);
    EXPECT_EQ(main_step(0, button::d_down), -1);
    EXPECT_EQ(value(8), 0);
}

TEST_F(ProfileValues, SlotButtonsPutTheValueInTheirSlotAndTheOldValueWhereItWas) {
    struct Case {
        std::uint16_t pressed;
        std::array<std::int16_t, 4> after;
    };
    // The value 5 is in slot 1 (button 0x0004).
    const Case cases[] = {
        {button::c_left, {3, -1, 5, 1}},                   // slot 2's old -1 goes to slot 1
        {button::c_up, {5, 3, -1, 1}},                     // slot 0's old 3 goes to slot 1
        {button::c_down, {3, 5, -1, 1}},                   // its own slot: nothing moves
        {button::c_right | button::c_left, {3, -1, 5, 1}}, // 0x0002 before 0x0001
    };
    focus(8);
    for (const Case& c : cases) {
        slots({3, 5, -1, 1});
        set_value(8, 5);
        write_u32(sound_request, all_bits);
        EXPECT_EQ(main_step(c.pressed, 0), 25) << c.pressed;
        for (std::uint32_t t = 0; t < 4; ++t) {
            EXPECT_EQ(slot(t), c.after[t]) << c.pressed << " slot " << t;
        }
        EXPECT_EQ(value(8), 5);
        EXPECT_EQ(sound(), pv::slot_sound);
    }
    // A value in no slot only fills the pressed one.
    slots({3, 5, -1, 1});
    set_value(8, 6);
    main_step(button::c_right, 0);
    EXPECT_EQ(slot(3), 6);
    EXPECT_EQ(slot(1), 5);
    // Up from 0 reaches the limit -1 (empty): the value is taken, no request made.
    set_value(8, 0);
    EXPECT_EQ(main_step(0, button::d_up), -1);
    EXPECT_EQ(value(8), -1);
    EXPECT_EQ(sound(), sound::value);
    // A value of 8 is no slot value: empty.
    set_value(8, 7);
    EXPECT_EQ(main_step(0, button::d_down), -1);
    EXPECT_EQ(value(8), -1);
}

TEST_F(ProfileValues, KeepingAnOpenSlotEntryMasksEachSlotToItsByte) {
    focus(8);
    write_u16(node(8) + node::state, 1);
    slots({-1, 5, -1, 2});
    write_u16(tvn2::frontend::shell::history_count, 1);
    EXPECT_EQ(command(0x427), back_code);
    EXPECT_EQ(read_u16(node(8) + pv::entry::slots_low), 0x05FFu);
    EXPECT_EQ(read_u16(node(8) + pv::entry::slots_high), 0x02FFu);
    EXPECT_EQ(read_u16(node(8) + node::state), 2u); // closed
    EXPECT_EQ(lh_focus(), 8);
    EXPECT_EQ(sound(), sound::start);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 0u);

    // With node 8 closed the command stores the screen's values.
    focus(2);
    write_u16(node(8) + node::state, 0);
    set_value(2, 150);
    EXPECT_EQ(command(0x427), back_code);
    EXPECT_EQ(read_u16(edited_character + 0), 0u);
    EXPECT_EQ(read_u8(edited_character + 6), 0xFF);
    EXPECT_EQ(read_u8(edited_character + 7), 0x05);
}

TEST_F(ProfileValues, TheBrowserWindowStaysInsideTheList) {
    struct Case {
        std::int32_t p;
        std::int8_t row;
        std::int16_t top;
    };
    // A window of 9 rows over a list of 20.
    const Case cases[] = {{4, 4, 0}, {9, 0, 9}, {11, 0, 11}, {15, 4, 11}, {19, 8, 11}};
    const std::uint32_t n = node(3);
    write_u16(n + node::home_y, 20);
    for (const Case& c : cases) {
        write_u16(n + node::home_x, 0x7777);
        call(func_80160560, {n, 9, static_cast<std::uint32_t>(c.p)});
        EXPECT_EQ(static_cast<std::int8_t>(read_u8(n + node::edited)), c.row) << c.p;
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(n + node::home_x)), c.top) << c.p;
    }
    // An address that is no node (the test's own, in the low vectors) is left alone.
    call(func_80160560, {0x80000010u, 9, 4});
    EXPECT_EQ(read_u32(0x80000010u), 0u);
}

TEST_F(ProfileValues, TheBankSwitchLoadsASetOnceAndTheLeaveReleasesIt) {
    const std::uint32_t live = read_u32(tvn2::heap_live_count);
    EXPECT_EQ(v0(func_80160844, {1}), 1u);
    const std::uint32_t loaded = read_u32(tvn2::heap_live_count);
    EXPECT_GT(loaded, live);
    EXPECT_EQ(v0(func_80160844, {1}), 1u); // at once: nothing loaded again
    EXPECT_EQ(read_u32(tvn2::heap_live_count), loaded);
    EXPECT_EQ(read_u16(tvn2::sfx::set_c_state), 1u);
    // The first set replaces the other.
    EXPECT_EQ(static_cast<std::int32_t>(v0(func_80160844, {0})), -1);
    EXPECT_EQ(read_u16(tvn2::sfx::set_c_state), 0u);
    EXPECT_NE(read_u16(tvn2::sfx::set_a_state), 0u);
    call(func_801608E4);
    EXPECT_EQ(read_u32(pv::bank_state), 0u);
    EXPECT_EQ(read_u16(tvn2::sfx::set_a_state), 0u);
    EXPECT_EQ(read_u32(tvn2::heap_live_count), live);
}

} // namespace
