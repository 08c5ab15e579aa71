// The menus' command dispatcher on menu records built by the real init: the mode choice with its
// entry reset, continuing a stored set-up, the pick rules, the set-up confirmation by mode kind,
// the common endings and the answers that fall back to the return screen, and a command run from
// an A press through the screen logic. The shell's save routines and the command steps of the
// menu's other parts are fakes with scripted answers.
#include "support/menu_fixture.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/menu.h"
#include "tvn2/menu_appearance.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_edit_character.h"
#include "tvn2/menu_records.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2/play/match_records.h"
#include "tvn2_testing/menu_command_fakes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using namespace tvn2::menu;
using tvn2_test::NodeSpec;
namespace cmd = tvn2::menu::commands;
namespace ap = tvn2::menu::appearance;

constexpr std::uint32_t all_ones = 0xFFFFFFFFu;

class MenuCommands : public tvn2_test::MenuTest {
protected:
    // Four plain nodes on every screen, `count` on screens 9, 19 and 31; nodes take input.
    void build(std::uint32_t count = 24) {
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            const bool wide = s == 9 || s == 19 || s == overlay_screen;
            tables.screen(s, std::vector<NodeSpec>(wide ? count : 4u));
        }
        init();
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            write_u16(record(s) + screen::slide, 0);
            write_u16(record(s) + screen::slide_speed, 0);
        }
        fakes().install(tvn2_testing::menu_command_fake_table());
        write_u32(sound_request, all_ones);
        fakes().clear_calls();
    }
    void on(std::uint32_t s, std::int16_t cursor = 0) {
        write_u16(tvn2::frontend::shell::current_screen, static_cast<std::uint16_t>(s));
        write_u16(record(s) + screen::selected, static_cast<std::uint16_t>(cursor));
    }
    // Runs command `code` on the current screen with its selected node.
    std::int32_t run(std::uint32_t code) {
        const std::uint32_t s = read_u16(tvn2::frontend::shell::current_screen);
        const std::uint32_t n = node_of(s, read_u16(record(s) + screen::selected));
        return static_cast<std::int32_t>(v0(func_80120A84, {record(s), code, n}));
    }
    void history_of(std::initializer_list<std::uint16_t> entries) {
        std::uint32_t i = 0;
        for (const std::uint16_t e : entries) {
            write_u16(history + 2 * i++, e);
        }
        write_u16(tvn2::frontend::shell::history_count, static_cast<std::uint16_t>(i));
    }
    std::int16_t count() const { return static_cast<std::int16_t>(read_u16(tvn2::frontend::shell::history_count)); }
    std::int32_t sound() const { return static_cast<std::int32_t>(read_u32(sound_request)); }
    std::size_t calls_to(std::uint32_t vram) const { return fakes().calls_to(vram).size(); }
    std::uint32_t first_arg(std::uint32_t vram) const { return fakes().calls_to(vram).front().args[0]; }
    std::uint32_t entry(std::uint32_t i) const {
        return tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * i;
    }
    void put_entry(std::uint32_t i, std::uint16_t id, std::uint8_t slot) {
        write_u16(entry(i) + entry::id, id);
        write_u8(entry(i) + entry::variant, slot);
    }
    bool entry_is_reset(std::uint32_t i) const {
        bool ok = read_u16(entry(i)) == 0xFFFF && read_u8(entry(i) + 2) == 255 && read_u8(entry(i) + 4) == 255 &&
                  read_u8(entry(i) + 10) == 0 && read_u8(entry(i) + 11) == 0;
        for (std::uint32_t b = 5; b <= 9; ++b) {
            ok = ok && read_u8(entry(i) + b) == 50;
        }
        return ok;
    }
};

