// 3D play overlay: the per-slot step of a computer participant and its set-up. The set-up gives
// the slot's AiRecord its level, skill, move lists and key move; the step, every frame, points
// the AI globals at the slot, clears its virtual pad, refreshes its measures and perception,
// applies the fixed reactions, counters and watchdog, records the command and runs the handler
// of the current command from the command table. Also the small routines of the step: the
// action-history count, the stance clock and the command history with its look-up.
//
// The command table is game data (and a resumed command argument may hold any id): an id outside
// its 136 entries runs command 0's handler, reported once.
#include "ai_internal.h"

#include "tvn2/frontend_save.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/reports.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace pf = tvn2::play::profile_field;

namespace {

constexpr std::int32_t counter_limit = 151;
constexpr std::uint32_t history_counted = 16;

std::int32_t command_of(const std::uint8_t* rdram, std::uint32_t r) {
    return static_cast<std::int32_t>(lw(rdram, r + field::command));
}

void plain(std::uint8_t* rdram, std::int32_t c) {
    set_command(rdram, c, set_by::plain);
}
// The change setter: a command already running is left alone.
void change(std::uint8_t* rdram, std::uint32_t r, std::int32_t c) {
    if (command_of(rdram, r) != c) {
        set_command(rdram, c, set_by::plain);
    }
}

// How many of the first 16 entries of slot k's action history are `action`.
std::int32_t history_count(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t k, std::int32_t action) {
    return static_cast<std::int32_t>(
        call(rdram, ctx, func_800FCC98, k, static_cast<std::uint32_t>(action), history_counted, 0));
}

void pick_when_idle(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t list =
        static_cast<std::int8_t>(lbu(rdram, ai::rating::b39)) == 2 ? pick_list_two : pick_list_other;
    call(rdram, ctx, func_8010D590, list);
}

// The fixed reactions to the opponent's action.
void opponent_reactions(std::uint8_t* rdram, GuestContext* ctx, SlotView s, SlotView o, std::uint32_t r) {
    const std::int16_t v = lh(rdram, o + sf::action);
    if (v == 27 || v == 28) {
        if (static_cast<std::int32_t>(lw(rdram, r + field::level)) == 6 ||
            lw(rdram, s + sf::faced) == lw(rdram, s + sf::pair_mate) ||
            (lhu(rdram, r + field::reaction_flags) & 0x8413u) == 0) {
            return;
        }
        const std::int32_t a = lh(rdram, r + field::perceived_self_value26);
        const std::int32_t b = lh(rdram, r + field::perceived_opponent_value26);
        if (!(a - b > -100 && a >= 51 && b >= 31 && lh(rdram, r + field::perceived_opponent_meter) < 90)) {
            return;
        }
        const auto k = static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, o + sf::slot_number)));
        if (history_count(rdram, ctx, k, 27) < 3 && history_count(rdram, ctx, k, 28) <= 2) {
            pick_when_idle(rdram, ctx);
        }
    } else if (v == 49 && (lbu(rdram, s + sf::control) & 1u) == 0) {
        if ((lw(rdram, match_mode_word) & 0x10000u) != 0) {
            pick_when_idle(rdram, ctx);
        } else if ((lhu(rdram, o + sf::state_flags) & 0x200u) != 0) {
            sw(rdram, r + field::opponent_situation, 15);
        }
    }
}

bool command_in(std::int32_t c, std::initializer_list<std::int32_t> ids) {
    for (const std::int32_t id : ids) {
        if (c == id) {
            return true;
        }
    }
    return false;
}

// The commands the self's own situation code leads to.
void situation_reactions(std::uint8_t* rdram, std::uint32_t r) {
    const std::int32_t c = command_of(rdram, r);
    switch (static_cast<std::int32_t>(lw(rdram, r + field::self_situation))) {
    case 3: plain(rdram, 33); break;
    case 6: plain(rdram, 32); break;
    case 38: plain(rdram, 31); break;
    case 7:
    case 15:
    case 21:
    case 43:
    case 45: change(rdram, r, 34); break;
    case 13:
        if (!command_in(c, {29, 113, 114, 124, 125, 130, 135})) {
            change(rdram, r, 28);
        }
        break;
    case 16:
    case 17:
    case 18: change(rdram, r, 63); break;
    case 25: change(rdram, r, 64); break;
    case 26:
        if (c != 75 && c != 76) {
            plain(rdram, 75);
            sw(rdram, r + field::phase, 4);
        }
        break;
    case 29:
        if (c != 130) {
            change(rdram, r, 18);
        }
        break;
    case 35: change(rdram, r, 79); break;
    case 36: change(rdram, r, 80); break;
    case 39:
    case 40: change(rdram, r, 116); break;
    case 41:
    case 42: change(rdram, r, 117); break;
    default: break;
    }
}

