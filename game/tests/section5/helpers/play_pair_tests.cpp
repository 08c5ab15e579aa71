// Pair-rule tests, pair swap, resting actions, participant tests and the points rule of the 3D
// play overlay: the answers with the rule off and on, the scans and their own slot, the wait
// limit, the opponent follow and scan; the corner, distance and swap paths; the resting action
// by posture, the ring edge, the special-move condition and the points deduction and warning.
#include "tvn2/game_functions.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2/play/screen.h"
#include "tvn2/sound_effects.h"
#include "tvn2_testing/play_fixture.h"
#include "tvn2_testing/ring_motion_fakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::PlayFixture;
namespace sf = tvn2::play::slot_field;

// Record that func_80148BD4 and func_800FB90C take: the words at +0x3C and +0x40 hold the slot
// addresses of the acting participant and its opponent, and the swap tests put the held buttons at
// +0x20.
constexpr std::uint32_t context = 0x80200000u;

// Base fixture for the whole file: slot 0 acts and slot 1 opposes it. It switches no rule on by
// itself, so a test that needs the pair rule has to call rule(true) first.
class PlayPair : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        fakes().install(tvn2_testing::ring_motion_fake_table());
        write_u32(context + 0x3C, slot(0).address());
        write_u32(context + 0x40, slot(1).address());
    }
    // Writes both words whole, so every other bit in them is cleared. The two bits are
    // independent: rule(true, true) keeps the rule on but switches its tests off, which
    // func_801489AC treats differently from rule(false).
    void rule(bool on, bool tests_off = false) {
        write_u32(match_rule_word, on ? pair_rule_bit : 0);
        write_u32(match_mode_word, tests_off ? pair_tests_off_bit : 0);
    }
    // Links two slots both ways by index, not by address. Index 0 is a real mate when slot 1 holds
    // it, but in slot 0 it names the slot itself and counts as having no mate.
    void mates(std::uint32_t a, std::uint32_t b) {
        write_u32(slot(a) + sf::pair_mate, b);
        write_u32(slot(b) + sf::pair_mate, a);
    }
    std::int16_t action(std::uint32_t k) const { return static_cast<std::int16_t>(read_u16(slot(k) + sf::action)); }
    // The frame counter of the current action. The swap and reach routines start it at 0 or at 2
    // depending on the path taken, so the tests use it to tell which path ran.
    std::int16_t frame(std::uint32_t k) const { return static_cast<std::int16_t>(read_u16(slot(k) + sf::phase)); }
};

// Runs once with the rule off and once with the rule on but its tests off; both must look the same
// to a caller. The two permission questions then answer 1 and the slot test answers 0, for all
// four slots.
TEST_F(PlayPair, RuleOffGivesUnrestrictedAnswersAndChangesNothing) {
    for (const auto& [on, off] : {std::pair{false, false}, std::pair{true, true}}) {
        rule(on, off);
        mates(0, 1);
        write_u16(slot(0) + sf::action, 151);
        write_u8(slot(0) + sf::control, 0x08);
        // Action 151 and control bit 0x08 are what make func_80148884 and func_80148838 write to
        // the slot when the rule is on, so comparing the whole slot before and after shows that
        // both return early here.
        const std::vector<std::uint8_t> before = read_bytes(slot(0).address(), actor_slot_size);
        for (std::uint32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(v0(func_80148610, {slot(k)}), 1);
            EXPECT_EQ(v0(func_80149590, {slot(k)}), 1);
            EXPECT_EQ(v0(func_80149450, {k}), 0);
        }
        run(func_80148884, {slot(0)});
        run(func_80148838, {slot(0)});
        EXPECT_EQ(read_bytes(slot(0).address(), actor_slot_size), before);
        EXPECT_EQ(v0(func_80148BD4, {context}), 0);
    }
}

TEST_F(PlayPair, TargetingFallsToTheScanWhichIncludesItsOwnSlot) {
    rule(true);
    // +0x2B8 = 0x21: a mate in a hold, but marked 0x20, so the scan decides.
    write_u8(slot(0) + sf::mate_hold_bits, 0x21);
    // No slot meets the scan's conditions yet, so the answer is 0. With 0x20 removed below, bit 0
    // alone gives 1 without any help from the scan.
    EXPECT_EQ(v0(func_80148610, {slot(0)}), 0);
    EXPECT_EQ(v0(func_8014951C, {slot(0)}), 0);
    write_u8(slot(0) + sf::mate_hold_bits, 0x01);
    EXPECT_EQ(v0(func_80148610, {slot(0)}), 1);
    write_u8(slot(0) + sf::mate_hold_bits, 0x21);
    // The scan finds an active member of height class 2, its own slot included; not one left
    // out of the scans or not in use.
    write_u8(slot(3) + sf::control, 0x08);
    write_u16(slot(3) + sf::state_flags, 0x0020);
    EXPECT_EQ(v0(func_80148610, {slot(0)}), 1);
    // Bit 0 of the result flags takes a slot out of the scans even though its class and control
    // still match.
    write_u16(slot(3) + sf::result_flags, 0x0001);
    EXPECT_EQ(v0(func_80148610, {slot(0)}), 0);
    write_u16(slot(3) + sf::result_flags, 0);
    empty_slot(3);
    EXPECT_EQ(v0(func_80148610, {slot(0)}), 0);
    // Slot 3 is empty by now, so the 1 expected here can come from slot 0 alone: the scan does not
    // skip the slot that asks.
    write_u16(slot(0) + sf::state_flags, 0x0020);
    write_u8(slot(0) + sf::control, 0x08);
    EXPECT_EQ(v0(func_80148610, {slot(0)}), 1);

    // The second scan: a waiting member of height class 1 with +0x74 bits 1-2 at 4, own slot too.
    write_u8(slot(0) + sf::control, 0);
    write_u8(slot(0) + sf::mate_hold_bits, 0);
    EXPECT_EQ(v0(func_80149590, {slot(0)}), 0);
    write_u16(slot(0) + sf::state_flags, 0x0008);
    // Bits 1-2 are compared as one value, not tested singly: 0x04 & 0x06 is 4 and matches, while
    // 0x06 & 0x06 is 6 and fails although bit 2 is set in both.
    write_u8(slot(0) + sf::marker_bits, 0x04);
    EXPECT_EQ(v0(func_80149590, {slot(0)}), 1);
    write_u8(slot(0) + sf::marker_bits, 0x06);
    EXPECT_EQ(v0(func_80149590, {slot(0)}), 0);
}

