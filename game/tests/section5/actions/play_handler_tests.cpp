// The single-participant action handlers of the 3D play overlay on the real action step, through
// the handler fixture: the directed move, the down and counted actions, recovery, single moves,
// the moves and ring positions, flying contact and the class-7 walk; the tests read phases,
// animations, marks and follow-on actions.
#include "support/play_handler_fixture.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/replay.h"
#include "tvn2/play/reports.h"
#include "tvn2/play/ring_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::Pad;
using tvn2_testing::PlayHandlers;
using tvn2_testing::radians_per_unit;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;

// --- Directed move ---------------------------------------------------------------------------------

TEST_F(PlayHandlers, StickDirection2TakesTheTurnAwayBranch) {
    start(0, 0x800F45A0u, func_800F45A0);
    std::vector<std::int16_t> phases;
    const Pad down{0, 0, 0, -80};
    for (int i = 0; i < 4; ++i) {
        end_animation(0);
        update(0, down);
        phases.push_back(phase_of(0));
    }
    EXPECT_EQ(phases, (std::vector<std::int16_t>{7, 8, 2, 3}));
    EXPECT_EQ(s16(0, move_field::index), 231);
    end_animation(0);
    update(0, down);
    EXPECT_TRUE(entered_action(0, 51, 0)); // the second move lands
    EXPECT_EQ(u16(0, sf::handler_flags) & 0x80u, 0x80u);
}

TEST_F(PlayHandlers, CountdownLengthAndFloor) {
    struct Case {
        std::uint8_t length;
        std::int16_t count;
    };
    for (const Case c : {Case{100, 95}, Case{180, 15}, Case{200, 15}}) {
        start(0, 0x800F45A0u, func_800F45A0, 5);
        put16(0, sf::work_counter, 3);
        write_u8(slot(0) + sf::animation_record + animation_field::length, c.length);
        end_animation(0);
        update(0);
        EXPECT_EQ(phase_of(0), 6) << int(c.length);
        EXPECT_EQ(s16(0, sf::work_counter), c.count) << int(c.length);
    }
    // The count passes 0 once (MatchFlags bit 0x001 for the countdown slot) and sticks at -30.
    write_u32(match::first_winner, 0);
    write_u32(replay::match_flags, 0x100);
    write_u16(match_state_flags, 0x0020);
    put16(0, sf::work_counter, 2);
    std::vector<std::uint32_t> flags;
    for (int i = 0; i < 40; ++i) {
        update(0);
        flags.push_back(read_u32(replay::match_flags) & 1u);
        if (i == 0) {
            EXPECT_EQ(flags.back(), 0u);
        }
        if (i == 1) {
            EXPECT_EQ(flags.back(), 1u);
            EXPECT_EQ(read_u16(match_state_flags) & 0x0020u, 0u);
            write_u32(replay::match_flags, 0x100);
        }
    }
    EXPECT_EQ(s16(0, sf::work_counter), -30);
    EXPECT_EQ(read_u32(replay::match_flags) & 1u, 0u);
    EXPECT_EQ(phase_of(0), 6);
}

// --- Down and counted actions ----------------------------------------------------------------------

TEST_F(PlayHandlers, DownActionRunsPhase1WithItsSetUp) {
    start(0, 0x800F5C34u, func_800F5C34);
    put16(0, sf::escape_step, 2);
    update(0);
    EXPECT_EQ(phase_of(0), 2);
    EXPECT_EQ(s16(0, sf::escape_step), 3);
    EXPECT_EQ(read_u8(slot(0) + sf::posture_copy), 46);
    EXPECT_EQ(u16(0, sf::state_flags) & 0x201u, 0x201u);
}

TEST_F(PlayHandlers, CountedActionReachesCount10AndEnds) {
    start(0, 0x800F51F8u, func_800F51F8, 5);
    write_u32(match_mode_word, 0x10000);
    write_u8(slot(0) + sf::control, 0x08);
    put16(0, sf::work_counter, 1000);
    put16(0, sf::glide_counter, 298);
    update(0);
    EXPECT_EQ(phase_of(0), 5);
    update(0);
    EXPECT_EQ(s16(0, sf::glide_counter), 300);
    EXPECT_EQ(s16(0, sf::work_counter), -1);
    EXPECT_EQ(phase_of(0), 6);
    EXPECT_EQ(s16(0, sf::animation), 7912);
}

