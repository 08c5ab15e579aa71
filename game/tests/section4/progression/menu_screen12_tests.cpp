// Screen 12 of the menus: the row choice and point credit, the progression and save-slot
// activation steps, the frame step, the unlock award with its hand-off, the recording of a match,
// the return from a match and the stage rows, on a screen 12 built by the real menu init.
#include "support/progression_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/menu.h"
#include "tvn2/menu_progression.h"
#include "tvn2/menu_screen12.h"
#include "tvn2/play/match_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2::menu;
using namespace tvn2_test;
namespace s12 = tvn2::menu::screen12;
namespace pg = tvn2::menu::progress;

class Screen12 : public ProgressionTest {
protected:
    void SetUp() override {
        ProgressionTest::SetUp();
        tables.shape(0, {{-10, -5}, {10, 5}, {-20, -10}, {20, 10}}, 0, 5);
        tables.screen(12, std::vector<NodeSpec>(13));
        tables.screen(31, std::vector<NodeSpec>(17));
        init();
        no_unlocks();
        write_u32(sound_request, 0xFFFFFFFFu);
        fakes().clear_calls();
    }
    std::uint32_t n(std::uint32_t k) const { return node_of(12, k); }
    static std::uint32_t row(std::uint32_t r) { return tvn2::fesave::entry_records + s12::row_bytes * r; }
    static std::uint32_t summary(std::uint32_t s) {
        return tvn2::menu::commands::slot_summaries + s12::summary_bytes * s;
    }
    std::int32_t s32v(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        return static_cast<std::int32_t>(v0(fn, args));
    }
    std::int32_t award(std::uint32_t a0, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3, std::uint32_t dflt) {
        return static_cast<std::int32_t>(v0(func_80157A34, {a0, a1, a2, a3, dflt}));
    }
    bool flag(std::uint32_t f) const { return (read_u8(tvn2::fesave::unlock_flags + f / 8) & (1u << (f % 8))) != 0; }
    // Flag f's script passes (an empty script).
    void passing(std::uint32_t f) {
        constexpr std::uint32_t empty_script = 0x807E0010u;
        write_u8(empty_script, 0);
        write_u32(pg::unlock_scripts + 4 * f, empty_script);
    }
    std::uint16_t choice() const { return read_u16(s12::choice_half); }
    std::uint32_t sound() const { return read_u32(sound_request); }
};

// --- Rows and points -------------------------------------------------------------------------

TEST_F(Screen12, TheRowChoiceTakesTheLastUsedOrTheFirstOpenRow) {
    for (std::uint32_t r = 0; r < 10; ++r) {
        write_u16(row(r) + s12::row::codes, 0x101);
    }
    EXPECT_EQ(s32v(func_8014FA6C, {0xFFFFFFFFu}), 9);
    EXPECT_EQ(read_u16(n(4) + node::state), 9u);
    EXPECT_EQ(read_u8(tvn2::frontend::shell::user_record_choice), 9u);

    restart();
    SetUp();
    EXPECT_EQ(s32v(func_8014FA6C, {0xFFFFFFFFu}), 0);
    EXPECT_EQ(read_u16(n(4) + node::kind), 0x6900u);
    EXPECT_EQ(read_u8(n(4) + node::edited), 0u);

    // Rows 0-4 used, rows 0-5 all played: the first open row is the last one looked at.
    for (std::uint32_t r = 0; r < 5; ++r) {
        write_u16(row(r) + s12::row::codes, 0x101);
    }
    for (std::uint32_t r = 0; r <= 5; ++r) {
        write_u8(row(r) + s12::row::mark, 1);
    }
    EXPECT_EQ(s32v(func_8014FA6C, {0xFFFFFFFEu}), 5);
    write_u8(row(3) + s12::row::mark, 0);
    EXPECT_EQ(s32v(func_8014FA6C, {0xFFFFFFFEu}), 3);
    EXPECT_EQ(read_u16(n(4) + node::kind), 0x6902u); // row 3 below the last row: line 1
}

// A request other than -1 and -2 is the chosen row as it stands, also one the table does not
// have: the chosen-row byte keeps its low eight bits (the stamp of such a row writes nothing).
TEST_F(Screen12, ARowRequestIsTakenAsItStands) {
    for (std::uint32_t r = 0; r < 4; ++r) {
        write_u16(row(r) + s12::row::codes, 0x101);
    }
    struct Case {
        std::uint32_t request;
        std::uint8_t byte;
        std::uint16_t kind;
    };
    // Node 4's last-row index is 3: rows 2 and above below it take line 1, the others line 2.
    for (const Case c : {Case{9, 9, 0x6907}, Case{0, 0, 0x6900}, Case{2, 2, 0x6901}, Case{10, 10, 0x6908},
                         Case{0xFFFFFF9Bu, 0x9B, 0x6900}, Case{0x109, 0x09, 0x6A07}, Case{0xFFFFFFFDu, 0xFD, 0x6900}}) {
        EXPECT_EQ(v0(func_8014FA6C, {c.request}), c.request) << std::hex << c.request;
        EXPECT_EQ(read_u8(tvn2::frontend::shell::user_record_choice), c.byte) << std::hex << c.request;
        EXPECT_EQ(read_u16(n(4) + node::kind), c.kind) << std::hex << c.request;
    }
}