// An unchanged command (other than 30 and 116) goes to 0 on its 301st step.
void watchdog(std::uint8_t* rdram, std::uint32_t k, std::uint32_t r) {
    const std::uint32_t last = watchdog_commands + 2 * k, frames = watchdog_frames + 2 * k;
    const std::int32_t c = command_of(rdram, r);
    if (c != lh(rdram, last)) {
        sh(rdram, last, static_cast<std::uint16_t>(c));
        sh(rdram, frames, 0);
        return;
    }
    const auto n = static_cast<std::int16_t>(lh(rdram, frames) + 1);
    sh(rdram, frames, static_cast<std::uint16_t>(n));
    if (n >= watchdog_limit && c != 30 && c != 116) {
        change(rdram, r, 0);
        sh(rdram, last, static_cast<std::uint16_t>(command_of(rdram, r)));
        sh(rdram, frames, 0);
    }
}

void report_command(std::int32_t c) {
    static std::uint64_t reported_in = 0;
    if (first_report_in_match(reported_in)) {
        std::fprintf(stderr, "[play] computer command %d is outside the command table; command 0's handler runs\n", c);
    }
}

// Runs the handler of the current command from the command table, with the registers as they are.
void run_handler(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t r) {
    std::int32_t c = command_of(rdram, r);
    if (c < 0 || c >= command_count) {
        report_command(c);
        c = 0;
    }
    get_function(lw(rdram, command_table + 4u * static_cast<std::uint32_t>(c)))(rdram, ctx);
}

} // namespace

// Sets up slot a0's AiRecord: level and skill (two draws), command 0, move lists, key move and
// its validation, and behaviourFlags.
void func_800FBFA0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4) & 3u;
    const std::uint32_t r = record(k);
    const std::int32_t level = lh(rdram, slot_levels + 2 * k);
    sw(rdram, r + field::level, static_cast<std::uint32_t>(level));
    std::uint32_t skill = 0;
    if ((lw(rdram, match_rule_word) & 0x1000u) != 0) {
        skill = lw(rdram, skill_by_option + 20u * lbu(rdram, tvn2::fesave::option_bytes) +
                              4u * static_cast<std::uint32_t>(level));
    } else {
        skill = lw(rdram, skill_by_level + 4u * static_cast<std::uint32_t>(level));
        if (level == 3) {
            sw(rdram, r + field::level, 5);
        } else if (level == 4) {
            sw(rdram, r + field::level, 6);
        }
    }
    const std::int32_t d = draw(rdram, ctx);
    sb(rdram, r + field::command_flags, 0);
    sw(rdram, r + field::command, 0);
    sh(rdram, r + field::command_argument, 0);
    auto sk = static_cast<std::int32_t>(skill + static_cast<std::uint32_t>(d % 40 - 20));
    sk = sk < 10 ? 10 : sk > 990 ? 990 : sk;
    sw(rdram, r + field::skill, static_cast<std::uint32_t>(sk));
    sh(rdram, r + field::partner_countdown, static_cast<std::uint16_t>(draw(rdram, ctx) % 8));

    call(rdram, ctx, func_8010A560, k);
    const std::uint32_t key = key_moves + 4 * k;
    sw(rdram, key, 0);
    const std::uint32_t def = lw(rdram, actor_slot(k) + sf::profile);
    std::int16_t m = lh(rdram, def + 0x1C);
    if (m == 0) {
        m = lh(rdram, def + 0x20);
    }
    if (m != 0) {
        sw(rdram, key, sext(m));
    }
    const std::uint16_t entry = lhu(rdram, move_animation_index_table + side_table_size * k + 2u * special_entry);
    if (lh(rdram, move_animation_base_table + 2u * entry) == special_value) {
        sw(rdram, key, static_cast<std::uint32_t>(special_entry));
    }
    call(rdram, ctx, func_8010A7B0, k);
    call(rdram, ctx, func_8010A868, k);
}