TEST_F(PlayHandlers, CountedActionEndsByPressesOrByTime) {
    struct Case {
        std::uint32_t mode;
        std::uint16_t press;
        std::uint16_t side;
        std::int16_t phase, animation;
    };
    for (const Case c : {Case{0x10000, 0x8000, 0, 7, 7914}, Case{0x10000, 0x0010, 1, 7, 7915}, Case{0, 0, 0, 6, 7912},
                         Case{0, 0, 1, 6, 7913}}) {
        start(0, 0x800F51F8u, func_800F51F8, 5);
        write_u32(match_mode_word, c.mode);
        write_u8(slot(0) + sf::control, 0x08);
        put16(0, sf::follow_up_flags, 0);
        put16(0, sf::body_flags, c.side);
        put16(0, sf::work_counter, 2);
        put16(0, sf::glide_counter, 0);
        for (int i = 0; i < 3; ++i) {
            update(0, Pad{0, c.press});
        }
        EXPECT_EQ(phase_of(0), c.phase) << c.mode << " " << c.side;
        EXPECT_EQ(s16(0, sf::animation), c.animation) << c.mode << " " << c.side;
        EXPECT_EQ((u16(0, sf::follow_up_flags) & 0x10u) != 0, c.press != 0);
    }
}

// --- Recovery --------------------------------------------------------------------------------------

TEST_F(PlayHandlers, EntranceWaitStartsAction1OnTheNextStep) {
    start(0, 0x800F3E88u, func_800F3E88);
    for (int i = 0; i < 3; ++i) {
        update(0);
    }
    EXPECT_EQ(phase_of(0), 1);
    EXPECT_EQ(action_of(0), test_id);
    write_u16(match_state_flags, 0x0100);
    update(0);
    EXPECT_EQ(action_of(0), 1);
    EXPECT_EQ(steps_of(0), 1);
    EXPECT_TRUE(entered.empty());
    update(0);
    EXPECT_TRUE(entered_action(0, 1, 0));
}

TEST_F(PlayHandlers, PostureSettleOfPosture3EntersAction54WithoutAnAnimation) {
    start(0, 0x800F597Cu, func_800F597C);
    write_u8(slot(0) + sf::animation_record + animation_field::posture, 3);
    update(0);
    EXPECT_EQ(action_of(0), 54);
    EXPECT_EQ(s16(0, sf::animation), -1);
    EXPECT_TRUE(entered_action(0, 54, 0));
}

TEST_F(PlayHandlers, HitReactionSearchesTheEscapeChanceTable) {
    constexpr std::uint32_t holder_move = 0x80210000u;
    struct Case {
        std::vector<std::int16_t> table; // limit, chance, ...
        std::int32_t damage;
        bool escapes;
    };
    // The draw is 250: chances of 300 and more succeed.
    const Case cases[] = {
        {{10, 100, 20, 300, 30, 100}, 20, true},  // a limit equal to the damage takes its entry
        {{10, 100, 20, 300, 30, 100}, 21, false}, // the next entry
        {{10, 300, 20, 100}, 4, true},            // below the first limit: entry 0
        {{10, 100, 5, 900, 7, 900}, 50, false},   // limits stop rising: the last rising entry
        {{10, 100, 20, 900}, 5000, true},         // past every limit: the last entry read
    };
    for (const Case& c : cases) {
        for (std::uint32_t i = 0; i < 64; ++i) {
            write_u32(escape_chance_table + 4 * i, 0);
        }
        for (std::size_t i = 0; i < c.table.size(); ++i) {
            write_u16(escape_chance_table + 2 * static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(c.table[i]));
        }
        fill_pool(250);
        start(0, 0x800F71E4u, func_800F71E4);
        set_action(1, 106);
        put16(0, sf::reset_word, 0);
        put16(0, sf::action_options, 0);
        write_u8(slot(0) + sf::handler_count, 0);
        put16(0, sf::state_flags, 0x400);
        write_u32(slot(0) + sf::holder, 1);
        // The holder's move takes exactly the damage: power 1, K1 = damage, K2 = 1.0, no factor.
        write_u32(slot(1) + move_field::descriptor, holder_move);
        write_u8(holder_move + 0x06, 1);
        write_f64(match::effect_k1, c.damage);
        write_f64(match::effect_k2, 1.0);
        update(0);
        update(0);
        EXPECT_EQ((u16(0, sf::action_options) & 1u) != 0, c.escapes) << c.damage;
        EXPECT_EQ(s16(0, sf::animation), c.escapes ? 7617 : 7603) << c.damage;
        // At the animation's end an escape rises without the follow-up; a failed one takes it.
        // (Both slots are put back afterwards, so the next case starts where this one did.)
        std::vector<std::uint32_t> kept;
        for (std::uint32_t k = 0; k < 2; ++k) {
            for (std::uint32_t o = 0; o < actor_slot_size; o += 4) {
                kept.push_back(read_u32(slot(k).address() + o));
            }
        }
        end_animation(0);
        put16(0, sf::finishing_move, 0x7777); // the follow-up start writes it
        update(0);
        EXPECT_EQ(s16(0, sf::finishing_move) != 0x7777, !c.escapes) << c.damage;
        for (std::uint32_t k = 0, i = 0; k < 2; ++k) {
            for (std::uint32_t o = 0; o < actor_slot_size; o += 4) {
                write_u32(slot(k).address() + o, kept[i++]);
            }
        }
    }
}