// A save image with slot 1 holding points p at grade g.
class Screen12Points : public Screen12 {
protected:
    static constexpr std::uint32_t image = 0x80300000u;
    void SetUp() override {
        Screen12::SetUp();
        write_u32(tvn2::fesave::image_pointer, image);
        write_u32(tvn2::fesave::lock_word, 1); // the save's lock is held
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u32(tvn2::fesave::selection_descriptors + 4 * k, image - 16); // no selection fields
        }
        write_u8(tvn2::fesave::selected_slot, 1);
        write_u8(tvn2::frontend::shell::user_record_choice, 2);
        for (std::uint32_t g = 0; g < 5; ++g) {
            write_u16(s12::grades + 12 * g + s12::grade::ceiling, static_cast<std::uint16_t>(1000 + g));
        }
    }
    void slot(std::uint16_t p, std::uint8_t g) {
        const std::uint32_t at = image + tvn2::fesave::entry_sets + tvn2::fesave::entry_set_bytes * 1;
        const std::uint32_t head = (p & 0xFFFu) | (static_cast<std::uint32_t>(g) << 12);
        write_u8(at, static_cast<std::uint8_t>(head >> 8));
        write_u8(at + 1, static_cast<std::uint8_t>(head));
    }
    std::uint16_t points() const { return read_u16(summary(1) + s12::summary::points); }
};

TEST_F(Screen12Points, AGainIsHeldToOneAndTheCeilingAndKeptWithTheSlot) {
    struct Case {
        std::uint16_t points;
        std::uint8_t grade;
        std::int8_t gain;
        std::uint16_t want;
    };
    // The sum is kept to 16 bits and compared unsigned: a loss to exactly 0 leaves 1, a loss larger
    // than the points wraps and leaves the ceiling. A grade past the table's five entries takes the
    // last entry's ceiling.
    for (const Case c : {Case{300, 1, -50, 1001}, Case{300, 1, -30, 1}, Case{300, 1, -29, 10}, Case{900, 1, 50, 1001},
                         Case{500, 0, 10, 600}, Case{1000, 9, 1, 1004}}) {
        slot(c.points, c.grade);
        write_u32(s12::gain_word, 3);
        write_u8(s12::gains + 3, static_cast<std::uint8_t>(c.gain));
        EXPECT_EQ(s32v(func_8014FE88, {1}), 12) << c.points << " " << int{c.gain};
        EXPECT_EQ(points(), c.want) << c.points << " " << int{c.gain};
        // The slot went back into the image with its new points.
        const std::uint32_t at = image + tvn2::fesave::entry_sets + tvn2::fesave::entry_set_bytes * 1;
        EXPECT_EQ(((read_u8(at) << 8 | read_u8(at + 1)) & 0xFFFu), c.want & 0xFFFu);
    }
}

TEST_F(Screen12Points, WithoutAGainTheRowIsStampedAndTheSlotWritten) {
    slot(400, 1);
    write_u32(s12::gain_word, 0xFFFFFFFFu);
    EXPECT_EQ(s32v(func_8014FE88, {2}), 12);
    EXPECT_EQ(points(), 400u);
    EXPECT_EQ(read_u8(row(2) + s12::row::outcome + 3), 2u); // the outcome record of the row
    EXPECT_EQ(read_u16(s12::panel), 2u);
    EXPECT_EQ(read_u16(s12::focus), 10u);
}

// The hand-off of the save-slot mode takes the grade of the selected slot's summary to play; a
// slot byte outside 0-2 takes slot 0's, not a byte from where a fourth summary would lie.
TEST_F(Screen12, ASlotOutsideTheThreeHandsOnTheGradeOfSlotZero) {
    write_u16(tvn2::frontend::shell::mode_half, 11);
    write_u8(summary(0) + s12::summary::grade, 1);
    for (const std::uint8_t byte : {std::uint8_t{0}, std::uint8_t{3}, std::uint8_t{5}, std::uint8_t{0xFF}}) {
        const std::uint32_t signed_at =
            summary(0) + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(byte)) *
                                                    static_cast<std::int32_t>(s12::summary_bytes));
        if (byte != 0) {
            write_u8(signed_at + s12::summary::grade, 4);
            write_u8(summary(byte) + s12::summary::grade, 4);
        }
        write_u8(tvn2::fesave::selected_slot, byte);
        write_u8(tvn2::play::match_type_byte, 0xEE);
        EXPECT_EQ(s32v(func_801504B4, {0x636}), 32) << int{byte};
        EXPECT_EQ(read_u8(tvn2::play::match_type_byte), 1u) << int{byte};
    }
}

