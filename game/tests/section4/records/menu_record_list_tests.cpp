// The record list of screen 9 on a screen built by the real menu init.
#include "support/menu_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_records.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2_testing/menu_command_fakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2::menu;
using tvn2_test::NodeSpec;

// Shared set-up for the tests of func_80159874, whose answer is mostly the screen to show next. On
// screen 9, nodes 0-7 are the record rows, 8 and 9 the two options, and 10 the record that is
// open. Screen 11 and the overlay screen are built too, because some steps read or write their
// nodes.
class RecordList : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        std::vector<NodeSpec> nodes(11);
        // A different home for each node lets a later check tell which node a position came from:
        // x 20 can only be node 2, x 90 node 9, y 5 node 1.
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            nodes[i].x = static_cast<std::int16_t>(10 * i);
            nodes[i].y = static_cast<std::int16_t>(5 * i);
        }
        tables.screen(9, nodes);
        tables.screen(11, std::vector<NodeSpec>(8));
        tables.screen(overlay_screen, std::vector<NodeSpec>(17));
        // The screen tables must be filled before this call, since the menu init builds the nodes
        // from them.
        init();
        fakes().install(tvn2_testing::menu_command_fake_table());
    }
    // Runs one menu action and returns v0, in most tests the next screen: 9 stays on the list, 23
    // is the value editor.
    std::uint32_t step(std::uint32_t action) { return v0(func_80159874, {action}); }
    // A nonzero byte at 0x78 is what makes the list count a record as in use; the rest of the
    // record stays as it was.
    void use(std::uint32_t k) { write_u8(tvn2::fesave::group_table + user_record_bytes * k + 0x78, 1); }
    std::uint16_t kind(std::uint32_t k) const { return read_u16(node_of(9, k) + node::kind); }
};

TEST_F(RecordList, NewRecordNodeFollowsTheRecordsInUse) {
    // An empty, a partly filled and a full table; only the full one has no room for a new-record
    // node.
    for (const std::uint32_t used : {0u, 3u, 8u}) {
        for (std::uint32_t k = 0; k < 8; ++k) {
            write_u8(tvn2::fesave::group_table + user_record_bytes * k + 0x78, k < used ? 1 : 0);
        }
        // Only the nodes are rebuilt: the table stays.
        EXPECT_EQ(v0(func_80159678, {0x80}), 9u);
        for (std::uint32_t k = 0; k < 8; ++k) {
            // With 3 records in use, nodes 0-2 carry 0x7800-0x7802, node 3 is the new-record node
            // 0x78FF and nodes 4-7 are unused, 0xFFFF. With 8 in use, k never equals used, so no
            // 0x78FF is expected.
            const std::uint16_t want = k < used ? 0x7800 + k : k == used ? 0x78FF : 0xFFFF;
            EXPECT_EQ(kind(k), want) << used << " " << k;
        }
        // An empty list has no record to focus, so the focus goes to option node 8 instead of node
        // 0.
        EXPECT_EQ(read_u16(record(9) + screen::selected), used > 0 ? 0u : 8u) << used; // record 0's node
        EXPECT_TRUE(fakes().calls_to(tvn2::fesave::routine::records_restore).empty());
    }
    // -1 reloads the table from the save and focuses the first option.
    EXPECT_EQ(v0(func_80159678, {0xFFFFFFFFu}), 9u);
    EXPECT_EQ(fakes().calls_to(tvn2::fesave::routine::records_restore).size(), 1u);
    EXPECT_EQ(kind(0), 0x78FFu); // the table was cleared
    EXPECT_EQ(read_u16(record(9) + screen::selected), 8u);
    // Node 3 is back at its home x, 10 * 3.
    EXPECT_FLOAT_EQ(tvn2::lwf(rdram, node_of(9, 3) + node::x), 30.0f);
}

