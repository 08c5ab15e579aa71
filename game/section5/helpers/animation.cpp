// 3D play overlay: participant animations and postures. Changing and restarting a slot's
// animation (its AnimationRecord loaded by the engine's animation service), the per-frame step
// with the look angles and the model update, the copy of the model's joints back into the slots,
// the turn, posture and height class an animation implies, the turning list, settling into a
// posture's rest animation and the animation limit.
//
// The engine services (record load 0x8001178C, model update 0x80011CFC) are reached through the
// function lookup. Lists and slot numbers read from guest memory are distrusted: the turning
// list walk is bounded, and a faced slot outside 0-3 disables the look angles.
#include "../play_math.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/helper_data.h"

#include "quorix/sections.h"

#include <cmath>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace af = tvn2::play::animation_field;

namespace {

// Entries of the turning list looked at, at most (the game's list is shorter than 30).
constexpr int turning_list_limit = 4096;

template <unsigned W> FieldAt<W> record_at(SlotView s, AnimationField<W> f) {
    return s + sf::animation_record + f;
}

std::uint32_t slot_of(const std::uint8_t* rdram, SlotView s) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, s + sf::slot_number)));
}

std::uint8_t posture_of(const std::uint8_t* rdram, SlotView s) {
    return lbu(rdram, record_at(s, af::posture));
}

// A frame mark: 0 becomes `zero_to`, 255 becomes `full_to` (unchanged when the value is -1).
void normalise_mark(std::uint8_t* rdram, FieldAt<1> at, int zero_to, int full_to) {
    const std::uint8_t v = lbu(rdram, at);
    if (v == 0 && zero_to >= 0) {
        sb(rdram, at, static_cast<std::uint8_t>(zero_to));
    } else if (v == 255 && full_to >= 0) {
        sb(rdram, at, static_cast<std::uint8_t>(full_to));
    }
}

bool in_turning_list(const std::uint8_t* rdram, std::int16_t id) {
    for (int i = 0; i < turning_list_limit; ++i) {
        const std::int16_t entry = lh(rdram, turning_list + 2u * static_cast<std::uint32_t>(i));
        if (entry == 0) {
            return false;
        }
        if (entry == id) {
            return true;
        }
    }
    return false;
}

// The heading plus the animation's end turn, wrapped.
std::int32_t turned_heading(const std::uint8_t* rdram, SlotView s) {
    return wrap_angle(lw(rdram, s + sf::heading) + lw(rdram, record_at(s, af::turn)));
}

void apply_ended_turn(std::uint8_t* rdram, GuestContext* ctx, SlotView s) {
    sb(rdram, s + sf::posture_copy, posture_of(rdram, s));
    sw(rdram, s + sf::heading, static_cast<std::uint32_t>(turned_heading(rdram, s)));
    call(rdram, ctx, func_801414A0, s);
    call(rdram, ctx, func_80141384, s);
}

} // namespace

// v0 = -1; the slot's animation id becomes -1, so the next change reloads.
void func_80140BB4(std::uint8_t* rdram, GuestContext* ctx) {
    sh(rdram, SlotView{reg32(ctx->r4)} + sf::animation, 0xFFFF);
    set_result32(ctx, 0xFFFFFFFFu);
}

// Changes the animation of the ActorSlot a0 to the id a1 with the option word a2. The same id
// changes nothing; a new one loads its record (ids from 6800; lower ids keep the old record),
// normalises the frame marks and restarts at frame 0 with the record's length. The per-slot id
// copy and option word belong to slots 0-3: for the scratch slot (slot number -1) they are not
// written.
void func_80140BC0(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    const auto id = static_cast<std::int16_t>(ctx->r5);
    const std::uint32_t option = reg32(ctx->r6);
    const std::uint32_t slot = slot_of(rdram, s);
    const bool own_tables = slot < static_cast<std::uint32_t>(slot_count);
    const std::uint32_t copy = animation_id_copies + 2u * slot;
    const std::int16_t old = lh(rdram, s + sf::animation);
    if (own_tables) {
        sh(rdram, copy, static_cast<std::uint16_t>(old));
    }
    sh(rdram, s + sf::animation, static_cast<std::uint16_t>(id));
    if (old == id) {
        return;
    }
    if (own_tables) {
        sh(rdram, copy, static_cast<std::uint16_t>(id));
    }
    call(rdram, ctx, get_function(routine::load_animation_record), s + sf::animation_record,
         static_cast<std::uint32_t>(static_cast<std::int32_t>(id)));
    const int length = lbu(rdram, record_at(s, af::length));
    normalise_mark(rdram, record_at(s, af::mark_start), 1, length);
    normalise_mark(rdram, record_at(s, af::mark_end), 1, length);
    normalise_mark(rdram, record_at(s, af::mark_13), -1, length);
    normalise_mark(rdram, record_at(s, af::mark_10), 1, -1);
    normalise_mark(rdram, record_at(s, af::mark_14), 1, -1);
    normalise_mark(rdram, record_at(s, af::mark_1a), length, -1);
    sh(rdram, s + sf::frame, 0);
    sh(rdram, s + sf::frames_left, static_cast<std::uint16_t>(length));
    if (own_tables) {
        sw(rdram, animation_option_words + 4u * slot, option);
    }
}