// A slot byte outside 0-2 names no summary of the three: none is loaded, credited or saved, the
// memory where its summary would lie past or before the table keeps its bytes, and none of the
// three slot nodes is shown.
TEST_F(Screen12Points, ASlotOutsideTheThreeCreditsNoSummaryAndShowsNoSlot) {
    slot(400, 1);
    for (std::uint32_t s = 0; s < 3; ++s) {
        write_u16(summary(s) + s12::summary::points, 400);
    }
    write_u32(s12::gain_word, 3);
    write_u8(s12::gains + 3, 20);
    const std::vector<std::uint8_t> image_slots =
        read_bytes(image + tvn2::fesave::entry_sets, 3 * tvn2::fesave::entry_set_bytes);
    for (const std::uint8_t byte : {std::uint8_t{3}, std::uint8_t{5}, std::uint8_t{0xFF}}) {
        // Where the summary of this slot byte would lie, read signed or unsigned.
        const std::uint32_t signed_at =
            summary(0) + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(byte)) *
                                                    static_cast<std::int32_t>(s12::summary_bytes));
        for (const std::uint32_t at : {signed_at, summary(byte)}) {
            for (std::uint32_t b = 0; b < s12::summary_bytes; ++b) {
                write_u8(at + b, static_cast<std::uint8_t>(0xA5 ^ b));
            }
        }
        const std::vector<std::uint8_t> below = read_bytes(signed_at, s12::summary_bytes);
        const std::vector<std::uint8_t> past = read_bytes(summary(byte), s12::summary_bytes);
        const std::vector<std::uint8_t> table = read_bytes(summary(0), 3 * s12::summary_bytes);
        write_u8(tvn2::fesave::selected_slot, byte);
        EXPECT_EQ(s32v(func_8014FE88, {2}), 12) << int{byte};
        EXPECT_EQ(read_bytes(summary(0), 3 * s12::summary_bytes), table) << int{byte};
        EXPECT_EQ(read_bytes(signed_at, s12::summary_bytes), below) << int{byte};
        EXPECT_EQ(read_bytes(summary(byte), s12::summary_bytes), past) << int{byte};
        EXPECT_EQ(read_bytes(image + tvn2::fesave::entry_sets, 3 * tvn2::fesave::entry_set_bytes), image_slots)
            << int{byte};
        for (std::uint32_t k = 7; k <= 9; ++k) {
            EXPECT_NE(read_u16(n(k) + node::flags) & node::off, 0u) << int{byte} << " node " << k;
        }
    }
    // Slot 2 is shown alone.
    write_u8(tvn2::fesave::selected_slot, 2);
    EXPECT_EQ(s32v(func_8014FE88, {2}), 12);
    EXPECT_NE(read_u16(n(7) + node::flags) & node::off, 0u);
    EXPECT_NE(read_u16(n(8) + node::flags) & node::off, 0u);
    EXPECT_EQ(read_u16(n(9) + node::flags) & node::off, 0u);
}

// A chosen row outside 0-9 (none chosen, or a stray byte) stamps no row: the rows the player has
// played keep their outcomes, row 0 among them, and the memory where the row would lie outside
// the ten keeps its bytes.
TEST_F(Screen12Points, AChosenRowOutsideTheTableStampsNoRow) {
    slot(400, 1);
    write_u32(s12::gain_word, 0xFFFFFFFFu);
    for (const std::uint8_t chosen : {std::uint8_t{10}, std::uint8_t{0x7F}, std::uint8_t{0xFF}, std::uint8_t{0x9B}}) {
        // Where the row of this byte would lie, read signed (as the chosen row is) or unsigned.
        const std::uint32_t signed_at =
            row(0) + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(chosen)) *
                                                static_cast<std::int32_t>(s12::row_bytes));
        const auto fill_outside = [&] {
            for (const std::uint32_t at : {signed_at, row(chosen)}) {
                for (std::uint32_t b = 0; b < s12::row_bytes; ++b) {
                    write_u8(at + b, static_cast<std::uint8_t>(0x5A ^ b));
                }
            }
        };
        const auto outside = [&] {
            std::vector<std::uint8_t> v = read_bytes(signed_at, s12::row_bytes);
            const std::vector<std::uint8_t> u = read_bytes(row(chosen), s12::row_bytes);
            v.insert(v.end(), u.begin(), u.end());
            return v;
        };
        // The return from the match reloads the slot (its rows empty in this image) and stamps
        // nothing over it.
        fill_outside();
        std::vector<std::uint8_t> kept = outside();
        write_u8(tvn2::frontend::shell::user_record_choice, chosen);
        EXPECT_EQ(s32v(func_8014FE88, {2}), 12) << int{chosen};
        EXPECT_EQ(read_bytes(tvn2::fesave::entry_records, s12::rows_bytes),
                  std::vector<std::uint8_t>(s12::rows_bytes, 0))
            << int{chosen};
        EXPECT_EQ(outside(), kept) << int{chosen};
        for (std::uint32_t r = 0; r < s12::row_count; ++r) {
            write_u16(row(r) + s12::row::codes, 0x101);
            write_u8(row(r) + s12::row::flags, 2);
            write_u8(row(r) + s12::row::mark, 1);
        }
        const std::vector<std::uint8_t> rows = read_bytes(tvn2::fesave::entry_records, s12::rows_bytes);
        fill_outside();
        kept = outside();
        write_u8(tvn2::frontend::shell::user_record_choice, chosen);
        v0(func_80155710, {1});
        EXPECT_EQ(read_bytes(tvn2::fesave::entry_records, s12::rows_bytes), rows) << int{chosen};
        EXPECT_EQ(outside(), kept) << int{chosen};
        write_u8(tvn2::frontend::shell::user_record_choice, chosen);
        EXPECT_EQ(s32v(func_80151840), 12) << int{chosen};
        EXPECT_EQ(read_bytes(tvn2::fesave::entry_records, s12::rows_bytes), rows) << int{chosen};
        EXPECT_EQ(outside(), kept) << int{chosen};
    }
}