// func_801593C4 takes a record index and a1 and answers a mask of marks. Its sources are tried in
// turn: the record's own flags at 0x92, the mode kind that filters them, the slot rows, and the
// format byte at 0x8D.
TEST_F(RecordList, MarksOfFlagsFormatAndSlotRows) {
    const std::uint32_t rec = tvn2::fesave::group_table + user_record_bytes * 2;
    write_u16(rec + 0x92, 0x0084);
    EXPECT_EQ(v0(func_801593C4, {2, 1}), 0x84u);
    write_u16(rec + 0x92, 2);
    EXPECT_EQ(v0(func_801593C4, {2, 1}), 2u);
    write_u16(tvn2::frontend::shell::mode_half, 5);
    EXPECT_EQ(v0(func_801593C4, {2, 1}), 2u); // bits 0x06 with a1
    // The same flag 2 is masked away under mode kind 5 when a1 is 0.
    EXPECT_EQ(v0(func_801593C4, {2, 0}), 0u);
    // Mode kind 11: a slot row naming the record marks it though its flags are 0.
    write_u16(rec + 0x92, 0);
    write_u16(tvn2::frontend::shell::mode_half, 11);
    write_u8(tvn2::fesave::selected_slot, 1);
    // Slot rows are 58 bytes long, so this is row 1, the row that selected_slot names.
    const std::uint32_t row1 = tvn2::fesave::entry_records + 58;
    write_u16(tvn2::fesave::entry_records + 0x12, 5);
    write_u16(row1 + 0x12, 5);
    write_u8(row1 + 0, 0xFF);
    // Byte 1 of the row holds the index of record 2, the one asked about; the 0xFF in byte 0
    // matches none of the indices 0-7.
    write_u8(row1 + 1, 2);
    EXPECT_EQ(v0(func_801593C4, {2, 1}), 0x90u);
    // With a1 = 0 a format other than the set-up's adds bit 1.
    write_u8(rec + 0x8D, 1);
    // The format bit is added to the slot row's mark rather than replacing it: 0x90 | 1 is 0x91.
    EXPECT_EQ(v0(func_801593C4, {2, 0}), 0x91u);
}

// An index of -1 must not be used as an offset: times the record size it points just before the
// table, and wrapped to 0-7 it would be record 7. A marker in record 7 and a byte before the table
// cover both.
TEST_F(RecordList, DeletingWithoutACurrentRecordClearsNoRecord) {
    use(7);
    write_u8(tvn2::fesave::group_table + user_record_bytes * 7 + 0x10, 0x5A);
    write_u32(tvn2::frontend::shell::user_record_index, 0xFFFFFFFFu);
    write_u16(tvn2::frontend::shell::history_count, 3);
    EXPECT_EQ(v0(func_801597F0), 2u);
    EXPECT_EQ(read_u8(tvn2::fesave::group_table + user_record_bytes * 7 + 0x10), 0x5Au);
    // The word before the table is untouched too.
    EXPECT_EQ(read_u8(tvn2::fesave::group_table - 1), 0u);
    write_u32(tvn2::frontend::shell::user_record_index, 7);
    // A nonzero state on node 10 stands for a record still open over the list, so that the zero
    // checked at the end shows it was closed.
    write_u16(node_of(9, 10) + node::state, 0x0800);
    EXPECT_EQ(v0(func_801597F0), 1u);
    EXPECT_EQ(read_u8(tvn2::fesave::group_table + user_record_bytes * 7 + 0x10), 0u);
    // Record 7 was the only one in use, so the list is empty again and row 0 offers a new record.
    EXPECT_EQ(kind(0), 0x78FFu);
    // The count covers both calls: the delete without a current record also wrote the records.
    EXPECT_EQ(fakes().calls_to(tvn2::fesave::routine::records_write).size(), 2u);
    EXPECT_EQ(read_u16(node_of(9, 10) + node::state), 0u); // the list came back in front of the record
}

