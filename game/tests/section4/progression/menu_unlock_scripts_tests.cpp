// The unlock condition scripts, hand-assembled: each case runs one script through the
// interpreter over participants 10 and 11 (12 and 13 in the four-participant form), and the
// character property walk over the set-up entries.
#include "support/progression_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_progression.h"
#include "tvn2/play/match_words.h"

#include "quorix/sections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

namespace pg = tvn2::menu::progress;
namespace play = tvn2::play;
using namespace tvn2::menu;
using Bytes = std::vector<std::uint8_t>;

// Each flag gets its own 0x100 bytes here, so flag 5 puts its script at 0x80530500 and a script
// must stay within 256 bytes to keep clear of the next flag's.
constexpr std::uint32_t script_area = 0x80530000u;
constexpr std::uint32_t profiles = 0x80540000u;
constexpr std::uint32_t groups = tvn2::character_group_table; // MemberGroupTable, 56-byte groups
constexpr std::uint32_t with_property = 10;                   // the one index whose character has the property

// The character property reader: set for index 10's profile only.
void property_reader(std::uint8_t*, GuestContext* ctx) {
    const auto at = static_cast<std::uint32_t>(ctx->r4);
    ctx->r2 = at == profiles + tvn2::profile_bytes * with_property + tvn2::profile_fields50 ? 1 : 0;
}

// Holds the guest state that the cases start from: four slot codes, one group with members, and a
// host function standing in for the property read. Tests then overwrite mode, counts and
// controllers in place, so the order of statements within a test matters.
class UnlockScripts : public tvn2_test::ProgressionTest {
protected:
    void SetUp() override {
        ProgressionTest::SetUp();
        // The reader recognises index 10 by an address computed from this base, so the block
        // pointer has to agree with `profiles`.
        write_u32(tvn2::profile_block, profiles);
        quorix::add_loaded_function(tvn2::frontend_read_field50, property_reader);
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u32(play::slot_codes + 4 * k, code(10 + k));
        }
        // Indexes 10, 11 and 13 are in group 4; 12 in none (group 0).
        for (const std::uint16_t x : {10, 11, 13}) {
            // Appends to group 4: the member count is a halfword at 0x20, and members are 4 bytes
            // apart with the index at +2. The third pass reads n = 2, writes 13 at offset 10 and
            // leaves a count of 3. Eight members fit before the list would reach the count.
            const std::uint16_t n = read_u16(groups + 56 * 4 + 0x20);
            write_u16(groups + 56 * 4 + 4 * n + 2, x);
            write_u16(groups + 56 * 4 + 0x20, static_cast<std::uint16_t>(n + 1));
        }
    }
    // Stores the script, points the flag's table entry at it and runs the interpreter. The signed
    // cast lets a script that runs through to its end compare as -1, while 0 and 1 are results
    // settled earlier. Bytes of a longer previous script can remain behind a shorter one, so each
    // script carries its own closing 0.
    std::int32_t run(const Bytes& script, std::uint32_t occasion = 0, std::uint32_t flag = 5) {
        const std::uint32_t at = script_area + 0x100 * flag;
        write_bytes(at, script);
        write_u32(pg::unlock_scripts + 4 * flag, at);
        return static_cast<std::int32_t>(v0(func_801564A4, {flag, occasion}));
    }
    // Ids past the given list keep their earlier values; only the count says how many are in use.
    void entries(std::initializer_list<std::int16_t> codes) {
        std::uint32_t i = 0;
        for (const std::int16_t c : codes) {
            write_u16(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * i++ + entry::id,
                      static_cast<std::uint16_t>(c));
        }
        write_u16(tvn2::frontend::shell::member_count, static_cast<std::uint16_t>(codes.size()));
    }
};

