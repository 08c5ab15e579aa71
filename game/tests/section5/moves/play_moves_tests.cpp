// A participant's moves in the 3D play overlay: binding, counters, the target switch and the
// reach probe; the profile unpacking; the exchange resolver and the landing; move placement and
// contact; the effect elements.
#include "tvn2/arena.h"
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/reports.h"
#include "tvn2_cartridge_data/asset_rom.h"
#include "tvn2_testing/action_harness.h"

#include "guestos/external_messages.h"
#include "guestos/os_device_routines.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix_testing/child_process.h"
#include "quorix_testing/rom_builder.h"
#include "tvn2/main_segment.h"
#include "tvn2/play/play_mode.h"
#include "tvn2/text.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::ActionHarness;
namespace sf = tvn2::play::slot_field;
namespace mf = tvn2::play::move_field;
namespace df = tvn2::play::descriptor_field;
namespace ef = tvn2::play::element_field;

class PlayMoves : public ActionHarness {
protected:
    std::uint32_t counter(std::uint32_t kind, std::uint32_t k) const {
        return read_u16(move_stat_counters + 8 * kind + 2 * k);
    }
    // The ActionContext with acting slot a and opponent d.
    std::uint32_t context(std::uint32_t a, std::uint32_t d) {
        write_u32(action_context + context_field::actor, slot(a).address());
        write_u32(action_context + context_field::opponent_actor, slot(d).address());
        write_u32(action_context + context_field::slot, a);
        return action_context;
    }
    void give_move(std::uint32_t k, std::int16_t kind, std::uint32_t flags) {
        const std::uint32_t d = 0x80600000u + 0x40u * k;
        tvn2::sh(rdram, tvn2::RecordAt<tvn2::play::MoveDescriptor>{d} + df::kind, static_cast<std::uint16_t>(kind));
        tvn2::sw(rdram, tvn2::RecordAt<tvn2::play::MoveDescriptor>{d} + df::flags, flags);
        write_u32(slot(k) + mf::descriptor, d);
    }
    std::uint32_t u16_of(std::uint32_t k, SlotField<2> f) const { return read_u16(slot(k) + f); }
};

// --- Moves ---------------------------------------------------------------------------------------

TEST_F(PlayMoves, CountersCountTheirKindAndStopAtTheTop) {
    write_u16(move_stat_counters + 8 * 1 + 2 * 2, 0xFFFF);
    EXPECT_EQ(run(func_800FA338, {slot(2), 1}).v0, 0x10000u);
    EXPECT_EQ(counter(1, 2), 0xFFFFu);
    EXPECT_EQ(run(func_800FA338, {slot(2), 0}).v0, 1u);
    EXPECT_EQ(run(func_800FA338, {slot(2), 2}).v0, 1u);
    for (const std::uint32_t kind : {3u, 0xFFFFFFFFu}) {
        run(func_800FA338, {slot(2), kind});
    }
    EXPECT_EQ(counter(0, 2), 1u);
    EXPECT_EQ(counter(1, 2), 0xFFFFu);
    EXPECT_EQ(counter(2, 2), 1u);
    run(func_800FA2FC, {2});
    EXPECT_EQ(counter(0, 2) + counter(1, 2) + counter(2, 2), 0u);
}

TEST_F(PlayMoves, BindingCopiesTheEntryAndMarksHandlerFlags) {
    const std::uint32_t k = move_entry(1, 71);
    write_u16(move_animation_index_table + 2 * k, 0x1234);
    write_u16(move_variant_selector_table + 2 * k, 0x0567);
    tvn2::sw(rdram, slot_move(1, 71) + df::flags, move_flag::bound_mark);
    tvn2::sh(rdram, participant_profile(0) + profile_field::marked_second, 71);
    write_u16(slot(0) + sf::handler_flags, 0xFFF0);
    const auto r = run(func_800FA104, {slot(0), 1, 71});
    EXPECT_EQ(r.v0, 0xFFF7u);
    EXPECT_EQ(read_u8(slot(0) + mf::table_slot), 1u);
    EXPECT_EQ(read_u32(slot(0) + mf::descriptor), slot_move(1, 71).address());
    EXPECT_EQ(u16_of(0, mf::animation), 0x1234u);
    EXPECT_EQ(u16_of(0, mf::selector), 0x0567u);

    // A table slot outside the four rows (a guest byte, 0x80 read as -128 by its callers) names no
    // descriptor: the move stays as it was.
    for (const std::uint32_t t : {4u, 0xFFFFFF80u}) {
        const auto kept = run(func_800FA104, {slot(0), t, 71});
        EXPECT_EQ(kept.v0, 0xFFF7u) << t;
        EXPECT_EQ(read_u8(slot(0) + mf::table_slot), 1u) << t;
        EXPECT_EQ(read_u32(slot(0) + mf::descriptor), slot_move(1, 71).address()) << t;
    }

    // A shared bind keeps the previous animation entry and selector.
    run(func_800FA2D8, {slot(0), 12});
    EXPECT_EQ(u16_of(0, mf::index), 12u);
    EXPECT_EQ(read_u32(slot(0) + mf::descriptor), shared_move_table + 32 * 12);
    EXPECT_EQ(u16_of(0, mf::animation), 0x1234u);
    EXPECT_EQ(u16_of(0, mf::selector), 0x0567u);
    EXPECT_EQ(read_u8(slot(0) + mf::table_slot), 0u);
}

TEST_F(PlayMoves, ReceiverVariantReadsTheRowsTwoBitEntry) {
    // Selector 6 is entry 2 of byte 1: bits 3-2.
    write_u16(slot(0) + mf::selector, 6);
    write_u16(slot(0) + mf::index, 100);
    struct Case {
        std::uint8_t row;
        std::uint32_t expected;
    };
    write_u8(move_variant_table + 1, 0x08);           // row 0: entry 2 = 2
    write_u8(move_variant_table + 720 * 5 + 1, 0x0C); // row 5: entry 2 = 3
    for (const Case c : {Case{0, 103}, Case{5, 104}, Case{6, 103}, Case{15, 103}}) {
        tvn2::sb(rdram, participant_profile(1) + profile_field::variant_row, c.row);
        EXPECT_EQ(run(func_800FA230, {slot(0), slot(1), 0}).v0, c.expected) << int(c.row);
    }
}