// The stage set-up takes a row number of four bits: a number past the ten reads row 0 and builds
// its crowd in a copy, so row 0 keeps its participants.
TEST_F(Screen12, AStageRowNumberPastTheTenBuildsItsCrowdInACopy) {
    write_u16(pg::character, static_cast<std::uint16_t>(code(5)));
    write_u8(row(0) + pg::row::flags, 2); // a 25-participant row
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u16(row(0) + pg::row::codes + 2 * k, static_cast<std::uint16_t>(0x700 + k));
    }
    const std::vector<std::uint8_t> rows = read_bytes(tvn2::fesave::entry_records, s12::rows_bytes);
    for (const std::uint32_t number : {12u, 15u}) {
        EXPECT_EQ(s32v(func_80154F7C, {number}), 17) << number;
        EXPECT_EQ(read_bytes(tvn2::fesave::entry_records, s12::rows_bytes), rows) << number;
        EXPECT_EQ(read_u32(tvn2::menu::setup_side_word), 0x19u) << number; // the crowd's count
    }
    // Row 0 itself gets the crowd.
    EXPECT_EQ(s32v(func_80154F7C, {0}), 17);
    EXPECT_EQ(read_u16(row(0) + pg::row::codes), static_cast<std::uint16_t>(code(5)));
}

// --- Mode kind 1 -------------------------------------------------------------------------------

TEST_F(Screen12, ProgressionCodesAsOneTable) {
    write_u16(tvn2::frontend::shell::mode_half, 1);
    struct Case {
        const char* what;
        std::uint32_t code;
        std::uint16_t character;
        std::uint8_t stage;
        std::int32_t want;
        std::uint32_t sound;
    };
    const Case cases[] = {
        {"slot node, no progression", 0x6B01, 0, 3, 19, 0xFFFFFFFFu},
        {"new progression", 0x610, 0x105, 3, 19, 0xFFFFFFFFu},
        {"panel at the end", 0x611, 0x105, 44, 19, 0x402},
        {"nothing 613", 0x613, 0x105, 3, -1, 0xFFFFFFFFu},
        {"nothing 614", 0x614, 0x105, 3, -1, 0xFFFFFFFFu},
        {"unknown", 0x639, 0x105, 3, -1, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        write_u32(sound_request, 0xFFFFFFFFu);
        write_u32(pg::character, static_cast<std::uint32_t>(c.character) << 16 | 0x106u);
        write_u8(pg::stage, c.stage);
        write_u16(tvn2::menu::setup::slot_count, 8);
        EXPECT_EQ(s32v(func_80158318, {c.code}), c.want) << c.what;
        EXPECT_EQ(sound(), c.sound) << c.what;
        if (c.want == 19) {
            EXPECT_EQ(read_u16(tvn2::menu::setup::slot_count), 2u) << c.what;
            EXPECT_EQ(read_u16(node_of(31, 9) + node::state), 8u) << c.what;
            // A new progression clears the codes; the finished one keeps them.
            EXPECT_EQ(read_u16(pg::character), c.code == 0x611 ? 0x105u : 0u) << c.what;
        }
    }
    EXPECT_EQ(read_u8(tvn2::fesave::selected_slot), 1u); // the slot node's slot
}

TEST_F(Screen12, AFinishedStageShowsTheChoiceOfTheNextOne) {
    write_u16(tvn2::frontend::shell::mode_half, 1);
    write_u16(pg::character, 0x105);
    for (const auto& [stage, want] : {std::pair{42, 0x0A08}, std::pair{5, 0x0207}}) {
        write_u8(pg::stage, static_cast<std::uint8_t>(stage));
        EXPECT_EQ(s32v(func_80158318, {0x612}), -1) << stage; // nothing earned: the default
        EXPECT_EQ(choice(), want) << stage;
        EXPECT_EQ(read_u8(pg::previous_stage), stage);
        EXPECT_EQ(sound(), 0x418u);
    }
}

TEST_F(Screen12, OpeningAStageTurnsStageZeroIntoOne) {
    write_u16(tvn2::frontend::shell::mode_half, 1);
    write_u16(tvn2::frontend::shell::current_screen, 12);
    for (const auto& [stage, want] : {std::pair{0, 1}, std::pair{5, 5}}) {
        write_u8(pg::stage, static_cast<std::uint8_t>(stage));
        EXPECT_EQ(s32v(func_80158318, {0x619}), 12) << stage;
        EXPECT_EQ(read_u8(pg::stage), want);
        EXPECT_EQ(read_u8(tvn2::progress_record::start_byte), 1u);
        EXPECT_EQ(read_u16(s12::panel), 2u);
    }
}

TEST_F(Screen12, PlayingWithoutAMarkedRowMarksTheSelectedRowAgain) {
    write_u16(tvn2::frontend::shell::mode_half, 1);
    write_u8(n(4) + node::edited, 0xFF);
    write_u8(tvn2::frontend::shell::user_record_choice, 1);
    write_u16(tvn2::frontend::shell::history_count, 3);
    EXPECT_EQ(s32v(func_80158318, {0x61C}), 12);
    EXPECT_EQ(read_u8(n(4) + node::edited), 1u);
    EXPECT_EQ(read_u16(n(4) + node::kind), 0x6900u);
    EXPECT_EQ(sound(), 0x404u);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 2u);
}