// func_80149450 takes a slot index, unlike its neighbours, which take a slot address. The hold
// bit, the mate and the waiting state are all needed; the steps add the mate and then take the
// waiting state away.
TEST_F(PlayPair, SlotTestNeedsAWaitingMemberWithAMate) {
    rule(true);
    write_u8(slot(0) + sf::mate_hold_bits, 0x01);
    EXPECT_EQ(v0(func_80149450, {0}), 0); // no pair-mate
    mates(0, 1);
    EXPECT_EQ(v0(func_80149450, {0}), 1);
    write_u8(slot(0) + sf::control, 0x08);
    EXPECT_EQ(v0(func_80149450, {0}), 0); // active member
}

TEST_F(PlayPair, WaitLimitIsStrictlyGreater) {
    rule(true);
    // The setting is a signed byte that indexes a table of halfwords, so 0xFF reads the halfword 2
    // bytes before wait_limits. That entry must hold a known value, here a limit of 90 frames.
    write_u8(wait_limit_setting, 0xFF); // -1: the entry before the table
    write_u16(wait_limits - 2, 90);
    write_u8(slot(0) + sf::step_bits, 0x02); // waits: +0x76 bits 0x0E
    // In each frame the question comes before the count. The counter is 90 after frame 90, which
    // does not exceed the limit; frame 91 makes it 91 and sets marker bit 1. The question had
    // already been answered 0 in that frame, so the first 1 comes with the next call.
    for (int f = 1; f <= 91; ++f) {
        EXPECT_EQ(v0(func_801486E0, {slot(0)}), f >= 92 ? 1 : 0);
        run(func_801487D8, {slot(0)});
        EXPECT_EQ((read_u8(slot(0) + sf::marker_bits) & 2u) != 0, f == 91) << "frame " << f;
    }
    EXPECT_EQ(v0(func_801486E0, {slot(0)}), 1);
    // Still 91 after one more question: func_801486E0 reads the counter, and func_801487D8 is the
    // one that advances it.
    EXPECT_EQ(read_u32(slot(0) + sf::wait_counter), 91u);
    // No longer waiting: bits 0 and 1 and the counter restart.
    write_u8(slot(0) + sf::control, 0x08);
    EXPECT_EQ(v0(func_801486E0, {slot(0)}), 0);
    run(func_801487D8, {slot(0)});
    EXPECT_EQ(read_u8(slot(0) + sf::marker_bits) & 3u, 0u);
    EXPECT_EQ(read_u32(slot(0) + sf::wait_counter), 0u);
}

TEST_F(PlayPair, WaitingByPositionAndCountsOfTheActiveMember) {
    rule(true);
    // Height class 3 in slot 2 (pair 1): not waiting on one of its pair's position codes.
    write_u8(pair_position_codes + 2, 3);
    write_u8(pair_position_codes + 3, 1);
    write_u16(slot(2) + sf::state_flags, 0x0010);
    write_u16(slot(2) + sf::ring_quarter, 1);
    // Starting from 0x05 shows that the question also writes: a member that is not waiting loses
    // bit 0 and bit 2 in the same call that answers 0.
    write_u8(slot(2) + sf::marker_bits, 0x05);
    EXPECT_EQ(v0(func_801486E0, {slot(2)}), 0);
    EXPECT_EQ(read_u8(slot(2) + sf::marker_bits), 0u);
    write_u16(slot(2) + sf::ring_quarter, 2);
    run(func_801486E0, {slot(2)});
    EXPECT_EQ(read_u8(slot(2) + sf::marker_bits), 1u);
    // Height class 7 in pair 1: not waiting below the z limit.
    write_f64(wait_z_limit, 0.0);
    write_u16(slot(2) + sf::state_flags, 0x0040);
    put_reference_point(2, 0.0f, -5.0f);
    // Cleared beforehand, because a waiting member would get bit 0 set; that it stays 0 shows that
    // z = -5 below the limit of 0 counts as not waiting.
    write_u8(slot(2) + sf::marker_bits, 0);
    run(func_801486E0, {slot(2)});
    EXPECT_EQ(read_u8(slot(2) + sf::marker_bits), 0u);
    // The active member counts its frames.
    write_u8(slot(2) + sf::control, 0x08);
    // The counter is a plain 16-bit one without a ceiling: 0xFFFF plus 1 wraps to 0.
    write_u16(slot(2) + sf::partner_frames, 0xFFFF);
    run(func_80148838, {slot(2)});
    EXPECT_EQ(read_u16(slot(2) + sf::partner_frames), 0u);
}