// --- Single-participant moves --------------------------------------------------------------------

TEST_F(PlayHandlers, SlowTurnTruncatesItsStep) {
    struct Case {
        std::int32_t goal, heading;
    };
    for (const Case c : {Case{19, 0}, Case{-19, 0}, Case{40, 42}, Case{-100, -105}}) {
        start(0, 0x800F878Cu, func_800F878C);
        put_heading(0, 0);
        write_u32(slot(0) + sf::turn_step, u(c.goal));
        for (int i = 0; i < 21; ++i) {
            update(0);
        }
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + sf::heading)), c.heading) << c.goal;
        EXPECT_TRUE(entered_action(0, 1, 0)) << c.goal;
        entered.clear();
    }
}

TEST_F(PlayHandlers, StrikeProbesOnlyBetweenItsFrameMarks) {
    struct Case {
        std::int16_t frame;
        bool hits;
    };
    for (const Case c : {Case{2, false}, Case{3, true}, Case{5, true}, Case{6, false}}) {
        start(0, 0x800F4F2Cu, func_800F4F2C, 1);
        set_action(1, 3, 2);
        write_u32(slot(1) + sf::holder, 0xFFFFFFFFu);
        put_reference_point(0, 0.0f, 0.0f);
        put_reference_point(1, 20.0f, 0.0f);
        put16(0, sf::state_flags, 0x08); // both of height class 1: they can meet
        put16(1, sf::state_flags, 0x08);
        write_u8(slot(0) + sf::animation_record + animation_field::mark_start, 3);
        write_u8(slot(0) + sf::animation_record + animation_field::mark_end, 5);
        put16(0, sf::frame, c.frame);
        put16(0, sf::frames_left, 20);
        update(0);
        EXPECT_EQ(action_of(1), c.hits ? 30 : 3) << c.frame;
        EXPECT_EQ(phase_of(0), c.hits ? 2 : 1) << c.frame;
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(1) + sf::holder)), c.hits ? 0 : -1) << c.frame;
    }
}

// --- Moves and ring positions ----------------------------------------------------------------------

TEST_F(PlayHandlers, BoundMove267SkipsToPhase4AndLandsWithItsEffect) {
    start(0, 0x8014C1B4u, func_8014C1B4);
    write_u16(slot(0) + move_field::index, 267);
    update(0);
    EXPECT_EQ(phase_of(0), 4);
    end_animation(0);
    write_u8(slot(1) + sf::meter_state, 0);
    update(0);
    EXPECT_TRUE(effect_applied(1)); // landing flag 0x2000: the opponent receives the effect
    EXPECT_TRUE(entered_action(0, 51, 0));
}

TEST_F(PlayHandlers, HeldButtonWindowLastsSixtyOneSteps) {
    start(0, 0x8014FDB0u, func_8014FDB0, 2);
    put16(0, sf::work_counter, 60);
    put16(0, sf::state_flags, 0x20); // class 2 keeps the window open
    int steps = 0;
    while (phase_of(0) == 2 && steps < 100) {
        update(0, Pad{0x10, 0});
        ++steps;
    }
    EXPECT_EQ(steps, 61);
    EXPECT_EQ(phase_of(0), 3);
}

