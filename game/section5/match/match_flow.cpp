// 3D play overlay: the match-flow state machine, one step per frame: reset and placement (0),
// opening (1), play with the entries and end checks (2), the decision (3), the result display
// (4), and in period rules the fade out, the new period, the fade in and the period caption
// (5-8); a simulated match records its result at once (9, then 10). A frame in which several
// checks decide moves to the decision once; the caption of the decided slot is written only for
// a slot, and a new period turns only participants in use toward an opponent slot 0-3.
#include "../handler_frame.h"

#include "tvn2/controllers.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/camera_record.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/replay.h"
#include "tvn2/play/screen.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace cl = tvn2::play::match::clock_field;
namespace cf = tvn2::play::match::carry_field;

namespace {

// Value that display_frames jumps to when the result display ends. In result_display the count is
// otherwise held at 91 or stops at 181, so reaching this value means that a press or the
// demonstration limit ended the display on that very frame.
constexpr std::uint32_t display_end = 30000;

std::int32_t word(const std::uint8_t* rdram, std::uint32_t at) {
    return static_cast<std::int32_t>(lw(rdram, at));
}
void put(std::uint8_t* rdram, std::uint32_t at, std::int32_t v) {
    sw(rdram, at, static_cast<std::uint32_t>(v));
}
// Mode 0 is passed at the start of the reset and on the placement frame of a new period; the other
// calls use the default 1.
void update(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t mode = 1) {
    call(rdram, ctx, func_8012A86C, mode);
}
void set_clock(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t clock) {
    call(rdram, ctx, func_801497C0, clock, 0, 0);
}
std::uint8_t status(const std::uint8_t* rdram) {
    return lbu(rdram, match::status);
}
void set_status(std::uint8_t* rdram, std::uint8_t v) {
    sb(rdram, match::status, v);
}
// Changes bit 0 alone: the byte is read first so that its other seven bits survive.
void set_play(std::uint8_t* rdram, bool running) {
    const std::uint8_t f = lbu(rdram, match_state_flags);
    sb(rdram, match_state_flags, static_cast<std::uint8_t>(running ? (f | 1u) : (f & ~1u)));
}
void advance(std::uint8_t* rdram) {
    put(rdram, match::flow_state, word(rdram, match::flow_state) + 1);
}
void post_period(std::uint8_t* rdram, GuestContext* ctx) {
    call(rdram, ctx, func_800EF698, 9, sext(static_cast<std::int16_t>(lw(rdram, match::period_counter))));
}

// Writes every slot's CarryOverRecord from its ActorSlot.
void write_carry_over(std::uint8_t* rdram) {
    // There is no test of in_use, so all four records are rewritten from whatever their slots hold
    // at the end of the match.
    for (std::uint32_t i = 0; i < 4; ++i) {
        const RecordAt<ActorSlot> p = actor_slot(i);
        const std::uint32_t r = slot_settings + slot_setting_bytes * i;
        sb(rdram, r + cf::meter1, static_cast<std::uint8_t>(lhu(rdram, p + sf::meter1)));
        // Record bytes 1 to 5 follow factor_order, so reordering that table changes what the
        // stored bytes mean.
        for (std::uint32_t n = 0; n < 5; ++n) {
            const float f = lwf(rdram, p + cf::factor_order[n]);
            sb(rdram, r + 1 + n, static_cast<std::uint8_t>(trunc_u32_biased(f, 2147483648.0f)));
        }
        // The two low bits change places on the way: carried 0x01 is stored as 2 and 0x02 as 1, so
        // 0x03 stays 3. The higher bits are dropped.
        const std::uint8_t carried = lbu(rdram, p + sf::carried_flags);
        std::uint8_t flags = (carried & 0x01u) != 0 ? 2 : 0;
        flags |= (carried & 0x02u) != 0 ? 1 : 0;
        sb(rdram, r + cf::flags, flags);
        sb(rdram, r + cf::hurt, lbu(rdram, p + sf::hurt_index));
    }
}

void play_state(std::uint8_t* rdram, GuestContext* ctx) {
    // While this flag is set, func_8014261C takes the whole frame: neither the update nor an end
    // check runs, and the flow is not advanced from here.
    if ((lw(rdram, replay::match_flags) & 2u) != 0) {
        call(rdram, ctx, func_8014261C);
        return;
    }
    call(rdram, ctx, func_80130D70);
    update(rdram, ctx);
    call(rdram, ctx, func_8012875C);
    // The answers are gathered in one bool because an advance per check could step from 2 past
    // state 3, and func_8012C1D4 would then not choose the decided slot.
    bool decided = call(rdram, ctx, func_80128CD4) != 0;
    decided = call(rdram, ctx, func_80128AD8) != 0 || decided;
    // The call stands to the left of ||, so each reason is checked even after an earlier one has
    // decided. With the operands swapped, short-circuiting would skip the remaining calls and
    // their effects.
    for (const std::uint32_t reason : {0x08u, 0x40u, 0x20u, 0x10u, 0x100u, 0x200u}) {
        decided = call(rdram, ctx, func_8012901C, reason) != 0 || decided;
    }
    if (decided) {
        advance(rdram);
    }
}

// Runs on each frame of state 4 and does not change the flow state itself; the end of the display
// is signalled by match_over in the status byte.
void result_display(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t type = lw(rdram, match_rule_word);
    // When a demonstration ran out of time, the caption and the replay branch are skipped. State 3
    // started its count at 150, so the call at 90 is passed over and 181 is reached on the 31st
    // frame.
    if ((status(rdram) & match::status_bit::demo_time_over) == 0) {
        // func_8012C1D4 gives -1 when there is no decided slot, so the range test has to come
        // before the value is used as an index into caption_words.
        const std::int32_t decided = word(rdram, match::decided_slot);
        if ((status(rdram) & match::status_bit::show_caption) != 0 && decided >= 0 && decided < play::slot_count) {
            sh(rdram, camera::request,
               static_cast<std::uint16_t>(lw(rdram, match::caption_words + 4u * static_cast<std::uint32_t>(decided)) |
                                          0x20u));
        }
        if ((lw(rdram, replay::match_flags) & 2u) != 0) {
            call(rdram, ctx, func_8014261C);
        } else {
            update(rdram, ctx);
        }
    } else {
        update(rdram, ctx);
    }
    std::int32_t n = word(rdram, match::display_frames) + 1;
    put(rdram, match::display_frames, n);
    // The test for equality makes this one call per display: the count passes 90 once and
    // afterwards stays at 91 or moves on toward the end.
    if (n == 90) {
        call(rdram, ctx, func_800E8AA4, sext(static_cast<std::int16_t>(lw(rdram, match::points_difference))));
    }
    if (n > 90) {
        if ((type & match::type_bit::demonstration) == 0) {
            // Held at 91 until a press, also after a frame that ended the display: the match
            // stays over, and its carry-over is written on the frame of the press only.
            n = 91;
            put(rdram, match::display_frames, n);
            // The loop does not stop at the first press. Two pads pressed in the same frame take
            // the same branch, because setting bit 0 does not touch the tested mask 0x102, and
            // repeating either branch gives the same outcome.
            for (std::uint32_t pad = 0; pad < 4; ++pad) {
                if ((lhu(rdram, tvn2::controllers::pad_state_of(pad) + tvn2::controllers::pad::pressed) & 0xD00Fu) ==
                    0) {
                    continue;
                }
                // With 0x100 set and 2 clear, a press keeps the display going: it sets bit 0 and
                // hides the caption. In the other three combinations the press ends the display.
                if ((lw(rdram, replay::match_flags) & 0x102u) == 0x100u) {
                    sw(rdram, replay::match_flags, lw(rdram, replay::match_flags) | 1u);
                    set_status(rdram, static_cast<std::uint8_t>(status(rdram) & ~match::status_bit::show_caption));
                } else {
                    n = static_cast<std::int32_t>(display_end);
                    put(rdram, match::display_frames, n);
                }
            }
        } else if (n > 180) {
            n = static_cast<std::int32_t>(display_end);
            put(rdram, match::display_frames, n);
        }
    }
    if (n >= static_cast<std::int32_t>(display_end)) {
        set_status(rdram, static_cast<std::uint8_t>(status(rdram) | match::status_bit::match_over));
        // The abandoned word is set by func_80128708. Such a match is still marked over, but its
        // slots are not carried on.
        if (word(rdram, match::abandoned) == 0) {
            write_carry_over(rdram);
        }
    }
}

// Relies on state 5 having left display_frames at 0: frame 15 does the whole placement, frame 31
// moves on to state 7, and the other frames just count. Both tests are for equality, so a start at
// 31 or above would miss them.
void new_period(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t n = word(rdram, match::display_frames) + 1;
    put(rdram, match::display_frames, n);
    if (n == 15) {
        set_play(rdram, false);
        // Both clocks are zeroed before func_800EE37C gets the seconds and minutes of the match
        // clock, so it receives 0 and 0. In the other order it would receive the time of the
        // period that just ended.
        set_clock(rdram, ctx, match::match_clock);
        set_clock(rdram, ctx, match::untimed_clock);
        call(rdram, ctx, func_800EE37C, sext(static_cast<std::int16_t>(lw(rdram, match::match_clock + cl::seconds))),
             sext(static_cast<std::int16_t>(lw(rdram, match::match_clock + cl::minutes))));
        call(rdram, ctx, func_80141E2C);
        update(rdram, ctx, 0);
        for (std::uint32_t i = 0; i < 4; ++i) {
            const RecordAt<ActorSlot> p = actor_slot(i);
            call(rdram, ctx, func_80129C74, i, sext(lh(rdram, p + sf::in_use)), 2);
            // period_places holds two floats per slot, for the first and third coordinates; slot 3
            // reads them at +24 and +28.
            swf(rdram, p + sf::position, lwf(rdram, match::period_places + 8 * i));
            swf(rdram, p + sf::position[2], lwf(rdram, match::period_places + 8 * i + 4));
            if (i < 2) {
                sh(rdram, p + sf::state_flags, static_cast<std::uint16_t>(lhu(rdram, p + sf::state_flags) | 0x08u));
            } else {
                // Bit 0x20 is the one func_801295E0 reads as being down, so slots 2 and 3 start
                // the period in that posture.
                sh(rdram, p + sf::state_flags, static_cast<std::uint16_t>(lhu(rdram, p + sf::state_flags) | 0x20u));
                swf(rdram, p + sf::position[1], 0.0f);
            }
        }
        // Headings need a second loop because a slot may face a later one: inside the first loop
        // slot 0 would be turned toward the old position of slot 1.
        for (std::uint32_t i = 0; i < 4; ++i) {
            const RecordAt<ActorSlot> p = actor_slot(i);
            const std::uint32_t o = lw(rdram, p + sf::faced);
            // The faced slot is compared unsigned, so a stored -1 becomes 0xFFFFFFFF and is
            // rejected together with indices from 4 up.
            if (lh(rdram, p + sf::in_use) == -1 || o >= static_cast<std::uint32_t>(play::slot_count)) {
                continue;
            }
            // func_8013F880 gets the two positions and a record on the guest stack; the word at
            // +0xC of that record is copied to the heading as raw bits, without conversion.
            StackFrame frame(ctx, 0x28);
            const std::uint32_t record = frame.at(0x10);
            call(rdram, ctx, func_8013F880, p + sf::position, actor_slot(o) + sf::position, record);
            sw(rdram, p + sf::heading, lw(rdram, record + 0xC));
        }
    }
    if (n == 31) {
        update(rdram, ctx);
        advance(rdram);
    }
}

} // namespace