// The per-slot AI step of slot a0 (a signed byte, 0-3); its output is the record's virtual pad.
void func_800FC1D4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = static_cast<std::uint32_t>(static_cast<std::int8_t>(reg32(ctx->r4))) & 3u;
    const RecordAt<ActorSlot> s = actor_slot(k);
    const std::uint32_t r = record(k);
    const SlotView o = slot_or_scratch(lw(rdram, s + sf::faced));
    const SlotView second = slot_or_scratch(lw(rdram, s + sf::pair_mate));
    sw(rdram, self_actor, s.address());
    sw(rdram, current_record, r);
    sw(rdram, opponent_actor, o.address());
    sw(rdram, first_actor, actor_slots);
    sw(rdram, second_actor, second.address());
    sw(rdram, second_target, slot_or_scratch(lw(rdram, second + sf::faced)).address());
    sw(rdram, opponent_partner, slot_or_scratch(lw(rdram, o + sf::pair_mate)).address());

    sb(rdram, r + field::stick_x, 0);
    sh(rdram, r + field::buttons_held, 0);
    sh(rdram, r + field::buttons_pressed, 0);
    sb(rdram, r + field::stick_y, 0);
    const std::uint32_t own = static_cast<std::uint32_t>(lh(rdram, s + sf::slot_number)) & 3u;
    sw(rdram, r + field::move_table, slot_move_table + move_table_size * own);
    sw(rdram, r + field::slot_record120, reach_table + reach_record_size * own);

    const FieldAt<4> self_joint = s + sf::reference_point, their_joint = o + sf::reference_point;
    call(rdram, ctx, func_8013F880, self_joint, their_joint, r + field::dx);
    call(rdram, ctx, func_8010D714);
    sw(rdram, r + field::self_situation,
       call(rdram, ctx, func_8010D030, s.address(), s.address(), lw(rdram, r + field::self_situation)));
    sw(rdram, r + field::opponent_situation,
       call(rdram, ctx, func_8010D030, o, s.address(), lw(rdram, r + field::opponent_situation)));
    {
        StackFrame frame(ctx, 0x48);
        const std::uint32_t point = frame.at(0x10), ellipse = frame.at(0x20);
        for (std::uint32_t i = 0; i < 4; ++i) {
            sw(rdram, point, lw(rdram, ring_point_table + 8 * i));
            sw(rdram, point + 4, 0);
            sw(rdram, point + 8, lw(rdram, ring_point_table + 8 * i + 4));
            swf(rdram, r + field::point_distances + 4 * i, call_f0(rdram, ctx, func_8013F880, self_joint, point, 0));
        }
        call(rdram, ctx, func_801400F8, o, ellipse, 0);
        const float radius = call_f0(rdram, ctx, func_8013FEF0, ellipse, self_joint);
        swf(rdram, r + field::edge_distance,
            static_cast<float>(ldf(rdram, reach_margin) + static_cast<double>(radius)));
    }
    sh(rdram, r + field::self_quarter, static_cast<std::uint16_t>(call(rdram, ctx, func_8010D6B4, s.address())));
    sh(rdram, r + field::opponent_quarter, static_cast<std::uint16_t>(call(rdram, ctx, func_8010D6B4, o)));
    sh(rdram, r + field::self_zone, static_cast<std::uint16_t>(call(rdram, ctx, func_800F9D88, self_joint)));
    sh(rdram, r + field::opponent_zone, static_cast<std::uint16_t>(call(rdram, ctx, func_800F9D88, their_joint)));
    for (std::uint32_t w = 0; w < 4; ++w) {
        sw(rdram, self_point + 4 * w, lw(rdram, s + sf::reference_point[w]));
        sw(rdram, opponent_point + 4 * w, lw(rdram, o + sf::reference_point[w]));
    }
    const std::uint32_t def = lw(rdram, s + sf::profile);
    for (const RatingByte& b : rating_bytes) {
        sb(rdram, b.at, lbu(rdram, def + b.source));
    }
    sh(rdram, s + sf::update_flags, static_cast<std::uint16_t>(lhu(rdram, s + sf::update_flags) & ~1u));

    opponent_reactions(rdram, ctx, s, o, r);

    const std::int16_t action = lh(rdram, s + sf::action);
    if (action == 4 || (action == 3 && (lhu(rdram, s + sf::move_flags) & 0x28u) == 0)) {
        const auto n = static_cast<std::uint16_t>(lhu(rdram, r + field::stuck_counter) + 1);
        sh(rdram, r + field::stuck_counter, n);
        if (n == counter_limit) {
            plain(rdram, 0);
        }
    } else {
        sh(rdram, r + field::stuck_counter, 0);
    }

    situation_reactions(rdram, r);
    if (static_cast<std::int32_t>(lw(rdram, r + field::opponent_situation)) == 46) {
        change(rdram, r, 128);
    }
    if (action == 169 && (lhu(rdram, r + field::reaction_flags) & 1u) != 0 && lh(rdram, o + sf::action) == 52 &&
        (lhu(rdram, o + sf::action_options) & 2u) != 0) {
        change(rdram, r, 129);
    }
    if ((lbu(rdram, s + sf::control) & 0x08u) != 0 && (lhu(rdram, s + sf::state_flags) & 0x10u) != 0) {
        const auto n = static_cast<std::int32_t>(lw(rdram, r + field::hold_counter) + 1);
        sw(rdram, r + field::hold_counter, static_cast<std::uint32_t>(n));
        if (n == counter_limit) {
            sw(rdram, r + field::hold_counter, 0);
            plain(rdram, 0);
        }
    } else {
        sw(rdram, r + field::hold_counter, 0);
    }

    call(rdram, ctx, func_800FCB24, k);
    watchdog(rdram, k, r);
    call(rdram, ctx, func_800FCBC4, k);
    run_handler(rdram, ctx, r);
}

