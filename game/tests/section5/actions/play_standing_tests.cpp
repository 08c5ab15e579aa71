// The action step, the standing handler and its idle command steps, and a scenario run of four
// participants on the real action step through the match flow's slot update.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2_testing/action_harness.h"

#include "quorix_testing/child_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::ActionHarness;
using tvn2_testing::Pad;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;

// What the test handlers saw, call by call.
struct Seen {
    // record fills this struct by position inside braces, so the order of the members here has to
    // match the order of its reads; a member moved alone could take its neighbour's value.
    std::int16_t action, phase, steps;
    std::uint16_t held, pressed, state_flags;
    std::uint32_t stick, stick_x, stick_y, opponent_actor;
};
// Kept at namespace scope because the handlers are plain functions with no access to the fixture.
// SetUp empties it, and a test that runs several cases empties it again before each one, so that
// indices 0 and 1 belong to the current case.
std::vector<Seen> seen;

// r4 holds the handler's first argument, the address of the context; the slot is found through the
// context's actor word. The values are copied at the moment of the call, so a handler that records
// before it changes the action leaves the old action in the log.
void record(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = static_cast<std::uint32_t>(ctx->r4);
    const SlotView a{lw(rdram, k + xf::actor)};
    seen.push_back({lh(rdram, a + sf::action), lh(rdram, a + sf::phase), lh(rdram, a + sf::action_steps),
                    lhu(rdram, k + xf::held), lhu(rdram, k + xf::pressed), lhu(rdram, a + sf::state_flags),
                    lw(rdram, k + xf::stick), lw(rdram, k + xf::stick_x), lw(rdram, k + xf::stick_y),
                    lw(rdram, k + xf::opponent_actor)});
}
SlotView actor_of(GuestContext* ctx, std::uint8_t* rdram) {
    return SlotView{lw(rdram, static_cast<std::uint32_t>(ctx->r4) + xf::actor)};
}
// Action 5: marks +0x5C bit 1 (a per-step bit) and hands over marked to 6.
void hand_over_marked(std::uint8_t* rdram, GuestContext* ctx) {
    record(rdram, ctx);
    const SlotView a = actor_of(ctx, rdram);
    // The bit is set before the change so that the second pass has something to clear: action 6
    // must see it as 0 although nothing between the two handlers resets it by hand.
    sh(rdram, a + sf::state_flags, static_cast<std::uint16_t>(lhu(rdram, a + sf::state_flags) | 2u));
    // func_800F8F34 changes the action and marks the change, which makes the action step run the
    // new handler within the same update. func_800F8EE0, used by action 7, changes it without the
    // mark, and the new handler waits for the next update.
    call(rdram, ctx, func_800F8F34, a, 6);
}
void hand_over_plain(std::uint8_t* rdram, GuestContext* ctx) { // action 7
    record(rdram, ctx);
    call(rdram, ctx, func_800F8EE0, actor_of(ctx, rdram), 6);
}
void hand_over_at_phase(std::uint8_t* rdram, GuestContext* ctx) { // action 8
    record(rdram, ctx);
    const SlotView a = actor_of(ctx, rdram);
    call(rdram, ctx, func_800F8F34, a, 6);
    // Written after the change, and action 6 must still see 3 in the same frame. This shows that
    // the repeat pass itself does not put the phase back to 0.
    sh(rdram, a + sf::phase, 3);
}
// Each pass changes the action to the same id with the mark, so each pass asks for another one and
// only the step's own limit ends the loop.
void again(std::uint8_t* rdram, GuestContext* ctx) { // action 9: never settles
    call(rdram, ctx, func_800F8F34, actor_of(ctx, rdram), 9);
}

// Action 10: what the per-frame upkeep left for the handler.
struct Upkept {
    std::uint8_t meter_state, hit_chain;
    std::int16_t meter2, flash_counter;
};
std::vector<Upkept> upkept;
// Leaves the action as it is, so one update gives exactly one entry, holding what the slot looked
// like after the upkeep and before any handler touched it.
void record_upkeep(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a = actor_of(ctx, rdram);
    upkept.push_back({lbu(rdram, a + sf::meter_state), lbu(rdram, a + sf::hit_chain), lh(rdram, a + sf::meter2),
                      lh(rdram, a + sf::flash_counter)});
}