TEST_F(UnlockScripts, HandAssembledScripts) {
    struct Case {
        const char* what;
        std::uint16_t mode;
        Bytes script;
        std::int32_t want;
    };
    // In {18, 27, 0} the 27 would give 0 if it ran as an opcode, so -1 shows it was consumed as an
    // operand. Group items are one above the group number, as 0 ends a list: item 5 is group 4 and
    // item 1 is group 0. In {22, 5, 0xFF, 22, 0, 10, 0} the 0 after the escape pair closes the
    // list, so the matching 10 is never reached.
    const Case cases[] = {
        {"a lone end", 2, {0}, -1},
        {"opcode 27", 2, {27, 0}, 0},
        {"operation 18 skips its operand", 2, {18, 27, 0}, -1},
        {"operation 16, empty list, n = 0", 2, {16, 0, 0}, 1},
        {"operation 16, empty list, n = 1", 2, {16, 1, 0}, 0},
        {"single item", 2, {22, 7, 10, 0}, 1},
        {"single item of W1 only", 2, {22, 11, 0}, 0},
        {"pair in order", 2, {9, 10, 11, 0}, 1},
        {"pair in the other order", 2, {9, 11, 10, 0}, 1},
        {"slots 2 and 3 are empty in the two-participant form", 2, {9, 12, 13, 0}, 0},
        {"slots 2 and 3 in the four-participant form", 0x22, {9, 13, 12, 0}, 1},
        {"empty list", 2, {22, 0}, 0},
        {"an escape changes the kind", 2, {22, 0xFF, 23, 11, 10, 0}, 1},
        {"a list ending on an escape pair ends there", 2, {22, 5, 0xFF, 22, 0, 10, 0}, 0},
        {"the byte after an escape is an item", 2, {22, 0xFF, 22, 0xFF, 10, 0}, 1},
        {"group list over W0 and W1", 2, {12, 5, 0}, 1},
        {"group list over four, W2 in no group", 0x22, {12, 5, 0}, 0},
        {"group list over four, W2 in group 0", 0x22, {12, 5, 0xFF, 24, 1, 0}, 1},
        {"operation 1: mode kind", 2, {1, 2, 22, 10, 0}, 1},
        {"operation 1: another kind fails", 2, {1, 1, 22, 10, 0}, 0},
        {"operation 1 in kind 1 puts the progression's character in W0", 1, {1, 1, 22, 20, 0}, 1},
        {"... for the rest of the script", 1, {1, 1, 10, 21, 0}, 1},
        {"operation 4 before 3 compares with 0", 2, {4, 0, 0}, -1},
        {"operation 4 before 3, another value", 2, {4, 7, 0}, 0},
        {"operation 2", 2, {2, 0x02, 2, 0x40, 0}, 0},
        {"operation 17 with no entries passes", 2, {17, 0}, -1},
        {"operation 26: W0 has the property", 2, {26, 0}, 0},
    };
    // 20 and 21 differ from all four slot codes, so a match on 20 can only come from the
    // progression's own character.
    write_u16(pg::character, static_cast<std::uint16_t>(code(20)));
    write_u16(pg::partner, static_cast<std::uint16_t>(code(21)));
    write_u16(tvn2::frontend::shell::member_count, 0);
    // The last case needs W0 to be index 10 again after the kind 1 cases put 20 there, so the
    // interpreter has to reload its words from the slots on each run.
    for (const Case& c : cases) {
        write_u16(tvn2::frontend::shell::mode_half, c.mode);
        EXPECT_EQ(run(c.script), c.want) << c.what;
    }
    // A group item matches a slot without a participant (W0 = 0 for an unlisted code).
    write_u16(tvn2::frontend::shell::mode_half, 2);
    EXPECT_EQ(run({24, 9, 0}), 0);
    // This takes the participant out of slot 0 for good, so it has to follow every case that
    // relies on W0 being 10.
    write_u32(play::slot_codes, 0x0777);
    EXPECT_EQ(run({24, 9, 0}), 1);
}

TEST_F(UnlockScripts, TheStageValueComesFromTheOccasion) {
    // The two stages differ so that operation 4 reveals which one operation 3 loaded: on occasion
    // 2, operand 1 yields 7 and operand 2 yields 6. Operand 2 on occasion 1 fails at once with 0.
    write_u8(pg::stage, 7);
    write_u8(pg::previous_stage, 6);
    struct Case {
        std::uint32_t occasion;
        Bytes script;
        std::int32_t want;
    };
    const Case cases[] = {
        {1, {3, 1, 4, 7, 0}, -1}, {2, {3, 1, 4, 7, 0}, -1}, {2, {3, 2, 4, 6, 0}, -1},
        {2, {3, 2, 4, 7, 0}, 0},  {1, {3, 2, 0}, 0},        {6, {3, 6, 4, 7, 0}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.script, c.occasion), c.want) << c.occasion << " " << int(c.script[1]);
    }
}