// One step of the match flow (no arguments, no result); a state above 10 does nothing.
void func_80127AA0(std::uint8_t* rdram, GuestContext* ctx) {
    // The state is read once, so a change made in a case takes effect on the next call and not in
    // the same frame.
    const std::uint32_t state = lw(rdram, match::flow_state);
    const std::uint32_t type = lw(rdram, match_rule_word);
    switch (state) {
    case 0:
        update(rdram, ctx, 0);
        sh(rdram, match::result_entry_count, 0);
        put(rdram, match::opening_frames, 0);
        put(rdram, match::abandoned, 0);
        sh(rdram, match::event_bits, 0);
        put(rdram, match::period_counter, 1);
        call(rdram, ctx, func_80141E2C);
        set_clock(rdram, ctx, match::match_clock);
        set_clock(rdram, ctx, match::untimed_clock);
        call(rdram, ctx, func_80128A8C);
        call(rdram, ctx, func_80150580);
        call(rdram, ctx, func_800EE774);
        call(rdram, ctx, func_80129F5C);
        update(rdram, ctx);
        if ((type & match::type_bit::simulated) != 0) {
            put(rdram, match::flow_state, 9);
        } else {
            advance(rdram);
        }
        break;
    case 1: {
        update(rdram, ctx);
        const std::int32_t n = word(rdram, match::opening_frames) + 1;
        put(rdram, match::opening_frames, n);
        if (n < 31) {
            break;
        }
        // In period rules play does not start here: the period is posted and state 8 starts play
        // after the caption. opening_frames returns to 0 because state 8 counts in the same word
        // and waits for exactly 50.
        if ((lw(rdram, match_mode_word) & match::rule_bit::periods) != 0 &&
            static_cast<std::int8_t>(lbu(rdram, period_count_code)) != 0) {
            post_period(rdram, ctx);
            put(rdram, match::opening_frames, 0);
            put(rdram, match::flow_state, 8);
        } else {
            set_play(rdram, true);
            call(rdram, ctx, func_800EF698, 9, 0);
            advance(rdram);
        }
        break;
    }
    case 2: play_state(rdram, ctx); break;
    case 3:
        put(rdram, match::decided_slot, static_cast<std::int32_t>(call(rdram, ctx, func_8012C1D4)));
        // A next period advances here and again below, from 3 to 5, which skips the result
        // display. display_frames is zeroed because state 5 counts its wait in it.
        if ((status(rdram) & match::status_bit::next_period) != 0) {
            put(rdram, match::display_frames, 0);
            advance(rdram);
        } else if ((status(rdram) & match::status_bit::demo_time_over) != 0) {
            put(rdram, match::display_frames, 150);
        } else {
            set_status(rdram, static_cast<std::uint8_t>(status(rdram) | match::status_bit::result_shown));
            put(rdram, match::display_frames, 0);
        }
        update(rdram, ctx);
        advance(rdram);
        break;
    case 4: result_display(rdram, ctx); break;
    case 5: {
        update(rdram, ctx);
        const std::int32_t n = word(rdram, match::display_frames) + 1;
        put(rdram, match::display_frames, n);
        // The count is tested first, so func_800F38D4 is not called during the first 45 frames;
        // from the 46th on it is called each frame until it returns 0. The count is then zeroed
        // for state 6, which acts on 15 and 31.
        if (n >= 46 && call(rdram, ctx, func_800F38D4, 255, 255, 255) == 0) {
            put(rdram, match::display_frames, 0);
            advance(rdram);
        }
        break;
    }
    case 6: new_period(rdram, ctx); break;
    case 7:
        update(rdram, ctx);
        if (call(rdram, ctx, func_800F3978, 255, 255, 255) == 0) {
            // Raised before post_period so that the new number is posted: after the first period
            // the counter goes from 1 to 2 and 2 is sent.
            put(rdram, match::period_counter, word(rdram, match::period_counter) + 1);
            post_period(rdram, ctx);
            put(rdram, match::opening_frames, 0);
            advance(rdram);
        }
        break;
    case 8: {
        update(rdram, ctx);
        const std::int32_t n = word(rdram, match::opening_frames) + 1;
        put(rdram, match::opening_frames, n);
        if (n == 50) {
            set_play(rdram, true);
            // Clears status bits 0x04 and 0x08 and keeps the other six before the flow returns to
            // play.
            set_status(rdram, static_cast<std::uint8_t>(status(rdram) & 0xF3u));
            put(rdram, match::flow_state, 2);
        }
        break;
    }
    // A simulated match is marked over without a display and without write_carry_over. The advance
    // leads to state 10, which falls to the default and stays there until flow_state is written
    // elsewhere.
    case 9:
        set_status(rdram, static_cast<std::uint8_t>(status(rdram) | match::status_bit::match_over));
        call(rdram, ctx, func_8012C36C);
        advance(rdram);
        break;
    default: break;
    }
}