// As func_80140BC0, but the animation always restarts (the current id is forgotten first).
void func_80140CF8(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    const std::uint32_t id = reg32(ctx->r5), option = reg32(ctx->r6);
    sh(rdram, s + sf::animation, 0xFFFF);
    call(rdram, ctx, func_80140BC0, s, id, option);
}

// Per-frame animation step of the slots in use: look angles, the restart of an ended looping
// animation, the model update, then one frame on while frames are left. An ended animation that
// does not loop stays on its last frame.
void func_80140D18(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    for (std::uint32_t k = 0; k < slot_count; ++k) {
        const RecordAt<ActorSlot> s = actor_slot(k);
        if (lh(rdram, s + sf::in_use) == -1) {
            continue;
        }
        const std::uint32_t angles = look_angles + look_angles_size * k;
        const std::uint32_t active = call(rdram, ctx, func_80140ED8, k, angles);
        const std::uint32_t look = active != 0 ? angles : 0u;
        const bool ended = lh(rdram, s + sf::frames_left) <= 0;
        const bool holds_last_frame = ended && lbu(rdram, record_at(s, af::loops)) == 0;
        if (ended && !holds_last_frame) {
            const std::int16_t old = lh(rdram, s + sf::animation);
            sh(rdram, s + sf::animation, 0xFFFF);
            call(rdram, ctx, func_80140BC0, s, static_cast<std::uint32_t>(static_cast<std::int32_t>(old)), 0);
        }
        const auto option = static_cast<std::int8_t>(lw(rdram, animation_option_words + 4u * k) & 0xFFu);
        set_stack_arg(rdram, ctx, 4, look);
        set_stack_arg(rdram, ctx, 5, static_cast<std::uint32_t>(static_cast<std::int32_t>(option)));
        call(rdram, ctx, get_function(routine::update_model),
             static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, s + sf::slot_number))),
             static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, s + sf::animation))),
             static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, s + sf::frame))), s + sf::position);
        if (holds_last_frame) {
            continue;
        }
        if (lh(rdram, s + sf::frames_left) > 0) {
            sh(rdram, s + sf::frame, static_cast<std::uint16_t>(lh(rdram, s + sf::frame) + 1));
            sh(rdram, s + sf::frames_left, static_cast<std::uint16_t>(lh(rdram, s + sf::frames_left) - 1));
        }
    }
}

