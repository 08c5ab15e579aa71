// 3D play overlay: the participant update of a match frame. The four slots are updated in an
// order that starts at a slot rotating from frame to frame, paired groups first; each slot's
// control record is filled from its pad (through the pad's button mapping) or from the
// computer's virtual pad, and its action step runs, again while a handler asks for it. Also the
// four read-outs the screen and camera take of the participants' state. Pad indexes and slot
// words read from guest memory are kept to 0-3; a step that keeps asking to run again stops
// after 16 passes in a frame, and the slot is reported once.
#include "../handler_frame.h"

#include "tvn2/controllers.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/reports.h"
#include "tvn2/play/screen.h"

#include "quorix/sections.h"

#include <cstdint>
#include <cstdio>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace cf = tvn2::play::control_field;
namespace af = tvn2::play::ai::field;

namespace {

constexpr int repeat_limit = 16;
constexpr std::int16_t exempt_animation = 0x1E92;

bool in_use(const std::uint8_t* rdram, SlotView p) {
    return lh(rdram, p + sf::in_use) != -1;
}
std::uint16_t flags(const std::uint8_t* rdram, SlotView p, SlotField<2> f) {
    return lhu(rdram, p + f);
}
void set_flags(std::uint8_t* rdram, SlotView p, SlotField<2> f, std::uint32_t v) {
    sh(rdram, p + f, static_cast<std::uint16_t>(v));
}
std::uint8_t control(const std::uint8_t* rdram, SlotView p) {
    return lbu(rdram, p + sf::control);
}

// Reports a slot whose step kept asking to run again, once per slot and match.
void report_repeats(std::uint32_t s, const char* what) {
    static std::uint64_t reported_in[4] = {};
    if (first_report_in_match(reported_in[s & 3u])) {
        std::fprintf(stderr, "[play] slot %u: the %s asked to run again more than %d times in a frame\n", s, what,
                     repeat_limit);
    }
}

// Runs `step` for slot s, again while +0x5E bit 0 is set after it, at most 16 times.
template <typename Step> void repeat(std::uint8_t* rdram, std::uint32_t s, const char* what, Step step) {
    const SlotView p = actor_slot(s);
    for (int n = 0;; ++n) {
        if (n == repeat_limit) {
            report_repeats(s, what);
            break;
        }
        step();
        if ((flags(rdram, p, sf::update_flags) & 1u) == 0) {
            break;
        }
    }
}

void update_slot(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t s) {
    call(rdram, ctx, func_8012AC30, s);
}

// Updates s when it is a slot number 0-3 not yet updated this frame.
void update_partner(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t s) {
    if (s < static_cast<std::uint32_t>(slot_count) && (flags(rdram, actor_slot(s), sf::update_flags) & 2u) == 0) {
        update_slot(rdram, ctx, s);
    }
}

void record_action(std::uint8_t* rdram, std::uint32_t k) {
    const RecordAt<ActorSlot> p = actor_slot(k);
    const std::int16_t id = lh(rdram, p + sf::action);
    const std::uint32_t history = match::action_history + 2u * match::history_length * k;
    if (id == 51 || id == 1) {
        return;
    }
    if (id == lh(rdram, history) && (flags(rdram, p, sf::update_flags) & 0x10u) == 0) {
        return;
    }
    for (std::uint32_t i = match::history_length - 1; i > 0; --i) {
        sh(rdram, history + 2 * i, lhu(rdram, history + 2 * (i - 1)));
    }
    sh(rdram, history, static_cast<std::uint16_t>(id));
}

} // namespace

// v0 = the participant-state mask: per slot in use, 0x40 << i when out, else for an active
// one 1 << i, with 0x10 for one in a hold and 0x20 for one in posture 0x20.
void func_801284C8(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t mask = 0;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(slot_count); ++i) {
        const RecordAt<ActorSlot> p = actor_slot(i);
        if (!in_use(rdram, p)) {
            continue;
        }
        if ((flags(rdram, p, sf::result_flags) & 1u) != 0) {
            mask += 0x40u << i;
        } else if ((control(rdram, p) & 0x08u) != 0) {
            mask += 1u << i;
            if ((lbu(rdram, p + sf::hold_bits) & 3u) != 0) {
                mask += 0x10;
            }
            if ((flags(rdram, p, sf::state_flags) & 0x20u) != 0) {
                mask += 0x20;
            }
        }
    }
    set_result32(ctx, mask);
}