// func_80148884 owns marker bits 0x08 and 0x10 and must leave the other six alone: from 0xFF the
// result is 0xE7 plus the expected bit. These two bits later decide which path func_80148BD4 takes
// for the active member's swap.
TEST_F(PlayPair, ReachStateByAction) {
    rule(true);
    mates(0, 1);
    struct Case {
        std::int16_t action, frame;
        std::uint16_t flags;
        std::uint8_t d;
    };
    // Rows come in pairs around a limit. Action 151 gives 0x08 at frame 1 and 0x10 at frame 2;
    // with flags 0x0010, action 3 keeps 0x08 at frame 3 and loses it at frame 4, and action 27
    // keeps it at frame 1 and loses it at frame 2. Action 1 depends on the height class instead.
    for (const Case c : {Case{151, 1, 0, 0x08}, Case{151, 2, 0, 0x10}, Case{1, 0, 0x0040, 0x08}, Case{1, 0, 0x0008, 0},
                         Case{3, 3, 0x0010, 0x08}, Case{3, 4, 0x0010, 0}, Case{9, 0, 0, 0x08},
                         Case{27, 1, 0x0010, 0x08}, Case{27, 2, 0x0010, 0}, Case{60, 0, 0x0050, 0}}) {
        write_u8(slot(0) + sf::marker_bits, 0xFF);
        write_u16(slot(0) + sf::action, static_cast<std::uint16_t>(c.action));
        write_u16(slot(0) + sf::phase, static_cast<std::uint16_t>(c.frame));
        write_u16(slot(0) + sf::state_flags, c.flags);
        run(func_80148884, {slot(0)});
        EXPECT_EQ(read_u8(slot(0) + sf::marker_bits), 0xE7u | c.d) << c.action << " " << c.frame;
    }
}

// The links form a chain: slot 0's mate is 1, slot 1 faces 2, and slot 2's mate is 3. Mate actions
// 72 and 139 make slot 0 face the participant its mate faces (2), actions 71 and 138 that
// participant's mate (3), and the others leave slot 0 facing 1.
TEST_F(PlayPair, OpponentFollowAndScan) {
    mates(0, 1);
    write_u32(slot(1) + sf::faced, 2);
    write_u32(slot(2) + sf::pair_mate, 3);
    struct Case {
        std::int16_t mate_action;
        std::uint32_t faced;
    };
    for (const Case c : {Case{71, 3}, Case{138, 3}, Case{72, 2}, Case{139, 2}, Case{73, 1}, Case{74, 1}, Case{5, 1}}) {
        // Restored for each case, since the call overwrites it and a leftover 2 or 3 would hide a
        // case that should change nothing.
        write_u32(slot(0) + sf::faced, 1);
        write_u16(slot(1) + sf::action, static_cast<std::uint16_t>(c.mate_action));
        run(func_8014967C, {slot(0)});
        EXPECT_EQ(read_u32(slot(0) + sf::faced), c.faced) << c.mate_action;
    }

    // Slots 1 and 3 both match; the lowest is marked alone.
    for (const std::uint32_t k : {1u, 3u}) {
        // A match faces the asking slot, is in action 131 at frame 3 and has contact bit 0x02. The
        // scan adds 0x10 to the first one it finds, so slot 1 goes from 0x02 to 0x12, and slot 3
        // stays unmarked.
        write_u32(slot(k) + sf::faced, 0);
        write_u16(slot(k) + sf::action, 131);
        write_u8(slot(k) + sf::contact_bits, 0x02);
        write_u16(slot(k) + sf::phase, 3);
    }
    EXPECT_EQ(v0(func_801497D0, {slot(0)}), 1);
    EXPECT_EQ(read_u8(slot(1) + sf::contact_bits), 0x12u);
    EXPECT_EQ(read_u8(slot(3) + sf::contact_bits), 0x02u);
    // Each candidate now fails for its own reason: slot 1 has contact bit 0 set as well, and slot
    // 3 is one frame past frame 3.
    write_u8(slot(1) + sf::contact_bits, 0x03);
    write_u16(slot(3) + sf::phase, 4);
    EXPECT_EQ(v0(func_801497D0, {slot(0)}), 0);
}

// Starts every test one step short of a swap: the rule is on, the two are mates, the waiting one
// stands in its corner and the active one is within reach. Each test adds the marker bits, buttons
// or actions of one path, or takes a condition away.
class PlaySwap : public PlayPair {
protected:
    void SetUp() override {
        PlayPair::SetUp();
        rule(true);
        // Slot 1 at (-210, -210) lies beyond the -200 limit on both axes, and the reference points
        // are about 22 apart (10 in x, 20 in z), well under 60. The corner test goes by the
        // position and the distance test by the reference point, so both have to be placed.
        write_f64(corner_limit_side_set, 200.0);
        write_f64(corner_limit_side_clear, -200.0);
        write_f64(hand_over_distance, 60.0);
        // Slot 0 active in height class 1, slot 1 its waiting mate in the corner (class 3).
        mates(0, 1);
        write_u8(slot(0) + sf::control, 0x08);
        write_u16(slot(0) + sf::state_flags, 0x0008);
        write_u16(slot(1) + sf::state_flags, 0x0010);
        put_point((slot(1) + sf::position).address(), -210.0f, 0.0f, -210.0f);
        put_reference_point(0, -200.0f, -190.0f);
        put_reference_point(1, -210.0f, -210.0f);
    }
};