// Updates the LookAngles a1 (pitch, yaw, third angle in degrees) of slot a0 toward its faced
// participant's look point: v0 = 1 while look angles are enabled (+0x60 bit 8), else 0 with the
// angles zeroed. The yaw steps at most 8 degrees, the pitch 4, within the overlay's limits.
void func_80140ED8(std::uint8_t* rdram, GuestContext* ctx) {
    const auto slot = static_cast<std::uint32_t>(reg32(ctx->r4));
    const std::uint32_t r = reg32(ctx->r5);
    const RecordAt<ActorSlot> s = actor_slot(slot);
    const auto faced = static_cast<std::int32_t>(lw(rdram, s + sf::faced));
    if ((lhu(rdram, s + sf::body_flags) & 0x100u) == 0 || faced < 0 || faced >= slot_count) {
        swf(rdram, r, 0.0f);
        swf(rdram, r + 4, 0.0f);
        swf(rdram, r + 8, 0.0f);
        set_result32(ctx, 0);
        return;
    }
    const SlotView t = actor_slot(static_cast<std::uint32_t>(faced));
    const auto c = [rdram](int n) { return ldf(rdram, look_constant(n)); };
    StackFrame frame(ctx, 0x40);
    const std::uint32_t record = frame.at(0x10);
    const std::uint32_t point = frame.at(0x20);

    const float d = call_f0(rdram, ctx, func_8013F880, s + sf::look_point, t + sf::look_point, record);
    const auto h = static_cast<std::int32_t>(lw(rdram, record + 12));
    const std::int32_t diff = angle_difference(h, static_cast<std::int32_t>(lw(rdram, s + sf::heading)));

    const auto yaw_target = static_cast<float>(c(1) * static_cast<double>(diff));
    float step = yaw_target;
    if (static_cast<double>(yaw_target) > c(2)) {
        step = 8.0f;
    } else if (static_cast<double>(yaw_target) < c(3)) {
        step = -8.0f;
    }
    float yaw = lwf(rdram, r + 4) + step;
    if (std::fabs(yaw) > std::fabs(yaw_target)) {
        yaw = yaw_target;
    }
    if (static_cast<double>(yaw) > c(4)) {
        yaw = 67.5f;
    } else if (static_cast<double>(yaw) < c(5)) {
        yaw = -67.5f;
    }
    swf(rdram, r + 4, yaw);
    if ((lhu(rdram, s + sf::state_flags) & 0x68u) != 0 && lh(rdram, s + sf::animation) != look_exempt_animation) {
        swf(rdram, r + 4, 0.0f);
    }

    swf(rdram, point, 0.0f);
    swf(rdram, point + 4, lwf(rdram, t + sf::look_point[1]));
    swf(rdram, point + 8, d + lwf(rdram, s + sf::look_point[2]));
    call(rdram, ctx, func_8013FA64, s + sf::look_point, point, record);
    const auto e = static_cast<std::int32_t>(lw(rdram, record + 12));
    const auto pitch_target = static_cast<float>(c(6) * static_cast<double>(e));
    float w = pitch_target - lwf(rdram, r);
    if (static_cast<double>(w) > c(7)) {
        w = 4.0f;
    } else if (static_cast<double>(w) < c(8)) {
        w = -4.0f;
    }
    float pitch = lwf(rdram, r) + w;
    if (static_cast<double>(pitch) > c(9)) {
        pitch = 30.0f;
    } else if (static_cast<double>(pitch) < c(10)) {
        pitch = -30.0f;
    }
    swf(rdram, r, pitch);
    set_result32(ctx, 1);
}

// Copies joints 1-19 of every slot's model skeleton into its joint points, and their pose
// positions into its pose array. Joint 0 is never written.
void func_80141248(std::uint8_t* rdram, GuestContext* /*ctx*/) {
    for (std::uint32_t k = 0; k < slot_count; ++k) {
        const RecordAt<ActorSlot> s = actor_slot(k);
        // The pose array pointer is a guest word (0 before a participant's pose is built): a
        // pointer whose 20 entries are not all in guest memory gets no pose, the points still do.
        const std::uint32_t pose = lw(rdram, s + sf::pose_array);
        const bool posed =
            pose != 0 && (pose & 3u) == 0 && guestos::guest_range_ok(guestos::sign_extend_addr(pose), 16u * 20u);
        for (std::uint32_t j = 1; j < 20; ++j) {
            const std::uint32_t bone = skeletons + skeleton_size * k + skeleton_joint_size * j;
            const std::uint32_t point = joint_point(s, j);
            for (std::uint32_t w = 0; w < 12; w += 4) {
                sw(rdram, point + w, lw(rdram, bone + w));
                if (posed) {
                    sw(rdram, pose + 16u * j + w, lw(rdram, bone + 0x18u + w));
                }
            }
        }
    }
}

// Applies the ended animation of the ActorSlot a0: posture copy, its turn, posture flags, height.
void func_8014133C(std::uint8_t* rdram, GuestContext* ctx) {
    apply_ended_turn(rdram, ctx, SlotView{reg32(ctx->r4)});
}

// Height by the animation's class (90.0 for classes 1, 3, 7; 0.0 for 2), then its class bits.
void func_80141384(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    const std::uint8_t c = lbu(rdram, record_at(s, af::height_class));
    if (c == 1 || c == 3 || c == 7) {
        swf(rdram, s + sf::position[1], 90.0f);
    } else if (c == 2) {
        swf(rdram, s + sf::position[1], 0.0f);
    }
    call(rdram, ctx, func_801413FC, s);
}