// v0 = 1 when slot a0's participant is low: in action 76, its factor +0x2A4 + 4 x (the signed
// byte +0x0C of its opponent's move) is below the constant at 0x80157040; otherwise its meter-1
// value is below 25.
void func_80128580(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p = slot_or_scratch(reg32(ctx->r4));
    if (lh(rdram, p + sf::action) == 76) {
        const SlotView o = slot_or_scratch(lw(rdram, p + sf::faced));
        const RecordAt<MoveDescriptor> d = readable_descriptor(lw(rdram, o + move_field::descriptor));
        const auto index =
            static_cast<std::int32_t>(static_cast<std::int8_t>(lbu(rdram, d + descriptor_field::worn_factor)));
        const float factor = lwf(rdram, p + sf::factors[static_cast<std::uint32_t>(index)]);
        set_result32(ctx, static_cast<double>(factor) < ldf(rdram, match::low_factor) ? 1u : 0u);
        return;
    }
    set_result32(ctx, static_cast<std::int32_t>(call(rdram, ctx, func_8013070C, p)) < 25 ? 1u : 0u);
}

// v0 = bit i for each slot in use that is pad-controlled and active.
void func_80128660(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t mask = 0;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(slot_count); ++i) {
        const SlotView p = actor_slot(i);
        if (in_use(rdram, p) && (control(rdram, p) & 0x0Cu) == 0x08u) {
            mask |= 1u << i;
        }
    }
    set_result32(ctx, mask);
}

// v0 = the rank value +0x30C of slot a0, or -1 for an empty slot.
void func_801286C0(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p = slot_or_scratch(reg32(ctx->r4));
    set_result32(ctx, in_use(rdram, p) ? lw(rdram, p + sf::points) : 0xFFFFFFFFu);
}

// The participant update: a0 = 0 resets the rotation and the action history; a0 = 1 runs one
// update frame (three passes from the rotating start slot, then turning, overlay elements,
// control kinds, animation, targeting and the action history); other values do nothing.
void func_8012A86C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t mode = reg32(ctx->r4);
    if (mode == 0) {
        sw(rdram, match::update_start_slot, 0);
        for (std::uint32_t i = 0; i < slot_count * match::history_length; ++i) {
            sh(rdram, match::action_history + 2 * i, 0);
        }
        return;
    }
    if (mode != 1) {
        return;
    }
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(slot_count); ++k) {
        set_flags(rdram, actor_slot(k), sf::update_flags, flags(rdram, actor_slot(k), sf::update_flags) & 0xFFEDu);
    }
    call(rdram, ctx, func_80141248);
    const std::uint32_t start = lw(rdram, match::update_start_slot) & 3u;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t k = (start + i) & 3u;
        const RecordAt<ActorSlot> p = actor_slot(k);
        if ((flags(rdram, p, sf::update_flags) & 6u) == 4u) {
            update_slot(rdram, ctx, k);
            update_partner(rdram, ctx, lw(rdram, p + sf::link_first));
            update_partner(rdram, ctx, lw(rdram, p + sf::link_second));
        }
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        update_partner(rdram, ctx, (start + i) & 3u);
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t k = (start + i) & 3u;
        if ((flags(rdram, actor_slot(k), sf::update_flags) & 1u) != 0) {
            update_slot(rdram, ctx, k);
        }
    }
    sw(rdram, match::update_start_slot, (start + 1) & 3u);
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(slot_count); ++k) {
        const SlotView p = actor_slot(k);
        if (!in_use(rdram, p) || (flags(rdram, p, sf::body_flags) & 0x200u) == 0) {
            continue;
        }
        StackFrame frame(ctx, 0x18);
        const std::uint32_t heading = frame.at(0x10);
        call(rdram, ctx, func_800F9320, p, slot_or_scratch(lw(rdram, p + sf::faced)), heading, 0);
        call(rdram, ctx, func_800F9494, p, lw(rdram, heading), 341, 0);
    }
    call(rdram, ctx, func_80150738);
    call(rdram, ctx, func_80150B6C);
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(slot_count); ++k) {
        sb(rdram, match::pad_controlled + k, (control(rdram, actor_slot(k)) & 0x04u) == 0 ? 1 : 0);
    }
    call(rdram, ctx, func_80140D18);
    call(rdram, ctx, func_80141E40);
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(slot_count); ++k) {
        if (in_use(rdram, actor_slot(k))) {
            record_action(rdram, k);
        }
    }
}