class PlayStanding : public ActionHarness {
protected:
    void SetUp() override {
        // The base set-up comes first, since the handlers below are registered on the state it
        // prepares.
        ActionHarness::SetUp();
        seen.clear();
        set_handler(5, 0x81F00000u, hand_over_marked);
        set_handler(6, 0x81F00010u, record);
        set_handler(7, 0x81F00020u, hand_over_plain);
        set_handler(8, 0x81F00030u, hand_over_at_phase);
        set_handler(9, 0x81F00040u, again);
        set_handler(10, 0x81F00050u, record_upkeep);
        upkept.clear();
    }
    // The context of slot a against d, for steps called directly.
    std::uint32_t context(std::uint32_t a, std::uint32_t d, std::uint16_t held = 0, std::uint16_t pressed = 0) {
        // Only these four fields are written. The stick, heading and distance of the context keep
        // their earlier values, so a test that depends on them writes them itself, before or after
        // this call. There is one context record, so a second call replaces the first slot's view.
        write_u32(action_context + xf::actor, slot(a).address());
        write_u32(action_context + xf::opponent_actor, slot(d).address());
        write_u16(action_context + xf::held, held);
        write_u16(action_context + xf::pressed, pressed);
        return action_context;
    }
};

// --- Action step ----------------------------------------------------------------------------------

TEST_F(PlayStanding, HeldBit2000MarksTheSlotEvenWhenTheHaltSilencesInput) {
    set_action(0, 6);
    // Bit 3 of the match state is the halt. It zeroes the held, pressed and stick words the
    // handler gets, while the two stick axes still come through.
    write_u16(match_state_flags, 0x0008);
    update(0, Pad{0x2000, 0x8000, -30, 45});
    ASSERT_EQ(seen.size(), 1u);
    // The mark follows the pad's 0x2000 although the handler sees held as 0, so it has to be taken
    // from the input before the halt silences it.
    EXPECT_EQ(read_u16(slot(0) + sf::handler_flags) & 0x8u, 0x8u);
    EXPECT_EQ(seen[0].held, 0u);
    EXPECT_EQ(seen[0].pressed, 0u);
    EXPECT_EQ(seen[0].stick, 0u);
    EXPECT_EQ(static_cast<std::int32_t>(seen[0].stick_x), -30);
    EXPECT_EQ(static_cast<std::int32_t>(seen[0].stick_y), 45);
    EXPECT_EQ(seen[0].state_flags & 1u, 1u);
}

TEST_F(PlayStanding, UpkeepRunsBeforeTheHandlerAndTheMeterStepBeforeTheFlashStep) {
    // A full meter 2 whose timed state ends this frame (the meter step clears the whole state
    // byte), a flash still showing, and a hit chain whose timer has run out. The other upkeep
    // routines keep state of their own, so these are the orders the step's effects can show.
    for (const std::int32_t timer : {0, 5}) {
        upkept.clear();
        set_action(0, 10);
        // 0x22 is the timed state's 0x02 together with the flash's 0x20. The meter step clears the
        // whole byte and the flash step then sets 0x20 again, giving 0x20. In the opposite order
        // the byte would end at 0.
        write_u8(slot(0) + sf::meter_state, 0x22);
        write_u16(slot(0) + sf::meter2_timer, 1);
        write_u16(slot(0) + sf::meter2, 100);
        write_u16(slot(0) + sf::flash_counter, 10);
        write_u8(slot(0) + sf::hit_chain, 3);
        write_u32(hit_chain_timers, static_cast<std::uint32_t>(timer));
        update(0);
        ASSERT_EQ(upkept.size(), 1u);
        EXPECT_EQ(upkept[0].meter_state, 0x20u); // flash shown again after the state ended
        // The end of the timed state takes the full meter from 100 down to 70.
        EXPECT_EQ(upkept[0].meter2, 70);
        EXPECT_EQ(upkept[0].flash_counter, 9);
        // A timer already at 0 clears the chain in this frame. A timer of 5 counts down to 4 and
        // the chain of 3 stays.
        EXPECT_EQ(upkept[0].hit_chain, timer == 0 ? 0u : 3u) << timer;
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(hit_chain_timers)), timer == 0 ? 0 : timer - 1);
    }
}