// The height-class bits 0x78 of +0x5C for classes 1, 2, 3 and 7; other classes leave them.
void func_801413FC(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    std::uint16_t bits = 0;
    switch (lbu(rdram, record_at(s, af::height_class))) {
    case 1: bits = 0x08; break;
    case 2: bits = 0x20; break;
    case 3: bits = 0x10; break;
    case 7: bits = 0x40; break;
    default: return;
    }
    sh(rdram, s + sf::state_flags, static_cast<std::uint16_t>((lhu(rdram, s + sf::state_flags) & ~0x78u) | bits));
}

// v0 = 1 when the animation's posture is 20-47, else 0.
void func_80141490(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint8_t p = posture_of(rdram, SlotView{reg32(ctx->r4)});
    set_result32(ctx, p >= 20 && p <= 47 ? 1u : 0u);
}

// Posture flags: for postures 18-47, +0x60 bit 0 = posture bit 0 and +0x5C bit 0x400 = posture
// 44 or 45, v0 = 1; other postures change nothing and give 0.
void func_801414A0(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    const std::uint8_t p = posture_of(rdram, s);
    if (p < 18 || p >= 48) {
        set_result32(ctx, 0);
        return;
    }
    sh(rdram, s + sf::body_flags, static_cast<std::uint16_t>((lhu(rdram, s + sf::body_flags) & ~1u) | (p & 1u)));
    const std::uint16_t stretched = p == 44 || p == 45 ? 0x400 : 0;
    sh(rdram, s + sf::state_flags, static_cast<std::uint16_t>((lhu(rdram, s + sf::state_flags) & ~0x400u) | stretched));
    set_result32(ctx, 1);
}

// v0 = 1 when the current animation is in the turning list; the s32 at a1 (when not 0) gets the
// heading after the animation's turn, or the heading itself when it is not in the list.
void func_80141514(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    const std::uint32_t out = reg32(ctx->r5);
    const bool found = in_turning_list(rdram, lh(rdram, s + sf::animation));
    if (out != 0) {
        sw(rdram, out, found ? static_cast<std::uint32_t>(turned_heading(rdram, s)) : lw(rdram, s + sf::heading));
    }
    set_result32(ctx, found ? 1u : 0u);
}

// Settles the ActorSlot a0 into its posture: an animation of the turning list only sets +0x5E
// bit 0; otherwise the ended animation is applied and postures 18-47 start their rest animation.
void func_8014158C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    if (in_turning_list(rdram, lh(rdram, s + sf::animation))) {
        sh(rdram, s + sf::update_flags, static_cast<std::uint16_t>(lhu(rdram, s + sf::update_flags) | 1u));
        return;
    }
    apply_ended_turn(rdram, ctx, s);
    const std::uint8_t p = posture_of(rdram, s);
    if (p >= 18 && p <= 47) {
        call(rdram, ctx, func_801414A0, s);
        const std::int16_t rest = lh(rdram, posture_animation_table + 2u * p);
        call(rdram, ctx, func_80140BC0, s, static_cast<std::uint32_t>(static_cast<std::int32_t>(rest)), 1);
    }
}

// v0 = 1 when the current animation lies in one of the two ranges of the animation limit table
// and its byte for the id is at least the current frame, else 0. A range whose byte for the id
// lies outside guest memory has no entry for it.
void func_801416A0(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    const std::int16_t id = lh(rdram, s + sf::animation);
    for (std::uint32_t e = 0; e < 2; ++e) {
        const std::uint32_t entry = animation_limit_table + 8u * e;
        const std::int16_t first = lh(rdram, entry);
        const std::int16_t last = lh(rdram, entry + 2);
        if (first <= id && id <= last) {
            const std::uint32_t at = lw(rdram, entry + 4) + static_cast<std::uint32_t>(id - first);
            if (!guestos::guest_range_ok(guestos::sign_extend_addr(at), 1)) {
                continue; // the table is guest data: a byte list outside guest memory holds no limit
            }
            const auto limit = static_cast<std::int8_t>(lbu(rdram, at));
            set_result32(ctx, limit >= lh(rdram, s + sf::frame) ? 1u : 0u);
            return;
        }
    }
    set_result32(ctx, 0);
}
