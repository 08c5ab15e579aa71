// 3D play overlay: MatchFlags and the replay recorder. Every frame the recorder writes each
// slot's position, heading, animation and frame, and the four effect elements, into 600-frame
// ring buffers; it triggers an automatic replay after a featured landing, starts a playback
// when asked, and plays one display frame of it at a time. The match flow sets up the replay
// at the end of a match.
//
// The ReplayRecord and the buffers are guest memory: every index taken from them is brought into
// 0-599 before it addresses a buffer entry, slot numbers outside 0-3 address no entry, and the
// rewind to the start of the featured animation stops after one pass over the buffer.
// The engine's model, animation, element and scene services are reached through the function
// lookup.
#include "tvn2/play/replay.h"
#include "../play_math.h"
#include "tvn2/arena.h"
#include "tvn2/engine.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/camera_record.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2/play/screen.h"

#include "quorix/sections.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::replay;
namespace sf = tvn2::play::slot_field;
namespace rf = tvn2::play::replay::record_field;
namespace ef = tvn2::play::replay::entry_field;

namespace {

constexpr std::uint32_t demonstration_rule = 0x8000u; // MatchRuleWord: demonstration run, no replay

std::int32_t field(const std::uint8_t* rdram, std::uint32_t f) {
    return static_cast<std::int32_t>(lw(rdram, record + f));
}
void set_field(std::uint8_t* rdram, std::uint32_t f, std::int32_t v) {
    sw(rdram, record + f, static_cast<std::uint32_t>(v));
}

// Any index brought into the ring 0-599 (values already in it are kept).
std::int32_t ring(std::int32_t v) {
    const std::int32_t r = v % frames;
    return r < 0 ? r + frames : r;
}

bool slot_ok(std::int32_t slot) {
    return slot >= 0 && slot < play::slot_count;
}

bool in_use(const std::uint8_t* rdram, std::uint32_t slot) {
    return lh(rdram, actor_slot(slot) + sf::in_use) != -1;
}

std::uint32_t flags(const std::uint8_t* rdram) {
    return lw(rdram, match_flags);
}
void set_flags(std::uint8_t* rdram, std::uint32_t v) {
    sw(rdram, match_flags, v);
}

std::int16_t scaled(double scale, float v) {
    return static_cast<std::int16_t>(trunc_s32(static_cast<double>(v) * scale));
}

void record_frame(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t w) {
    const double scale = ldf(rdram, c30);
    for (std::uint32_t k = 0; k < play::slot_count; ++k) {
        const std::uint32_t e = entry(k, w);
        const RecordAt<ActorSlot> s = actor_slot(k);
        if (!in_use(rdram, k)) {
            sh(rdram, e + ef::animation, 0xFFFFu);
            continue;
        }
        sh(rdram, e + ef::animation, lhu(rdram, s + sf::animation));
        const std::int16_t frame = lh(rdram, s + sf::frame);
        std::uint16_t bits = frame > 0 ? static_cast<std::uint16_t>((frame - 1) & 0x3FF) : 0;
        sh(rdram, e + ef::x, static_cast<std::uint16_t>(scaled(scale, lwf(rdram, s + sf::position))));
        sh(rdram, e + ef::z, static_cast<std::uint16_t>(scaled(scale, lwf(rdram, s + sf::position[2]))));
        sh(rdram, e + ef::y, static_cast<std::uint16_t>(scaled(scale, lwf(rdram, s + sf::position[1]))));
        sh(rdram, e + ef::heading, static_cast<std::uint16_t>(lw(rdram, s + sf::heading)));
        const auto option = static_cast<std::int8_t>(lw(rdram, animation_option_words + 4u * k) & 0xFFu);
        if (option == 2 || option == 3) {
            bits |= 0x8000u;
        } else if (option == 6) {
            bits |= 0x4000u;
        }
        sh(rdram, e + ef::frame, bits);
    }
    call(rdram, ctx, func_80150C28, effect_buffer + effect_entry_size * w);
}

bool marked(const std::uint8_t* rdram, std::uint32_t slot) {
    return (lbu(rdram, actor_slot(slot) + sf::control) & 0x08u) != 0;
}

void trigger(std::uint8_t* rdram) {
    if ((flags(rdram) & flag::whole_action) != 0 || lbu(rdram, pause::third_toggle) != 0) {
        return;
    }
    int n = 0;
    for (std::uint32_t k = 0; k < play::slot_count; ++k) {
        n += in_use(rdram, k) && marked(rdram, k) ? 1 : 0;
    }
    const std::uint32_t rule = lw(rdram, match_rule_word);
    if ((rule & 0x100u) == 0 && !(n < 3 && (rule & 0x10400u) != 0)) {
        return;
    }
    for (std::uint32_t l = 0; l < play::slot_count; ++l) {
        const RecordAt<ActorSlot> s = actor_slot(l);
        if (!in_use(rdram, l) || !marked(rdram, l)) {
            continue;
        }
        const auto faced = static_cast<std::int32_t>(lw(rdram, s + sf::faced));
        if (!slot_ok(faced) || !marked(rdram, static_cast<std::uint32_t>(faced))) {
            continue;
        }
        const std::int32_t at = lbu(rdram, s + sf::animation_record + animation_field::mark_1a) + 15;
        const std::uint32_t mask = lw(rdram, trigger_masks + 4u * l);
        if (lh(rdram, s + sf::frame) != at || (mask & flags(rdram)) == 0) {
            continue;
        }
        set_flags(rdram, mask | flag::requested);
        const std::int32_t w = field(rdram, rf::write);
        set_field(rdram, rf::featured, static_cast<std::int32_t>(l));
        set_field(rdram, rf::other, faced);
        set_field(rdram, rf::plays, 2);
        set_field(rdram, rf::offset, -15);
        set_field(rdram, rf::start, w);
        set_field(rdram, rf::end, w);
        set_field(rdram, rf::frame_rate, 1);
        return;
    }
}

void start_playback(std::uint8_t* rdram) {
    std::uint32_t f = flags(rdram);
    f = (f & ~0xFBu) | 0xFAu;
    set_flags(rdram, f);
    std::int32_t start = ring(field(rdram, rf::start) + field(rdram, rf::offset));
    const std::int32_t featured = field(rdram, rf::featured);
    if ((f & flag::whole_action) != 0 && slot_ok(featured)) {
        // Back to the start of the featured animation, at most once round the buffer.
        for (int steps = 0; steps < frames; ++steps) {
            const std::uint32_t e = entry(static_cast<std::uint32_t>(featured), static_cast<std::uint32_t>(start));
            if ((lhu(rdram, e + ef::frame) & 0x3FEu) == 0) {
                break;
            }
            start = start == 0 ? frames - 1 : start - 1;
        }
    }
    set_field(rdram, rf::start, start);
    set_field(rdram, rf::read, start);
    const std::uint32_t camera =
        slot_ok(featured) ? lhu(rdram, camera_table + 2u * static_cast<std::uint32_t>(featured)) : 0;
    set_field(rdram, rf::camera, static_cast<std::int32_t>(camera | 0xDEu));
    set_field(rdram, rf::frame_count, 0);
}

} // namespace