TEST_F(MenuCommands, RestartFromAnyScreenEmptiesTheHistoryAndTheSetUp) {
    build();
    for (const std::uint32_t s : {0u, 9u, 19u}) {
        fakes().clear_calls();
        on(s, 2);
        history_of({0x0104, 0x0205, 0x0007});
        put_entry(0, 12, 1);
        put_entry(49, 30, 2);
        write_u32(edit_index, 3);
        write_u32(edit_group, 2);
        write_u32(idle_frame_counter, 77);
        write_u16(setup::slot_count, 7);
        EXPECT_EQ(run(0x400), 1) << s;
        EXPECT_EQ(count(), 0);
        EXPECT_TRUE(entry_is_reset(0) && entry_is_reset(49)) << s;
        EXPECT_EQ(read_u32(edit_index), 0u);
        EXPECT_EQ(read_u32(edit_group), 0u);
        EXPECT_EQ(read_u32(idle_frame_counter), 0u);
        EXPECT_EQ(sound(), 0x402);
        EXPECT_EQ(calls_to(cmd::settings_load), 1u);
        EXPECT_EQ(read_u16(setup::slot_count), 0u);                   // the reset of screen 1 ran
        EXPECT_EQ(read_u32(tvn2::menu::display::requested_kind), 2u); // the backdrop of request 2
    }
}

TEST_F(MenuCommands, ContinuingAStoredSetUpRestoresItOrStartsTheModeAfresh) {
    struct Case {
        std::uint32_t code;
        bool stored;
        std::uint16_t mode;
        std::int32_t result;
        std::int16_t members; // member_count afterwards
    };
    const Case cases[] = {
        {0x403, false, 5, 4, 16},
        {0x404, false, 4, 4, 12},
        {0x403, true, 5, 8, 9},
        {0x404, true, 4, 8, 9},
    };
    build();
    for (const Case& c : cases) {
        fakes().reset();
        on(4);
        write_u16(tvn2::frontend::shell::member_count, 9);
        write_u16(tvn2::frontend::shell::pair_first, 3);
        put_entry(5, 12, 1);
        write_u32(setup::pairing_state + setup::state::table, 0);
        write_u8(tvn2::fesave::member_stage_bytes, 7);
        const bool area1 = c.code == 0x404;
        if (c.stored) {
            fakes().script(area1 ? cmd::area1_values : cmd::area2_values, {all_ones});
        }
        EXPECT_EQ(run(c.code), c.result) << c.code << " " << c.stored;
        EXPECT_EQ(read_u16(tvn2::frontend::shell::mode_half), c.mode);
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(tvn2::frontend::shell::member_count)), c.members)
            << c.code << " " << c.stored;
        EXPECT_TRUE(entry_is_reset(5));
        EXPECT_EQ(calls_to(area1 ? cmd::area1_restore : cmd::area2_restore), c.stored ? 1u : 0u);
        // The league points are counted again after the restore (no match has a result: 0).
        EXPECT_EQ(read_u8(tvn2::fesave::member_stage_bytes), c.stored && area1 ? 0u : 7u) << c.code << " " << c.stored;
        // The pairing set-up runs for a stored set-up.
        EXPECT_EQ(read_u32(setup::pairing_state + setup::state::table),
                  c.stored ? tvn2::frontend::shell::pairing_table : 0u);
        if (c.stored) {
            EXPECT_EQ(read_u16(setup::button_row_code), 129u); // the pairing screen's -1553
            // The set-up's headers are shown again, launched from the mode choice's focus.
            EXPECT_EQ(read_u16(node_of(overlay_screen, 1) + node::kind), 0x060Au) << c.code;
            EXPECT_EQ(read_u8(node_of(overlay_screen, 2) + node::alpha), 255u) << c.code;
        } else {
            EXPECT_EQ(read_u16(tvn2::frontend::shell::pair_first), 0);
        }
    }
}