// The three closing actions behave alike. What decides is bit 0x0800 in node 10's state: set, the
// records are written and the history is kept; clear, nothing is written and the step leaves the
// list with one history entry less.
TEST_F(RecordList, ClosingAnOpenRecordWritesItOrLeavesForTheReturnScreen) {
    const std::uint32_t n10 = node_of(9, 10), header12 = node_of(overlay_screen, 12);
    for (const std::uint32_t action : {0xBu, 0x623u, 0x637u}) {
        for (const std::uint16_t mode : {std::uint16_t{2}, std::uint16_t{4}}) {
            // A value was taken into the open record: the records are written and closed.
            fakes().clear_calls();
            write_u16(tvn2::frontend::shell::mode_half, mode);
            write_u16(n10 + node::state, 0x0800);
            // An arbitrary value that must arrive unchanged as the first argument of the save_date
            // call.
            write_u32(tvn2::menu::records::close_word, 0x1234);
            // Starts nonzero so that the reset to 0 can be seen.
            write_u16(tvn2::menu::records::screen22_state, 7);
            write_u16(header12 + node::flags, 0);
            write_u16(tvn2::frontend::shell::history_count, 3);
            // No sound is requested yet, so a confirm sound found afterwards comes from this step.
            write_u32(sound_request, 0xFFFFFFFFu);
            EXPECT_EQ(step(action), mode == 4 ? 1u : 0x458u) << action;
            EXPECT_EQ(fakes().calls_to(tvn2::fesave::routine::records_write).size(), 1u) << action;
            // This one must stop the test on failure, because the next line takes front() of the
            // same list.
            ASSERT_EQ(fakes().calls_to(tvn2::menu::value_editor::via::save_date).size(), 1u) << action;
            EXPECT_EQ(fakes().calls_to(tvn2::menu::value_editor::via::save_date).front().args[0], 0x1234u);
            EXPECT_EQ(read_u16(n10 + node::state), 0u);
            EXPECT_EQ(read_u16(tvn2::menu::records::screen22_state), 0u);
            EXPECT_EQ(read_u16(header12 + node::flags), node::fade_out);
            EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 3u);
            EXPECT_EQ(read_u32(sound_request), sound::confirm);
        }
        // Nothing taken: the record's header flies from its list node, and the step answers the
        // return screen with one history entry dropped.
        fakes().clear_calls();
        write_u16(tvn2::frontend::shell::mode_half, 2);
        // Bits 0 and 1 are set but 0x0800 is not, so the record counts as open with nothing taken
        // into it.
        write_u16(n10 + node::state, 0x0003);
        write_u32(tvn2::frontend::shell::user_record_index, 2);
        write_u16(node_of(9, 2) + node::flags, 0);
        write_u16(tvn2::frontend::shell::history_count, 3);
        EXPECT_EQ(step(action), 19u) << action; // mode kind 2 without format 0x40
        EXPECT_TRUE(fakes().calls_to(tvn2::fesave::routine::records_write).empty());
        // The low byte of 0x8302 is the record, 2, and x 20 is the home of list node 2. That node
        // is switched off, as the header takes its place.
        EXPECT_EQ(read_u16(header12 + node::kind), 0x8302u) << action;
        EXPECT_FLOAT_EQ(tvn2::lwf(rdram, header12 + node::x), 20.0f);
        EXPECT_EQ(read_u16(node_of(9, 2) + node::flags), node::off);
        EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 2u);
    }
}

