// The participant records' layout where records abut, the section-5 fixture's slots and data,
// and the contracts of the play-fake table that other tests rely on.
#include "tvn2/game_functions.h"
#include "tvn2_testing/play_fixture.h"

#include "quorix/sections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace {

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::PlayFixture;
namespace sf = tvn2::play::slot_field;

// Passing slot_count as the index gives the address just past the last record, so this and the
// similar checks below pin both the base and the record size.
static_assert(actor_slot(slot_count) == 0x8016D0A0u, "ActorSlots end at the opponent-record pointer word");
static_assert(sf::counted_actions + 4 == actor_slot_size, "the last ActorSlot field ends the record");
static_assert(sf::animation_record + animation_field::size <= 0x2E4, "the AnimationRecord ends before the move");
static_assert(actor_control(slot_count) == 0x8016C138u, "ActorControls end at the untimed MatchClock");
static_assert(control_field::held_previous + 2 == actor_control_size, "the last ActorControl field ends it");
static_assert(actor_control(slot_count) <= actor_slots, "ActorControls lie below the ActorSlots");
static_assert(participant_profile(slot_count) == 0x8009C4A0u, "profiles end at the move value table");
// Pool values take 2 bytes each; running past this bound would overwrite the animation copies.
static_assert(pool_values + 2 * pool_size <= animation_id_copies, "the random pool ends before the animation copies");
static_assert(look_angles == animation_id_copies + 2 * slot_count, "look angles follow the animation copies");
static_assert(animation_option_words == look_angles + look_angles_size * slot_count,
              "the option words follow the look angles");
// The tenth constant is 8 bytes wide, so its end is its address plus 8.
static_assert(look_constant(10) + 8 <= animation_limit_table, "C1-C10 end before the animation limit table");
static_assert(angle_factor::rotated_placement + 8 == ellipse_constant::units_to_radians,
              "the ellipse constants follow the angle factors");

class PlayFixtureTests : public PlayFixture {};

TEST_F(PlayFixtureTests, SlotsAndDataAreInPlace) {
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(read_u16(slot(k) + sf::slot_number), k);
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(slot(k) + sf::in_use)), 0);
        // Profiles are 60 bytes apart: slot 3's is at 0x8009C464, and one more step reaches
        // 0x8009C4A0, the end asserted above.
        EXPECT_EQ(read_u32(slot(k) + sf::profile), 0x8009C3B0u + 60 * k);
        EXPECT_EQ(read_u32(slot(k) + sf::pose_array), 0x80175150u + 400 * k);
    }
    EXPECT_NE(read_u8(pause_close_byte), 0);
    // The two factors must be reciprocals, so converting an angle there and back leaves it
    // unchanged.
    EXPECT_DOUBLE_EQ(read_f64(angle_factor::units_to_radians) * read_f64(angle_factor::radians_to_units), 1.0);
}

TEST_F(PlayFixtureTests, FakeTableIsOrderedAndInstalled) {
    std::set<std::uint32_t> seen;
    std::uint32_t last = 0;
    for (const tvn2_testing::FakeRow& f : tvn2_testing::play_fake_table()) {
        // Strictly greater, so a repeated address fails as well as one out of order; starting from
        // 0 also rejects a zero address in the first row.
        EXPECT_GT(f.vram, last) << f.name;
        last = f.vram;
        // The address must resolve to this row's own entry, which shows that the fake is the
        // function bound there.
        EXPECT_EQ(quorix::lookup_loaded_function(f.vram), f.entry) << f.name;
    }
}

TEST_F(PlayFixtureTests, FakesFollowTheirContractsUntilScripted) {
    // Hurt factor: 50.0 in meter states 0x0C, else the factor of the index.
    write_f32(slot(2) + 0x2A4 + 12, 12.5f);
    quorix_testing::GuestCall c(rdram);
    // Index 3 selects the float 12 bytes into the factors at +0x2A4, the one written above.
    EXPECT_EQ(c.call(get_function(routine::hurt_factor), {slot(2), 3}).f0, 12.5f);
    // 0x04 is one of the two bits in 0x0C, and one is enough to override the stored 12.5.
    write_u8(slot(2) + 0x6F, 0x04);
    EXPECT_EQ(c.call(get_function(routine::hurt_factor), {slot(2), 3}).f0, 50.0f);
    // Queues a single floating-point answer. The next call uses it up, and the one after falls
    // back to 50.0 because the state byte is still 0x04.
    fakes().script_f0(routine::hurt_factor, {1.0f});
    EXPECT_EQ(c.call(get_function(routine::hurt_factor), {slot(2), 3}).f0, 1.0f);
    EXPECT_EQ(c.call(get_function(routine::hurt_factor), {slot(2), 3}).f0, 50.0f);
    // Scripted calls are logged too: two before the script, one answered by it and one after.
    EXPECT_EQ(fakes().calls_to(routine::hurt_factor).size(), 4u);

    // Slot points: -1 for an empty slot; a scripted answer replaces the contract's once.
    write_u32(slot(1) + sf::points, 7);
    empty_slot(3);
    EXPECT_EQ(c.call(get_function(0x801286C0u), {1}).v0, 7);
    EXPECT_EQ(c.call(get_function(0x801286C0u), {3}).v0, -1);
    // Integer answers are scripted with script and come back in v0. The slot's stored points are
    // untouched, so the following call reads 7 again.
    fakes().script(0x801286C0u, {42});
    EXPECT_EQ(c.call(get_function(0x801286C0u), {1}).v0, 42);
    EXPECT_EQ(c.call(get_function(0x801286C0u), {1}).v0, 7);
}

} // namespace
