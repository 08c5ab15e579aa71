// Match outcomes: the outcome number by format, the outcome record (history row and counters kept
// in the save), the simulated match from a seeded random seed with its four-slot play-out, and
// the entrants' tally rows and result matrix.
#include "support/menu_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_save.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_results.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"

#include "quorix/sections.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using namespace tvn2::menu;
namespace oc = tvn2::menu::outcomes;
namespace sim = tvn2::menu::simulation;
namespace rs = tvn2::menu::results;
namespace play = tvn2::play;

// What the save routines of the counter block saw: the block at the load and its contents and the
// bytes past it at the store.
struct SaveCalls {
    // Guest addresses of the counter block. Zero means that the routine was not called, which the
    // failed-allocation test relies on.
    std::uint32_t loaded = 0, stored = 0;
    std::vector<std::uint8_t> counters, past_at_load, past_at_store;
    // Three halfwords that load_counters plants at the start of the counter record preset_index,
    // so that a test can begin from counts other than zero.
    std::array<std::int16_t, 3> preset{};
    std::uint32_t preset_index = 0;
};
// Global because the replacement routines are plain functions and have no fixture to reach. SetUp
// resets it.
SaveCalls save_calls;
constexpr std::uint32_t past_bytes = 160;

std::vector<std::uint8_t> bytes_at(const std::uint8_t* rdram, std::uint32_t a, std::uint32_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        v[i] = tvn2::lbu(rdram, a + i);
    }
    return v;
}
// Takes the place of the load from the save. The block address arrives in r4, the first argument.
// The whole block is cleared before the preset goes in, so the counts after a record depend on
// nothing left in the heap.
void load_counters(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t block = static_cast<std::uint32_t>(ctx->r4);
    save_calls.loaded = block;
    for (std::uint32_t i = 0; i < oc::counter_block_bytes; ++i) {
        tvn2::sb(rdram, block + i, 0);
    }
    for (std::uint32_t k = 0; k < 3; ++k) {
        tvn2::sh(rdram, block + oc::counter_bytes * save_calls.preset_index + 2 * k,
                 static_cast<std::uint16_t>(save_calls.preset[k]));
    }
    // Taken before the caller updates any counter. Comparing it with the same window at the store
    // shows a write that runs past the end of the block.
    save_calls.past_at_load = bytes_at(rdram, block + oc::counter_block_bytes, past_bytes);
}
// Takes the place of the store to the save. The contents are copied out here because the caller
// frees the block afterwards, so a test could not read them from guest memory later.
void store_counters(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t block = static_cast<std::uint32_t>(ctx->r4);
    save_calls.stored = block;
    save_calls.counters = bytes_at(rdram, block, oc::counter_block_bytes);
    save_calls.past_at_store = bytes_at(rdram, block + oc::counter_block_bytes, past_bytes);
}

class Outcomes : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // The global outlives each test, so without this a block address from an earlier test
        // would look like a call made in this one.
        save_calls = SaveCalls{};
        quorix::add_loaded_function(oc::load_counters, load_counters);
        quorix::add_loaded_function(oc::store_counters, store_counters);
    }
    // Character code `code` at CharacterCodeList index i.
    void character(std::uint32_t i, std::uint16_t code) {
        // Records lie 0x40 bytes apart, so index 5 has its record at 0x80500140. The list holds
        // only the pointer; the code that a slot is matched against is the id inside the record.
        const std::uint32_t record = 0x80500000u + 0x40u * i;
        write_u32(tvn2::character_code_list + 4 * i, record);
        write_u16(record + tvn2::static_record::id, code);
    }
    // Joins two big-endian bytes of the stored copy: 0x00 and 0x63 give 99. The copy is empty
    // until store_counters has run, so a record must have been stored before this is called.
    std::int16_t counter(std::uint32_t index, std::uint32_t field) const {
        const std::size_t at = oc::counter_bytes * index + field;
        return static_cast<std::int16_t>(save_calls.counters[at] << 8 | save_calls.counters[at + 1]);
    }
    std::uint32_t history_row(std::uint32_t r) const { return tvn2::fesave::entry_records + oc::history_row_bytes * r; }
    std::uint32_t number() { return v0(func_8014E994); }
};