TEST_F(RecordList, TheTransferOptionLaunchesItsHeaderAndDeletingAsksFirst) {
    write_u16(tvn2::frontend::shell::current_screen, 9);
    write_u16(record(9) + screen::selected, 9);
    write_u16(node_of(9, 9) + node::kind, 0x0624);
    write_u32(sound_request, 0xFFFFFFFFu);
    EXPECT_EQ(step(0x624), 10u); // screen 10 opened on the records: the pak checked, then read
    EXPECT_EQ(fakes().calls_to(tvn2::fesave::routine::pak_check).size(), 1u);
    EXPECT_EQ(fakes().calls_to(tvn2::fesave::routine::pak_records_read).size(), 1u);
    const std::uint32_t header4 = node_of(overlay_screen, 4);
    EXPECT_EQ(read_u16(header4 + node::kind), 0x06B2u);
    // The home is where the header is going, while x still holds the start of the flight, 10 * 9
    // from option node 9.
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(header4 + node::home_x)), -104);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(header4 + node::home_y)), -62);
    EXPECT_FLOAT_EQ(tvn2::lwf(rdram, header4 + node::x), 90.0f); // from the option node
    EXPECT_EQ(read_u32(sound_request), sound::confirm);
    // 0x628 only asks for the confirmation; its answer deletes later.
    use(3);
    write_u32(tvn2::frontend::shell::user_record_index, 3);
    // Cleared again because the transfer step left its confirm sound here; asking for the
    // confirmation must leave it alone.
    write_u32(sound_request, 0xFFFFFFFFu);
    EXPECT_EQ(step(0x628), 9u);
    ASSERT_EQ(fakes().calls_to(commands::open_message).size(), 1u);
    EXPECT_EQ(fakes().calls_to(commands::open_message).front().args[0], 0x409u);
    EXPECT_EQ(fakes().calls_to(commands::open_message).front().args[1], 0u);
    // Record 3 is still in use and nothing was written, so the step alone deletes nothing.
    EXPECT_EQ(read_u8(tvn2::fesave::group_table + user_record_bytes * 3 + 0x78), 1u);
    EXPECT_EQ(read_u32(sound_request), 0xFFFFFFFFu);
    EXPECT_TRUE(fakes().calls_to(tvn2::fesave::routine::records_write).empty());
}

// Action 0x7F looks for the lowest record not in use. With all eight taken it must keep the
// current record and stay on screen 9.
TEST_F(RecordList, NewRecordTakesTheFirstFreeOneOrChangesNothing) {
    for (std::uint32_t k = 0; k < 8; ++k) {
        use(k);
    }
    write_u32(tvn2::frontend::shell::user_record_index, 5);
    EXPECT_EQ(step(0x7F), 9u);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::user_record_index), 5u);
    EXPECT_EQ(read_u32(screen23_word), 0u); // the value editor was not opened
    write_u8(tvn2::fesave::group_table + user_record_bytes * 3 + 0x78, 0);
    // A part count left from the record's earlier use; taking the record must reset it to 0.
    write_u16(tvn2::fesave::group_table + user_record_bytes * 3 + 0x90, 4);
    EXPECT_EQ(step(0x7F), 23u);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::user_record_index), 3u);
    EXPECT_EQ(read_u16(tvn2::fesave::group_table + user_record_bytes * 3 + 0x90), 0u);
    EXPECT_EQ(read_u32(screen23_word), 0x5113u); // opened on the record's name
}

