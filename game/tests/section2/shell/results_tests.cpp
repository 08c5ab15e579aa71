// The results presentation, its outcome and hand-over, the text pages and the mode code.
#include "support/shell_state_fixture.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/progress_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::shell;
using tvn2_test::Drawn;
using tvn2_test::recorded;
using tvn2_test::RecordedCall;

// Drives the results functions by writing guest memory, running one function and comparing the
// recorded draws, calls and words left behind. The fixture lays each result row out as two bytes
// at results_array, kind first and index second, with the number of rows in member_count, so a row
// list must be written before a function that reads it. Tests that run a function more than once
// rewrite the shared words each time, because guest memory keeps its contents between runs.
class Results : public tvn2_test::ShellStateTest {
protected:
    void entries(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& kinds_and_indexes) {
        write_u16(member_count, static_cast<std::uint16_t>(kinds_and_indexes.size()));
        for (std::size_t i = 0; i < kinds_and_indexes.size(); ++i) {
            write_u8(results_array + 2 * static_cast<std::uint32_t>(i), kinds_and_indexes[i].first);
            write_u8(results_array + 2 * static_cast<std::uint32_t>(i) + 1, kinds_and_indexes[i].second);
        }
    }
};

TEST_F(Results, ACountOfZeroDrawsOnlyTheTitles) {
    entries({});
    run(func_80102080, {200, 0x1234, 0x1235});
    EXPECT_EQ(drawn(), (std::vector<Drawn>{{0x1234, 240, 32, 0x8030}, {0x1235, 240, 56, 0x8030}}));
}

TEST_F(Results, RowsAppearEightFramesApart) {
    // At frame 8 the rows due at frames 0 and 8 are shown and the third, due at 16, is not. Rows
    // lie 14 lines apart, so three would stand at 111, 125 and 139 around a middle of 125. The
    // first image of a row is 0x1500 plus its index: 3 gives 0x1503.
    entries({{1, 3}, {0, 4}, {0, 5}});
    run(func_80102080, {8, 0, 0});
    // Two rows shown, each as two images, the list centred for three rows.
    EXPECT_EQ(drawn(),
              (std::vector<Drawn>{
                  {0x1503, 150, 111, 48}, {0x1331, 150, 111, 48}, {0x1504, 150, 125, 48}, {0x1340, 150, 125, 48}}));
}

TEST_F(Results, OutcomeByKinds) {
    struct Case {
        std::uint32_t sub;
        std::vector<std::pair<std::uint8_t, std::uint8_t>> rows;
        std::int32_t outcome;
        bool flag4;
    };
    // When the rows all have kind 0, the outcome is the first row's index, here 7. Flag 4 is
    // expected in the two cases where row one has kind 0 and rows two and three do not; a lone
    // kind 1 in row three leaves it clear.
    const Case cases[] = {
        {0x0, {{0, 7}, {0, 2}}, 7, false},          {0x0, {{0, 7}, {1, 2}, {1, 3}}, -1, true},
        {0x0, {{1, 7}, {1, 2}, {1, 3}}, -1, false}, {0x2, {{0, 7}, {2, 2}, {2, 3}, {0, 1}}, -2, true},
        {0x2, {{2, 7}, {2, 2}, {2, 3}}, -2, false}, {0x2, {{0, 7}, {0, 2}, {1, 3}}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        // Rewritten for each case, which also clears a bit 4 set by the case before.
        write_u32(sub_state, c.sub);
        entries(c.rows);
        EXPECT_EQ(run_s(func_801025DC), c.outcome);
        EXPECT_EQ((read_u32(sub_state) & 0x4u) != 0, c.flag4);
    }
}

TEST_F(Results, TheHandOverPacksTheIndexesAndStoresTheEntryIds) {
    entries({{0, 2}, {0, 1}});
    // With mode_half 0 the entries are 12 bytes apart, so index 2 reads offset 24 and index 1
    // offset 12.
    write_u16(setup_entry_table + 24, 0x0A0A);
    write_u16(setup_entry_table + 12, 0x0B0B);
    // Reached by index 2 once entries take 24 bytes, since 2 * 24 = 48.
    write_u16(setup_entry_table + 48, 0x0C0C);
    write_u16(mode_half, 0);
    set_s32(argument_b, 0);
    fakes().answer(menu::results_setup, 9);
    EXPECT_EQ(run_s(func_801026E0), 9);
    EXPECT_EQ(calls_to(menu::results_setup), std::vector<RecordedCall>{recorded(menu::results_setup, 0x192)});
    EXPECT_EQ(read_u16(tvn2::progress_record::character + 4), 0x0A0Au);
    EXPECT_EQ(read_u16(tvn2::progress_record::character + 6), 0x0B0Bu);

    // The comparison covers the whole list of recorded calls, so the first hand-over must be
    // dropped.
    clear_calls();
    set_s32(argument_b, -2);
    write_u16(mode_half, 0x20); // 24-byte entries
    run(func_801026E0);
    EXPECT_EQ(calls_to(menu::results_setup), std::vector<RecordedCall>{recorded(menu::results_setup, 0x188)});
    EXPECT_EQ(read_u16(tvn2::progress_record::character + 4), 0x0C0Cu);
    // The first run left 0x0B0B here, so zero shows that the second run overwrote the field.
    EXPECT_EQ(read_u16(tvn2::progress_record::character + 6), 0u);
}

TEST_F(Results, ALineThatStartsWithALineFeedCostsNoFrame) {
    constexpr std::uint32_t text = 0x80690000u;
    // The empty line begins at offset 3 and BB at offset 4. It takes neither a frame nor a line of
    // height: BB is drawn 14 below AA, and CC is still to come.
    write_string(text, std::string("AA\n\nBB\nCC"));
    write_u32(message_pointer_table + 4 * (0xF0C0u - first_table_message), text);
    set_s32(state_frames, 1);
    run(func_80102824, {0xF0C0});
    EXPECT_EQ(drawn(), (std::vector<Drawn>{{text, 48, 42, 0x31}, {text + 4, 48, 56, 0x31}}));
}

TEST_F(Results, ModeCodes) {
    struct Case {
        std::uint16_t mode;
        std::int8_t choice;
        std::int32_t league;
        std::uint32_t code;
    };
    const Case cases[] = {
        {0x0022, 0, -1, 0x0201}, {0x2040, 0, -1, 0x0304}, {0x0015, 0, -1, 0x0100}, {0x008B, 2, -1, 0x0403},
        {0x001B, 1, -1, 0x0102}, {0x001B, 0, -1, 0x0105}, {0x0011, 1, -1, 0x0103}, {0x0011, 1, 5, 0x0203},
        {0x0011, 1, 3, 0x0103},  {0x0011, 2, -1, 0x0100}, {0x0011, 0, -1, 0x0105},
    };
    // Three records in use, so the first empty one is k = 3; record 1 has a flag of 0x38, record 2
    // the flag 0x40.
    for (std::uint32_t k = 0; k < 3; ++k) {
        write_u16(user_records + user_record_bytes * k, 1);
    }
    write_u8(user_record_flags + user_record_bytes * 1, 0x08);
    write_u8(user_record_flags + user_record_bytes * 2, 0x40);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mode << " " << int(c.choice));
        write_u16(mode_half, c.mode);
        write_u8(user_record_choice, static_cast<std::uint8_t>(c.choice));
        // Written for every case, so the 5 that turns 0x0103 into 0x0203 does not carry over into
        // the next one.
        set_s32(user_record_index, c.league);
        EXPECT_EQ(run(func_80102B18), c.code);
    }
}

} // namespace