// --- Save-slot mode ------------------------------------------------------------------------------

TEST_F(Screen12, FinishingACourseReachesTheLevelOfAThresholdItEquals) {
    write_u16(tvn2::frontend::shell::mode_half, 11);
    write_u8(tvn2::fesave::selected_slot, 2);
    const std::uint16_t thresholds[] = {100, 200, 300, 400};
    for (std::uint32_t i = 0; i < 4; ++i) {
        write_u16(s12::grades + 12 * 1 + 2 + 2 * i, thresholds[i]);
        write_u16(s12::grades + 12 * 4 + 2 + 2 * i, static_cast<std::uint16_t>(thresholds[i] / 10));
    }
    struct Case {
        std::uint16_t points;
        std::uint8_t grade;
        std::uint32_t level;
    };
    // A restored grade past the five entries reads the last entry's thresholds.
    for (const Case c : {Case{200, 1, 4}, Case{199, 1, 2}, Case{99, 1, 0}, Case{400, 1, 8}, Case{25, 0xFF, 4}}) {
        write_u16(summary(2) + s12::summary::points, c.points);
        write_u8(summary(2) + s12::summary::grade, c.grade);
        EXPECT_EQ(s32v(func_801504B4, {0x636}), 32) << c.points;
        EXPECT_EQ(read_u32(tvn2::frontend::shell::sub_state), 4u);
        EXPECT_EQ(read_u32(tvn2::frontend::shell::argument_a), 1u);
        EXPECT_EQ(read_u32(tvn2::frontend::shell::argument_b), c.level) << c.points;
        EXPECT_EQ(read_u8(tvn2::play::match_type_byte), c.grade);
    }
}

TEST_F(Screen12, AnEmptySlotHidesTheSlotNodesAndShowsChoiceSetFour) {
    write_u16(tvn2::frontend::shell::mode_half, 11);
    write_u16(s12::choice_sets + 6 * 4, 0x0620);
    write_u16(n(8) + node::kind, 0x6801);
    write_u16(s12::focus, 8);
    EXPECT_EQ(s32v(func_801504B4, {0x6801}), 12);
    EXPECT_EQ(read_u8(tvn2::fesave::selected_slot), 1u);
    for (std::uint32_t k = 7; k <= 9; ++k) {
        EXPECT_NE(read_u16(n(k) + node::flags) & node::fade_out, 0u) << k;
    }
    EXPECT_EQ(read_u16(s12::focus), 0u);
    EXPECT_EQ(choice(), 0x0104u);
    EXPECT_EQ(read_u16(n(10) + node::kind), 0x0620u);
    EXPECT_EQ(sound(), 0x402u);

    // The progression's slot nodes do nothing here.
    write_u32(sound_request, 0xFFFFFFFFu);
    write_u16(s12::focus, 7);
    EXPECT_EQ(s32v(func_801504B4, {0x6B00}), 12);
    EXPECT_EQ(read_u16(s12::focus), 7u);
    EXPECT_EQ(sound(), 0xFFFFFFFFu);
}