// A turn spread over an animation of no frames cannot be divided: the program stops, naming the
// animation. One of one frame turns the whole way in it.
TEST_F(PlayHandlers, ATurnOverAnAnimationOfLengthZeroStopsTheProgramWithAMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto turn_over = [this](std::int32_t length) {
        animations().add({.id = 7539, .length = length});
        start(0, 0x8014FDB0u, func_8014FDB0, 3);
        write_u32(slot(0) + sf::heading, 0);
        for (const tvn2::play::SlotTable<4> point :
             {sf::position, sf::reference_point}) { // the opponent stands along +x
            write_f32(slot(0) + point[0], 0.0f);
            write_f32(slot(0) + point[2], 0.0f);
            write_f32(slot(1) + point[0], 100.0f);
            write_f32(slot(1) + point[2], 0.0f);
        }
        update(0);
    };
    EXPECT_EXIT(turn_over(0), testing::ExitedWithCode(1), "Slot 0: animation 7539 has no frames to turn over in");
    turn_over(1);
    EXPECT_EQ(phase_of(0), 4);
    EXPECT_EQ(s16(0, sf::animation), 7539);
    const auto to_opponent = static_cast<std::int32_t>(read_u32(action_context + context_field::heading));
    EXPECT_NE(to_opponent, 0);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + sf::turn_step)), to_opponent); // the whole turn at once
}

TEST_F(PlayHandlers, WindowAnimationByMeterAndCounter) {
    struct Case {
        std::int16_t action, w3a, m26;
        std::uint16_t state;
        std::uint8_t status;
        std::int32_t id;
    };
    for (const Case c : {Case{82, 21, 130, 0, 0, 7536}, Case{82, 21, 100, 0, 0, 7536}, Case{82, 14, 130, 0, 0, 7535},
                         Case{82, 14, 63, 0, 0, 7537}, Case{82, 30, 0, 0, 0, 7538}, Case{82, 30, 0, 0x400, 0, 7621},
                         Case{82, 30, 0, 0, 0x04, 7565}, Case{81, 30, 0, 0, 0, 7535}}) {
        write_u16(slot(0) + sf::action, static_cast<std::uint16_t>(c.action));
        put16(0, sf::last_change, c.w3a);
        put16(0, sf::meter1, c.m26);
        put16(0, sf::state_flags, c.state);
        write_u8(slot(0) + sf::meter_state, c.status);
        EXPECT_EQ(v0(func_80150130, {slot(0)}), c.id) << c.w3a << " " << c.m26;
    }
}

// --- Flying contact --------------------------------------------------------------------------------

class PlayFlying : public PlayHandlers {
protected:
    static constexpr auto contact_bits = sf::contact_bits;
    static constexpr auto reached = sf::reached_slot;
    void begin(std::int16_t phase, std::int16_t id, std::uint8_t bits) {
        start(0, 0x8014C54Cu, func_8014C54C, phase, id);
        write_u8(slot(0) + contact_bits, bits);
        write_u32(slot(0) + reached, 0xFFFFFFFFu);
        put16(0, sf::frames_left, 20);
        use_slots(3);
    }
};

TEST_F(PlayFlying, ContactClassByBoundBitAndAction) {
    struct Case {
        std::uint8_t bits;
        std::int16_t id;
        std::int32_t klass; // 13, 14 or 15
    };
    // Two candidates tell the classes apart: one in action 138 outside the window's end (only
    // class 13 takes it; class 15 refuses it and class 14 wants +0x5C bit 9), and one with bit 9
    // (classes 14 and 15 take it, class 13 leaves it out).
    for (const Case c : {Case{0x00, 133, 15}, Case{0x00, 134, 15}, Case{0x00, 135, 13}, Case{0x02, 133, 14}}) {
        for (const bool bit9 : {false, true}) {
            begin(2, c.id, c.bits);
            make_reachable(0, 1);
            set_action(1, bit9 ? 1 : 138, 0);
            put16(1, sf::state_flags, bit9 ? 0x0208 : 0x0008);
            update(0);
            const bool hit = bit9 ? c.klass != 13 : c.klass == 13;
            EXPECT_EQ(read_u32(slot(0) + reached), hit ? 1u : 0xFFFFFFFFu) << c.id << " " << bit9;
            EXPECT_EQ(phase_of(0), hit ? 3 : 2) << c.id << " " << bit9; // nothing reached: the search goes on
        }
    }
}

TEST_F(PlayFlying, FreeParticipantReachedIsHitAndTheMoveEndsInAction51) {
    begin(2, 133, 0);
    make_reachable(0, 1);
    update(0);
    EXPECT_EQ(read_u32(slot(0) + reached), 1u);
    EXPECT_EQ(read_u8(slot(0) + contact_bits), 0x08u);
    EXPECT_EQ(phase_of(0), 3);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(1) + sf::holder)), 0); // the hit names its doer
    end_animation(0);
    update(0);
    EXPECT_TRUE(entered_action(0, 51, 0));
}