// Action 0xE drops two history entries and stores the variant focused on screen 11 in the current
// record.
TEST_F(RecordList, StoringTheVariantLeavesTwoScreensAndNeedsARecord) {
    struct Case {
        std::uint16_t before, after;
    };
    // The count stops at 0: from 1 or 0, taking 2 away in an unsigned half would otherwise wrap to
    // a huge count.
    for (const Case c : {Case{3, 1}, Case{2, 0}, Case{1, 0}, Case{0, 0}}) {
        write_u16(tvn2::frontend::shell::history_count, c.before);
        EXPECT_EQ(step(0xE), 0x200u);
        EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), c.after) << c.before;
    }
    const std::uint32_t rec = tvn2::fesave::group_table + user_record_bytes * 2;
    write_u32(tvn2::frontend::shell::user_record_index, 2);
    write_u16(tvn2::frontend::shell::mode_half, 0x20);
    write_u16(record(11) + screen::selected, 4);
    // The variant is the low byte of the focused node's kind, so 0x7B16 stores 0x16 at 0x8E. Under
    // mode kind 0x20 the format byte at 0x8D becomes 1.
    write_u16(node_of(11, 4) + node::kind, 0x7B16);
    step(0xE);
    EXPECT_EQ(read_u8(rec + 0x8E), 0x16u);
    EXPECT_EQ(read_u8(rec + 0x8D), 1u);
    // The calls are never cleared here: four steps in the loop and this one make five, and the
    // step without a record must not add a sixth.
    EXPECT_EQ(fakes().calls_to(tvn2::fesave::routine::records_write).size(), 5u);
    // No current record: nothing stored before the table or in it, nothing written.
    write_u32(tvn2::frontend::shell::user_record_index, 0xFFFFFFFFu);
    // A different low byte, so a stray store would show up as 0x21.
    write_u16(node_of(11, 4) + node::kind, 0x7B21);
    step(0xE);
    // 0x94 is the record size, so this is the byte at 0x8E of an imaginary record -1.
    EXPECT_EQ(read_u8(tvn2::fesave::group_table - 0x94 + 0x8E), 0u);
    EXPECT_EQ(read_u8(rec + 0x8E), 0x16u);
    EXPECT_EQ(fakes().calls_to(tvn2::fesave::routine::records_write).size(), 5u);
}

// The name buffer holds 12 characters and a terminating zero, 13 bytes in all. A source of 20
// letters checks that the copy is cut and terminated at byte 12 and leaves byte 13 alone.
TEST_F(RecordList, ANewPartIsNamedWithAtMostTwelveCharacters) {
    constexpr std::uint32_t name = tvn2::menu::value_editor::part_text, staged = tvn2::menu::value_editor::new_part;
    const std::uint32_t rec = tvn2::fesave::group_table + user_record_bytes * 1;
    write_u32(tvn2::frontend::shell::user_record_index, 1);
    write_u16(rec + 0x90, 1);                   // the next part is number 2: the name comes from the part
    write_u32(tvn2::play::slot_controllers, 1); // a human slot has no name message
    const char text[] = "ABCDEFGHIJKLMNOPQRST";
    // sizeof counts the terminating zero, so 21 bytes go into the record, starting at offset 7.
    for (std::uint32_t i = 0; i < sizeof text; ++i) {
        write_u8(rec + 7 + i, static_cast<std::uint8_t>(text[i]));
    }
    write_u8(name + 13, 0x77); // the byte after the buffer
    // A leftover in the staged part, which preparing a new part must clear.
    write_u8(staged + 19, 0x55);
    EXPECT_EQ(step(0xC), 23u); // the value editor opened on the part's name
    EXPECT_EQ(read_u32(tvn2::menu::value_editor::part_number), 2u);
    for (std::uint32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(read_u8(name + i), static_cast<std::uint8_t>(text[i])) << i;
    }
    EXPECT_EQ(read_u8(name + 12), 0u);
    EXPECT_EQ(read_u8(name + 13), 0x77u);
    EXPECT_EQ(read_u8(staged + 19), 0u);
    EXPECT_EQ(read_u32(screen23_word), 0x5114u);
    // A first part (count 0) with no name message leaves the buffer empty.
    write_u16(rec + 0x90, 0);
    step(0xC);
    EXPECT_EQ(read_u8(name), 0u);
    EXPECT_EQ(read_u32(tvn2::menu::value_editor::part_number), 1u);
    // No current record: nothing is prepared.
    write_u32(screen23_word, 0);
    write_u32(tvn2::frontend::shell::user_record_index, 0xFFFFFFFFu);
    // With these two words preset to 0 and 7, any preparation done without a current record would
    // change them.
    write_u32(tvn2::menu::value_editor::part_number, 7);
    EXPECT_EQ(step(0xC), 9u);
    EXPECT_EQ(read_u32(tvn2::menu::value_editor::part_number), 7u);
    EXPECT_EQ(read_u32(screen23_word), 0u);
}