TEST_F(PlaySwap, CornerTest) {
    struct Case {
        std::uint16_t flags;
        std::uint8_t side;
        float x, z;
        std::int16_t action, target;
        std::int32_t v0;
    };
    write_f64(corner_third_x, 100.0);
    write_f64(corner_third_z, -100.0);
    // What counts as the corner depends on height class and side. Class 3 goes by position, past
    // the limit of its side: x = -200 is not below -200 and fails. Class 1 goes by action 10 with
    // target 2 on the clear side or 0 on the set side. Flag 0x0040 uses the third pair of limits
    // and passes on the set side only.
    for (const Case c : {Case{0x0010, 0x00, -201, -201, 0, 0, 1}, Case{0x0010, 0x00, -200, -201, 0, 0, 0},
                         Case{0x0010, 0x10, 201, 201, 0, 0, 1}, Case{0x0010, 0x10, -201, -201, 0, 0, 0},
                         Case{0x0008, 0x00, 0, 0, 10, 2, 1}, Case{0x0008, 0x10, 0, 0, 10, 0, 1},
                         Case{0x0008, 0x10, 0, 0, 10, 2, 0}, Case{0x0008, 0x00, 0, 0, 11, 2, 0},
                         Case{0x0040, 0x10, 101, -101, 0, 0, 1}, Case{0x0040, 0x00, 101, -101, 0, 0, 0}}) {
        write_u16(slot(2) + sf::state_flags, c.flags);
        write_u8(slot(2) + sf::control, c.side);
        put_point((slot(2) + sf::position).address(), c.x, 0.0f, c.z);
        write_u16(slot(2) + sf::action, static_cast<std::uint16_t>(c.action));
        write_u16(slot(2) + sf::target_code, static_cast<std::uint16_t>(c.target));
        EXPECT_EQ(v0(func_80148A94, {slot(2)}), c.v0)
            << std::hex << c.flags << " " << int(c.side) << std::dec << " " << c.x << " " << c.action;
    }
}

TEST_F(PlaySwap, ActiveMemberSwapsOnItsButtons) {
    // Marker 0x08 selects the path that needs buttons. The mask is the halfword for the mate's
    // ring quarter, so quarter 2 reads zone_buttons + 4.
    write_u8(slot(1) + sf::marker_bits, 0x08);
    write_u16(slot(1) + sf::ring_quarter, 2);
    write_u16(zone_buttons + 4, 0x0020);
    write_u16(context + 0x20, 0x0010);
    EXPECT_EQ(v0(func_80148BD4, {context}), 0);
    // 0x0030 contains the mask 0x0020, and the extra 0x0010 does no harm; alone, 0x0010 was
    // refused. The active member then gets action 150 and its mate 149, both from frame 0 on this
    // path.
    write_u16(context + 0x20, 0x0030);
    EXPECT_EQ(v0(func_80148BD4, {context}), 1);
    EXPECT_EQ(action(0), 150);
    EXPECT_EQ(action(1), 149);
    EXPECT_EQ(frame(0), 0);
    EXPECT_NE(read_u16(slot(1) + sf::update_flags) & 0x0002u, 0u);
    EXPECT_NE(read_u16(slot(1) + sf::state_flags) & 0x0001u, 0u);
}

TEST_F(PlaySwap, EmptyMasksOfTheTwoPaths) {
    // An empty first mask never passes; an empty second mask always does (and starts at frame 2).
    write_u8(slot(1) + sf::marker_bits, 0x08);
    // No mask is written in this test, so both must read as zero from the fixture. Even with all
    // buttons held, nothing is in common with an empty mask, and the first path refuses; the
    // second path passes with no button held at all.
    write_u16(context + 0x20, 0xFFFF);
    EXPECT_EQ(v0(func_80148BD4, {context}), 0);
    write_u8(slot(1) + sf::marker_bits, 0x10);
    write_u16(context + 0x20, 0);
    EXPECT_EQ(v0(func_80148BD4, {context}), 1);
    EXPECT_EQ(action(0), 150);
    EXPECT_EQ(frame(0), 2);
    EXPECT_EQ(frame(1), 2);
}

TEST_F(PlaySwap, NoMateOrTooFarMeansNoSwap) {
    write_u8(slot(1) + sf::marker_bits, 0x10);
    // Moving slot 0 to the origin puts it about 297 from its mate, far over the limit of 60.
    // Marker 0x10 would let the swap through without buttons, so distance is the one thing
    // refusing it.
    put_reference_point(0, 0.0f, 0.0f);
    EXPECT_EQ(v0(func_80148BD4, {context}), 0);
    EXPECT_EQ(v0(func_80148DB8, {slot(0), slot(1)}), 0);
    put_reference_point(0, -200.0f, -190.0f);
    EXPECT_EQ(v0(func_80148DB8, {slot(0), slot(1)}), 1);
    // The distance is good again, as the line above shows, so this refusal comes from the missing
    // mate. The actions are still 0 after all the refusals: a refused swap leaves both members as
    // they were.
    write_u32(slot(0) + sf::pair_mate, 0);
    EXPECT_EQ(v0(func_80148BD4, {context}), 0);
    EXPECT_EQ(action(0), 0);
    EXPECT_EQ(action(1), 0);
}