TEST_F(Outcomes, NumberByFormat) {
    struct Case {
        std::uint16_t mode;
        std::uint32_t flags, number;
    };
    // Under 0x40 the lowest set bit gives the number: 0x006 has bits 1 and 2 and gives 2. Under
    // 0x80 the low two bits of the number name the entrant and the bits above tell how it came
    // about: 0x011 gives 5 and 0x022 gives 10, whose low bits are 1 and 2. The 0x82 row shows that
    // the low bits of the mode do not change the format.
    const Case cases[] = {
        {0x00, 0, 0},      {0x80, 0, 0},      {0x00, 0x300, 1},  {0x00, 0x100, 2},  {0x20, 0x001, 3},
        {0x10, 0x001, 1},  {0x10, 0x002, 2},  {0x10, 0x200, 3},  {0x40, 0x006, 2},  {0x40, 0x004, 3},
        {0x40, 0x008, 4},  {0x40, 0x010, 5},  {0x80, 0x001, 1},  {0x80, 0x011, 5},  {0x80, 0x022, 10},
        {0x80, 0x044, 15}, {0x80, 0x070, 15}, {0x80, 0x010, 15}, {0x80, 0x008, 15}, {0x82, 0x031, 5},
    };
    for (const Case& c : cases) {
        write_u16(tvn2::frontend::shell::mode_half, c.mode);
        write_u32(tvn2::play::match::result_flags, c.flags);
        EXPECT_EQ(number(), c.number) << std::hex << c.mode << " " << c.flags;
    }
}

TEST_F(Outcomes, RecordPutsTheMatchFirstInTheHistoryAndCountsItsEntrants) {
    write_u16(tvn2::frontend::shell::mode_half, 2); // two entrants
    character(5, 0x123);
    write_u32(play::slot_codes, 0x123);
    write_u32(play::slot_codes + 4, 0xD05); // a Controller Pak character: index 119, past the records
    write_u32(play::slot_variants, 2);
    write_u32(play::slot_variants + 4, 3);
    // With 99, 3 and 1 the first counter is already at its ceiling, so the win recorded below must
    // leave it alone.
    save_calls.preset = {99, 3, 1};
    save_calls.preset_index = 5;
    // One mark byte in the first row and in each of the last two shows where a row ends up after
    // the shift.
    write_u8(history_row(0), 0xA0);
    write_u8(history_row(23), 0xB3);
    write_u8(history_row(24), 0xB4);
    // One block is allocated and freed before the live count is read, so anything the heap does on
    // its first use is already part of the baseline.
    const std::uint32_t probe = v0(func_80000898, {0x100});
    call(func_80000A00, {probe});
    const std::uint32_t live = read_u32(tvn2::heap_live_count);

    call(func_8014E0F4, {1}); // the first entrant came out first: classes 0 and 1
    // Stops the test here if the load did not run, since counter() would otherwise index an empty
    // copy.
    ASSERT_NE(save_calls.loaded, 0u);
    EXPECT_EQ(save_calls.stored, save_calls.loaded);
    EXPECT_EQ(read_u32(tvn2::heap_live_count), live); // the block is freed again
    // Rows moved down one: the old row 23 is row 24, the old row 24 gone.
    EXPECT_EQ(read_u8(history_row(1)), 0xA0u);
    EXPECT_EQ(read_u8(history_row(24)), 0xB3u);
    EXPECT_EQ(read_u16(history_row(0) + oc::history::codes), 0x123u);
    EXPECT_EQ(read_u16(history_row(0) + oc::history::codes + 2), 0xD05u);
    EXPECT_EQ(read_u8(history_row(0) + oc::history::variants), 2u);
    EXPECT_EQ(read_u8(history_row(0) + oc::history::variants + 1), 3u);
    EXPECT_EQ(read_u8(history_row(0) + oc::history::format), 0u);
    EXPECT_EQ(read_u8(history_row(0) + oc::history::record + 3), 1u); // the outcome's pair-record form
    // The counter at 99 stays at 99; the sum and share follow.
    EXPECT_EQ(counter(5, oc::counter::first), 99);
    EXPECT_EQ(counter(5, oc::counter::second), 3);
    // 99 + 3 + 1. A first counter that had gone on to 100 would give 104.
    EXPECT_EQ(counter(5, oc::counter::sum), 103);
    // Integer division: 9900 / 103 is 96. A count of 100 out of 104 would also give 96, so it is
    // the sum above, not the share, that proves the ceiling.
    EXPECT_EQ(counter(5, oc::counter::share), 99 * 100 / 103);
    // The Controller Pak character's index updates no counter, and nothing past the block changes.
    EXPECT_EQ(save_calls.past_at_store, save_calls.past_at_load);
}