// Under mode kind 0x40 the staged variant is found in three steps: outcome_slot 1 picks the
// participant record at 28 * 1, its word at 0x18 gives entry 6, and active_variants[6] gives 3,
// which lands in byte 4 of the staged part.
TEST_F(RecordList, ANewPartOfAnImageSetUpReadsTheEntrantRecords) {
    constexpr std::uint32_t staged = tvn2::menu::value_editor::new_part;
    write_u32(tvn2::frontend::shell::user_record_index, 0);
    write_u16(tvn2::frontend::shell::mode_half, 0x40);
    write_u32(tvn2::menu::outcome_slot, 1);                    // slot 1
    write_u32(tvn2::menu::participant_records + 28 + 0x18, 6); // its entrant shows image entry 6
    write_u8(tvn2::active_variants + 6, 3);                    // that entry's variant
    // Byte 3 starts nonzero to show that it is cleared.
    write_u8(staged + 3, 0x11);
    step(0xC);
    EXPECT_EQ(read_u8(staged + 4), 3u);
    EXPECT_EQ(read_u8(staged + 3), 0u);
}

TEST_F(RecordList, OpeningARecordAndGoingBackKeepTheListFocus) {
    use(2);
    use(5);
    // Rebuilds the rows from the table just marked: records 2 and 5 become nodes 0 and 1, so row
    // and record numbers differ from here on.
    v0(func_80159678, {0x80});
    write_u16(record(9) + screen::selected, 1); // record 5's node
    EXPECT_EQ(step(5), 9u);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::user_record_index), 5u);
    EXPECT_EQ(read_u16(record(9) + screen::selected), 8u);
    // Bit 0x80 marks the row whose record is open: 0x7800 | 0x80 | 5. Node 10 shows the same
    // record as 0x7905 and starts from the row's position.
    EXPECT_EQ(kind(1), 0x7885u);
    EXPECT_EQ(read_u16(node_of(9, 10) + node::kind), 0x7905u);
    EXPECT_EQ(read_u16(node_of(9, 10) + node::state), 1u);
    EXPECT_FLOAT_EQ(tvn2::lwf(rdram, node_of(9, 10) + node::y), 5.0f); // node 1's home
    // The other row is moved away from its home y of 0 and gets both flag bits of 0x000A; going
    // back must clear them.
    EXPECT_FLOAT_EQ(tvn2::lwf(rdram, node_of(9, 0) + node::y), -32.0f);
    EXPECT_EQ(read_u16(node_of(9, 0) + node::flags) & 0x000Au, 0x000Au);
    EXPECT_EQ(step(0xD), 9u);
    // The focus returns to row 1, where record 5 is listed, although opening had moved it to node
    // 8.
    EXPECT_EQ(read_u16(record(9) + screen::selected), 1u);
    EXPECT_EQ(read_u16(node_of(9, 10) + node::state), 0u);
    EXPECT_EQ(read_u16(node_of(9, 8) + node::kind), 0x622u);
    EXPECT_EQ(read_u16(node_of(9, 9) + node::kind), 0x624u);
    EXPECT_EQ(read_u16(node_of(9, 0) + node::flags) & 0x000Au, 0u);
    // Closing forgets the record.
    step(0x622);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::user_record_index), 0xFFFFFFFFu);
    EXPECT_EQ(read_u32(sound_request), sound::confirm);
}

// --- Screen 11 ----------------------------------------------------------------------------------