TEST_F(PlaySwap, WaitingMemberPath) {
    // The acting participant waits in its corner; its mate is active in action 1, class 1.
    write_u32(context + 0x3C, slot(1).address());
    write_u8(slot(0) + sf::control, 0);
    write_u8(slot(1) + sf::control, 0);
    write_u16(slot(0) + sf::action, 1);
    write_u16(slot(1) + sf::action, 40);
    EXPECT_EQ(v0(func_80148BD4, {context}), 1); // class 3 (0x50 mask)
    EXPECT_EQ(action(1), 149);
    EXPECT_EQ(action(0), 150);
    EXPECT_EQ(frame(1), 0);
    // The first swap changed both actions, so they must be set again. From action 40 the waiting
    // member started at frame 0; from action 10 it starts at frame 2.
    write_u16(slot(0) + sf::action, 1);
    write_u16(slot(1) + sf::action, 10);
    write_u16(slot(1) + sf::state_flags, 0x0010);
    EXPECT_EQ(v0(func_80148BD4, {context}), 1);
    EXPECT_EQ(frame(1), 2);
    // The mate not in action 1.
    write_u16(slot(0) + sf::action, 2);
    write_u16(slot(1) + sf::action, 10);
    EXPECT_EQ(v0(func_80148BD4, {context}), 0);
}

// func_801489AC has two entries with different conditions. Action 1 needs the rule on and its
// tests not switched off; other actions look at the rule word and at whether the target code
// belongs to the member's side.
TEST_F(PlaySwap, ReachStart) {
    // From action 1 in the corner under the full rule: frame counter 0.
    write_u16(slot(1) + sf::action, 1);
    EXPECT_EQ(v0(func_801489AC, {slot(1)}), 1);
    EXPECT_EQ(action(1), 151);
    EXPECT_EQ(frame(1), 0);
    write_u16(slot(1) + sf::action, 1);
    rule(true, true);
    EXPECT_EQ(v0(func_801489AC, {slot(1)}), 0);
    // From another action on the pair's side, MatchRuleWord alone is enough: frame counter 2.
    write_u16(slot(1) + sf::action, 30);
    write_u16(slot(1) + sf::target_code, 2);
    EXPECT_EQ(v0(func_801489AC, {slot(1)}), 1);
    EXPECT_EQ(action(1), 151);
    EXPECT_EQ(frame(1), 2);
    write_u16(slot(1) + sf::action, 30);
    // Side bit 0x10 swaps the accepted target code: target 2 goes with the side clear and target 0
    // with the side set, as in the class 1 rows of the corner test.
    write_u8(slot(1) + sf::control, 0x10);
    EXPECT_EQ(v0(func_801489AC, {slot(1)}), 0);
    write_u16(slot(1) + sf::target_code, 0);
    EXPECT_EQ(v0(func_801489AC, {slot(1)}), 1);
    write_u16(slot(1) + sf::action, 30);
    rule(false);
    EXPECT_EQ(v0(func_801489AC, {slot(1)}), 0);
}

using PlayResting = PlayPair;

TEST_F(PlayResting, RestingActionByPosture) {
    struct Case {
        std::uint8_t posture;
        std::int16_t action, frame;
        std::uint16_t body_bit0, stretched;
    };
    // The last two columns are compared in the action 52 rows alone. Postures without a resting
    // action of their own, such as 5, 48, 128 and 255, fall back to action 1, so no posture byte
    // is left without an action.
    for (const Case c : {Case{0, 51, 0, 0, 0}, Case{2, 51, 0, 0, 0}, Case{3, 54, 0, 0, 0}, Case{4, 53, 0, 0, 0},
                         Case{7, 24, 3, 0, 0}, Case{8, 24, 3, 1, 0}, Case{10, 55, 1, 0, 0}, Case{21, 52, 0, 1, 0},
                         Case{44, 52, 0, 0, 0x400}, Case{45, 52, 0, 1, 0x400}, Case{47, 52, 0, 1, 0},
                         Case{5, 1, 0, 0, 0}, Case{48, 1, 0, 0, 0}, Case{128, 1, 0, 0, 0}, Case{255, 1, 0, 0, 0}}) {
        write_u8(slot(0) + sf::animation_record + animation_field::posture, c.posture);
        write_u16(slot(0) + sf::body_flags, 0);
        // Set beforehand so that clearing it can be seen: postures 44 and 45 keep 0x0400, while 21
        // and 47 lose it. The 9 in the reset word serves the same end, as action 52 must bring it
        // to 0.
        write_u16(slot(0) + sf::state_flags, 0x0400);
        write_u16(slot(0) + sf::reset_word, 9);
        run(func_800FB3D4, {slot(0)});
        EXPECT_EQ(action(0), c.action) << int(c.posture);
        EXPECT_EQ(frame(0), c.frame) << int(c.posture);
        EXPECT_EQ(read_u8(slot(0) + sf::posture_copy), c.posture);
        EXPECT_EQ(read_u16(slot(0) + sf::update_flags) & 0x11u, 0x11u);
        if (c.action == 52) {
            EXPECT_EQ(read_u16(slot(0) + sf::body_flags) & 1u, c.body_bit0) << int(c.posture);
            EXPECT_EQ(read_u16(slot(0) + sf::state_flags) & 0x400u, c.stretched) << int(c.posture);
            EXPECT_EQ(read_u16(slot(0) + sf::reset_word), 0u);
        }
        if (c.action == 51) {
            EXPECT_NE(read_u16(slot(0) + sf::body_flags) & 0x10u, 0u);
        }
    }
}