// MatchFlags = 0 and the write index = 0.
void func_80141E2C(std::uint8_t* rdram, GuestContext* ctx) {
    (void)ctx;
    set_flags(rdram, 0);
    set_field(rdram, rf::write, 0);
}

// Once per frame, last in the participant update: records the frame unless recording is
// stopped, then (unless replays are blocked) looks for a featured landing and starts a
// requested playback.
void func_80141E40(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    if ((flags(rdram) & flag::stopped) == 0) {
        const std::int32_t w = ring(field(rdram, rf::write));
        record_frame(rdram, ctx, static_cast<std::uint32_t>(w));
        set_field(rdram, rf::write, w + 1 >= frames ? 0 : w + 1);
    }
    if ((lhu(rdram, match::event_bits) & 0x000Fu) != 0) {
        return;
    }
    trigger(rdram);
    if ((flags(rdram) & flag::requested) != 0) {
        start_playback(rdram);
    }
}

// End-of-match replay (a0 featured slot, a1 other slot, a2 kind 0x1000, 0x2000, 0x8000 or
// 0x800000): endless plays at one recorded frame per three display frames from a start that
// depends on the kind; nothing under MatchRuleWord bit 0x8000.
void func_80142340(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rule = lw(rdram, match_rule_word);
    if ((rule & demonstration_rule) != 0) {
        return;
    }
    const auto featured = static_cast<std::int32_t>(reg32(ctx->r4));
    const auto other = static_cast<std::int32_t>(reg32(ctx->r5));
    const std::uint32_t kind = reg32(ctx->r6);
    set_field(rdram, rf::plays, endless_plays);
    set_field(rdram, rf::featured, featured);
    set_field(rdram, rf::other, other);
    set_field(rdram, rf::frame_rate, 3);
    set_flags(rdram, flags(rdram) | 0x100u);
    const std::int32_t w = field(rdram, rf::write);
    const std::int32_t frames_left =
        slot_ok(featured) ? lh(rdram, actor_slot(static_cast<std::uint32_t>(featured)) + sf::frames_left) : 0;
    std::int32_t start = 0;
    std::int32_t offset = 0;
    switch (kind) {
    case 0x2000u:
        set_flags(rdram, flags(rdram) | 0x900u);
        if ((rule & 0x200u) != 0) {
            start = w + frames_left + 3;
            offset = (lw(rdram, match_mode_word) & 0x80000u) != 0 ? -270 : -180;
        } else {
            start = w - ((lw(rdram, match_mode_word) & 0x80000u) != 0 ? 144 : 60);
            offset = -135;
        }
        break;
    case 0x1000u:
    case 0x800000u:
        set_flags(rdram, flags(rdram) | (kind == 0x1000u ? 0x500u : 0x1100u));
        start = w + frames_left + 3;
        offset = -135;
        break;
    case 0x8000u: {
        set_flags(rdram, flags(rdram) | 0x300u);
        const std::uint16_t bits =
            slot_ok(other) ? lhu(rdram, actor_slot(static_cast<std::uint32_t>(other)) + sf::result_flags) : 0;
        if ((bits & 0x80u) != 0) {
            start = w + 3;
            offset = -135;
        } else if ((bits & 0x400u) != 0) {
            start = w - 360;
            offset = -120;
        } else {
            start = w - 90;
            offset = -135;
        }
        break;
    }
    default: return;
    }
    if (start >= frames) {
        start -= frames;
    } else if (start < 0) {
        start += frames;
    }
    set_field(rdram, rf::start, start);
    set_field(rdram, rf::offset, offset);
    set_field(rdram, rf::end, start);
}