TEST_F(PlayFlying, MissEndsWithTheSelfDamageAndARestingAction) {
    begin(2, 135, 0);
    end_animation(0);
    clear_meter2(0);
    update(0);
    EXPECT_TRUE(meter2_changed(0));
    EXPECT_NE(action_of(0), 135);
    EXPECT_TRUE(fakes().calls_to(0x800FA338u).empty());
}

TEST_F(PlayFlying, BoundMoveReachingAHoldBreaksItOrAddsToTheWorkCounter) {
    struct Case {
        std::int16_t action;
        std::uint16_t held_marks, partner_marks;
        std::int16_t counter;
        std::uint8_t bits;
    };
    // Slot 1 is held by slot 2; the flying participant lands on one of them.
    for (const Case c : {Case{71, 0x10, 0, 0, 0x2A}, Case{72, 0, 0x10, 0, 0x2A}, Case{50, 0, 0, 30, 0x0A}}) {
        begin(2, 133, 0x02);
        set_action(1, c.action, 2);
        set_action(2, 1, 0);
        write_u8(slot(1) + sf::hold_bits, 0x02);
        write_u32(slot(1) + sf::faced, 2);
        put16(1, sf::state_flags, 0);
        put16(2, sf::state_flags, 0);
        put16(1, sf::work_counter, 0);
        put16(1, sf::action_work, 0);
        put16(2, sf::action_work, 0);
        make_reachable(0, 1);
        put16(1, sf::state_flags, 0x08);
        put16(2, sf::state_flags, 0);
        update(0);
        EXPECT_EQ(read_u8(slot(0) + contact_bits), c.bits) << c.action;
        EXPECT_EQ(u16(1, sf::action_work), c.held_marks) << c.action;
        EXPECT_EQ(u16(2, sf::action_work), c.partner_marks) << c.action;
        EXPECT_EQ(s16(1, sf::work_counter), c.counter) << c.action;
        EXPECT_EQ(phase_of(0), 3);
        // The reach bit 0x200 lasts only for the search.
        EXPECT_EQ(u16(1, sf::state_flags) & 0x200u, 0u);
        EXPECT_EQ(u16(2, sf::state_flags) & 0x200u, 0u);
    }
}

TEST_F(PlayFlying, BoundMoveEndsByWhatItReached) {
    struct Case {
        const char* name;
        std::uint8_t bits;
        std::uint32_t reached_slot, descriptor;
        std::int32_t o_heading;
        std::int16_t r_start, phase, action, r_action, r_phase;
    };
    // Bit 4 (the opponent answered) lasts while the opponent is in action 52 at phase 3.
    const Case cases[] = {
        {"nothing reached", 0x02, 0xFFFFFFFFu, 0, 0, 1, 5, test_id, 1, 0},
        {"bit 2", 0x06, 1, 0, 0, 1, 4, test_id, 1, 0},
        {"bit 4 with 0x10", 0x12, 1, 0x10, 0, 52, 6, test_id, 52, 7},
        {"bit 4 without", 0x12, 1, 0, 0, 52, 5, test_id, 52, 7},
        {"0x200 at a quarter turn", 0x02, 1, 0x200, 1024, 1, 3, 71, 72, 3},
        {"0x200 face on", 0x02, 1, 0x200, 0, 1, 4, test_id, 108, 0},
        {"0x200 with bit 5", 0x22, 1, 0x200, 1024, 1, 4, test_id, 1, 0},
        {"plain", 0x02, 1, 0, 0, 1, 4, test_id, 108, 0},
        {"plain with bit 5", 0x22, 1, 0, 0, 1, 4, test_id, 1, 0},
    };
    const std::uint32_t d = slot_move(0, 10).address();
    for (const Case& c : cases) {
        begin(3, test_id, c.bits);
        write_u32(slot(0) + reached, c.reached_slot);
        write_u32(slot(0) + sf::goal_heading, 0);
        write_u32(slot(0) + move_field::descriptor, d);
        tvn2::sw(rdram, tvn2::RecordAt<tvn2::play::MoveDescriptor>{d} + descriptor_field::flags, c.descriptor);
        set_action(1, c.r_start, c.r_start == 52 ? 3 : 0);
        write_u32(slot(1) + sf::faced, 0);
        write_u32(slot(1) + sf::holder, 0xFFFFFFFFu);
        write_u32(slot(0) + sf::link_first, 0xFFFFFFFFu);
        put16(1, sf::body_flags, 0);
        put_heading(1, c.o_heading);
        end_animation(0);
        update(0);
        EXPECT_EQ(phase_of(0), c.phase) << c.name;
        EXPECT_EQ(action_of(0), c.action) << c.name;
        EXPECT_EQ(action_of(1), c.r_action) << c.name;
        EXPECT_EQ(phase_of(1), c.r_phase) << c.name;
        if (c.r_action == 108 || c.action == 71) {
            EXPECT_EQ(read_u32(slot(1) + sf::holder), 0u) << c.name;
        }
        if (c.action == 71) {
            EXPECT_EQ(read_u32(slot(0) + sf::link_first), 1u);
            EXPECT_EQ(u16(0, sf::update_flags) & 0x06u, 0x06u);
        }
    }
}