TEST_F(PlayMoves, TargetSwitchSkipsTheTargetAndThePairMate) {
    put_reference_point(0, 0, 0);
    put_reference_point(1, 10, 0);
    put_reference_point(2, 20, 0);
    put_reference_point(3, 30, 0);
    write_u32(slot(0) + sf::faced, 1);
    write_u32(slot(0) + sf::pair_mate, 2);
    EXPECT_EQ(v0(func_800FA04C, {slot(0), 0}), 0);
    EXPECT_EQ(v0(func_800FA04C, {slot(0), 1}), 1);
    EXPECT_EQ(read_u32(slot(0) + sf::faced), 3u);
    write_u32(slot(0) + sf::faced, 1);
    empty_slot(3);
    EXPECT_EQ(v0(func_800FA04C, {slot(0), 1}), 0);
    EXPECT_EQ(read_u32(slot(0) + sf::faced), 1u);
}

TEST_F(PlayMoves, ReachProbeGroupStepWithoutAnimationsLeavesZero) {
    write_u32(reach_probe_step, 11);
    write_u32(reach_table + 120 + 0x58, bits(5.0f));
    write_u16(reach_table + 120 + 0x5C, 9);
    EXPECT_EQ(v0(func_800FA3BC, {1}), 0);
    EXPECT_EQ(read_f32(reach_table + 120 + 0x58), 0.0f);
    EXPECT_EQ(read_u16(reach_table + 120 + 0x5C), 0u);
    EXPECT_EQ(read_u32(reach_probe_step), 12u);
    EXPECT_EQ(read_u16(tvn2::event_sound_switch), 1u);
    write_u32(reach_probe_step, 16);
    EXPECT_EQ(v0(func_800FA3BC, {1}), 1);
    EXPECT_EQ(read_u32(reach_probe_step), 0u);
}

// --- Profiles ------------------------------------------------------------------------------------

TEST_F(PlayMoves, ProfileStreamUnpacksMostSignificantBitFirst) {
    struct Field {
        std::uint32_t offset, width, size;
    };
    const Field fields[] = {{0x00, 3, 1}, {0x01, 4, 1},  {0x02, 3, 1},  {0x03, 4, 1},  {0x04, 4, 1},  {0x05, 3, 1},
                            {0x06, 3, 1}, {0x07, 3, 1},  {0x08, 5, 1},  {0x09, 4, 1},  {0x0A, 4, 1},  {0x0B, 4, 1},
                            {0x0C, 4, 1}, {0x0D, 4, 1},  {0x0E, 4, 1},  {0x0F, 4, 1},  {0x10, 4, 1},  {0x11, 4, 1},
                            {0x12, 4, 1}, {0x13, 4, 1},  {0x14, 3, 1},  {0x15, 5, 1},  {0x16, 3, 1},  {0x17, 3, 1},
                            {0x18, 4, 1}, {0x19, 3, 1},  {0x1A, 3, 1},  {0x1C, 9, 2},  {0x1E, 4, 1},  {0x1F, 4, 1},
                            {0x20, 9, 2}, {0x22, 4, 1},  {0x23, 3, 1},  {0x24, 3, 1},  {0x25, 4, 1},  {0x26, 4, 1},
                            {0x27, 3, 1}, {0x28, 12, 2}, {0x2A, 12, 2}, {0x2C, 12, 2}, {0x2E, 12, 2}, {0x30, 32, 4},
                            {0x34, 1, 4}, {0x38, 1, 2}};
    std::vector<bool> bits_out;
    std::vector<std::uint64_t> values;
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const Field& f = fields[i];
        // Top bit set and a pattern below it, so a reversed or shifted read shows.
        const std::uint64_t v = (1ull << (f.width - 1)) | (i & ((1ull << (f.width - 1)) - 1));
        values.push_back(v);
        for (std::uint32_t b = f.width; b-- > 0;) {
            bits_out.push_back(((v >> b) & 1u) != 0);
        }
        total += f.width;
    }
    EXPECT_EQ(total, 229u);
    constexpr std::uint32_t stream = 0x80610000u;
    for (std::size_t i = 0; i < bits_out.size(); ++i) {
        if (bits_out[i]) {
            write_u8(
                stream + static_cast<std::uint32_t>(i / 8),
                static_cast<std::uint8_t>(read_u8(stream + static_cast<std::uint32_t>(i / 8)) | (0x80u >> (i % 8))));
        }
    }
    run(func_8014CFC0, {2, stream});
    const std::uint32_t p = participant_profile(2).address();
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const Field& f = fields[i];
        const std::uint64_t got = f.size == 1   ? read_u8(p + f.offset)
                                  : f.size == 2 ? read_u16(p + f.offset)
                                                : read_u32(p + f.offset);
        EXPECT_EQ(got, values[i]) << "field +" << std::hex << f.offset;
    }
}

// --- Exchange and landing --------------------------------------------------------------------------

TEST_F(PlayMoves, ExchangeResolverChoosesThePairActions) {
    struct Case {
        std::uint8_t posture;
        std::int16_t kind;
        std::uint32_t flags;
        std::int16_t a_action, d_action;
        const char* what;
    };
    const Case cases[] = {
        {16, 120, 0x1E00, 96, 97, "posture 16 beats kind and flags"},
        {17, 0, 0, 96, 97, "posture 17 with no move"},
        {6, 0, 0, 84, 85, "posture 6 without a kind locks the pair"},
        {6, 120, 0, 88, 89, "posture 6 with a kind goes the normal way"},
        {0, 120, 0x0400, 75, 76, "counter flags beat kind 120"},
        {0, 120, 0x0200, 77, 78, "counter bit 9 gives the second pair"},
        {0, 190, 0, 35, 1, "kind 190 moves the doer only"},
        {0, 192, 0, 7, 1, "kind 192 moves the doer only"},
        {0, 183, 0, 109, 110, "kinds 180-203"},
        {0, 74, 0, 104, 105, "a grapple kind without reversal right"},
        {0, 140, 0, 104, 105, "another kind without reversal right"},
    };
    for (const Case& c : cases) {
        for (std::uint32_t k : {0u, 1u}) {
            write_u16(slot(k) + sf::action, 1);
        }
        write_u8(slot(0) + sf::animation_record + animation_field::posture, c.posture);
        give_move(0, c.kind, c.flags);
        EXPECT_EQ(v0(func_800FA8B8, {context(0, 1)}), 1) << c.what;
        EXPECT_EQ(action_of(0), c.a_action) << c.what;
        EXPECT_EQ(action_of(1), c.d_action) << c.what;
    }
    give_move(0, 0, 0);
    write_u8(slot(0) + sf::animation_record + animation_field::posture, 0);
    EXPECT_EQ(v0(func_800FA8B8, {context(0, 1)}), 0);
}