TEST_F(PlayStanding, MarkedChangeRunsTheNewHandlerInTheSameFrame) {
    struct Case {
        std::int16_t from;
        // The number of handler passes in one update as steps_of reports it, which is not the
        // slot's action_steps: 2 means that the old and the new handler both ran, 1 that only the
        // old one did.
        int steps_first_frame;
        std::int16_t phase_seen;
    };
    for (const Case c : {Case{5, 2, 0}, Case{7, 1, 0}, Case{8, 2, 3}}) {
        seen.clear();
        set_action(0, c.from);
        // The step counts action_steps up before it calls the handler, so a start of 40 is seen as
        // 41.
        write_u16(slot(0) + sf::action_steps, 40);
        update(0);
        EXPECT_EQ(steps_of(0), c.steps_first_frame) << c.from;
        // After an unmarked change the slot already holds action 6 but its handler has not run, so
        // a second update is needed before the log has its two entries.
        if (c.steps_first_frame == 1) {
            EXPECT_EQ(action_of(0), 6);
            update(0);
        }
        ASSERT_EQ(seen.size(), 2u) << c.from;
        EXPECT_EQ(seen[0].steps, 41) << c.from;
        EXPECT_EQ(seen[1].action, 6) << c.from;
        EXPECT_EQ(seen[1].steps, 1) << c.from; // reset to 0 by the change, counted again
        EXPECT_EQ(seen[1].phase, c.phase_seen) << c.from;
        EXPECT_EQ(seen[1].state_flags & 2u, 0u) << c.from; // per-step bits cleared again
    }
    EXPECT_TRUE(loops().empty());
}

TEST_F(PlayStanding, AHandlerThatNeverSettlesStopsAtTheRepeatLimit) {
    set_action(1, 9);
    update(1);
    ASSERT_EQ(loops().size(), 1u);
    // The entry is the index of the slot that ran into the limit, here slot 1.
    EXPECT_EQ(loops()[0], 1u);
    EXPECT_EQ(steps_of(1), loop_limit);
    EXPECT_NE(read_u16(slot(1) + sf::update_flags) & 2u, 0u) << "the slot is still marked updated";
}

TEST_F(PlayStanding, NoOpponentNamesTheScratchSlot) {
    set_action(2, 6);
    // Two ways of naming no one: -1 for the faced participant and the index 7 for the holder. Both
    // must end as the scratch slot's address, so a handler has a real record to read in either
    // case.
    write_u32(slot(2) + sf::faced, 0xFFFFFFFFu);
    write_u32(slot(2) + sf::holder, 7);
    update(2);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].opponent_actor, scratch_actor_slot);
    EXPECT_EQ(read_u32(action_context + xf::holder_actor), scratch_actor_slot);
    EXPECT_EQ(read_u32(action_context + xf::actor), slot(2).address());
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(SlotView{scratch_actor_slot} + sf::in_use)), -1);
}

TEST_F(PlayStanding, NegativeActionIdEndsTheProgramNamingIt) {
    set_action(3, -2);
    // The update ends the process, so it runs in a child, and the test checks the child's exit
    // status and error text from outside.
    const auto result = quorix_testing::run_in_child([this] { update(3); });
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("Slot 3 has action id -2"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("0x80152128"), std::string::npos) << result.err;
}

// --- Standing and idle steps ---------------------------------------------------------------------