TEST_F(Screen12, ARowSetUpOutsideTheOpenPanelLeavesForTheSetUpScreens) {
    write_u16(tvn2::frontend::shell::mode_half, 0x1F4B);
    write_u16(tvn2::frontend::shell::history_count, 5);
    write_u32(tvn2::frontend::shell::user_record_index, 3);
    EXPECT_EQ(s32v(func_801516A8, {0}), 4);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::mode_half), 0x000Bu);
    EXPECT_EQ(read_u16(commands::history_copy), 5u);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::user_record_index), 0xFFFFFFFFu);
}

TEST_F(Screen12, AStoredSetUpKeepsItsParticipantsUserRecordAndMode) {
    write_u8(tvn2::frontend::shell::user_record_choice, 3);
    write_u16(n(4) + node::home_x, 3);
    write_u16(tvn2::frontend::shell::setup_entry_table + entry::id, 0x101);
    write_u8(tvn2::frontend::shell::setup_entry_table + entry::variant, 2);
    write_u16(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes + entry::id, 0x102);
    write_u16(tvn2::frontend::shell::setup_entry_table + 2 * setup_entry_bytes + entry::id, 0xFFFF);
    write_u16(tvn2::frontend::shell::setup_entry_table + 3 * setup_entry_bytes + entry::id, 0xFFFF);
    write_u8(row(3) + s12::row::record_kind, 0xFF);
    write_u8(row(3) + s12::row::record_number, 6);
    write_u8(row(3) + s12::row::controls + 2, 9);
    write_u32(tvn2::frontend::shell::user_record_index, 0xFFFFFFFFu);
    write_u16(tvn2::frontend::shell::mode_half, 0x0030); // bits 0x10 and 0x20: 0
    write_u16(commands::history_copy, 4);
    EXPECT_EQ(s32v(func_80151840), 12);
    EXPECT_EQ(read_u16(row(3) + s12::row::codes), 0x101u);
    EXPECT_EQ(read_u8(row(3) + s12::row::controls), 2u);
    EXPECT_EQ(read_u16(row(3) + s12::row::codes + 4), 0u);
    EXPECT_EQ(read_u8(row(3) + s12::row::controls + 2), 0u);
    EXPECT_EQ(read_u8(row(3) + s12::row::record_kind), 0u);
    EXPECT_EQ(read_u8(row(3) + s12::row::record_number), 6u);
    EXPECT_EQ(read_u8(row(3) + s12::row::flags), 0u);
    EXPECT_EQ(choice(), 0x0505u);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 3u);
}

// --- Frame step ---------------------------------------------------------------------------------

TEST_F(Screen12, UpOnTheFirstRowLeavesTheListOrStaysOnIt) {
    for (const std::uint16_t panel : {1, 2}) {
        write_u16(s12::panel, panel);
        write_u16(s12::focus, 4);
        write_u8(tvn2::frontend::shell::user_record_choice, 0);
        write_u8(n(4) + node::edited, 0);
        write_u16(n(4) + node::state, 5);
        write_u16(pad_repeat, button::d_up);
        write_u32(sound_request, 0xFFFFFFFFu);
        EXPECT_EQ(s32v(func_8015137C), 12) << panel;
        if (panel == 1) {
            EXPECT_EQ(read_u16(s12::focus), 10u);
            EXPECT_EQ(read_u8(tvn2::frontend::shell::user_record_choice), 0xFFu);
            EXPECT_EQ(read_u8(n(4) + node::edited), 0xFFu);
            EXPECT_EQ(sound(), 0x401u);
        } else {
            EXPECT_EQ(read_u16(s12::focus), 4u);
            EXPECT_EQ(read_u8(tvn2::frontend::shell::user_record_choice), 0u);
            EXPECT_EQ(sound(), 0xFFFFFFFFu);
        }
    }
    // Another button changes nothing.
    write_u16(pad_repeat, button::a);
    EXPECT_EQ(s32v(func_8015137C), -1);
    // Down past the last row with the panel open stays on it.
    write_u8(tvn2::frontend::shell::user_record_choice, 5);
    write_u16(pad_repeat, button::d_down);
    EXPECT_EQ(s32v(func_8015137C), 12);
    EXPECT_EQ(read_u8(tvn2::frontend::shell::user_record_choice), 5u);
}

// --- Unlock award ---------------------------------------------------------------------------------

class UnlockAward : public Screen12 {
protected:
    void SetUp() override {
        Screen12::SetUp();
        write_u16(tvn2::frontend::shell::mode_half, 1);
        write_u32(tvn2::play::slot_controllers, 1);
        for (const std::uint32_t f : {3u, 7u, 10u, 12u}) {
            passing(f);
        }
        write_bytes(pg::unlock_matches, {10, 20, 0, 0, 0, 0, 0, 0}); // flag 10: a match against index 20
    }
    std::vector<std::uint8_t> queue(std::size_t n) const { return read_bytes(tvn2::frontend::unlock_queue, n); }
};