TEST_F(MenuCommands, PickRefusesAMemberInTheSameSlotOrUnderTheFixedRuleAnySlot) {
    struct Case {
        std::uint16_t mode;
        std::uint32_t list_state; // menu_mode_word
        std::int16_t cursor_slot;
        bool refused;
    };
    const Case cases[] = {
        {2, 0, 1, true},    // the free-slot rule: slot 1 is the member's already
        {2, 0, 2, false},   // another slot is free
        {1, 0, 0, true},    // mode kind 1: the fixed rule, any slot counts
        {2, 0x80, 0, true}, // bit 0x80: the fixed rule too
        {2, 0, -1, false},  // no slot under the cursor: nothing to refuse
    };
    build();
    for (const Case& c : cases) {
        fakes().reset();
        on(19, 3);
        write_u16(tvn2::frontend::shell::mode_half, c.mode);
        write_u16(tvn2::menu::setup::slot_count, 8);
        write_u32(tvn2::frontend::shell::menu_mode_word, c.list_state);
        write_u16(node_of(19, 3) + node::state, 5); // member 5 under the cursor
        write_u16(node_of(19, 3) + node::flags, 0);
        put_entry(0, 5, 1);
        put_entry(1, 0xFFFF, 255);
        write_u32(edit_index, 1);
        write_u32(edit_group, 1);
        write_u16(slot_under_cursor, static_cast<std::uint16_t>(c.cursor_slot));
        history_of({0x0004, 0x0005, 0x0313});
        const std::int32_t r = run(0x417);
        if (c.refused) {
            EXPECT_EQ(r, 19) << c.mode << " " << c.cursor_slot;
            EXPECT_EQ(count(), 2);
            EXPECT_EQ(read_u16(entry(1)), 0xFFFF) << "no entry written";
            EXPECT_EQ(read_u32(edit_index), 1u);
            EXPECT_EQ(sound(), -1);
        } else {
            EXPECT_EQ(r, 20) << c.mode << " " << c.cursor_slot; // the pick moved the edit group on
            EXPECT_EQ(read_u16(entry(1)), 5);
            EXPECT_EQ(read_u8(entry(1) + entry::variant), static_cast<std::uint8_t>(c.cursor_slot));
            EXPECT_EQ(read_u32(edit_index), 2u);
            EXPECT_EQ(count(), 3);
            EXPECT_EQ(sound(), 0x402);
        }
        write_u32(sound_request, all_ones);
    }
    // A node the cursor passes over picks nothing.
    on(19, 3);
    write_u16(tvn2::frontend::shell::mode_half, 2);
    write_u16(node_of(19, 3) + node::flags, 0x0002);
    put_entry(1, 0xFFFF, 255);
    history_of({0x0004});
    EXPECT_EQ(run(0x417), 19);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(read_u16(entry(1)), 0xFFFF);
}

TEST_F(MenuCommands, AcceptedPickGivesTheNextFreeSlotToTheCursor) {
    build();
    on(19, 3);
    write_u16(tvn2::frontend::shell::mode_half, 1); // mode kind 1: one group, the pick stays on its screen
    write_u16(tvn2::menu::setup::slot_count, 8);
    write_u16(node_of(19, 3) + node::state, 5);
    write_u16(node_of(19, 3) + node::kind, 0x3200);
    write_u16(slot_under_cursor, 0);
    write_u32(edit_index, 0);
    EXPECT_EQ(run(0x417), 19);
    EXPECT_EQ(read_u16(entry(0)), 5);
    // By the fixed rule member 5 has no slot left: -1, whose low bits go into the node's kind.
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(slot_under_cursor)), -1);
    EXPECT_EQ(read_u16(node_of(19, 3) + node::kind), 0x3203);
}

TEST_F(MenuCommands, BackTwiceLowersTheCountByTwoWhileItStaysAboveZero) {
    build();
    const std::pair<std::int16_t, std::int16_t> cases[] = {{3, 1}, {2, 0}, {1, 0}, {0, 0}};
    for (const auto& [before, after] : cases) {
        fakes().reset();
        on(9);
        write_u16(tvn2::frontend::shell::history_count, static_cast<std::uint16_t>(before));
        write_u8(tvn2::frontend::shell::options::value_list, 5);
        write_u8(ap::choice_bytes, 0);
        EXPECT_EQ(run(0x42E), back_code);
        EXPECT_EQ(count(), after) << before;
        EXPECT_EQ(sound(), 0x418);
        EXPECT_EQ(read_u8(ap::choice_bytes), 5u); // the item under the list cursor confirmed
    }
}

TEST_F(MenuCommands, AnAPressOnACommandThatAnswersBackReturnsOneScreen) {
    build();
    write_u16(read_u32(node_of(9, 0) + node::descriptor) + descriptor::action, 0x42E);
    write_u8(node_of(9, 0) + node::alpha, 255); // takes input
    on(9);
    history_of({0x0003, 0x0105, 0x0007});
    write_u16(tvn2::frontend::pad_pressed, button::a);
    write_u16(pad_repeat, 0);
    write_u8(tvn2::frontend::shell::options::value_list, 5);
    call(func_80124810);
    // A pushed a fourth entry, 0x42E took two of the four, the back step popped screen 5 at node 1.
    EXPECT_EQ(read_u16(tvn2::frontend::shell::current_screen), 5);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(read_u16(record(5) + screen::selected), 1);
    EXPECT_EQ(read_u8(ap::choice_bytes), 5u); // 0x42E confirmed the listed item
}