TEST_F(PlayResting, ParticipantTests) {
    // Camera hints.
    struct Hint {
        std::int16_t action;
        std::uint16_t flags62;
        std::uint32_t flags50, code;
    };
    // Some actions give a code by themselves (77, 109), others only with a flag: action 7 needs
    // handler flag 0x10 and action 88 needs bit 2 of the flag word. Without it they answer 0, like
    // any plain action.
    for (const Hint h : {Hint{77, 0, 0, 2}, Hint{7, 0x10, 0, 16}, Hint{7, 0, 0, 0}, Hint{88, 0, 4, 1},
                         Hint{88, 0, 0, 0}, Hint{109, 0, 0, 4}, Hint{1, 0, 0, 0}}) {
        write_u16(slot(2) + sf::action, static_cast<std::uint16_t>(h.action));
        write_u16(slot(2) + sf::handler_flags, h.flags62);
        write_u32(slot(2) + sf::flag_word, h.flags50);
        const auto r = run(func_800FB68C, {2});
        EXPECT_EQ(r.v0, h.code) << h.action;
    }
    EXPECT_EQ(v0(func_800FB740, {2}), 3);
    // Ring edge: side 1 puts x at 265; without +0x60 bit 11 nothing happens.
    put_reference_point(0, 12.0f, 34.0f);
    write_u16(slot(0) + sf::ring_quarter, 1);
    EXPECT_EQ(v0(func_800FB76C, {slot(0)}), 0);
    write_u16(slot(0) + sf::body_flags, 0x0800);
    // The routine sets x to the edge and takes z from the reference point, which is why the
    // position ends at (265, 34) although the test never wrote a position.
    EXPECT_EQ(v0(func_800FB76C, {slot(0)}), 1);
    EXPECT_EQ(read_f32(slot(0) + sf::position), 265.0f);
    EXPECT_EQ(read_f32(slot(0) + sf::position[2]), 34.0f);
    // Facing test.
    write_u16(slot(0) + sf::result_flags, 0);
    EXPECT_EQ(v0(func_800FB838, {slot(0)}), 1);
    // Bit 0x40 alone turns the answer to 0, and the two low bits together cancel it: 0x40 gives 0,
    // but 0x43 gives 1 again. The rule, mode, control and class values below then give 0 in spite
    // of 0x43.
    write_u16(slot(0) + sf::result_flags, 0x40);
    EXPECT_EQ(v0(func_800FB838, {slot(0)}), 0);
    write_u16(slot(0) + sf::result_flags, 0x43);
    EXPECT_EQ(v0(func_800FB838, {slot(0)}), 1);
    write_u32(match_rule_word, 0x400);
    write_u32(match_mode_word, 0x400);
    write_u8(slot(0) + sf::control, 0x08);
    write_u16(slot(0) + sf::state_flags, 0x0020);
    EXPECT_EQ(v0(func_800FB838, {slot(0)}), 0);
    // Halt test.
    EXPECT_EQ(v0(func_800FB8A8), 0);
    write_u16(match::event_bits, 0x0200);
    EXPECT_EQ(v0(func_800FB8A8), 1);
    // The event bit halts only while someone takes part: it stays set here, yet the answer drops
    // to 0 once all four slots are empty. The match state flag 0x0040 below needs no participant.
    for (std::uint32_t k = 0; k < 4; ++k) {
        empty_slot(k);
    }
    EXPECT_EQ(v0(func_800FB8A8), 0);
    write_u16(match_state_flags, 0x0040);
    EXPECT_EQ(v0(func_800FB8A8), 1);
    // Hold-counter addition while the opponent rests in 52 or 53.
    write_u8(slot(0) + sf::animation_record + animation_field::length, 12);
    write_u16(slot(1) + sf::press_counter, 3);
    write_u16(slot(1) + sf::action, 53);
    run(func_800FB90C, {context});
    EXPECT_EQ(read_u16(slot(1) + sf::press_counter), 15u);
    write_u16(slot(1) + sf::action, 54);
    run(func_800FB90C, {context});
    EXPECT_EQ(read_u16(slot(1) + sf::press_counter), 15u);
    EXPECT_EQ(v0(func_800FBF90), 0);
}