// Slot a0's stance clock {count of 60, count of 30, frames}: advanced while the self holds
// posture 0x20 with +0x68 bit 0 clear, else cleared.
void func_800FCB24(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4) & 3u;
    const std::uint32_t c = stance_clocks + 3 * k;
    const SlotView s = self(rdram);
    if ((lhu(rdram, s + sf::state_flags) & 0x20u) != 0 && (lhu(rdram, s + sf::result_flags) & 1u) == 0) {
        sb(rdram, c + 2, static_cast<std::uint8_t>(lbu(rdram, c + 2) + 1));
        if (static_cast<std::int8_t>(lbu(rdram, c + 2)) == 30) {
            sb(rdram, c + 2, 0);
            sb(rdram, c + 1, static_cast<std::uint8_t>(lbu(rdram, c + 1) + 1));
            if (static_cast<std::int8_t>(lbu(rdram, c + 1)) == 60) {
                sb(rdram, c + 1, 0);
                sb(rdram, c, static_cast<std::uint8_t>(lbu(rdram, c) + 1));
            }
        }
        return;
    }
    sb(rdram, c, 0);
    sb(rdram, c + 1, 0);
    sb(rdram, c + 2, 0);
}

// Records the current command in slot a0's command history: a command other than 0 that
// differs from entry 0 goes in front, entry 9 is dropped.
void func_800FCBC4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t h = command_history + command_history_size * (reg32(ctx->r4) & 3u);
    const std::int32_t c = command_of(rdram, current(rdram));
    if (c == 0 || c == lh(rdram, h)) {
        return;
    }
    for (std::uint32_t i = command_history_length - 1; i > 0; --i) {
        sh(rdram, h + 2 * i, lhu(rdram, h + 2 * (i - 1)));
    }
    sh(rdram, h, static_cast<std::uint16_t>(c));
}

// v0 = 1 when command a0 is among the first a1 (at most 10) entries of the command history of
// AiSelfActor's slot, else 0.
void func_800FCC2C(std::uint8_t* rdram, GuestContext* ctx) {
    const auto c = static_cast<std::int32_t>(reg32(ctx->r4));
    auto n = static_cast<std::int32_t>(reg32(ctx->r5));
    n = n > 10 ? 10 : n;
    const std::uint32_t h =
        command_history +
        command_history_size * (static_cast<std::uint32_t>(lh(rdram, self(rdram) + sf::slot_number)) & 3u);
    for (std::int32_t i = 0; i < n; ++i) {
        if (lh(rdram, h + 2u * static_cast<std::uint32_t>(i)) == c) {
            set_result32(ctx, 1);
            return;
        }
    }
    set_result32(ctx, 0);
}

// v0 = how many of the first a2 (at most 16) entries of slot a0's action history equal a1;
// 0 when a3 is not 0.
void func_800FCC98(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t h = match::action_history + 2u * match::history_length * (reg32(ctx->r4) & 3u);
    const auto action = static_cast<std::int32_t>(reg32(ctx->r5));
    auto n = static_cast<std::int32_t>(reg32(ctx->r6));
    n = n > static_cast<std::int32_t>(history_counted) ? static_cast<std::int32_t>(history_counted) : n;
    std::int32_t count = 0;
    if (reg32(ctx->r7) == 0) {
        for (std::int32_t i = 0; i < n; ++i) {
            count += lh(rdram, h + 2u * static_cast<std::uint32_t>(i)) == action ? 1 : 0;
        }
    }
    set_result32(ctx, static_cast<std::uint32_t>(count));
}