TEST_F(MenuCommands, ListAnswerOfTheReturnScreenFallsBackToTheReturnScreenChoice) {
    build();
    on(9, 2);
    // Leaving the open record after a value was taken on it answers 0x458 in this mode.
    write_u16(node_of(9, 2) + node::kind, 0x0623);
    write_u16(node_of(9, 10) + node::state, 0x0800);
    write_u32(tvn2::menu::records::close_word, 0x1234); // the word the record close is handed
    write_u16(tvn2::frontend::shell::return_screen_half, 5);
    write_u16(tvn2::frontend::shell::mode_half, 6);
    write_u32(tvn2::play::match::result_flags, 1);
    history_of({0x0004, 0x0005});
    EXPECT_EQ(run(0x44B), 8); // the pairing screen laid out again
    EXPECT_EQ(first_arg(tvn2::menu::value_editor::via::save_date), 0x1234u);
    EXPECT_EQ(read_u16(node_of(9, 10) + node::state), 0u);
    EXPECT_EQ(count(), 0);     // the return screen leaves an empty history
    EXPECT_EQ(sound(), 0x402); // the step's confirm after the command's cursor sound

    write_u16(record(8) + screen::selected, 5);
    // A new record opens the value editor for its name.
    write_u16(node_of(9, 2) + node::kind, 0x007F);
    EXPECT_EQ(run(0x44B), 23);
    EXPECT_EQ(read_u32(screen23_word), 0x5113u);
    EXPECT_EQ(read_u16(record(8) + screen::selected), 5); // not laid out again
}

TEST_F(MenuCommands, CommonEndingsNeverTakeTheCountBelowZero) {
    struct Case {
        std::uint32_t code;
        std::uint16_t kind;
        std::int32_t result;
        std::int16_t from_two;
        std::int32_t sound;
    };
    const Case cases[] = {
        {0x436, 0, 9, 1, -1},           // undo-stay
        {0x41F, 0x0700, 9, 1, -1},      // an option list without a row: undo-stay
        {0x42F, 0x0638, 512, 1, 0x418}, // undo-back-418
        {0x434, 0x0638, 512, 1, -1},    // undo-back without the step
        {0x427, 0x0638, 512, 1, -1},    //
        {0x401, 0, 9, 2, -1},           // a command that does nothing
        {0x457, 0, 9, 2, -1},           //
        {0x3FF, 0, 9, 2, -1},           // outside the command range
        {0x459, 0, 9, 2, -1},           //
    };
    build();
    for (const Case& c : cases) {
        for (const std::int16_t h : {std::int16_t{2}, std::int16_t{0}}) {
            fakes().reset();
            on(9, 1);
            write_u16(node_of(9, 1) + node::kind, c.kind);
            write_u16(node_of(9, 1) + node::state, 0);
            write_u16(tvn2::frontend::shell::history_count, static_cast<std::uint16_t>(h));
            write_u32(sound_request, all_ones);
            write_u8(node_of(overlay_screen, 0) + node::alpha, 0);
            EXPECT_EQ(run(c.code), c.result) << c.code;
            EXPECT_EQ(count(), h == 0 ? 0 : c.from_two) << c.code << " from " << h;
            EXPECT_EQ(sound(), c.sound) << c.code;
            // The header layer ran for the code: only 0x401 launches header 0.
            EXPECT_EQ(read_u8(node_of(overlay_screen, 0) + node::alpha), c.code == 0x401 ? 255u : 0u) << c.code;
        }
    }
    // 0x42F on its back node reloads the appearance editor (its choices cleared and read back
    // from the work record, where only list 0 edits an entry) and stores nothing there.
    constexpr std::uint32_t work = 0x80300000u;
    for (std::uint32_t i = 1; i < ap::list_count; ++i) {
        write_u8(tvn2::frontend::shell::options::list_table + ap::list_record_bytes * i + ap::list::entry, 0xFF);
    }
    fakes().reset();
    write_u32(edit::work_word, work);
    write_u8(work, 0xAA);
    write_u8(ap::choice_bytes + 2, 7);
    write_u16(node_of(9, 1) + node::kind, 0x0638);
    run(0x42F);
    EXPECT_EQ(read_u8(ap::choice_bytes + 2), 0u);
    EXPECT_EQ(read_u8(ap::choice_bytes), 0xAAu);
    EXPECT_EQ(read_u8(work), 0xAAu);
    // On another node it stores the editor: the work record's entry of list 0 takes its choice.
    write_u16(node_of(9, 1) + node::kind, 0x0600);
    write_u8(ap::choice_bytes, 3);
    run(0x42F);
    EXPECT_EQ(read_u8(work), 3u);
}