TEST_F(UnlockScripts, MatchCountsAndTheSlotsControllers) {
    write_u16(tvn2::frontend::shell::mode_half, 2);
    write_u16(pg::singles_matches, 3);
    write_u16(pg::pair_matches, 4);
    // With no item kind given, both counts are added: 3 + 4 = 7 meets 7 but not 8.
    EXPECT_EQ(run({15, 7, 0, 0}), 1);
    EXPECT_EQ(run({15, 8, 0, 0}), 0);
    // Kind 10 (single items): slot 0 needs a controller and 3 matches, slot 1 its own.
    write_u32(play::slot_controllers, 1);
    EXPECT_EQ(run({15, 3, 10, 10, 0}), 1);
    EXPECT_EQ(run({15, 4, 10, 10, 0}), 0);
    EXPECT_EQ(run({15, 4, 10, 11, 0}), 0); // slot 1 has no controller
    // Only this word changes between the two runs of the same script, which pins the earlier 0 on
    // the missing controller and not on the count of 4.
    write_u32(play::slot_controllers + 4, 2);
    EXPECT_EQ(run({15, 4, 10, 11, 0}), 1);
    EXPECT_EQ(run({15, 4, 10, 0}), 0);
    // Operation 14: the outcome code, then W1 in W0 when outcome number 1 names the second slot.
    write_u32(tvn2::menu::last_outcome_code, 9);
    write_u32(tvn2::menu::music_slot_selector, 1);
    EXPECT_EQ(run({14, 9, 10, 11, 0}), 1);
    EXPECT_EQ(run({14, 8, 10, 11, 0}), 0);
    // The outcome code still matches here, so the 0 shows that operation 14 also requires a
    // controller on the slot it picks.
    write_u32(play::slot_controllers + 4, 0);
    EXPECT_EQ(run({14, 9, 10, 11, 0}), 0);
}

TEST_F(UnlockScripts, ThePropertyWalkCoversTheEntriesInUseOnce) {
    write_u16(tvn2::frontend::shell::mode_half, 2);
    entries({});
    // An argument of -1 asks for the walk over the entries, while any other code is tested by
    // itself. The result is 0 when the property is found and -1 when it is not.
    EXPECT_EQ(v0(func_80156404, {0xFFFFFFFFu}), 0xFFFFFFFFu);
    EXPECT_EQ(v0(func_80156404, {code(with_property)}), 0u);
    EXPECT_EQ(v0(func_80156404, {code(11)}), 0xFFFFFFFFu);
    // A cleared entry (-1) inside the walk is not walked again.
    entries({static_cast<std::int16_t>(code(11)), -1, static_cast<std::int16_t>(code(with_property))});
    EXPECT_EQ(v0(func_80156404, {0xFFFFFFFFu}), 0u);
    EXPECT_EQ(run({17, 0}), 0);
    // The third entry still holds index 10, but a count of 2 stops the walk before it. Doubling to
    // 4 in mode 0x22 brings it back into range.
    write_u16(tvn2::frontend::shell::member_count, 2);
    EXPECT_EQ(v0(func_80156404, {0xFFFFFFFFu}), 0xFFFFFFFFu);
    EXPECT_EQ(run({17, 0}), -1);
    // Pairs double the count; a count past the table stops at its 50 entries.
    write_u16(tvn2::frontend::shell::mode_half, 0x22);
    EXPECT_EQ(v0(func_80156404, {0xFFFFFFFFu}), 0u);
    write_u16(tvn2::frontend::shell::member_count, 0x7FFF);
    EXPECT_EQ(v0(func_80156404, {0xFFFFFFFFu}), 0u);
}

TEST_F(UnlockScripts, AScriptAtTheEndOfGuestMemoryEndsThere) {
    write_u16(tvn2::frontend::shell::mode_half, 2);
    // A script whose table entry points at the last readable byte, and one that points nowhere.
    write_u32(pg::unlock_scripts + 4 * 7, 0x9FFFFFFFu);
    write_u8(0x9FFFFFFFu, 11);
    // Opcode 11 is read, and the unreadable byte after it counts as the end, giving 0 like the
    // empty list {22, 0}. An unreadable first byte gives -1, like a lone end.
    EXPECT_EQ(v0(func_801564A4, {7, 0}), 0u);
    write_u32(pg::unlock_scripts + 4 * 7, 0x00001000u);
    EXPECT_EQ(v0(func_801564A4, {7, 0}), 0xFFFFFFFFu);
}

} // namespace