// One display frame of playback: the camera request, every slot's recorded pose, the four
// effect elements, the frame pacing and the end of a pass.
void func_8014261C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x58);
    const std::uint32_t position = frame.at(0x20); // x, y, z, heading
    const std::uint32_t block = frame.at(0x30);    // x, y, z, four angles
    const std::uint32_t camera = static_cast<std::uint32_t>(field(rdram, rf::camera));
    if ((flags(rdram) & flag::first_frame) != 0) {
        sh(rdram, tvn2::play::camera::request, static_cast<std::uint16_t>(camera));
        call(rdram, ctx, get_function(tvn2::rope_reaction_routine), 11, 0, 0);
    } else {
        sh(rdram, tvn2::play::camera::request, static_cast<std::uint16_t>(camera & 0xFF3Fu));
    }
    set_flags(rdram, flags(rdram) & ~flag::first_frame);

    const std::int32_t read = ring(field(rdram, rf::read));
    const double position_scale = ldf(rdram, c31);
    for (std::uint32_t k = 0; k < play::slot_count; ++k) {
        if (!in_use(rdram, k)) {
            continue;
        }
        const std::uint32_t e = entry(k, static_cast<std::uint32_t>(read));
        const std::int16_t animation = lh(rdram, e + ef::animation);
        if (animation == -1) {
            call(rdram, ctx, get_function(replay::routine::show_model), k, 0);
            continue;
        }
        call(rdram, ctx, get_function(replay::routine::show_model), k, 1);
        const std::uint32_t restart = lw(rdram, restart_masks + 4u * k);
        const std::uint16_t bits = lhu(rdram, e + ef::frame);
        const bool restarting = (restart & flags(rdram)) != 0;
        if (restarting) {
            call(rdram, ctx, get_function(tvn2::open_animation_at_frame_vram), k, static_cast<std::uint32_t>(animation),
                 bits & 0x3FEu);
        }
        swf(rdram, position, static_cast<float>(static_cast<double>(lh(rdram, e + ef::x)) * position_scale));
        swf(rdram, position + 4, static_cast<float>(static_cast<double>(lh(rdram, e + ef::y)) * position_scale));
        swf(rdram, position + 8, static_cast<float>(static_cast<double>(lh(rdram, e + ef::z)) * position_scale));
        sw(rdram, position + 12, static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, e + ef::heading))));
        std::uint32_t option = 0;
        std::uint32_t frame_number = bits & 0x3FFu;
        if (restarting) {
            frame_number = bits & 0x3FEu;
        } else if ((bits & 0x8000u) != 0) {
            option = 2;
        } else if ((bits & 0x4000u) != 0) {
            option = 6;
        }
        set_stack_arg(rdram, ctx, 4, 0);
        set_stack_arg(rdram, ctx, 5, option);
        call(rdram, ctx, get_function(tvn2::play::routine::update_model), k, static_cast<std::uint32_t>(animation),
             frame_number, position);
        set_flags(rdram, flags(rdram) & ~restart);
    }

    const double element_scale = ldf(rdram, c32);
    const double angle_scale = ldf(rdram, c33);
    const std::uint32_t effects = effect_buffer + effect_entry_size * static_cast<std::uint32_t>(read);
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t r = effects + 12u * k;
        for (std::uint32_t c = 0; c < 3; ++c) {
            swf(rdram, block + 4 * c,
                static_cast<float>(static_cast<double>(lh(rdram, r + 2 + 2 * c)) * element_scale));
        }
        for (std::uint32_t c = 0; c < 4; ++c) {
            const auto a = static_cast<std::int8_t>(lbu(rdram, r + 8 + c));
            sw(rdram, block + 12 + 4 * c, static_cast<std::uint32_t>(trunc_s32(static_cast<double>(a) * angle_scale)));
        }
        const auto holder = static_cast<std::int8_t>(lbu(rdram, r));
        const auto kind = static_cast<std::int8_t>(lbu(rdram, r + 1));
        call(rdram, ctx, get_function(tvn2::set_prop_routine), k, static_cast<std::uint32_t>(holder),
             static_cast<std::uint32_t>(kind), block);
    }

    std::int32_t counter = field(rdram, rf::frame_count);
    set_flags(rdram, counter == 0 ? (flags(rdram) | flag::new_frame) : (flags(rdram) & ~flag::new_frame));
    counter += 1;
    std::int32_t next = read;
    if (counter >= field(rdram, rf::frame_rate)) {
        counter = 0;
        next = read + 1 >= frames ? 0 : read + 1;
    }
    set_field(rdram, rf::frame_count, counter);
    set_field(rdram, rf::read, next);
    if (next == field(rdram, rf::end)) {
        set_field(rdram, rf::read, field(rdram, rf::start));
        std::int32_t plays = field(rdram, rf::plays);
        if (plays != endless_plays) {
            plays -= 1;
            set_field(rdram, rf::plays, plays);
        }
        if (plays <= 0) {
            set_flags(rdram, 0);
            sh(rdram, tvn2::play::camera::request, 0);
        } else {
            set_flags(rdram, flags(rdram) | 0xF8u);
        }
    }
}

// v0 = MatchFlags bit 0x0002 (playback running) unless MatchStateFlags has 0x0004 or 0x0008.
void func_80142BA0(std::uint8_t* rdram, GuestContext* ctx) {
    const bool hidden = (lhu(rdram, match_state_flags) & 0x000Cu) != 0;
    set_result32(ctx, hidden ? 0 : static_cast<std::int32_t>(flags(rdram) & flag::running));
}

// v0 = MatchFlags bit 0x00020000 (a new recorded frame is shown this display frame).
void func_80142BCC(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, static_cast<std::int32_t>(flags(rdram) & flag::new_frame));
}