TEST_F(MenuCommands, SetUpConfirmationByModeKind) {
    struct Case {
        std::uint16_t mode;
        std::uint32_t counter; // stage_word
        std::int32_t result;
        std::uint32_t called; // a routine the kind runs, 0 none checked, copied_out the copy-out
        std::int16_t history_after;
    };
    // The copy-out is real: it leaves the two-participant format's mode bits in the match word.
    constexpr std::uint32_t copied_out = 1;
    const Case cases[] = {
        {0x2004, 0, 18, copied_out, 3},
        {4, 0, 8, cmd::area1_store, 0}, // then the first pairing
        {5, 0, 8, cmd::area2_store, 0},
        {6, 0, 8, 0, 0},                                // the first pairing
        {7 | pair_mode, 20, 512, cmd::roster_store, 2}, // stored already: back
        {7, 3, 8, cmd::roster_store, 0},                // the stage progression and the pairing set-up
        {3, 0, 18, copied_out, 3},
    };
    build();
    for (const Case& c : cases) {
        fakes().reset();
        on(9);
        write_u16(tvn2::frontend::shell::mode_half, c.mode);
        write_u32(tvn2::fesave::stage_word, c.counter);
        history_of({0x0004, 0x0005, 0x0006});
        write_u32(setup::pairing_state + setup::state::phase, 0);
        write_u16(tvn2::fesave::roster_member_count, 2); // the progression picks both
        write_u32(tvn2::play::match_rule_word, 0);
        write_u8(tvn2::menu::setup::rule_edit_bytes + 19, 0x77); // the rule screen's copy
        EXPECT_EQ(run(0x41D), c.result) << c.mode;
        if (c.called == copied_out) {
            EXPECT_EQ(read_u32(tvn2::play::match_rule_word) & 0x120u, 0x120u) << c.mode;
        } else if (c.called != 0) {
            EXPECT_EQ(calls_to(c.called), 1u) << c.mode;
        }
        if (c.mode == 6) {
            EXPECT_EQ(read_u32(setup::pairing_state + setup::state::phase), 1u);
        }
        EXPECT_EQ(count(), c.history_after) << c.mode;
        EXPECT_EQ(read_u8(tvn2::fesave::selection_record + 19), 0x77u) << c.mode; // the edited rules copied back
        if ((c.mode & 0xF) == 7) {
            EXPECT_EQ(first_arg(cmd::roster_store), c.mode & pair_mode);
            EXPECT_EQ(read_u32(tvn2::fesave::stage_word), c.counter > 15 ? c.counter : 16u);
        }
    }
    // A selection that asks first opens the message box and stays.
    fakes().reset();
    write_u16(tvn2::frontend::shell::mode_half, 6);
    // A selection of the second pattern: bytes 4-6 at 1, byte 1 at 12 and byte 3 above 1, edited
    // on the rule screen, whose copy goes back to the selection before the test.
    for (const auto& [i, v] :
         {std::pair{1u, 12u}, std::pair{3u, 2u}, std::pair{4u, 1u}, std::pair{5u, 1u}, std::pair{6u, 1u}}) {
        write_u8(tvn2::menu::setup::rule_edit_bytes + i, static_cast<std::uint8_t>(v));
    }
    write_u32(setup::pairing_state + setup::state::phase, 0);
    EXPECT_EQ(run(0x41D), 9);
    ASSERT_EQ(calls_to(cmd::open_message), 1u);
    EXPECT_EQ(fakes().calls_to(cmd::open_message)[0].args[1], 18u);
    EXPECT_EQ(first_arg(cmd::open_message), 1027u);
    EXPECT_EQ(read_u32(setup::pairing_state + setup::state::phase), 0u); // no pairing started
}