TEST_F(Outcomes, AFailedAllocationLeavesTheHistoryAndTheSaveAlone) {
    write_u16(tvn2::frontend::shell::mode_half, 2);
    write_u8(history_row(0), 0xA0);
    // Take the heap until a block of the counters' size no longer fits.
    std::vector<std::uint32_t> taken;
    // Sizes halve from 0x10000 down to 0x100, so the smaller blocks fill the gaps that the larger
    // ones leave. The limit of 4096 per size keeps the loop finite, and the assertion after it
    // checks that the heap really is too full.
    for (std::uint32_t size = 0x10000; size >= 0x100; size /= 2) {
        for (int i = 0; i < 4096; ++i) {
            const std::uint32_t b = v0(func_80000898, {size});
            if (b == 0) {
                break;
            }
            taken.push_back(b);
        }
    }
    ASSERT_EQ(v0(func_80000898, {oc::counter_block_bytes}), 0u);
    call(func_8014E0F4, {1});
    // Zero shows that the load was not even tried. The history rows below show that the shift had
    // not begun either, as row 1 did not receive the mark of row 0.
    EXPECT_EQ(save_calls.loaded, 0u);
    EXPECT_EQ(save_calls.stored, 0u);
    EXPECT_EQ(read_u8(history_row(0)), 0xA0u);
    EXPECT_EQ(read_u8(history_row(1)), 0u);
    for (const std::uint32_t b : taken) {
        call(func_80000A00, {b});
    }
}

TEST_F(Outcomes, ThreeEntrantRecordUsesTheLowBitsOfTheNumber) {
    write_u16(tvn2::frontend::shell::mode_half, 0x82);
    for (std::uint32_t k = 0; k < 3; ++k) {
        character(10 + k, static_cast<std::uint16_t>(0x200 + k));
        write_u32(play::slot_codes + 4 * k, 0x200 + k);
    }
    struct Case {
        std::uint32_t o;
        std::array<std::uint32_t, 3> classes;
    };
    // Outcomes 1, 5, 9 and 13 share the low bits 1 and so the same classes. 15 has low bits 3 and
    // puts the third entrant first; 4 has low bits 0 and puts all three in class 2.
    for (const Case& c : {Case{1, {0, 1, 1}}, Case{5, {0, 1, 1}}, Case{9, {0, 1, 1}}, Case{13, {0, 1, 1}},
                          Case{2, {1, 0, 1}}, Case{15, {1, 1, 0}}, Case{4, {2, 2, 2}}}) {
        call(func_8014E0F4, {c.o});
        EXPECT_EQ(read_u8(history_row(0) + oc::history::format), 3u);
        for (std::uint32_t k = 0; k < 3; ++k) {
            // A class picks one of the three leading halfwords: class 2 is byte offset 4. The
            // count is exactly 1 in each case because load_counters clears the block on every
            // call.
            EXPECT_EQ(counter(10 + k, 2 * c.classes[k]), 1) << c.o << " entrant " << k;
            EXPECT_EQ(counter(10 + k, oc::counter::sum), 1) << c.o << " entrant " << k;
        }
    }
}

