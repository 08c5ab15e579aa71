// The participant records' layout where records abut, the section-5 fixture's slots and data,
// and the contracts of the play-fake table that other tests rely on.
#include "tvn2/game_functions.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/pair_actions.h"
#include "tvn2/play/screen.h"
#include "tvn2_testing/play_fixture.h"

#include "quorix/sections.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace {

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::PlayFixture;
namespace sf = tvn2::play::slot_field;

// Passing slot_count as the index gives the address one past the last slot. The checks written
// with == demand that the neighbour begins on the next byte, while those with <= accept a gap.
static_assert(actor_slot(slot_count).address() == ai::current_record,
              "ActorSlots end at the opponent-record pointer word");
// The last field is 4 bytes wide at +0x310, so a slot takes 0x314 bytes. A field added after it
// without a new actor_slot_size fails here.
static_assert(sf::counted_actions.offset + 4 == actor_slot_size, "the last ActorSlot field ends the record");
static_assert(sf::animation_record.offset + animation_field::size <= 0x2E4, "the AnimationRecord ends before the move");
static_assert(actor_control(slot_count).address() == match::untimed_clock,
              "ActorControls end at the untimed MatchClock");
static_assert(control_field::held_previous.offset + 2 == actor_control_size, "the last ActorControl field ends it");
static_assert(actor_control(slot_count).address() <= actor_slots, "ActorControls lie below the ActorSlots");
static_assert(participant_profile(slot_count).address() == move_variant_selector_table,
              "profiles end at the move value table");
static_assert(pool_values + 2 * pool_size <= animation_id_copies, "the random pool ends before the animation copies");
static_assert(look_angles == animation_id_copies + 2 * slot_count, "look angles follow the animation copies");
static_assert(animation_option_words == look_angles + look_angles_size * slot_count,
              "the option words follow the look angles");
static_assert(look_constant(10) + 8 <= animation_limit_table, "C1-C10 end before the animation limit table");
// The field and record arithmetic against ends worked out by hand, which no name stands for.
static_assert((actor_slot(2) + sf::state_flags).address() == 0x8016CAD4u, "+0x5C of slot 2");
// Slot 2 begins at 0x8016CA78; adding 0x314 gives slot 3 at 0x8016CD8C, and +0x310 from there is
// this address. The word after it, 0x8016D0A0, is where the slots end.
static_assert((actor_slot(3) + sf::counted_actions).address() == 0x8016D09Cu, "+0x310 of slot 3 is the last word");
static_assert(slot_settings + slot_setting_bytes * slot_count == 0x800980C8u, "four carry-over records");
static_assert(match::slot_stats + match::slot_stats_size * slot_count == 0x8009FD50u, "four stats records");
static_assert(match::stats_field::record_index + 4 == match::slot_stats_size, "the record index ends the stats");
static_assert(ai::records + ai::record_size * slot_count <= actor_slots, "AiRecords lie below the slots");
static_assert(match::tally_rings + match::tally_ring_size * slot_count == pair_position::hold_counters,
              "the tally rings end at the hold counters");
// The extra 4 is one word that lies between the fourth count clock and the match clock.
static_assert(match::match_clock == match::count_clocks + match::clock_size * slot_count + 4,
              "the match clock follows the count clocks");
static_assert(angle_factor::rotated_placement + 8 == ellipse_constant::units_to_radians,
              "the ellipse constants follow the angle factors");

// The empty subclass gives these tests a suite name of their own while they keep the shared
// fixture's set-up.
class PlayFixtureTests : public PlayFixture {};

TEST_F(PlayFixtureTests, SlotsAndDataAreInPlace) {
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(read_u16(slot(k) + sf::slot_number), k);
        // The field is read as signed: 0 is an occupied slot here, since an empty one holds -1.
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(slot(k) + sf::in_use)), 0);
        EXPECT_EQ(read_u32(slot(k) + sf::profile), participant_profile(k).address());
        EXPECT_EQ(read_u32(slot(k) + sf::pose_array), pose_blocks + pose_block_size * k);
    }
    EXPECT_NE(read_u8(pause::close_switch), 0);
    // A factor left at zero would make the product 0, so this also shows that both constants were
    // loaded.
    EXPECT_DOUBLE_EQ(read_f64(angle_factor::units_to_radians) * read_f64(angle_factor::radians_to_units), 1.0);
}

TEST_F(PlayFixtureTests, FakeTableIsOrderedAndInstalled) {
    std::set<std::uint32_t> seen;
    std::uint32_t last = 0;
    for (const tvn2_testing::FakeRow& f : tvn2_testing::play_fake_table()) {
        // The comparison is strict, so a routine listed twice fails as well as one out of order.
        EXPECT_GT(f.vram, last) << f.name;
        last = f.vram;
        EXPECT_EQ(quorix::lookup_loaded_function(f.vram), f.entry) << f.name;
    }
}

TEST_F(PlayFixtureTests, FakesFollowTheirContractsUntilScripted) {
    // Model update: no effect and v0 = 0 unless scripted; a scripted answer replaces the
    // contract's once.
    quorix_testing::GuestCall c(rdram);
    EXPECT_EQ(c.call(get_function(routine::update_model), {slot(0).address()}).v0, 0);
    fakes().script(routine::update_model, {2});
    EXPECT_EQ(c.call(get_function(routine::update_model), {slot(0).address()}).v0, 2);
    EXPECT_EQ(c.call(get_function(routine::update_model), {slot(0).address()}).v0, 0);
    // The log counts calls whether or not a scripted answer was used: one before the script, one
    // that consumed it and one after.
    EXPECT_EQ(fakes().calls_to(routine::update_model).size(), 3u);
}

TEST_F(PlayFixtureTests, APoolScriptSetsTheNextDrawsAndCountsThem) {
    write_u32(random_seed, 0x1234u);
    ASSERT_TRUE(script_pool({7, 999, 500}));
    EXPECT_EQ(pool_draws(), 0);
    EXPECT_EQ(v0(func_8014088C), 7);
    // The chance is inclusive: a draw of 999 fails against 998, while the draw of 500 below passes
    // against 500.
    EXPECT_EQ(v0(func_801408D8, {998}), 0); // 999 is above the chance
    // Chance 0 is answered without taking a value, which leaves 500 for the next call. That is why
    // four calls make three draws.
    EXPECT_EQ(v0(func_801408D8, {0}), 0);   // no draw
    EXPECT_EQ(v0(func_801408D8, {500}), 1);
    EXPECT_EQ(pool_draws(), 3);
}

TEST_F(PlayFixtureTests, APoolScriptThatTakesASlotTwiceIsRefused) {
    write_u32(random_seed, 0x1234u);
    // Kept to show that a refused script leaves the pool's first value as it was. The refusal must
    // both return false and raise exactly one non-fatal failure containing "again"; the macro
    // absorbs that failure, so the test itself passes.
    const std::uint16_t before = read_u16(pool_values);
    // 33 draws over 32 slots must take one slot twice.
    EXPECT_NONFATAL_FAILURE(
        EXPECT_FALSE(script_pool({1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                  18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33})),
        "again");
    EXPECT_EQ(read_u16(pool_values), before);
}

} // namespace