TEST_F(MenuCommands, OptionsConfirmationGoesBackToScreen17AndKeepsTheCursorInTheSlotRecord) {
    build();
    on(9, 2);
    history_of({0x0311, 0x0002});
    EXPECT_EQ(run(0x416), back_code);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(read_u8(option_cursor), 2);

    // Mode kind 11: the cursor goes into the open save slot's record, one of three.
    write_u16(tvn2::frontend::shell::mode_half, 11);
    const std::pair<std::uint8_t, bool> slots[] = {{1, true}, {3, false}, {0xFF, false}};
    for (const auto& slot : slots) {
        fakes().reset();
        on(9, 5);
        history_of({0x0004});
        const std::vector<std::uint8_t> before = read_bytes(cmd::slot_summaries - 34 * 4, 34 * 8);
        write_u8(tvn2::fesave::selected_slot, slot.first);
        // The save-slot step (code -0x5110) resets the open slot's points to its grade's start
        // (0 in the zeroed grade table) and goes back.
        EXPECT_EQ(run(0x416), back_code);
        // Screen 12 pushed with the empty slot's view.
        EXPECT_EQ(read_u16(history + 2 * static_cast<std::uint32_t>(count() - 1)), 0x000Cu);
        std::vector<std::uint8_t> expected = before;
        if (slot.second) {
            expected[34 * 4 + 34 * slot.first + cmd::slot_summary_focus] = 5;
        }
        EXPECT_EQ(read_bytes(cmd::slot_summaries - 34 * 4, 34 * 8), expected) << int{slot.first};
    }
}

TEST_F(MenuCommands, EntryIndexesFromRecordsOutsideTheTableWriteNothing) {
    build();
    empty_character_files(); // command 0x425 shows the member from the asset files
    const std::uint32_t table_end = tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * setup_entry_count;
    for (std::uint32_t i = 0; i < 16; ++i) {
        write_u8(table_end + i, 0xA5);
    }
    on(19, 3);
    write_u16(record(19) + screen::state, 60);
    write_u32(edit_index, 50);
    EXPECT_EQ(run(0x424), 19);
    EXPECT_EQ(run(0x425), 19);
    EXPECT_EQ(read_u32(edit_index), 51u);
    for (std::uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(read_u8(table_end + i), 0xA5) << i;
    }
    // Inside the table: the slot the overlay screen's node 10 shows, the member of entry 2.
    write_u16(node_of(overlay_screen, 10) + node::kind, 0x1202);
    put_entry(2, 33, 0);
    write_u16(record(19) + screen::state, 2);
    write_u32(edit_index, 4);
    EXPECT_EQ(run(0x425), 19);
    EXPECT_EQ(read_u16(entry(4)), 33);
    EXPECT_EQ(read_u8(entry(4) + entry::variant), 2);
    EXPECT_EQ(run(0x424), 19);
    EXPECT_EQ(read_u8(entry(2) + entry::variant), 2);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::menu_mode_word), 2u);

    // 0x454 takes the slot row only when it is one of the ten and holds a set-up.
    const std::uint32_t row_2 = tvn2::fesave::entry_records + cmd::slot_row_bytes * 2 + cmd::slot_row_present;
    write_u16(row_2, 0x41);
    const std::pair<std::uint8_t, std::int16_t> rows[] = {{2, 2}, {3, -1}, {12, -1}};
    for (const auto& c : rows) {
        write_u8(tvn2::frontend::shell::user_record_choice, c.first);
        write_u16(tvn2::frontend::shell::history_count, 5);
        EXPECT_EQ(run(0x454), 4);
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(node_of(19, 3) + node::home_x)), c.second) << int{c.first};
        EXPECT_EQ(read_u16(cmd::history_copy), 5);
        EXPECT_EQ(read_u16(tvn2::frontend::shell::mode_half), 11);
        EXPECT_EQ(read_u32(tvn2::frontend::shell::user_record_index), all_ones);
    }
}