TEST_F(UnlockAward, AnUnlockMatchSpansTwoCalls) {
    EXPECT_EQ(award(0, 6, 12, 0x40, 12), 32);
    EXPECT_TRUE(flag(3));
    EXPECT_TRUE(flag(7));
    EXPECT_FALSE(flag(10));
    EXPECT_FALSE(flag(12)); // found after the match flag: queued, not set
    EXPECT_EQ(queue(4), (std::vector<std::uint8_t>{3, 7, 12, 0xFF}));
    EXPECT_NE(read_u16(tvn2::frontend::shell::mode_half) & 0x2000u, 0u); // the unlock match is under way
    EXPECT_EQ(read_u32(tvn2::play::slot_codes), code(20));
    EXPECT_EQ(read_u8(s12::kept_sub), 6u);
    EXPECT_EQ(read_u8(s12::kept_first), 12u);
    EXPECT_EQ(read_u8(s12::kept_second), 0x40u);

    // Back from the match, won (outcome 2): every queued flag and the match's own are set.
    write_u32(tvn2::play::match::result_flags, 2);
    write_u32(tvn2::frontend::shell::sub_state, 0);
    EXPECT_EQ(award(0, 9, 1, 0, 12), 32);
    for (const std::uint32_t f : {3u, 7u, 10u, 12u}) {
        EXPECT_TRUE(flag(f)) << f;
    }
    EXPECT_EQ(queue(5), (std::vector<std::uint8_t>{3, 7, 12, 10, 0xFF}));
    EXPECT_EQ(read_u32(tvn2::frontend::shell::sub_state), 6u);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::argument_a), 12u);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::argument_b), 0x40u);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::mode_half) & 0x2000u, 0u);
    EXPECT_EQ(read_u32(tvn2::play::match::result_flags), 0u);
    EXPECT_EQ(read_u16(s12::screen32_state), 0x1Fu);
}

TEST_F(UnlockAward, OccasionFiveWithNothingEarnedReturnsItsStart) {
    no_unlocks();
    write_u8(tvn2::frontend::unlock_queue, 0x55);
    EXPECT_EQ(award(5, 3, 0, 0, 0), 3);
    EXPECT_EQ(read_u8(tvn2::frontend::unlock_queue), 0x55u);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::sub_state), 0u);
}

TEST_F(UnlockAward, TheQueueTakesFifteenFlagsAndItsEndMark) {
    write_bytes(pg::unlock_matches, {0, 0, 0, 0});
    for (std::uint32_t f = 20; f < 40; ++f) {
        passing(f);
    }
    write_u8(tvn2::active_variants, 0x77);
    EXPECT_EQ(award(0, 6, 12, 0, 12), 32);
    EXPECT_EQ(read_u8(tvn2::frontend::unlock_queue + 15), 0xFFu);
    EXPECT_EQ(read_u8(tvn2::active_variants), 0x77u); // the participant images are untouched
    std::uint32_t set = 0;
    for (std::uint32_t f = 0; f < 63; ++f) {
        set += flag(f) ? 1u : 0u;
    }
    EXPECT_EQ(set, 15u);
    EXPECT_FALSE(flag(39)); // did not fit: neither set nor queued
}

// --- Recording and return ---------------------------------------------------------------------------

class Recording : public Screen12 {
protected:
    void SetUp() override {
        Screen12::SetUp();
        write_u8(pg::singles + 0, 5);
        write_u8(pg::singles + 1, 6);
        write_u16(row(0) + pg::row::codes, static_cast<std::uint16_t>(code(5)));
        write_u16(row(0) + pg::row::codes + 2, static_cast<std::uint16_t>(code(6)));
    }
    std::uint8_t counter(std::uint32_t place, std::uint32_t field) const {
        return read_u8(pg::singles_results + 6 * place + field);
    }
};