TEST_F(PlayStanding, DirectionHeldNineFramesStartsAction2) {
    write_u16(slot(0) + sf::state_flags, 0x10);
    write_u16(ring_masks_first, 0x0100);
    const std::uint32_t k = context(0, 1, 0x0100);
    // One call stands for one frame. Calls 1 to 8 only count and return 0 with the action still 1;
    // the ninth returns 1 and starts action 2.
    for (int f = 1; f <= 8; ++f) {
        EXPECT_EQ(v0(func_8014DF78, {k, 0x0100, 1}), 0) << f;
    }
    EXPECT_EQ(action_of(0), 1);
    EXPECT_EQ(v0(func_8014DF78, {k, 0x0100, 1}), 1);
    EXPECT_EQ(action_of(0), 2);
    // The quarter before quarter 0 wraps round to 3. The signed cast would show a missing wrap as
    // -1.
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(slot(0) + sf::target_code)), 3); // first mask: the quarter before
    // Mode 0 resets the count.
    run(func_8014DF78, {k, 0, 0});
    EXPECT_EQ(read_u32(slot(0) + sf::held_frames), 0u);
}

TEST_F(PlayStanding, MoveCodeAgainstALyingOpponentWithoutProfileBits) {
    // The special move 275: profile bit 13, status bit 2, the opponent not stretched out.
    tvn2::sh(rdram, participant_profile(0) + profile_field::special_flags, 1u << 13);
    write_u8(slot(0) + sf::meter_state, 0x04);
    EXPECT_EQ(v0(func_8014C050, {slot(0), slot(1)}), 275);
    // With the status bit gone the profile bit alone gives no move, hence 0. The availability word
    // below then gives 273 while the status bit is still clear, so that move does not depend on
    // it.
    write_u8(slot(0) + sf::meter_state, 0);
    EXPECT_EQ(v0(func_8014C050, {slot(0), slot(1)}), 0);
    tvn2::sw(rdram, participant_profile(0) + move_profile::availability, 0x20000);
    EXPECT_EQ(v0(func_8014C050, {slot(0), slot(1)}), 273);
}

TEST_F(PlayStanding, TargetCode2StartsAction147WithoutTheMark) {
    for (std::uint32_t c = 0; c <= 8; ++c) {
        // All nine masks are filled, so the direction check passes for the directions used here
        // and the result rests on the command word.
        write_u16(idle_table::direction_masks + 2 * c, 0xFFFF);
    }
    write_u16(slot(0) + sf::state_flags, 0x40);
    const std::uint32_t k = context(0, 1, 0x0400, 0x0008);
    EXPECT_EQ(v0(func_80150F8C, {k, 0x0400}), 1);
    EXPECT_EQ(action_of(0), 147);
    EXPECT_EQ(read_u16(slot(0) + sf::target_code), 2u);
    EXPECT_EQ(read_u16(slot(0) + sf::action_options), 0u);
    // Code 1 with 0x2000 in the word, in class 7: the marked code and option bit 0.
    set_action(0, 1);
    // The 0x2000 comes from the second argument: the context's held word has only 0x0100.
    // Direction 0x0100 gives code 1, and the mark is kept in it as 0x2001.
    EXPECT_EQ(v0(func_80150F8C, {context(0, 1, 0x0100, 0x0008), 0x2100}), 1);
    EXPECT_EQ(read_u16(slot(0) + sf::target_code), 0x2001u);
    EXPECT_EQ(read_u16(slot(0) + sf::action_options), 1u);
}

TEST_F(PlayStanding, CornerOccupancyCountsTheParticipantItself) {
    // With no one else in a corner the answer is the participant itself: its starting action 1
    // counts, action 10 does not, and action 24 as set below counts again.
    EXPECT_EQ(v0(func_8014F914, {slot(0)}), 1);
    set_action(0, 10);
    EXPECT_EQ(v0(func_8014F914, {slot(0)}), 0);
    set_action(0, 24, 5);
    EXPECT_EQ(v0(func_8014F914, {slot(0)}), 1);
    write_u16(slot(2) + sf::target_code, 1);
    set_action(2, 28);
    EXPECT_EQ(v0(func_8014F914, {slot(0)}), 1); // another corner
}