TEST_F(PlayMoves, LockSetsFramesTimersAndGrip) {
    write_u8(slot(0) + sf::animation_record + animation_field::posture, 6);
    give_move(0, 0, 0);
    write_u32(slot(1) + sf::flag_word, 0x0005);
    run(func_800FA8B8, {context(0, 1)});
    EXPECT_EQ(phase_of(0), 2);
    EXPECT_EQ(phase_of(1), 2);
    EXPECT_EQ(read_u32(slot(0) + sf::flag_word), 0x884u);
    EXPECT_EQ(read_u16(slot(0) + sf::work_counter), 210u);
    EXPECT_EQ(read_u32(slot(1) + sf::flag_word), 0u);
    EXPECT_EQ(u16_of(0, sf::update_flags) & 0x11u, 0x10u);
}

TEST_F(PlayMoves, NoReversalRightNeverRebindsToTheReversalMove) {
    tvn2::sw(rdram, slot_move(0, 74) + df::flags, move_flag::reversible);
    for (const std::int16_t kind : {73, 77, 80}) {
        give_move(0, kind, 0);
        tvn2::sw(rdram, participant_profile(1) + move_profile::style, 0);
        run(func_800FA8B8, {context(0, 1)});
        const std::int16_t m = static_cast<std::int16_t>(u16_of(0, mf::index));
        EXPECT_GE(m, kind >= 77 ? 77 : 73) << kind;
        EXPECT_LE(m, kind >= 77 ? 80 : 76) << kind;
    }
    // With the right and a successful test, D reverses: D acts as the doer of 104.
    give_move(0, 73, 0);
    tvn2::sw(rdram, participant_profile(1) + move_profile::style, move_profile::may_reverse);
    tvn2::sw(rdram, slot_move(0, 161) + df::flags, move_flag::reversible);
    // The move drawn (0: move 73), then the reversal test (equal meters 2: a chance of 800).
    ASSERT_TRUE(script_pool({0, 800}));
    run(func_800FA8B8, {context(0, 1)});
    EXPECT_EQ(pool_draws(), 2);
    EXPECT_EQ(u16_of(0, mf::index), 161u);
    EXPECT_EQ(u16_of(1, mf::index), 162u);
    EXPECT_EQ(action_of(1), 104);
    EXPECT_EQ(action_of(0), 105);
    EXPECT_EQ(read_u8(slot(1) + sf::escape_bits), 2u);
}

TEST_F(PlayMoves, LandingActsOnlyAtTheLastFrames) {
    for (const std::int16_t left : {2, 1, 0, -3}) {
        write_u16(slot(0) + sf::action, 9);
        write_u16(slot(0) + sf::frames_left, static_cast<std::uint16_t>(left));
        write_u32(slot(0) + sf::link_first, 2);
        const std::int32_t r = v0(func_801409B0, {context(0, 1), 0});
        EXPECT_EQ(r, left > 1 ? 0 : 1) << left;
        EXPECT_EQ(action_of(0), left > 1 ? 9 : 51) << left;
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + sf::link_first)), left > 1 ? 2 : -1) << left;
    }
}

TEST_F(PlayMoves, LandingKeepsOnlyOptionBit9AndStopsAfterTheResolver) {
    write_u16(slot(0) + sf::action_options, 0xFFFF);
    run(func_801409B0, {context(0, 1), 0});
    EXPECT_EQ(u16_of(0, sf::action_options), 0x0200u);

    // Bit 10 with a decided exchange: no count and no resting action after the resolver's pair.
    write_u8(slot(0) + sf::animation_record + animation_field::posture, 16);
    const std::uint32_t before = counter(0, 0);
    EXPECT_EQ(v0(func_801409B0, {context(0, 1), 0x0480}), 1);
    EXPECT_EQ(action_of(0), 96);
    EXPECT_EQ(counter(0, 0), before);
    EXPECT_EQ(read_u32(slot(0) + sf::link_first), 1u); // the pair's link stays

    // A shared bind and the count use the same index bits; bit 8 counts for D.
    write_u8(slot(0) + sf::animation_record + animation_field::posture, 0);
    write_u8(shared_descriptor_indexes + 2, 40);
    run(func_801409B0, {context(0, 1), 0x01C2});
    EXPECT_EQ(u16_of(0, mf::index), 40u);
    EXPECT_EQ(counter(2, 1), 1u);
}

// --- Placement and contact ---------------------------------------------------------------------------