class BuiltinRecords : public tvn2_test::MenuTest {
protected:
    // Screen 11 on its own, with no sound requested, so that a sound found later comes from the
    // code under test.
    void SetUp() override {
        MenuTest::SetUp();
        tables.screen(11, std::vector<NodeSpec>(8));
        init();
        fakes().install(tvn2_testing::menu_command_fake_table());
        write_u32(sound_request, 0xFFFFFFFFu);
    }
    // Makes entry n available for each bit n set in the mask. The same answer is scripted eight
    // times, enough for several queries in one test. Call it before func_8015BC60, which builds
    // the list.
    void available(std::uint32_t mask) {
        fakes().reset();
        for (int i = 0; i < 8; ++i) {
            fakes().script(tvn2::fesave::routine::builtin_available, {mask});
        }
    }
    std::int16_t focus() const { return static_cast<std::int16_t>(read_u16(record(11) + screen::selected)); }
    // The state half of screen 11 holds the list position shown in its top row.
    std::uint16_t first() const { return read_u16(record(11) + screen::state); }
    // Runs one frame with the given buttons held; the answer is read as signed so that -1, no
    // request, compares directly.
    std::int32_t frame(std::uint16_t pad) {
        write_u16(pad_repeat, pad);
        return static_cast<std::int32_t>(v0(func_8015BCFC));
    }
};

TEST_F(BuiltinRecords, FocusAndFirstPositionMoveAtTheEnds) {
    available(0x3FFu); // ten entries
    write_u32(tvn2::frontend::shell::user_record_index, 3);
    call(func_8015BC60);
    EXPECT_EQ(read_u32(tvn2::menu::value_editor::list_count), 10u);
    EXPECT_EQ(read_u16(node_of(11, 6) + node::kind), 0x7803u);
    // The list node packs the entry count into the high byte and the 6 visible rows into the low
    // byte.
    EXPECT_EQ(read_u16(node_of(11, 7) + node::state), (10u << 8) | 6u);
    EXPECT_EQ(read_u16(node_of(11, 5) + node::kind), 0x7B05u);
    EXPECT_EQ(frame(button::c_down), -1);
    EXPECT_EQ(focus(), 5);
    // Moving six down from row 0 passes the last row, 5, by one, and that one becomes scrolling.
    // The limit is 4, since ten entries less six rows leave four positions.
    EXPECT_EQ(first(), 1u); // min(0 + 6 - 5, 4)
    EXPECT_EQ(read_u16(node_of(11, 0) + node::kind), 0x7B01u);
    EXPECT_EQ(read_u16(node_of(11, 7) + node::kind), 0x0C01u);
    EXPECT_EQ(read_u32(sound_request), sound::value);
    // Already at the last position with the focus on the last row, so nothing may move.
    write_u16(record(11) + screen::state, 4);
    frame(button::d_down);
    EXPECT_EQ(focus(), 5);
    EXPECT_EQ(first(), 4u);
    // Six up from row 2 passes the top by 4, more than the 3 positions scrolled, so focus and
    // first position both stop at 0.
    write_u16(record(11) + screen::state, 3);
    write_u16(record(11) + screen::selected, 2);
    frame(button::c_up);
    EXPECT_EQ(focus(), 0);
    EXPECT_EQ(first(), 0u);
}

TEST_F(BuiltinRecords, EntryTwentyOneNeverShowsInThePairsFormat) {
    write_u16(tvn2::frontend::shell::mode_half, 0x20);
    // Six bits are set: 0, 1, 2, 3, 21 and 22. Leaving out 21 gives the count of 5.
    available((1u << 21) | (1u << 3) | (1u << 22) | 0x7u);
    call(func_8015BC60);
    EXPECT_EQ(read_u32(tvn2::menu::value_editor::list_count), 5u);
    for (std::uint32_t k = 0; k < 5; ++k) {
        EXPECT_NE(read_u16(node_of(11, k) + node::kind), 0x7B15u) << k;
    }
    // Entry 22 (0x16) closes the gap and takes row 4, directly after entry 3 in row 3; row 5 has
    // no entry and is off.
    EXPECT_EQ(read_u16(node_of(11, 4) + node::kind), 0x7B16u);
    EXPECT_EQ(read_u16(node_of(11, 5) + node::flags) & node::off, node::off);
    EXPECT_EQ(read_u16(node_of(11, 7) + node::flags) & node::off, node::off); // fewer than 7
}

} // namespace