TEST_F(PlayStanding, StrikeFromBehindNeedsTheAngleWindow) {
    tvn2::sw(rdram, participant_profile(0) + move_profile::style, 0x100000);
    write_u16(slot(0) + sf::state_flags, 0x08);
    write_u16(slot(1) + sf::state_flags, 0x0808);
    write_u16(slot(1) + sf::move_flags, 0x20);
    write_u8(slot(0) + sf::control, 1); // keeps the later steps of the chain from starting 116
    struct Case {
        std::int32_t a;
        bool starts;
    };
    // The limits are inclusive. 112 and -112 are the edges around 0, and 1936 is 2048 - 112, the
    // edge below 2048; 113 and 1935 lie one unit outside.
    for (const Case c : {Case{112, true}, Case{113, false}, Case{1935, false}, Case{1936, true}, Case{-112, true}}) {
        // A case that starts the strike leaves action 29 behind, so the slot goes back to action 1
        // before the next angle.
        set_action(0, 1);
        write_u32(slot(1) + sf::heading, static_cast<std::uint32_t>(c.a));
        // context does not write the heading, so the 0 set here is still there when the step
        // compares it with the opponent's.
        write_u32(action_context + xf::heading, 0);
        run(func_8014F3AC, {context(0, 1, 0x0020)});
        EXPECT_EQ(action_of(0) == 29, c.starts) << c.a;
    }
}

TEST_F(PlayStanding, StickStepOverwritesTheFlagWord) {
    tvn2::sh(rdram, participant_profile(0) + profile_field::special_flags, 1u << 4);
    write_u8(slot(0) + sf::meter_state, 0x04);
    write_u16(slot(0) + sf::state_flags, 0x08);
    write_u16(slot(1) + sf::state_flags, 0x0808);
    write_u16(slot(1) + sf::move_flags, 0x0200);
    write_u32(slot(0) + sf::flag_word, 0x1234);
    const std::uint32_t k = context(0, 1);
    write_u32(k + xf::stick, 0);
    EXPECT_EQ(v0(func_8014F820, {k}), 0);
    write_u32(k + xf::stick, 1);
    EXPECT_EQ(v0(func_8014F820, {k}), 1);
    EXPECT_EQ(action_of(0), 83);
    EXPECT_EQ(phase_of(0), 3);
    // The old 0x1234 is gone: the step assigns the word and does not merge its bit into it.
    EXPECT_EQ(read_u32(slot(0) + sf::flag_word), 0x400000u);
}

TEST_F(PlayStanding, MatchStateBit40TakesNoCommandAndTheLastChangeWins) {
    write_u16(match_state_flags, 0x0040);
    struct Case {
        std::uint16_t flags68, state;
        std::uint32_t mode;
        std::int16_t expected;
    };
    // State 0x28 is 0x08 plus 0x20. 0x08 alone gives 27; the added 0x20 makes a later change to
    // 135, which replaces it, and mode 0x100 holds that later change back so that 27 remains.
    // Without result bit 0x04 the slot stays in action 1.
    for (const Case c : {Case{0x04, 0x28, 0, 135}, Case{0x04, 0x28, 0x100, 27}, Case{0x04, 0x08, 0, 27},
                         Case{0x04, 0x10, 0, 120}, Case{0, 0x08, 0, 1}}) {
        set_action(0, 1);
        write_u16(slot(0) + sf::result_flags, c.flags68);
        write_u16(slot(0) + sf::state_flags, c.state);
        write_u32(match_mode_word, c.mode);
        // 0x8010 holds two buttons that start actions in ordinary play, so the case that stays in
        // action 1 shows that the input is ignored.
        run(func_800F3F64, {context(0, 1, 0x8010, 0x8010)});
        EXPECT_EQ(action_of(0), c.expected) << c.flags68 << " " << c.state << " " << c.mode;
    }
}