// The flight's last phase pushes the flier out of a body it overlaps with the divisor
// Cb + Ca x FL / (length - mark), the mark 0 here: an animation of length 0 (guest data) divides by
// 1 as one of length 1 does, so the push is that of length 1, neither none (FL / 0 is infinite)
// nor NaN (0 / 0).
TEST_F(PlayFlying, FlightEndOfALengthZeroAnimationPushesAsOneOfLengthOne) {
    write_f64(ring_constant::c6, 1.0);
    write_f64(ring_constant::c7, 2.0);
    const auto pushed_x = [&](std::uint8_t length, std::int16_t frames_left) {
        begin(5, 135, 0);
        put_pushing_three();
        put_heading(0, 1024); // facing the other: pushed straight back along -x
        write_u8(slot(0) + sf::animation_record + animation_field::length, length);
        put16(0, sf::frames_left, frames_left);
        update(0);
        return read_f32(slot(0) + sf::position);
    };
    for (const std::int16_t frames_left : {20, 0}) {
        const float reference = pushed_x(1, frames_left);
        ASSERT_LT(reference, 0.0f) << frames_left;
        EXPECT_FLOAT_EQ(pushed_x(0, frames_left), reference) << frames_left;
    }
}

// The shared constants give every ramp of the flight a push divisor: with them at zero the last
// phases divided the overlap by 0 and threw the flier to infinity.
TEST_F(PlayFlying, SharedConstantsGiveEveryRampAFinitePush) {
    for (const std::int16_t phase : {4, 5, 6}) {
        begin(phase, 135, 0);
        put_pushing_three();
        put_heading(0, 1024);
        write_u8(slot(0) + sf::animation_record + animation_field::length, 10);
        update(0);
        const float x = read_f32(slot(0) + sf::position);
        ASSERT_TRUE(std::isfinite(x)) << phase;
        EXPECT_LT(x, 0.0f) << phase;
    }
}

// --- Class-7 walk ----------------------------------------------------------------------------------

TEST_F(PlayHandlers, ClassSevenWalkTakesTheApproachSpeedTowardTheOpponent) {
    struct Case {
        bool forward;
        float opponent_x, step;
        bool leaves;
    };
    write_f32(speed_pair_table, 3.0f);     // approach
    write_f32(speed_pair_table + 4, 1.0f); // retreat
    write_f64(ring_constant::c10, 2.5);
    write_f64(ring_constant::c11, -2.5);
    for (const Case c : {Case{true, 100.0f, 3.0f, true}, Case{true, -100.0f, 1.0f, false},
                         Case{false, 100.0f, -1.0f, false}, Case{false, -100.0f, -3.0f, true}}) {
        start(0, 0x801503B4u, func_801503B4);
        put_point((slot(0) + sf::position).address(), 0.0f, 0.0f, 0.0f);
        put_reference_point(0, 0.0f, 0.0f);
        put_reference_point(1, c.opponent_x, 0.0f);
        put16(0, sf::body_flags, c.forward ? 0x04 : 0);
        update(0);
        EXPECT_FLOAT_EQ(read_f32(slot(0) + sf::position), c.step) << c.forward << " " << c.opponent_x;
        EXPECT_EQ(u16(0, sf::state_flags) & 0x78u, 0x40u);
        EXPECT_EQ(action_of(0), c.leaves ? 1 : test_id) << c.forward << " " << c.opponent_x;
    }
}

} // namespace