TEST_F(PlayResting, SpecialMoveConditions) {
    struct Case {
        std::int32_t move;
        std::uint32_t w;
        std::uint16_t s;
        std::uint8_t f;
        std::uint16_t b5c;
        std::int32_t v0;
    };
    // A move needs its own bit in the profile's special flags plus a state. Moves 70 and 71 need
    // flag word bit 0x80 clear, while 81 and 82 pass with it set. Move 257 needs meter state 4 and
    // is refused once the opponent has 0x200; 262 passes with it. Move 107 needs no flags and
    // answers its own id, and move 1 is refused even with everything set.
    const Case cases[] = {
        {107, 0, 0, 0, 0, 107},        {70, 0x805, 0x0001, 0, 0, 1},  {70, 0x885, 0x0001, 0, 0, 0},
        {70, 0x805, 0x0000, 0, 0, 0},  {71, 0x806, 0x0004, 0, 0, 1},  {81, 0x885, 0x0002, 0, 0, 1},
        {82, 0x886, 0x0008, 0, 0, 1},  {128, 0x105, 0x0080, 0, 0, 1}, {128, 0x104, 0x0080, 0, 0, 0},
        {138, 0x185, 0x0100, 0, 0, 1}, {147, 0x205, 0x0200, 0, 0, 1}, {151, 0x405, 0x0400, 0, 0, 1},
        {257, 0, 0x0800, 4, 0, 1},     {257, 0, 0x0800, 4, 0x200, 0}, {262, 0, 0x1000, 4, 0x200, 1},
        {275, 0, 0x2000, 4, 0, 1},     {275, 0, 0x2000, 0, 0, 0},     {1, 0xFFFF, 0xFFFF, 0xFF, 0, 0},
    };
    for (const Case& c : cases) {
        write_u32(slot(0) + sf::flag_word, c.w);
        tvn2::sh(rdram, participant_profile(0) + profile_field::special_flags, c.s);
        write_u8(slot(0) + sf::meter_state, c.f);
        write_u16(slot(1) + sf::state_flags, c.b5c);
        EXPECT_EQ(v0(func_800FB940, {slot(0), slot(1), u(c.move)}), c.v0) << c.move << " " << std::hex << c.w;
    }
    // Moves 102-103 read the other's flags; without another participant they are refused.
    tvn2::sh(rdram, participant_profile(0) + profile_field::special_flags, 0x0010);
    write_u8(slot(0) + sf::meter_state, 4);
    write_u16(slot(0) + sf::state_flags, 0x0008);
    write_u16(slot(1) + sf::state_flags, 0x0808);
    write_u16(slot(1) + sf::move_flags, 0x0200);
    EXPECT_EQ(v0(func_800FB940, {slot(0), slot(1), 102}), 1);
    EXPECT_EQ(v0(func_800FB940, {slot(0), 0, 103}), 0);
}

// Fixture for the points rule. A deduction goes from kind to that kind's setting, from there to an
// entry in that kind's table, and the entry is the amount. The helpers then compare the points,
// the marks and the caption posted.
class PlayPoints : public PlayPair {
protected:
    void SetUp() override {
        PlayPair::SetUp();
        // Replaces the whole mode word, so calling rule() after this would switch the points rule
        // off again.
        write_u32(match_mode_word, points_rule_bit);
        write_u8(points_deduction_on, 1);
        // With these tables, kind 0 at setting 1 costs 2 points, kind 1 at setting 2 costs 3, and
        // kind 2 costs as many points as its setting, from 1 to 7.
        write_u8(deduction_table_0 + 1, 2);
        write_u8(deduction_table_1 + 2, 3);
        for (std::uint32_t i = 1; i <= 7; ++i) {
            write_u8(deduction_table_2 + i, static_cast<std::uint8_t>(i));
        }
        write_u32(slot(0) + sf::points, 10);
        // The captions post on the message ribbon and start a commentary script: distinct script
        // words show which caption ran.
        write_u16(message_display_flag, 1);
        for (std::uint32_t w = 0; w < 8; ++w) {
            write_u32(script_words + 4 * w, 0x80650000u + 0x100u * w);
        }
        clear_posts();
    }
    std::int32_t points() const { return static_cast<std::int32_t>(read_u32(slot(0) + sf::points)); }
    std::size_t calls(std::uint32_t vram) const { return fakes().calls_to(vram).size(); }
    struct Posted {
        std::int32_t message;
        std::uint32_t script;
        std::uint16_t offset;
        bool operator==(const Posted&) const = default;
    };
    // The ribbon message and the commentary the last caption posted.
    Posted posted() const {
        return {static_cast<std::int8_t>(read_u8(ribbon::message)), read_u32(commentary_pointer),
                read_u16(commentary_offset)};
    }
    // Has to reset all three values, since none is the state compared against when no caption is
    // expected. Without it a caption from an earlier call would pass for a new one.
    void clear_posts() {
        write_u8(ribbon::message, 0);
        write_u32(commentary_pointer, 0);
        write_u16(commentary_offset, 0);
    }
    // The caption of kind 1 (script word 5), 2 (word 6) and 0 (word 7) of an amount.
    static Posted caption(std::uint32_t kind, std::uint16_t amount) {
        const std::uint32_t word = kind == 1 ? 5 : kind == 2 ? 6 : 7;
        return {kind == 1 ? 6 : 8, 0x80650000u + 0x100u * word, static_cast<std::uint16_t>(4 * (amount - 1))};
    }
    static constexpr Posted none{0, 0, 0};
};