// A participant outside the fighting area (state 0x20) in a match whose mode word has 0x04 is sent
// to the return to play when the rule word has 0x10000 or 0x200, or 0x100 with its +0x6A bit 3,
// whether or not the return walks it (the pair rule off hands it straight back).
TEST_F(PlayStanding, OutsideTheAreaTheRuleWordSendsToTheReturnToPlay) {
    struct Case {
        std::uint32_t rule;
        std::uint8_t flags6a;
        bool taken;
    };
    for (const Case c : {Case{0x10000, 0, true}, Case{0x10000 | tvn2::play::pair_rule_bit, 0, true},
                         Case{tvn2::play::pair_rule_bit, 0, true}, Case{0x100, 0x08, true}, Case{0x100, 0, false},
                         Case{0, 0, false}}) {
        set_action(0, 1);
        write_u16(slot(0) + sf::state_flags, 0x20);
        write_u8(slot(0) + sf::control, c.flags6a);
        write_u32(match_mode_word, 0x04);
        write_u32(match_rule_word, c.rule);
        // The standing handler is called directly and not through update, so the check sees 135
        // before that action's own handler has had a turn to hand the slot back.
        run(func_800F3F64, {context(0, 1, 0x8010, 0x8010)});
        EXPECT_EQ(action_of(0) == 135, c.taken)
            << std::hex << c.rule << " " << int{c.flags6a} << ": action " << std::dec << action_of(0);
    }
}

TEST_F(PlayStanding, ButtonStepsInTheirOrder) {
    struct Case {
        std::uint16_t p_class, o_flags, held;
        bool stick;
        // What both slots end in. An opponent still in action 1 was left alone; a paired move
        // changes both, as 73 with 74 or 57 with 58.
        std::int16_t p_action, o_action;
        const char* what;
    };
    // 0x0014 is 0x0004 with 0x0010 and must give 3, not 79, which fixes the order of those two
    // steps. In the opponent's flags 0x0200 makes it open and bit 0 cancels that: 0x0208 with
    // 0x8000 gives the pair, 0x0209 gives 83.
    const Case cases[] = {
        {0x08, 0x08, 0x0004, false, 3, 1, "no one in the held direction"},
        {0x08, 0x08, 0x0014, false, 3, 1, "0x0004 ends the frame before 0x0010"},
        {0x08, 0x08, 0x0010, false, 79, 1, "0x0010 with no pair"},
        {0x10, 0x08, 0x0010, false, 9, 1, "0x0010 in class 3"},
        {0x08, 0x0208, 0x8000, false, 73, 74, "the grapple pair with an open opponent in reach"},
        {0x08, 0x0209, 0x8000, false, 83, 1, "0x8000 with the opponent not open"},
        {0x08, 0x20, 0x4000, false, 34, 1, "0x4000 with no class shared"},
        {0x10, 0x08, 0x4000, false, 31, 1, "the press reaction in class 3 against class 1"},
        {0x08, 0x20, 0x0020, false, 116, 1, "0x0020 with nothing to pair"},
        {0x08, 0x0208, 0x0002, false, 57, 58, "0x0002 with an open opponent in reach"},
        {0x08, 0x08, 0x0000, true, 27, 1, "the stick"},
        {0x08, 0x08, 0x0000, false, 1, 1, "nothing"},
    };
    put_reference_point(0, 0.0f, 0.0f);
    put_reference_point(1, 0.0f, 50.0f);
    put_square_ring(250.0f); // a ring box the walking step stays inside
    for (const Case& c : cases) {
        set_action(0, 1);
        set_action(1, 1);
        // Resetting the actions does not set whom the opponent faces, so it is pointed at slot 0
        // again for each case.
        write_u32(slot(1) + sf::faced, 0);
        write_u16(slot(0) + sf::state_flags, c.p_class);
        write_u16(slot(1) + sf::state_flags, c.o_flags);
        write_u32(action_context + xf::stick, c.stick ? 1u : 0u);
        // The handler runs here without the action step, so the distance is written by hand, and
        // it has to agree with the reference points placed 50 apart above.
        write_f32(action_context + xf::distance, 50.0f);
        run(func_800F3F64, {context(0, 1, c.held, c.held)});
        EXPECT_EQ(action_of(0), c.p_action) << c.what;
        EXPECT_EQ(action_of(1), c.o_action) << c.what;
    }
}

// --- Scenario run --------------------------------------------------------------------------------

void hold_still(std::uint8_t*, GuestContext*) {}