// v0 = the decided slot of the result caption, or -1 (none, or more than two candidates). In a
// two-team match the candidate's partner is marked a winner (+0x68 bit 2).
void func_8012C1D4(std::uint8_t* rdram, GuestContext* ctx) {
    // Works back from the recorded flags: func_8012B1F8 adds the winner_bits of winners and the
    // loser_bits of losers, and a slot is a candidate here when it shares a bit with them. The
    // result must therefore be recorded first.
    const std::uint32_t flags = lw(rdram, match::result_flags);
    std::int32_t first[4], second[4];
    std::uint32_t n1 = 0, n2 = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        if ((lhu(rdram, match::winner_bits + 2 * i) & flags) != 0) {
            first[n1++] = static_cast<std::int32_t>(i);
        }
        if ((lhu(rdram, match::loser_bits + 2 * i) & flags) != 0) {
            second[n2++] = static_cast<std::int32_t>(i);
        }
    }
    if (n1 == 0 || n1 > 2) {
        set_result32(ctx, 0xFFFFFFFFu);
        return;
    }
    const auto computer = [&](std::int32_t s) {
        return (lbu(rdram, actor_slot(static_cast<std::uint32_t>(s)) + sf::control) & 0x04u) != 0;
    };
    std::int32_t r = first[0];
    // A computer winner gives way to the first loser when that one is not a computer: with slot 1
    // (computer) beating slot 0 (not a computer), the result is 0.
    if (computer(first[0]) && n2 > 0 && !computer(second[0])) {
        r = second[0];
    }
    if ((lw(rdram, match_rule_word) & match::type_bit::two_team) != 0) {
        // Flipping the lowest bit pairs slots 0 with 1 and 2 with 3. The partner is that of the
        // first winner, even when r was changed to a loser above.
        const RecordAt<ActorSlot> partner = actor_slot(static_cast<std::uint32_t>(first[0]) ^ 1u);
        sh(rdram, partner + sf::result_flags,
           static_cast<std::uint16_t>(lhu(rdram, partner + sf::result_flags) | 0x04u));
    }
    set_result32(ctx, static_cast<std::uint32_t>(r));
}