TEST_F(Outcomes, TwoAgainstTwoRecordCountsFourEntrants) {
    write_u16(tvn2::frontend::shell::mode_half, 0x22);
    for (std::uint32_t k = 0; k < 4; ++k) {
        character(20 + k, static_cast<std::uint16_t>(0x300 + k));
        write_u32(play::slot_codes + 4 * k, 0x300 + k);
    }
    call(func_8014E0F4, {1});
    EXPECT_EQ(read_u8(history_row(0) + oc::history::format), 1u);
    for (std::uint32_t k = 0; k < 4; ++k) {
        // Outcome 1 goes to the side of slots 0 and 1. With one match counted, the share is 1 *
        // 100 / 1 for them and 0 for the other side.
        EXPECT_EQ(counter(20 + k, k < 2 ? oc::counter::first : oc::counter::second), 1) << k;
        EXPECT_EQ(counter(20 + k, oc::counter::share), k < 2 ? 100 : 0) << k;
    }
}

// Adds to the outcome fixture the tables that the simulated match draws from. With identical
// candidates, the finish does not depend on which one the seed picks.
class Simulation : public Outcomes {
protected:
    void SetUp() override {
        Outcomes::SetUp();
        for (std::uint32_t i = 0; i < 9; ++i) {
            write_u8(sim::finish_candidates + i, 1); // every candidate is the 0x10 rule's 0x1000
            write_u8(sim::finish_candidates_timed + i, 1);
        }
        write_u8(sim::time_bytes, 3);
        write_u16(tvn2::play::match::result_entry_count, 1);
    }
    // The first seed from `from` on whose first draw modulo m is r.
    std::uint32_t seed_with(std::uint32_t m, std::uint32_t r, std::uint32_t from = 1) {
        // The search has no upper limit, so r must be below m or it does not end.
        for (std::uint32_t s = from;; ++s) {
            tvn2_test::seed_random(rdram, s);
            if (v0(func_80032050) % m == r) {
                return s;
            }
        }
    }
    // Seeds again on each call, so the draws that seed_with used up do not count and the
    // simulation's first draw is the one that was searched for.
    std::uint32_t simulate(std::uint32_t seed) {
        tvn2_test::seed_random(rdram, seed);
        return v0(func_8014EAD8);
    }
};

TEST_F(Simulation, FormatEightyWithThreeGivesFifteenBeforeTheFinish) {
    write_u16(tvn2::frontend::shell::mode_half, 0x82);
    write_u32(play::match_mode_word, 0x10);
    // A first draw of 3 out of four becomes 0xF, the same 15 that the number test expects for the
    // third entrant. Mode word 0x10 then lets a candidate add 0x1000.
    simulate(seed_with(4, 3));
    EXPECT_EQ(read_u32(sim::outcome_copy), 0xFu | 0x1000u);
    EXPECT_EQ(read_u32(tvn2::play::match::result_flags), 0xFu | 0x1000u);
}

TEST_F(Simulation, TwoSideOutcomeOfEightHundredNeverWalksTheCandidates) {
    write_u16(tvn2::frontend::shell::mode_half, 2);
    write_u8(tvn2::play::option_bytes, 1); // eleven values: side C can win
    write_u32(play::match_mode_word, 0x10);
    write_u32(play::match_rule_word, 0x20000);
    int found = 0;
    for (std::uint32_t s = 1; s < 400 && found < 3; ++s) {
        simulate(s);
        const std::uint32_t w = read_u32(sim::outcome_copy);
        if ((w & 0x800u) != 0) {
            // 0x800 together with 0x4000.
            EXPECT_EQ(w, 0x4800u) << s;                 // no 0x1000 from the candidates
            EXPECT_EQ(read_u16(sim::time_minutes), 3u); // 0x4000: the whole time
            EXPECT_EQ(read_u16(sim::time_seconds), 0u);
            ++found;
        } else {
            EXPECT_NE(w & 0x1000u, 0u) << s; // any other outcome takes a candidate
        }
    }
    // Guards against a loop that passes without having met the 0x800 case.
    EXPECT_EQ(found, 3);
}