TEST_F(MenuCommands, OpenStepRowsOpenTheValueEditorOrTheListEntry) {
    build();
    // 0x418 on a member group node opens the editor for the current group's name.
    on(19, 1);
    write_u16(node_of(19, 1) + node::kind, 0x3201);
    write_u32(tvn2::menu::setup::member_record, tvn2::character_group_table);
    history_of({0x0004, 0x0005});
    EXPECT_EQ(run(0x418), 23);
    EXPECT_EQ(read_u32(screen23_word), 0x510Bu);
    EXPECT_EQ(count(), 2);
    // 0x41C on a list entry of screen 25 opens it in place; a kind 0x510A entry pushes a history
    // entry first and takes its four slots.
    on(25, 1);
    const std::uint32_t n = node_of(25, 1);
    write_u16(n + node::kind, 0x0700);
    write_u16(n + node::home_x, 10);
    write_u16(n + node::home_y, 40);
    history_of({0x0004});
    EXPECT_EQ(run(0x41C), 25);
    EXPECT_EQ(read_u16(n + node::state), 1u);
    EXPECT_EQ(read_u8(n + node::shown), 6u);
    EXPECT_EQ(count(), 0);
    write_u16(n + node::kind, 0x510A);
    write_u16(n + node::state, 0);
    write_u8(n + 0x79, 3);
    history_of({0x0004});
    EXPECT_EQ(run(0x41C), 25);
    EXPECT_EQ(read_u16(tvn2::menu::copied_value), 3u);
    EXPECT_EQ(count(), 1);
}

TEST_F(MenuCommands, BranchingRowsRunTheStepOfTheirNodeKindScreenOrState) {
    struct Case {
        const char* what;
        std::uint32_t screen, code;
        std::uint16_t kind, state;
        std::uint32_t list_state; // menu_mode_word
        std::uint32_t scripted;   // the step's answer (v0 -1 or 0 by its row otherwise)
        std::int32_t result;
        std::uint32_t step, arg; // a step that runs and its a0, or one of the two checks below
        std::int16_t history_after;
    };
    // Only the answer and the history are checked; or the header layer leaves the set-up's
    // headers (header 0 the plain picture and invisible, header 9 no longer fading).
    // Or screen 10's grid was entered with the button as the tool (the cursor on column 0).
    // Or screen 24's copy dialog was cancelled (the edit mode back to 1).
    constexpr std::uint32_t back_only = 1u, headers_left = 2u, grid_entered = 3u, copy_cancelled = 4u;
    const Case cases[] = {
        {"member START", 19, 0x418, 0x3281, 0, 0, 0, 19, 0, 19, 1},                // the group list opens
        {"other START", 19, 0x418, 0x0700, 1, 0, 0, 19, 0, 19, 1},                 // the member nodes refreshed
        {"list 17", 17, 0x41C, 0, 0, 0, 0, 17, 0, 0, 1},                           // the rule screen places its nodes
        {"page back node", 9, 0x423, 0x0638, 0, 4, 0, back_code, back_only, 0, 1}, // the B handler
        {"page list state 4", 9, 0x423, 0, 0, 4, 0, back_code, back_only, 0, 1},
        {"page member", 9, 0x423, 0, 0xFFFE, 0, 0, 9, copy_cancelled, 0, 1},
        {"page leave", 9, 0x423, 0, 0, 0, 0, back_code, headers_left, 0, 1},
        {"slot list 44D", 9, 0x44D, 0x0C05, 0, 0, 0, 10, grid_entered, 0, 1}, // screen 10's grid
    };
    build();
    for (const Case& c : cases) {
        fakes().reset();
        on(c.screen, 1);
        write_u16(node_of(c.screen, 1) + node::kind, c.kind);
        write_u16(node_of(c.screen, 1) + node::state, c.state);
        write_u16(node_of(9, 7) + node::state, 0);
        write_u32(tvn2::frontend::shell::menu_mode_word, c.list_state);
        write_u16(tvn2::frontend::shell::mode_half, 2);
        history_of({0x0004, 0x0005});
        if (c.scripted != 0) {
            fakes().script(c.step, {c.scripted});
        }
        write_u16(node_of(19, 8) + node::kind, 0x3200);
        write_u8(node_of(overlay_screen, 0) + node::alpha, 255);
        write_u16(node_of(overlay_screen, 9) + node::flags, node::fade_out);
        EXPECT_EQ(run(c.code), c.result) << c.what;
        if (c.step == back_only || c.step == headers_left) {
            const bool left = c.step == headers_left;
            EXPECT_EQ(read_u8(node_of(overlay_screen, 0) + node::alpha), left ? 0u : 255u) << c.what;
            EXPECT_EQ(read_u16(node_of(overlay_screen, 9) + node::flags), left ? 0u : node::fade_out) << c.what;
            if (left) {
                EXPECT_EQ(read_u16(node_of(overlay_screen, 0) + node::kind), 0x0600u) << c.what;
            }
        } else if (c.step == copy_cancelled) {
            EXPECT_EQ(read_u32(tvn2::frontend::shell::menu_mode_word), 1u) << c.what;
            EXPECT_EQ(read_u32(sound_request), sound::back) << c.what;
        } else if (c.step == grid_entered) {
            EXPECT_EQ(read_u16(record(10) + screen::selected), 6u) << c.what;
            EXPECT_EQ(read_u32(tvn2::menu::transfer::column_word), 0u) << c.what;
        } else if (c.step == 0 && c.screen == 17) {
            // The toggle opened the rule screen's cursor node for editing.
            EXPECT_EQ(read_u16(node_of(17, 1) + node::state), 1u) << c.what;
        } else if (c.step == 0 && c.kind == 0x3281) {
            EXPECT_NE(read_u16(node_of(19, 8) + node::kind) & 0x80u, 0u) << c.what;
        } else if (c.step == 0) {
            EXPECT_EQ(read_u16(node_of(19, 1) + node::kind), 0x3000u) << c.what; // the members filled again
        } else {
            ASSERT_FALSE(fakes().calls_to(c.step).empty()) << c.what;
            EXPECT_EQ(fakes().calls_to(c.step).back().args[0], c.arg) << c.what;
        }
        EXPECT_EQ(count(), c.history_after) << c.what;
    }
    // Any other screen's list opens its cursor node for editing and fades the rest of the list.
    on(14, 1);
    history_of({0x0004, 0x0005});
    EXPECT_EQ(run(0x41C), 14);
    EXPECT_EQ(read_u16(node_of(14, 1) + node::state), 1u);
    for (const std::uint32_t k : {0u, 2u, 3u}) {
        EXPECT_NE(read_u16(node_of(14, k) + node::flags) & node::fade_out, 0) << k;
    }
    EXPECT_EQ(count(), 1);
}