// Four participants on the real standing handler: slots 0, 1 and 3 stand in class 1 inside a ring
// box of +-250, slot 2 in class 3 at the box's right edge.
class PlayScenario : public ActionHarness {
protected:
    void SetUp() override {
        ActionHarness::SetUp();
        set_handler(1, 0x800F3F64u, func_800F3F64);
        // Action 2 does nothing here, so a slot that enters it stays there and the test can read
        // the frame of the change.
        set_handler(2, 0x81F00100u, hold_still);
        tvn2_testing::put_ring_motion_constants(rdram);
        put_square_ring(250.0f);
        for (std::uint32_t q = 0; q < 4; ++q) {
            // All four masks are the same, so 0x0100 counts as the held direction whichever
            // quarter a slot is in.
            write_u16(ring_masks_first + 2 * q, 0x0100);
        }
        write_f32(speed_pair_table, 4.0f); // build class 0: approach 4.0, retreat 2.5
        write_f32(speed_pair_table + 4, 2.5f);
        const float xs[4] = {-150.0f, -50.0f, 250.0f, 150.0f};
        for (std::uint32_t k = 0; k < 4; ++k) {
            put_reference_point(k, xs[k], k == 3 ? -100.0f : 0.0f);
            // The slot's position and its reference point are stored separately, so both are given
            // the same start; otherwise movement and distance checks would begin from different
            // places.
            write_f32(slot(k) + sf::position, xs[k]);
            write_f32(slot(k) + sf::position[2], k == 3 ? -100.0f : 0.0f);
            write_u16(slot(k) + sf::state_flags, k == 2 ? 0x10 : 0x08);
        }
        // Fixed values for the random pool, written at each set-up, so that a repeated run draws
        // the same numbers.
        write_u32(pool_state, 12345);
        write_u32(pool_increment, 7);
    }
    void play(int frames) {
        for (int f = 0; f < frames; ++f) {
            // The side changes every 50 frames: 0x0100 in frames 0 to 49, 0x0200 in 50 to 99, and
            // so on. The press is given only in the first frame of each stretch, as a button held
            // down would report it.
            const std::uint16_t side = (f / 50) % 2 == 0 ? 0x0100 : 0x0200;
            const std::uint16_t pressed = f % 50 == 0 ? side : std::uint16_t{0};
            frame({Pad{side, pressed}, Pad{}, Pad{0x0100, pressed}, Pad{0x0800}});
        }
    }
};

TEST_F(PlayScenario, WalkingAtTheApproachSpeedAndAction2OnTheNinthHeldFrame) {
    for (int f = 1; f <= 9; ++f) {
        frame({Pad{0x0100, f == 1 ? std::uint16_t{0x0100} : std::uint16_t{0}}, Pad{}, Pad{0x0100}, Pad{}});
        if (f <= 5) { // before the bodies meet
            // At 4.0 a frame slot 0 goes from -150 to -130 by frame 5, still short of slot 1 at
            // -50.
            EXPECT_FLOAT_EQ(read_f32(slot(0) + sf::position), -150.0f + 4.0f * static_cast<float>(f)) << f;
        }
        EXPECT_EQ(action_of(2), f < 9 ? 1 : 2) << f;
    }
    // Slot 0 held the same direction for the same nine frames but stands in class 1, so it walked
    // and did not enter action 2.
    EXPECT_EQ(action_of(0), 1);
    EXPECT_TRUE(loops().empty());
}

TEST_F(PlayScenario, FourSlotsPlayTheSameWayTwice) {
    play(300);
    EXPECT_TRUE(loops().empty());
    // The copy of the game's memory has to be taken before TearDown, since the second run starts
    // from a new set-up.
    const auto first = read_bytes(guestos::rdram_base_vram, guestos::game_rdram_size);
    // Called by hand to restart within one test. The framework's own TearDown at the end then
    // belongs to this second SetUp.
    TearDown();
    SetUp();
    play(300);
    // The comparison is made inside EXPECT_TRUE so that a difference is reported as a plain
    // failure, not as a print of the whole memory.
    EXPECT_TRUE(read_bytes(guestos::rdram_base_vram, guestos::game_rdram_size) == first);
}

} // namespace