TEST_F(Simulation, EndMarkerEndsAsExactlyEightHundred) {
    write_u16(tvn2::frontend::shell::mode_half, 0x82);
    write_u32(play::match_mode_word, 0); // no candidate's condition holds
    for (const std::uint32_t seed : {1u, 2u, 77u}) {
        simulate(seed);
        // The whole word is compared, so outcome bits from the first draw may not survive: a
        // leftover 0xF would read 0x80F.
        EXPECT_EQ(read_u32(sim::outcome_copy), 0x800u) << seed;
    }
}

TEST_F(Simulation, TheCopyIsTakenBeforeThePartnerBits) {
    write_u16(tvn2::frontend::shell::mode_half, 0x82);
    write_u32(play::match_mode_word, 0x210);
    write_u32(play::slot_codes + 8, 0x123); // no partner of slot 0's character (index 0)
    simulate(5);
    const std::uint32_t copy = read_u32(sim::outcome_copy);
    EXPECT_EQ(copy & 0x600000u, 0u);
    // The flags differ from the copy by 0x400000 alone, so that bit was set after the copy was
    // taken.
    EXPECT_EQ(read_u32(tvn2::play::match::result_flags), copy | 0x400000u);
}

TEST_F(Simulation, TimeByteOfOneGivesTheWholeMinute) {
    write_u16(tvn2::frontend::shell::mode_half, 0x82);
    write_u32(play::match_mode_word, 0); // outcome 0x800: neither 0x4000 nor 0x400
    write_u8(sim::time_bytes, 1);
    simulate(9);
    // With a byte of 1 the range 60 .. 60v - 1 would run from 60 to 59 and hold no value, so the
    // time is one full minute whatever the seed.
    EXPECT_EQ(read_u16(sim::time_minutes), 1u);
    EXPECT_EQ(read_u16(sim::time_seconds), 0u);
    EXPECT_EQ(read_u8(sim::minutes_byte), 1u);
    // Otherwise the time is drawn from 60 .. 60v - 1.
    write_u8(sim::time_bytes, 3);
    for (std::uint32_t s = 1; s < 20; ++s) {
        simulate(s);
        const std::uint32_t t = 60u * read_u16(sim::time_minutes) + read_u16(sim::time_seconds);
        EXPECT_GE(t, 60u);
        EXPECT_LT(t, 180u);
    }
}

TEST_F(Simulation, ResultTellsWhetherAControllerDrivesAnEntrant) {
    struct Case {
        std::uint16_t mode;
        std::uint32_t code, controller, result;
    };
    // The first row meets every condition and gives -1. Each later row changes one thing, the
    // mode, the controller or the code, and that alone brings the result to 0.
    for (const Case& c : {Case{2, 5, 1, 0xFFFFFFFFu}, Case{7, 5, 1, 0}, Case{2, 5, 0, 0}, Case{2, 0, 1, 0}}) {
        write_u16(tvn2::frontend::shell::mode_half, c.mode);
        write_u32(play::slot_codes + 12, c.code);
        write_u32(play::slot_controllers + 12, c.controller);
        EXPECT_EQ(simulate(3), c.result) << c.mode << " " << c.code << " " << c.controller;
    }
}