TEST_F(MenuCommands, LeavingAPageThatAsksFirstNamesTheEntrysMemberToTheMessageBox) {
    build();
    // From screen 19 the back step returns to screen 20 (the edit index moves to another group)
    // or to screen 4.
    for (const std::uint16_t popped : {std::uint16_t{0x0014}, std::uint16_t{0x0004}}) {
        fakes().reset();
        on(19, 1);
        write_u16(node_of(19, 1) + node::kind, 0x0700);
        write_u16(node_of(19, 1) + node::state, 0);
        write_u32(tvn2::frontend::shell::menu_mode_word, 0);
        write_u16(tvn2::frontend::shell::mode_half, 2);
        write_u32(edit_index, 2);
        write_u16(record(19) + screen::state, 3);
        put_entry(3, 0x2A, 0);
        write_u32(tvn2::frontend::shell::argument_a, 0x77);
        history_of({popped, 0x0109});
        // Screen 24's edited character holds a name the stored one does not: saving asks first.
        for (std::uint32_t b = 0; b < 4; ++b) {
            write_u32(std::array{tvn2::menu::edit::variants_word, tvn2::menu::edit::character_word,
                                 tvn2::frontend::shell::edit_record_word, tvn2::menu::edit::entries_word}[b],
                      0x80600000u + 0x400 * b);
        }
        write_string(0x80600000u, "X");
        write_u16(record(24) + screen::state, 3);
        EXPECT_EQ(run(0x423), 19);
        ASSERT_EQ(calls_to(cmd::open_message), 1u);
        EXPECT_EQ(first_arg(cmd::open_message), 1028u);
        EXPECT_EQ(fakes().calls_to(cmd::open_message)[0].args[1], 0x77u); // the argument before
        EXPECT_EQ(count(), 0);                                            // one entry dropped, one popped
        EXPECT_EQ(read_u32(tvn2::frontend::shell::argument_a), popped == 0x0014 ? 0x802Au : 0x2Au) << popped;
    }
}

} // namespace