// A 25-participant row is stamped with the winner's image code and variant (+1) of the entrant
// record its outcome names, over what the outcome record wrote there: outcomes 1-4 name the four
// records, any other none, and an image word at or past the 40 cached codes names no code. Such a
// row keeps what the outcome record wrote, as a row of another kind does, though the memory before
// and past the four records and past the cached codes names a code that would be taken.
TEST_F(Recording, AWinnerIsStampedOnlyFromAnEntrantRecordAndACachedCode) {
    const auto entrant_image = [](std::int32_t e) {
        return tvn2::play::match::slot_stats +
               static_cast<std::uint32_t>(e * static_cast<std::int32_t>(s12::entrant_bytes)) + s12::entrant_image;
    };
    constexpr std::uint32_t cached = 3, past = tvn2::play::glyph_count;
    write_u16(tvn2::active_ids + 2 * cached, 0x1234);
    write_u8(tvn2::active_variants + cached, 2);
    write_u16(tvn2::active_ids + 2 * past, 0x4321);
    write_u8(tvn2::active_variants + past, 6);
    write_u8(tvn2::frontend::shell::user_record_choice, 0);
    const auto recorded = [&](std::uint32_t outcome, std::uint8_t flags) {
        write_u8(row(0) + pg::row::flags, flags);
        write_u16(row(0) + s12::row::winner, 0x0707);
        write_u8(row(0) + s12::row::mark, 9);
        v0(func_80155710, {outcome});
        return read_bytes(row(0) + s12::row::outcome, 6);
    };
    struct Case {
        const char* name;
        std::uint32_t outcome, image;
        bool stamped;
    };
    for (const Case c :
         {Case{"entrant 1", 1, cached, true}, Case{"entrant 4", 4, cached, true}, Case{"outcome 0", 0, cached, false},
          Case{"outcome 6", 6, cached, false}, Case{"outcome 9", 9, cached, false},
          Case{"image word 40", 1, past, false}, Case{"image word -1", 1, 0xFFFFFFFFu, false}}) {
        for (std::int32_t e = -1; e < 9; ++e) {
            write_u32(entrant_image(e), c.image);
        }
        const std::vector<std::uint8_t> plain = recorded(c.outcome, 0);
        const std::vector<std::uint8_t> row25 = recorded(c.outcome, 2);
        if (c.stamped) {
            EXPECT_EQ(read_u16(row(0) + s12::row::winner), 0x1234u) << c.name;
            EXPECT_EQ(read_u8(row(0) + s12::row::mark), 3u) << c.name; // variant 2, +1
        } else {
            EXPECT_EQ(row25, plain) << c.name;
        }
    }
}

TEST_F(Recording, CountersStopAtFortyNineAndADrawCountsForBothSides) {
    write_u8(pg::singles_results + pg::result::wins, 49);
    EXPECT_EQ(v0(func_801551DC, {row(0), 1}), 0u);
    EXPECT_EQ(counter(0, pg::result::wins), 49u);
    EXPECT_EQ(counter(1, pg::result::losses), 1u);
    EXPECT_EQ(v0(func_801551DC, {row(0), 3}), 0u);
    EXPECT_EQ(counter(0, pg::result::draws), 1u);
    EXPECT_EQ(counter(1, pg::result::draws), 1u);
    // The chosen character's side counts into its own record too.
    write_u8(row(0) + pg::row::controls + 1, 0x10);
    EXPECT_EQ(v0(func_801551DC, {row(0), 2}), 1u);
    EXPECT_EQ(read_u8(pg::own_singles + pg::result::wins), 1u);
}

TEST_F(Recording, AnUnrankedParticipantsCountersAreNotWritten) {
    write_u16(row(0) + pg::row::codes + 2, static_cast<std::uint16_t>(code(99)));
    const auto pairs = read_bytes(pg::pairs, 12);
    EXPECT_EQ(v0(func_801551DC, {row(0), 3}), 0u);
    EXPECT_EQ(counter(0, pg::result::draws), 1u);
    EXPECT_EQ(read_bytes(pg::pairs, 12), pairs); // place 40's record would lie on the pair ranking
}

TEST_F(Recording, OutcomeZeroRecordsNothingButPicksTheFirstOpenRowsSet) {
    write_u16(tvn2::frontend::shell::mode_half, 1);
    write_u8(tvn2::progress_record::start_byte, 1);
    EXPECT_EQ(s32v(func_80158FBC, {0}), 12);
    EXPECT_EQ(read_u8(row(0) + s12::row::outcome + 3), 0u);
    EXPECT_EQ(choice(), 0x000Du);
    EXPECT_EQ(read_u16(s12::focus), 10u);
    // With the chosen character in that row the set is 14.
    write_u8(row(0) + pg::row::controls, 0x10);
    EXPECT_EQ(s32v(func_80158FBC, {0}), 12);
    EXPECT_EQ(choice(), 0x000Eu);
}

TEST_F(Recording, ANegativeTemplateValueLeavesItsRowEmpty) {
    write_u16(s12::templates, 0xFFFF);
    write_u16(s12::templates + 2, 2);
    write_u8(tvn2::menu::setup::selection_match + 2, 0x21);
    write_u8(row(0) + pg::row::flags, 0x55);
    write_u8(row(0) + s12::row::mark, 3);
    EXPECT_EQ(v0(func_80154E88, {4}), 0u);
    EXPECT_EQ(read_u8(row(0) + pg::row::flags), 0u);
    EXPECT_EQ(read_u8(row(0) + s12::row::mark), 0u);
    EXPECT_EQ(read_u8(row(1) + pg::row::flags), 0x21u);
    // A template field of 8 uses template 10.
    write_u32(pg::stage_flags + 4 * 4, 8u << 12);
    EXPECT_EQ(v0(func_80154E88, {4}), 100u);
}

} // namespace