TEST_F(Simulation, FourSlotPlayOutLeavesOneEntrantStanding) {
    write_u16(tvn2::frontend::shell::mode_half, 0x42);
    write_u32(setup_side_word, 4); // N
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u32(sim::start_words + 4 * k, k);
        write_u32(play::slot_controllers + 4 * k, 1);
    }
    for (const std::uint32_t seed : {1u, 8u, 1234u}) {
        simulate(seed);
        // 4 is no slot, so the assertion below fails if every entrant was taken out.
        std::uint32_t eliminations = 0, standing = 4;
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint32_t e = tvn2::play::match::slot_stats + sim::entrant_bytes * k;
            const std::uint32_t taken = read_u8(e + sim::entrant::taken0) + read_u8(e + sim::entrant::taken1);
            eliminations += taken;
            if (taken == 0) {
                standing = k;
            }
            // With N = 4 this is member k, the last one that each slot brings in.
            EXPECT_EQ(read_u32(e + sim::entrant::last_member), k) << seed; // N - 4 + k
        }
        EXPECT_EQ(eliminations, 3u) << seed; // three passes
        ASSERT_LT(standing, 4u) << seed;
        // The flags are rewritten to the survivor's bit alone: slot 2 standing gives 4.
        EXPECT_EQ(read_u32(tvn2::play::match::result_flags), 1u << standing) << seed;
    }
    // With every start word at N or above no entrant can be drawn: no pass, the outcome stays.
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u32(sim::start_words + 4 * k, 9);
    }
    simulate(1);
    EXPECT_EQ(read_u8(tvn2::play::match::slot_stats + sim::entrant::taken0), 0u);
    EXPECT_EQ(read_u32(tvn2::play::match::result_flags) & 0xF, read_u32(sim::outcome_copy) & 0xF);
}

TEST_F(Outcomes, TallyRowsAndMatrixFromTheEntrantRecords) {
    const std::uint32_t e0 = tvn2::play::match::slot_stats, e1 = e0 + sim::entrant_bytes;
    write_u8(e0 + 0, 1);
    write_u8(e0 + 1, 1);
    write_u8(e0 + 0x0C, 33); // 2000 x 33 wraps past 65535
    write_u8(e0 + 0x0D, 1);
    write_u8(e0 + 0x17, 7);
    write_u8(e0 + 0x16, 4);
    write_u8(e1 + 0, 1); // one flag only
    // Four rows of 11 words. The fill pattern makes a word that was left alone distinguishable
    // from one written as zero.
    for (std::uint32_t w = 0; w < 44; ++w) {
        write_u32(rs::matrix + 4 * w, 0x55555555u);
    }
    write_u32(tvn2::play::match::result_flags, 1); // entrant 0 came out first
    call(func_8014F49C);
    const std::uint32_t row0 = rs::tally_rows;
    EXPECT_EQ(read_u16(row0 + 0x18), 33u);
    EXPECT_EQ(read_u16(row0 + 0x10), 4u); // record byte +0x16
    // 66000 + 1000 is 67000, which keeps only 1464 in 16 bits. The counter wraps and does not stop
    // at its maximum.
    EXPECT_EQ(read_u16(row0 + 0x2C), static_cast<std::uint16_t>(2000u * 33u + 1000u));
    EXPECT_EQ(read_u16(row0 + 0x2E), 700u);
    EXPECT_EQ(read_u16(row0 + 0x30), 3000u);
    EXPECT_EQ(read_u16(row0 + rs::tally_row_bytes + 0x30), 0u);
    // Entrant 0: words 0-9 marked, its own word -1; entrant 1: only its own word.
    EXPECT_EQ(read_u32(rs::matrix), 0xFFFFFFFFu);
    for (std::uint32_t j = 1; j < 10; ++j) {
        EXPECT_EQ(read_u32(rs::matrix + 4 * j), 0x01000000u) << j;
    }
    EXPECT_EQ(read_u32(rs::matrix + 40), 0x55555555u); // word 10 is never written
    EXPECT_EQ(read_u32(rs::matrix + 44), 0x55555555u);
    // Row 1 begins 44 bytes in, and its own word is word 1. Word 0 beside it keeps the pattern, as
    // entrant 1 has just one of the two flags.
    EXPECT_EQ(read_u32(rs::matrix + 44 + 4), 0xFFFFFFFFu);
}

} // namespace