TEST_F(PlayMoves, PlacementFramesReachAndClamp) {
    write_u32(slot(0) + mf::descriptor, 0x80600000u);
    tvn2::sh(rdram, tvn2::RecordAt<tvn2::play::MoveDescriptor>{0x80600000u} + df::reach, 10);
    tvn2::sb(rdram, tvn2::RecordAt<tvn2::play::MoveDescriptor>{0x80600000u} + df::target_joint, 1);
    write_u32(reach_class_factors, bits(1.0f)); // reach 20
    put_reference_point(0, 0, 0);
    put_reference_point(1, 0, 50);
    // Marks equal and reversed both give one frame.
    for (const auto& marks : {std::pair<int, int>{7, 7}, std::pair<int, int>{9, 4}}) {
        write_u8(slot(0) + sf::animation_record + animation_field::mark_12, static_cast<std::uint8_t>(marks.first));
        write_u8(slot(0) + sf::animation_record + animation_field::mark_13, static_cast<std::uint8_t>(marks.second));
        run(func_80149894, {slot(0), slot(1)});
        EXPECT_EQ(read_u16(slot(0) + sf::glide_counter), 1u);
    }
    // Beyond the reach: the target lies at the reach, along the heading to the receiver (+z).
    EXPECT_EQ(read_u8(slot(0) + sf::contact_bits), 0x41u);
    EXPECT_NEAR(read_f32(slot(0) + sf::grip_point[2]), 20.0f, 1e-4f);
    EXPECT_NEAR(read_f32(slot(0) + sf::grip_point[0]), 0.0f, 1e-4f);

    // m = 269 against base 0 (class 7): a difference of 227 stays, 228 is clamped to 227.
    write_u16(slot(0) + mf::index, 269);
    write_u16(slot(0) + sf::state_flags, 0x40);
    struct Case {
        std::int32_t heading, expected;
    };
    for (const Case c : {Case{227, 227}, Case{228, 227}, Case{-228, -227}, Case{-227, -227}}) {
        const float r = 50.0f;
        const double t = (c.heading + (c.heading > 0 ? 0.5 : -0.5)) * 2.0 * 3.14159265358979323846 / 4096.0;
        put_reference_point(1, static_cast<float>(r * std::sin(t)), static_cast<float>(r * std::cos(t)));
        run(func_80149894, {slot(0), slot(1)});
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + sf::goal_heading)),
                  c.expected + 2048 > 2047 ? c.expected - 2048 : c.expected + 2048)
            << c.heading;
    }
}

TEST_F(PlayMoves, ContactWithThePairMateGoesStraightToTheHit) {
    write_u16(slot(0) + mf::index, 273);
    write_u32(slot(0) + sf::pair_mate, 2);
    write_u32(slot(2) + sf::faced, 3);
    write_u16(slot(2) + sf::action, 5);
    // Move 273 strikes by class 10, whose candidates lack +0x5C bits 0x205: slot 1 is left out.
    make_reachable(0, 2);
    make_reachable(0, 1);
    write_u16(slot(1) + sf::state_flags, 0x0208);
    EXPECT_EQ(v0(func_8014A3DC, {slot(0), slot(1), 0}), 1);
    EXPECT_EQ(read_u32(slot(2) + sf::holder), 0u);
    EXPECT_EQ(read_u32(slot(2) + sf::faced), 3u); // the pair-mate keeps its target
    EXPECT_EQ(action_of(2), 48);                  // no follow-up started
}

TEST_F(PlayMoves, ContactCode11RestoresTheStretchedBits) {
    write_u16(slot(0) + mf::index, 274);
    write_u8(slot(1) + sf::hold_bits, 1);
    write_u16(slot(1) + sf::state_flags, 0x0200); // set before: stays set
    for (const std::uint32_t faced : {2u, 0xFFFFFFFFu}) {
        write_u32(slot(1) + sf::faced, faced);
        write_u16(slot(2) + sf::state_flags, 0);
        EXPECT_EQ(v0(func_8014A3DC, {slot(0), slot(1), 0}), 0);
        EXPECT_EQ(read_u16(slot(1) + sf::state_flags), 0x0200u);
        EXPECT_EQ(read_u16(slot(2) + sf::state_flags), 0u);
    }
}