TEST_F(PlayPoints, DeductionPostsTheAmount) {
    // Setting 2 picks the entry 3, so the points go 10, 7, 4 over the two kind-1 calls. 4 is still
    // above the warning limit; the kind-0 call at setting 1 then takes 2 and ends at 2, which adds
    // mark 0x1000 to 0x0800.
    write_u8(points_setting_1, 2);
    run(func_800FBC98, {slot(0), 1});
    EXPECT_EQ(points(), 7);
    EXPECT_EQ(posted(), caption(1, 3));
    EXPECT_EQ(read_u16(slot(0) + sf::handler_flags), 0x0800u);
    // At 3 points or less the kind-1 warning mark joins it.
    run(func_800FBC98, {slot(0), 1});
    run(func_800FBC98, {slot(0), 0}); // kind-0 setting 0: nothing deducted
    EXPECT_EQ(points(), 4);
    write_u8(points_setting_0, 1);
    clear_posts();
    run(func_800FBC98, {slot(0), 0});
    EXPECT_EQ(points(), 2);
    EXPECT_EQ(posted(), caption(0, 2));
    EXPECT_EQ(read_u16(slot(0) + sf::handler_flags), 0x1800u);
    EXPECT_EQ(calls(tvn2::sfx::play_effect_routine), 0u);
}

TEST_F(PlayPoints, ReachingZeroPlaysTheSoundAndPostsNoCaption) {
    // One point minus a deduction of 3 must stop at 0 and not go to -2. Reaching zero replaces the
    // caption with the sound effect and sets result flag 0x0200.
    write_u32(slot(0) + sf::points, 1);
    write_u8(points_setting_1, 2);
    run(func_800FBC98, {slot(0), 1});
    EXPECT_EQ(points(), 0);
    ASSERT_EQ(calls(tvn2::sfx::play_effect_routine), 1u);
    EXPECT_EQ(fakes().calls_to(tvn2::sfx::play_effect_routine)[0].args[0], 1u);
    EXPECT_NE(read_u16(slot(0) + sf::result_flags) & 0x0200u, 0u);
    EXPECT_EQ(posted(), none);
}

TEST_F(PlayPoints, KindTwoSettingOutsideItsTableDeductsNothing) {
    struct Case {
        std::uint8_t setting;
        std::int32_t points;
    };
    // Settings 1 and 7 are the ends of the valid range. 0 and 8 lie just outside it, and 0x80 and
    // 0xFF would be negative as signed bytes; all four must be refused before they index the
    // table, leaving 10 points and no caption.
    for (const Case c : {Case{1, 9}, Case{7, 3}, Case{0, 10}, Case{8, 10}, Case{0x80, 10}, Case{0xFF, 10}}) {
        write_u32(slot(0) + sf::points, 10);
        write_u8(points_setting_2, c.setting);
        clear_posts();
        run(func_800FBC98, {slot(0), 2});
        EXPECT_EQ(points(), c.points) << int(c.setting);
        EXPECT_EQ(posted(), c.points == 10 ? none : caption(2, static_cast<std::uint16_t>(10 - c.points)))
            << int(c.setting);
    }
}

TEST_F(PlayPoints, SwitchedOffOrSuspended) {
    // Deduction off: no points change, but the marks of kinds 0 and 1 are still set.
    write_u8(points_deduction_on, 0);
    // Both settings pick entries that would cost 2 and 3 points, so the unchanged 10 comes from
    // the switch and not from an empty table entry.
    write_u8(points_setting_0, 1);
    write_u8(points_setting_1, 2);
    for (const std::uint32_t kind : {0u, 1u}) {
        write_u16(slot(0) + sf::handler_flags, 0);
        run(func_800FBC98, {slot(0), kind});
        EXPECT_EQ(points(), 10);
        EXPECT_EQ(read_u16(slot(0) + sf::handler_flags), 0x0800u) << kind;
    }
    // Suspended by MatchStateFlags 0x000C or with the rule off: nothing at all.
    write_u8(points_deduction_on, 1);
    write_u16(slot(0) + sf::handler_flags, 0);
    write_u16(match_state_flags, 0x0004);
    run(func_800FBC98, {slot(0), 1});
    // Cleared again so that the second call is stopped by the missing rule bit alone. One check
    // after both calls is enough, as either of them would have left mark 0x0800 or fewer points.
    write_u16(match_state_flags, 0);
    write_u32(match_mode_word, 0);
    run(func_800FBC98, {slot(0), 1});
    EXPECT_EQ(points(), 10);
    EXPECT_EQ(read_u16(slot(0) + sf::handler_flags), 0u);
}

TEST_F(PlayPoints, WarningCodesByMarks) {
    // Codes 0 and 1 post message 9 with the last count value (0: its commentary mark cleared);
    // code 2 (the low mark alone) posts nothing.
    struct Case {
        std::uint16_t marks;
        bool posts;
    };
    for (const Case c : {Case{0x1800, true}, Case{0x1000, false}, Case{0x0800, true}, Case{0, false}}) {
        clear_posts();
        // The 5 is a value the routine would not write itself: after a post it reads 0xFFFF, and
        // without one it is still 5.
        write_u16(count_value, 0);
        write_u16(count_commented, 5);
        write_u16(slot(0) + sf::handler_flags, static_cast<std::uint16_t>(c.marks | 0x0001));
        run(func_800FBEF8, {slot(0)});
        EXPECT_EQ(read_u8(ribbon::message), c.posts ? 9 : 0) << std::hex << c.marks;
        EXPECT_EQ(read_u16(count_commented), c.posts ? 0xFFFFu : 5u) << std::hex << c.marks;
        // Both marks are used up by the call whether or not a message was posted, while the
        // unrelated bit 0x0001 survives, so a second call would find no marks.
        EXPECT_EQ(read_u16(slot(0) + sf::handler_flags), 0x0001u);
    }
}

} // namespace