// Updates slot a0: its control record from its pad (not in the demonstration) or from the
// computer, the Z-plus-C control switch, the control history, the action step while a handler
// asks for it, the frame tests on +0x5C, and the updated mark.
void func_8012AC30(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4) & 3u;
    const RecordAt<ActorSlot> p = actor_slot(s);
    if (!in_use(rdram, p)) {
        return;
    }
    const std::uint32_t type = lw(rdram, match_rule_word);
    const std::uint32_t pad = lw(rdram, match::pad_indexes + 4 * s) & 3u;
    const auto pad_record = tvn2::controllers::pad_state_of(pad);
    const RecordAt<ActorControl> c = actor_control(s);
    if ((type & match::type_bit::demonstration) == 0) {
        sh(rdram, c + cf::held, lhu(rdram, pad_record + tvn2::controllers::pad::held));
        sh(rdram, c + cf::pressed, lhu(rdram, pad_record + tvn2::controllers::pad::pressed));
        call(rdram, ctx, func_80143D30, pad, c + cf::held);
        call(rdram, ctx, func_80143D30, pad, c + cf::pressed);
        sh(rdram, c + cf::stick_x,
           static_cast<std::uint16_t>(
               static_cast<std::int8_t>(lbu(rdram, pad_record + tvn2::controllers::pad::stick_x))));
        sh(rdram, c + cf::stick_y,
           static_cast<std::uint16_t>(
               static_cast<std::int8_t>(lbu(rdram, pad_record + tvn2::controllers::pad::stick_y))));
    }
    if ((lhu(rdram, pad_record + tvn2::controllers::pad::pressed) & 0x2000u) != 0 &&
        (lhu(rdram, pad_record + tvn2::controllers::pad::held) & 0x000Fu) != 0) {
        const bool may = ((type & match::type_bit::partner_team) == 0 || (control(rdram, p) & 3u) != 0) &&
                         (type & 0x10200u) == 0 && (type & 0xC00u) != 0xC00u;
        if (may) {
            const std::uint8_t now = control(rdram, p) ^ 0x04u;
            sb(rdram, p + sf::control, now);
            if ((now & 0x04u) != 0) {
                sw(rdram, ai::records + ai::record_size * s + af::command, 0);
            }
            if ((type & match::type_bit::pool) != 0) {
                const std::uint32_t stats = match::slot_stats + match::slot_stats_size * s;
                sb(rdram, stats + ((now & 0x04u) != 0 ? match::stats_field::computer : match::stats_field::pad), 1);
            }
        }
    }
    if ((control(rdram, p) & 0x04u) != 0) {
        repeat(rdram, s, "computer step", [&] { call(rdram, ctx, func_800FC1D4, s); });
        const std::uint32_t ai = ai::records + ai::record_size * s;
        sh(rdram, c + cf::held, lhu(rdram, ai + af::buttons_held));
        sh(rdram, c + cf::pressed, lhu(rdram, ai + af::buttons_pressed));
        sh(rdram, c + cf::stick_x, static_cast<std::uint16_t>(static_cast<std::int8_t>(lbu(rdram, ai + af::stick_x))));
        sh(rdram, c + cf::stick_y, static_cast<std::uint16_t>(static_cast<std::int8_t>(lbu(rdram, ai + af::stick_y))));
    }
    const std::int32_t x = lh(rdram, c + cf::stick_x), y = lh(rdram, c + cf::stick_y);
    sb(rdram, c + cf::stick_deflected, (x > 40 || x < -40 || y > 40 || y < -40) ? 1 : 0);
    call(rdram, ctx, func_80143E38, s);
    repeat(rdram, s, "action step", [&] { call(rdram, ctx, func_800F3A00, s); });

    std::int32_t v = lh(rdram, p + sf::frame);
    v = v == 0 ? 1 : v;
    const std::int32_t t = lbu(rdram, p + sf::threshold_frame);
    const bool past_threshold = t <= v && lh(rdram, p + sf::animation) != exempt_animation;
    std::uint16_t st = flags(rdram, p, sf::state_flags);
    if ((st & 1u) == 0) {
        if (past_threshold) {
            set_flags(rdram, p, sf::state_flags, st | 0x200u);
            call(rdram, ctx, func_801413FC, p);
        }
        st = flags(rdram, p, sf::state_flags);
        if ((st & 0x200u) == 0 && v >= 0 && lbu(rdram, p + sf::range_first) <= v &&
            v <= lbu(rdram, p + sf::range_last)) {
            set_flags(rdram, p, sf::state_flags, st | 1u);
        }
    } else if (past_threshold) {
        set_flags(rdram, p, sf::state_flags, st | 0x200u);
    }
    set_flags(rdram, p, sf::update_flags, flags(rdram, p, sf::update_flags) | 2u);
}