TEST_F(PlayMoves, PlacementTurnsByIntegerPartsOfTheRemainingAngle) {
    write_u32(slot(0) + mf::descriptor, 0x80600000u);
    write_u8(slot(0) + sf::animation_record + animation_field::mark_12, 0);
    write_u8(slot(0) + sf::animation_record + animation_field::mark_13, 20);
    write_u8(slot(0) + sf::animation_record + animation_field::mark_end, 30);
    write_u8(slot(0) + sf::contact_bits, 0x40);
    write_u16(slot(0) + sf::turn_frames, 6);
    write_u32(slot(0) + sf::goal_heading, 5);
    put_heading(0, 0);
    std::vector<std::int32_t> headings;
    for (int f = 0; f < 6; ++f) {
        run(func_8014A0B0, {slot(0), slot(1), 0});
        headings.push_back(static_cast<std::int32_t>(read_u32(slot(0) + sf::heading)));
    }
    EXPECT_EQ(headings, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(read_u16(slot(0) + sf::turn_frames), 0u);
}

TEST_F(PlayMoves, FollowUpBinderByHeightClass) {
    give_move(0, 0, 0x0800);
    EXPECT_EQ(v0(func_800FB1F4, {context(0, 1)}), 1);
    EXPECT_EQ(action_of(0), 98);
    EXPECT_EQ(action_of(1), 99);
    set_action(0, 5);
    give_move(0, 0, 0x0800);
    write_u16(slot(0) + sf::state_flags, 0x20);
    EXPECT_EQ(v0(func_800FB1F4, {context(0, 1)}), 0);
    EXPECT_EQ(action_of(0), 5);
    EXPECT_EQ(u16_of(0, mf::index), 287u);
    give_move(0, 0, 0);
    EXPECT_EQ(v0(func_800FB1F4, {context(0, 1)}), 0);
}

TEST_F(PlayMoves, PickUpChoiceNeedsTheProfileBit) {
    write_u16(slot(1) + sf::state_flags, 0x0020);
    EXPECT_EQ(v0(func_8014A9FC, {slot(0), slot(1)}), 0);
    tvn2::sw(rdram, participant_profile(0) + move_profile::availability, 0x80);
    EXPECT_EQ(v0(func_8014A9FC, {slot(0), slot(1)}), 263);
    write_u16(slot(1) + sf::state_flags, 0x0220); // stretched out: the second kind
    EXPECT_EQ(v0(func_8014A9FC, {slot(0), slot(1)}), 0);
    tvn2::sw(rdram, participant_profile(0) + move_profile::availability, 0x100);
    EXPECT_EQ(v0(func_8014A9FC, {slot(0), slot(1)}), 264);
}

// A faced word of -1 names no participant: the hit marks nobody, and the hold's move of the held
// participant's faced holder reads as a move without flags, as that of a holder whose move has none.
TEST_F(PlayMoves, AFacedWordOfMinusOneNamesNoParticipant) {
    const SlotView phantom = actor_slot(0xFFFFFFFFu); // where slot -1 would lie
    constexpr std::uint32_t flagged = 0x80640000u;
    tvn2::sw(rdram, tvn2::RecordAt<tvn2::play::MoveDescriptor>{flagged} + df::flags, 0x800000u);
    write_u32(phantom + mf::descriptor, flagged);
    write_u16(phantom + sf::action_work, 0x0100);

    write_u16(slot(1) + sf::action, 72);
    write_u32(slot(1) + sf::faced, 0xFFFFFFFFu);
    run(func_8014A740, {slot(0), slot(1)});
    EXPECT_EQ(read_u16(phantom + sf::action_work), 0x0100);

    tvn2::sw(rdram, participant_profile(0) + move_profile::availability, 0xFFFFFFFFu);
    give_move(2, 0, 0); // a holder whose move has no flags
    for (const std::int16_t action : {75, 76}) {
        write_u16(slot(1) + sf::action, static_cast<std::uint16_t>(action));
        write_u16(slot(1) + sf::state_flags, 0x0008);
        write_u8(slot(1) + sf::hold_bits, 2); // held, the holder is the faced participant
        write_u32(slot(1) + sf::faced, 2);
        const std::int32_t pick_up = v0(func_8014A9FC, {slot(0), slot(1)});
        const std::int32_t code = v0(func_8014C050, {slot(0), slot(1)});
        write_u32(slot(1) + sf::faced, 0xFFFFFFFFu);
        EXPECT_EQ(v0(func_8014A9FC, {slot(0), slot(1)}), pick_up) << action;
        EXPECT_EQ(v0(func_8014C050, {slot(0), slot(1)}), code) << action;
    }
}

// --- Effect elements -----------------------------------------------------------------------------------

class PlayElements : public PlayMoves {
protected:
    void SetUp() override {
        PlayMoves::SetUp();
        run(func_80150580);
        write_f64(element_constant::c1, 0.0);
        write_f64(element_constant::c2, 0.0);
        write_f64(element_constant::c3, 0.0);
        write_f64(element_constant::c4, 0.0);
        write_f64(element_constant::c5, 0.0);
        write_f64(element_constant::c6, 0.0);
    }
    std::uint32_t element(std::uint32_t i) const { return effect_elements + 64 * i; }
    std::int32_t field(std::uint32_t i, std::uint32_t f) const {
        return static_cast<std::int32_t>(read_u32(element(i) + f));
    }
};

TEST_F(PlayElements, AtMostOneElementPerParticipantInPlay) {
    empty_slot(2);
    empty_slot(3);
    EXPECT_EQ(v0(func_801505D8, {slot(0), 0}), 1);
    EXPECT_EQ(v0(func_801505D8, {slot(1), 2}), 1);
    EXPECT_EQ(v0(func_80151554), -1);
    EXPECT_EQ(field(1, ef::holder), 1);
    EXPECT_EQ(read_u8(slot(1) + sf::carrying) & 1u, 1u);
    // Flag 0x04 with profile byte 8 = 0 takes nothing.
    run(func_80150580);
    EXPECT_EQ(v0(func_801505D8, {slot(0), 4}), 0);
    EXPECT_EQ(field(0, ef::kind), -1);
}

TEST_F(PlayElements, DroppedElementFallsSettlesAndIsReleased) {
    for (const bool raised : {false, true}) {
        run(func_80150580);
        ASSERT_EQ(v0(func_801505D8, {slot(0), 2}), 1);
        write_u16(slot(0) + sf::state_flags, raised ? 0x08 : 0);
        write_u8(tvn2::prop_records + prop::owner, 0); // the prop hangs from slot 0
        run(func_801509CC, {slot(0)});
        EXPECT_EQ(read_u8(slot(0) + sf::carrying), 0u);
        EXPECT_EQ(field(0, ef::holder), -1);
        EXPECT_EQ(static_cast<std::int8_t>(read_u8(tvn2::prop_records + prop::owner)), -1); // handed over free
        write_u32(element(0) + ef::block + 4, bits(20.0f));
        write_u32(element(0) + ef::rise, bits(0.0f));
        write_u32(element(0) + ef::angle1, 1100);
        write_u32(element(0) + ef::speed_change, bits(0.0f));
        std::vector<std::int32_t> angles;
        int flat = 0, frames = 0;
        while (field(0, ef::kind) != -1 && frames < 200) {
            run(func_80150738);
            ++frames;
            if (field(0, ef::kind) == -1) {
                break;
            }
            if (read_f32(element(0) + ef::block + 4) == (raised ? 94.0f : 4.0f)) {
                angles.push_back(field(0, ef::angle1));
            }
            if (field(0, ef::rest) > 0) {
                ++flat;
            }
        }
        ASSERT_GE(angles.size(), 10u) << raised;
        // From 1100 toward 2048 in steps of 113, the last one exact.
        EXPECT_EQ(angles[0], 1213);
        EXPECT_EQ(angles[8], 2048);
        EXPECT_EQ(angles[7], 1100 + 8 * 113);
        // Released on the 22nd frame lying flat (rest counts 1..21, then the release frame).
        EXPECT_EQ(flat, 21) << raised;
        EXPECT_EQ(read_u16(element(0) + ef::motion), 0u);
    }
}

TEST_F(PlayElements, HeldPointClampsThePointCount) {
    constexpr std::uint32_t out = 0x80620000u;
    const std::uint32_t points = tvn2::prop_records + 92 + 0x2C;
    put_reference_point(0, 5.0f, -6.0f);
    write_u32(slot(0) + sf::element_index, 1);
    write_f64(element_constant::k3, 0.5);
    for (std::uint32_t j = 0; j < 5; ++j) { // x stored negated; the fifth lies outside the record
        write_u32(points + 12 * j, bits(j < 4 ? -10.0f * static_cast<float>(j + 1) : -1000.0f));
    }
    struct Case {
        std::int8_t count;
        float x, z;
    };
    for (const Case c : {Case{0, 5.0f, -6.0f}, Case{-3, 5.0f, -6.0f}, Case{100, 25.0f, 0.0f}, Case{4, 25.0f, 0.0f}}) {
        write_u8(tvn2::prop_records + 92 + 1, static_cast<std::uint8_t>(c.count));
        run(func_80150D7C, {slot(0), out});
        EXPECT_NEAR(read_f32(out), c.x, 1e-4f) << int(c.count);
        EXPECT_NEAR(read_f32(out + 8), c.z, 1e-4f) << int(c.count);
    }
}

// --- Move sets ------------------------------------------------------------------------------------

// The move-set build on a synthetic ROM: a descriptor pool (file 631) of 16 descriptors whose
// byte +0x00 is their pool index, a pool index table (file 633) of 64 entries (entry a holds
// a % 16), three choice lists and eight candidate lists of four entries (list c, entry e holds
// 8c + e + 1).
class MoveSets : public PlayMoves {
protected:
    static constexpr std::uint32_t lists = 0x80640000u; // the three choice lists, 0x400 apart
    static constexpr std::uint32_t candidates = 0x80650000u;
    static constexpr std::uint32_t stream = 0x80660000u;
    static constexpr std::uint32_t slot_n = 1;

    void SetUp() override {
        PlayMoves::SetUp();
        for (std::uint32_t d = 0; d < 16; ++d) {
            pool_flags[d] = 0;
            pool_byte_0a[d] = 0;
        }
        for (std::uint32_t c = 0; c < 3; ++c) {
            write_u32(tvn2::slot_descriptor_lists + 4 * c, lists + 0x400 * c);
            write_u16(lists + 0x400 * c, 0xFFFF);
        }
        for (std::uint32_t c = 0; c < 8; ++c) {
            write_u32(tvn2::slot_class_values + 4 * c, candidates + 0x10 * c);
            write_u16(tvn2::slot_class_widths + 2 * c, 0);
            for (std::uint32_t e = 0; e < 4; ++e) {
                write_u16(candidates + 0x10 * c + 2 * e, static_cast<std::uint16_t>(8 * c + e + 1));
            }
        }
        for (const std::uint32_t l : {fixed_move_list, derived_move_list, special_flag_list, availability_flag_list}) {
            write_u16(l, 0xFFFF);
        }
    }
    // Writes the ROM with the pool as set up in pool_flags / pool_byte_0a.
    void start_assets() {
        tvn2_testing::AssetTableBuilder assets;
        for (std::uint32_t n = 1; n < descriptor_pool_file; ++n) {
            assets.add_stored({});
        }
        std::vector<std::uint8_t> pool(16 * 32, 0);
        for (std::uint32_t d = 0; d < 16; ++d) {
            pool[32 * d] = static_cast<std::uint8_t>(d);
            pool[32 * d + 0x0A] = pool_byte_0a[d];
            for (std::uint32_t b = 0; b < 4; ++b) {
                pool[32 * d + 0x1C + b] = static_cast<std::uint8_t>(pool_flags[d] >> (24 - 8 * b));
            }
        }
        assets.add_stored(pool);
        assets.add_stored({});
        std::vector<std::uint8_t> index(64 * 2, 0);
        for (std::uint32_t a = 0; a < 64; ++a) {
            index[2 * a + 1] = static_cast<std::uint8_t>(a % 16);
        }
        assets.add_stored(index);
        PlayMoves::start_assets(assets);
    }
    // Choice list `l` (0 default, 1 style 0x2, 2 style 0x4) as {m, c0, c1, c2, c3} entries.
    void choices(std::uint32_t l, std::initializer_list<std::array<std::int16_t, 5>> entries) {
        std::uint32_t at = lists + 0x400 * l;
        for (const auto& e : entries) {
            for (std::uint32_t i = 0; i < 5; ++i) {
                write_u16(at + 2 * i, static_cast<std::uint16_t>(e[i]));
            }
            at += 10;
        }
        write_u16(at, 0xFFFF);
    }
    // The stream of 5-bit choices (flags 2-0, then the candidate number k), MSB first.
    void choice_stream(const std::vector<std::uint8_t>& five_bit_values) {
        std::uint32_t bit = 0;
        for (std::uint32_t i = 0; i < 0x100; ++i) {
            write_u8(stream + i, 0);
        }
        for (const std::uint8_t v : five_bit_values) {
            for (int b = 4; b >= 0; --b, ++bit) {
                if (((v >> b) & 1u) != 0) {
                    write_u8(stream + bit / 8,
                             static_cast<std::uint8_t>(read_u8(stream + bit / 8) | (0x80u >> (bit % 8))));
                }
            }
        }
    }
    void build(std::uint32_t style = 0) {
        tvn2::sw(rdram, participant_profile(slot_n) + move_profile::style, style);
        const std::uint32_t live = read_u32(tvn2::heap_live_count);
        run(func_8014D03C, {slot_n, stream, participant_profile(slot_n).address()});
        EXPECT_EQ(read_u32(tvn2::heap_live_count), live); // both blocks are back
    }
    std::uint32_t animation(std::uint32_t m) const {
        return read_u16(move_animation_index_table + 2 * move_entry(slot_n, m));
    }
    std::uint32_t selector(std::uint32_t m) const {
        return read_u16(move_variant_selector_table + 2 * move_entry(slot_n, m));
    }
    std::uint32_t pool_copy(std::uint32_t m) const { return read_u8(slot_move(slot_n, m).address()); }
    std::uint8_t byte_of(std::uint32_t m, std::uint32_t off) const {
        return read_u8(slot_move(slot_n, m).address() + off);
    }

    std::uint32_t pool_flags[16];
    std::uint8_t pool_byte_0a[16];
};

TEST_F(PlayElements, FlyingElementSpeedsNeverStayAtTheFloor) {
    write_f64(element_constant::c0, 0.5);
    write_u32(element(2) + ef::kind, 8);
    write_u16(element(2) + ef::motion, 0x02);
    write_u32(element(2) + ef::speed, bits(2.0f));
    write_u32(element(2) + ef::speed_change, bits(-1.5f));
    write_u32(element(2) + ef::rise, bits(0.25f));
    write_u32(element(2) + ef::rise_change, bits(0.0f));
    run(func_80150738);
    EXPECT_EQ(read_f32(element(2) + ef::speed), 1.0f); // 0.5 is not above C0
    EXPECT_EQ(read_f32(element(2) + ef::rise), 1.0f);
    EXPECT_NEAR(read_f32(element(2) + ef::block + 8), 2.0f, 1e-5f); // moved along angle 0 (+z)
}

TEST_F(PlayElements, FinishedFlyingElementIsReleasedAndHandedOverFree) {
    write_u32(element(3) + ef::kind, 7);
    write_u32(element(3) + ef::shown, 7);
    // Prop 3 (the element's service record): finished, of type 2, held by slot 1, at (1, 2, 3).
    const std::uint32_t prop3 = tvn2::prop_records + 92 * 3;
    write_u8(prop3 + prop::finished, 1);
    write_u8(prop3 + prop::type, 2);
    write_u8(prop3 + prop::owner, 1);
    for (std::uint32_t i = 0; i < 3; ++i) {
        write_u32(prop3 + prop::world + 4 * i, bits(1.0f + static_cast<float>(i)));
    }
    run(func_80150B6C);
    EXPECT_EQ(field(3, ef::kind), -1);
    // Handed over as free and of no type: the prop is removed, and the element's block takes the
    // place it was left at (x mirrored).
    EXPECT_EQ(static_cast<std::int8_t>(read_u8(prop3 + prop::type)), -1);
    EXPECT_EQ(static_cast<std::int8_t>(read_u8(prop3 + prop::owner)), -1);
    EXPECT_EQ(read_f32(element(3) + ef::block), -1.0f);
    EXPECT_EQ(read_f32(element(3) + ef::block + 4), 2.0f);
    EXPECT_EQ(read_f32(element(3) + ef::block + 8), 3.0f);
}

TEST_F(PlayElements, FetchHandlerPlacesThenShowsTheElement) {
    tvn2::sb(rdram, participant_profile(0) + tvn2::play::profile_field::class_value, 1);
    set_action(0, 30);
    write_u16(slot(0) + sf::work_counter, 1); // the placement arrives at its first frame
    // The fetch test (outcome kind 11): 3000 / (4 - 1) x 1.0 = 1000, a certain chance.
    write_f64(match::outcome_constants + 8 * 3, 3000.0); // Kd
    write_f64(match::outcome_constants + 8 * 4, 1.0);    // Ke
    run(func_8015134C, {context(0, 1)});
    EXPECT_EQ(phase_of(0), 2);
    EXPECT_EQ(read_u16(slot(0) + sf::animation), 7773u);
    ASSERT_EQ(read_u8(slot(0) + sf::carrying) & 1u, 1u);
    EXPECT_EQ(field(0, ef::shown), -1);
    write_u16(slot(0) + sf::frames_left, 0);
    run(func_8015134C, {context(0, 1)});
    EXPECT_EQ(phase_of(0), 3);
    EXPECT_EQ(field(0, ef::shown), field(0, ef::kind));
    write_u16(slot(0) + sf::frames_left, 0);
    run(func_8015134C, {context(0, 1)});
    EXPECT_EQ(action_of(0), 1);
}

TEST_F(MoveSets, ZeroWidthChoiceReadsFiveBitsAndTakesEntry0) {
    start_assets();
    choices(0, {{5, 0, 1, 2, 3}, {6, 4, 5, 6, 7}});
    choice_stream({0b00010, 0b00001}); // list 2 for move 5, list 5 for move 6
    build();
    EXPECT_EQ(animation(5), 17u);
    EXPECT_EQ(selector(5), 1u);
    EXPECT_EQ(pool_copy(5), 1u);
    EXPECT_EQ(animation(6), 41u);
    EXPECT_EQ(selector(6), 9u);
}

TEST_F(MoveSets, ChoiceFlagsSetTheDescriptorBytes) {
    pool_byte_0a[1] = 0;
    pool_byte_0a[9] = 7;
    start_assets();
    struct Case {
        std::uint8_t value;
        std::uint32_t candidate_list;
        std::uint8_t expected_0a;
        bool marked;
    };
    // List 0 entry 0 is animation 1 (descriptor 1, byte 0x0A = 0); list 1 entry 0 is 9 (7).
    for (const Case c : {Case{0b00100, 0, 3, false}, Case{0b00000, 0, 0, false}, Case{0b00101, 1, 7, false},
                         Case{0b00001, 1, 0, false}, Case{0b10000, 0, 0, true}}) {
        choices(0, {{5, 0, 1, 0, 0}});
        choice_stream({c.value});
        build();
        EXPECT_EQ(byte_of(5, 0x0A), c.expected_0a) << int(c.value);
        EXPECT_EQ((tvn2::lw(rdram, slot_move(slot_n, 5) + df::flags) & move_flag::bound_mark) != 0, c.marked)
            << int(c.value);
    }
}

TEST_F(MoveSets, DerivedEntryWithT0FillsOneEntry) {
    start_assets();
    choices(0, {{5, 0, 0, 0, 0}});
    choice_stream({0});
    write_u16(derived_move_list, 5);
    write_u16(derived_move_list + 2, 0);
    write_u16(derived_move_list + 4, 2);
    write_u16(derived_move_list + 6, 5);
    write_u16(derived_move_list + 8, 0xFFFD); // t = -3: three entries
    write_u16(derived_move_list + 10, 1);
    write_u16(derived_move_list + 12, 0xFFFF);
    build();
    EXPECT_EQ(animation(6), 1u + 1u); // the second entry overwrites m + 1
    EXPECT_EQ(animation(7), 1u + 2u);
    EXPECT_EQ(animation(8), 1u + 3u);
    EXPECT_EQ(animation(9), 0u);
}

TEST_F(MoveSets, FollowUpsCoverTheFirst292MovesAndStopAt256) {
    pool_flags[1] = 0x0400;
    start_assets();
    std::vector<std::array<std::int16_t, 5>> all;
    std::vector<std::uint8_t> values;
    std::uint32_t at = lists;
    for (std::int16_t m = 0; m < 292; ++m) {
        for (std::uint32_t i = 0; i < 5; ++i) {
            write_u16(at + 2 * i, static_cast<std::uint16_t>(i == 0 ? m : 0));
        }
        at += 10;
        values.push_back(0);
    }
    write_u16(at, 0xFFFF);
    choice_stream(values);
    build();
    EXPECT_EQ(read_u8(follow_up_index_table + move_entry(slot_n, 255)), 255u);
    EXPECT_EQ(read_u8(follow_up_index_table + move_entry(slot_n, 256)), 0u);
    EXPECT_EQ(animation(547), 2u);
    EXPECT_EQ(read_u8(follow_up_index_table + move_entry(slot_n, 291)), 0u);
}

TEST_F(MoveSets, StyleBit4ChoosesTheThirdListAndEvensOut73To80) {
    start_assets();
    choices(0, {{73, 0, 0, 0, 0}});
    choices(2, {{73, 3, 3, 3, 3}, {74, 0, 0, 0, 0}});
    choice_stream({0, 0});
    for (std::uint32_t e = 0; e < 18; ++e) { // entry 17 sits at 0x801545A6
        write_u16(fixed_move_list + 6 * e, static_cast<std::uint16_t>(e < 17 ? 99 : 100));
        write_u16(fixed_move_list + 6 * e + 2, 2);
        write_u16(fixed_move_list + 6 * e + 4, 1);
    }
    write_u16(fixed_move_list + 6 * 18, 0xFFFF);
    build(0);
    EXPECT_EQ(animation(73), 1u);
    EXPECT_EQ(animation(99), 18u);
    EXPECT_EQ(animation(100), 0u);
    build(0x4);
    for (std::uint32_t m = 73; m <= 80; ++m) {
        EXPECT_EQ(animation(m), 25u) << m;
    }
    EXPECT_EQ(animation(100), 18u);
}

// Each value out of range is a report of the match (which the soaks fail on), once per kind.
TEST_F(MoveSets, OutOfRangeChoicesTakeEntry0) {
    start_assets();
    choices(0, {{600, 0, 0, 0, 0}, {7, 0, 0, 0, 0}});
    choice_stream({0, 0});
    write_u16(candidates, 20000); // past the pool index block
    tvn2::play::start_match_reports();
    const std::uint64_t before = tvn2::play::reports_written();
    build();
    EXPECT_EQ(animation(0), 20000u); // move 600 lands on entry 0
    EXPECT_EQ(selector(7), 0u);      // X[0]
    EXPECT_EQ(pool_copy(7), 0u);
    EXPECT_EQ(tvn2::play::reports_written(), before + 2) << "the move index and the pool index entry";
    build();
    EXPECT_EQ(tvn2::play::reports_written(), before + 2) << "once per match";
}

// A candidate list word that points nowhere in guest memory gives animation 0, whichever entry
// the choice names, and nothing is read there.
TEST_F(MoveSets, ACandidateListOutsideGuestMemoryGivesAnimationZero) {
    start_assets();
    choices(0, {{5, 0, 0, 0, 0}});
    choice_stream({0});
    for (const std::uint32_t list : {0u, 0x7FFFFFF0u, 0xFFFFFFF0u}) {
        write_u32(tvn2::slot_class_values, list);
        build();
        EXPECT_EQ(animation(5), 0u) << std::hex << list;
    }
}

// A choice list word that names no guest memory (0 in a data image that left it out) ends the
// choices at once: the fixed lists still build, and nothing outside guest memory is read.
TEST_F(MoveSets, AChoiceListOutsideGuestMemoryEndsTheChoices) {
    start_assets();
    write_u16(fixed_move_list, 9);
    write_u16(fixed_move_list + 2, 1);
    write_u16(fixed_move_list + 4, 2);
    write_u16(fixed_move_list + 6, 0xFFFF);
    for (const std::uint32_t list : {0u, 0x7FFFFFF6u, 0xA0000000u}) {
        write_u32(tvn2::slot_descriptor_lists, list);
        build();
        EXPECT_EQ(animation(9), 11u) << std::hex << list; // candidate list 1, entry 2
        EXPECT_EQ(animation(5), 0u) << std::hex << list;
    }
}

TEST_F(MoveSets, AChoiceNamesOnlyEntriesOfTheListItPicks) {
    // Move 7 chooses among list 0 (width 0: one entry) and list 3 (width 2: four entries), so its
    // choice reads 2 + 5 bits. Index 3 of list 0 lies past that list: entry 0 is taken; the same
    // index of list 3 is its last entry.
    start_assets();
    write_u16(tvn2::slot_class_widths + 2 * 3, 2);
    struct Case {
        std::uint8_t k;
        std::uint32_t animation;
    };
    for (const Case c : {Case{0, 8 * 0 + 1}, Case{1, 8 * 3 + 3 + 1}}) {
        choices(0, {{7, 0, 3, 0, 0}});
        for (std::uint32_t i = 0; i < 0x10; ++i) {
            write_u8(stream + i, 0);
        }
        const std::uint32_t v = 3u | (static_cast<std::uint32_t>(c.k) << 2); // 7 bits, MSB first
        write_u8(stream, static_cast<std::uint8_t>(v << 1));
        build();
        EXPECT_EQ(animation(7), c.animation) << int(c.k);
    }
}

TEST_F(MoveSets, AHeapWithoutRoomEndsTheSetUpWithAMessage) {
    start_assets();
    ASSERT_NE(run(func_80000898, {0x1F0000}).v0, 0u); // leaves less than the pool's block
    const auto result = quorix_testing::run_in_child([this] {
        run(func_8014D03C, {slot_n, stream, participant_profile(slot_n).address()});
    });
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("has no block of 73696 bytes"), std::string::npos) << result.err;
}

} // namespace
