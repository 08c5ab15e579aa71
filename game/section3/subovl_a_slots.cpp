// Sub-overlay A's participants in the front end's four display slots, as the shell's scene update
// calls them by SceneModeWord: placement by the layout code, the walk along a slot's path, the
// step machine of layout -10, the featured and background slots, the scene-mode-1 update with
// the actor tracks, the record refresh and the idle effect.
//
// The placement and path tables are guest data: an entry outside guest memory places at 0 and a
// way-point outside it does not move the slot. The display build is repeated while the slot is
// busy, at most display::build_limit times in one call.
#include "subovl_a_internal.h"

#include "tvn2/arena.h"
#include "tvn2/engine.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/subovl_a.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>

using namespace tvn2;
using namespace tvn2::subovl_a;
using namespace tvn2::subovl_a::detail;
namespace ds = tvn2::subovl_a::display;

namespace {

constexpr std::uint32_t matrix_offset = 0x30u;

std::int32_t layout(const std::uint8_t* rdram) {
    return s32(lw(rdram, frontend::shell::scene_layout));
}
std::int32_t h(const std::uint8_t* rdram, FieldAt<2> field) {
    return lh(rdram, field);
}
void set_h(std::uint8_t* rdram, FieldAt<2> field, std::int32_t v) {
    sh(rdram, field, static_cast<std::uint16_t>(v));
}
bool inside_square(float x, float z) {
    return x > -300.0f && x < 300.0f && z > -300.0f && z < 300.0f;
}
bool animation_done(const std::uint8_t* rdram, RecordAt<DisplaySlot> r) {
    return h(rdram, r + slot::anim_frame) >= h(rdram, r + slot::anim_length);
}
// a - b and a + b as the console's 32-bit registers wrap.
std::int32_t sub32(std::int32_t a, std::int32_t b) {
    return s32(u32(a) - u32(b));
}
std::int32_t add32(std::int32_t a, std::int32_t b) {
    return s32(u32(a) + u32(b));
}
std::int32_t side_action(std::uint32_t s) {
    return (s & 1u) != 0 ? 8031 : 8032;
}

// Puts slot s at placement entry `u`; the height is 90 inside the ring square unless `flat`.
void place(std::uint8_t* rdram, std::uint32_t s, std::uint32_t u, bool flat) {
    const RecordAt<DisplaySlot> r = display_slot(rdram, s);
    const std::uint32_t e = ds::placements + 8u * u;
    const bool ok = readable_aligned(e, 6, 2);
    const float x = ok ? static_cast<float>(lh(rdram, e)) : 0.0f;
    const float z = ok ? static_cast<float>(lh(rdram, e + 2)) : 0.0f;
    swf(rdram, r + slot::x, x);
    swf(rdram, r + slot::z, z);
    sw(rdram, r + slot::facing, ok ? lhu(rdram, e + 4) : 0u);
    swf(rdram, r + slot::y, !flat && inside_square(x, z) ? 90.0f : 0.0f);
}

// The model's x and z copied into the slot's position, the height kept (or by `mode`).
void position_copy(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t s, std::uint32_t mode = 0) {
    call(rdram, ctx, func_800FC72C, s, (display_slot(rdram, s) + slot::x).addr, mode);
}

// Repeats the display build of slot s while its record is busy.
void build_until_ready(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t s) {
    const RecordAt<DisplaySlot> r = display_slot(rdram, s);
    for (std::uint32_t n = 0;; ++n) {
        if (n == ds::build_limit) {
            static std::atomic<bool> reported{false};
            if (!reported.exchange(true)) {
                std::fprintf(stderr, "[jtn] front end: the display build of slot %u does not finish; it is left busy\n",
                             s);
            }
            return;
        }
        sw(rdram, frontend::shell::slot_build_busy, 0);
        call(rdram, ctx, func_800FCE68, s);
        if (h(rdram, r + slot::busy) == 0) {
            return;
        }
    }
}

std::int32_t scene_object_kind(const std::uint8_t* rdram, RecordAt<DisplaySlot> r) {
    return s32((lhu(rdram, r + ds::rec::display_flags) >> 8) & 0x1Fu) - 1;
}

// One call of the featured-slot show for slot s, participant p, appearance a.
void featured_slot(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t s, std::uint32_t p, std::uint32_t a) {
    const RecordAt<DisplaySlot> r = display_slot(rdram, s);
    call(rdram, ctx, func_80123168, s);
    sh(rdram, r + slot::participant, static_cast<std::uint16_t>(p));
    sh(rdram, r + slot::appearance, static_cast<std::uint16_t>(a));
    build_until_ready(rdram, ctx, s);

    const std::int32_t l = layout(rdram);
    const std::uint32_t control = tvn2::subovl_a::slot_controls + 4u * s;
    const std::uint32_t step = frontend::shell::scene_step_counters + 4u * s;
    const FieldAt<2> req = r + slot::requested;
    const bool done = animation_done(rdram, r);
    switch (l) {
    case -13: {
        set_h(rdram, r + slot::motion, 2);
        const std::int32_t o = s32(lw(rdram, control));
        if (o == -2) {
            if (done) {
                position_copy(rdram, ctx, s);
                set_h(rdram, req, -9);
                set_h(rdram, r + slot::motion, 0);
                sw(rdram, control, u32(-3));
            }
        } else if (o == -3 || o == 0) {
            set_h(rdram, req, -5);
        } else if (o == -1) {
            set_h(rdram, req, 226);
            sw(rdram, control, u32(-2));
        } else {
            set_h(rdram, req, o);
        }
        break;
    }
    case -11: {
        set_h(rdram, r + slot::motion, 2);
        const std::int32_t w = s32(lw(rdram, step));
        if (w == 4) {
            set_h(rdram, req, 226);
            sw(rdram, step, 5);
        } else if (w == 5) {
            if (done) {
                if ((lhu(rdram, r + ds::rec::flags_252) & 1u) != 0) {
                    set_h(rdram, req, -8);
                    set_h(rdram, r + slot::motion, 0);
                    sw(rdram, step, 6);
                } else {
                    position_copy(rdram, ctx, s);
                    set_h(rdram, req, 225);
                    set_h(rdram, r + slot::motion, 0);
                    sw(rdram, step, 7);
                }
            }
        } else if (w == 6) {
            if (done) {
                position_copy(rdram, ctx, s);
                set_h(rdram, req, -9);
                set_h(rdram, r + slot::motion, 0);
                sw(rdram, step, 7);
            }
        } else if (w == -10) {
            set_h(rdram, req, -5);
        } else {
            set_h(rdram, req, 225);
        }
        break;
    }
    case -10: call(rdram, ctx, func_80123448, s, r.address()); break;
    case -4: {
        set_h(rdram, r + slot::motion, 2);
        const std::int32_t w = s32(lw(rdram, step));
        const bool current = w == s32(lw(rdram, frontend::scene_step));
        switch (w) {
        case 0:
        case 1:
        case 2:
        case 7: set_h(rdram, req, -5); break;
        case 3:
        case 4:
        case 8:
            if (current) {
                set_h(rdram, req, side_action(s));
            }
            break;
        case 6:
            if (!current) {
                set_h(rdram, req, -5);
            } else if (h(rdram, req) != 224) {
                set_h(rdram, req, 224);
            } else if (done) {
                position_copy(rdram, ctx, s);
                set_h(rdram, req, -9);
                set_h(rdram, r + slot::motion, 0);
                sw(rdram, step, u32(w + 1));
            }
            break;
        default: break;
        }
        break;
    }
    case -9:
    case -8:
    case -5:
    case -3:
        set_h(rdram, r + slot::motion, 2);
        set_h(rdram, req, s32(lw(rdram, control)));
        break;
    default: break;
    }

    const std::int32_t requested = h(rdram, req);
    if (requested != h(rdram, r + slot::action)) {
        set_h(rdram, r + slot::prev_anim, h(rdram, r + slot::anim_id));
        set_h(rdram, r + slot::action, requested);
        set_h(rdram, r + slot::anim_frame, 0);
    }

    if (s32(p) < 0 || h(rdram, r + slot::model_state) < 0) {
        sw(rdram, r + slot::visibility, ds::hidden);
    } else if (h(rdram, r + slot::busy) == 0) {
        if (lw(rdram, r + slot::visibility) == ds::hidden) {
            call(rdram, ctx, func_8001C37C, s, frontend::shell::slot_blocks + 64u * s);
            call(rdram, ctx, func_800FCCAC, s, u32(scene_object_kind(rdram, r)));
            const std::uint32_t id = call(rdram, ctx, func_800FC7EC, r.address(), u32(h(rdram, r + slot::action)));
            set_h(rdram, r + slot::anim_id, s32(id));
            set_h(rdram, r + slot::anim_length, s32(call_vram(rdram, ctx, later_slots::animation_length, id)));
            const std::int32_t frame = l == -12 && s != 0 ? h(rdram, display_slot(rdram, 0) + slot::anim_frame) : 0;
            set_h(rdram, r + slot::anim_frame, frame);
            call_vram(rdram, ctx, tvn2::open_animation_at_frame_vram, s, id, u32(frame));
            set_h(rdram, r + slot::start_frame, frame);
            set_h(rdram, r + slot::restarted, 1);
        }
        sw(rdram, r + slot::visibility, l == -4 || l == -3 ? 0u : ds::shown);
    }

    if (lw(rdram, r + slot::visibility) != ds::hidden) {
        const std::uint32_t flags = lhu(rdram, r + ds::rec::display_flags);
        std::int32_t e;
        if ((flags & 0xF8u) == 0xF8u) {
            const std::int32_t k = static_cast<std::int8_t>(lbu(rdram, r + ds::rec::move_flag));
            e = static_cast<std::int8_t>(byte_or_0(rdram, frontend::shell::effect_table + u32(k)));
        } else {
            e = s32((flags >> 3) & 0x1Fu) - 1;
        }
        call_vram(rdram, ctx, tvn2::set_prop_routine, s, s, u32(e), 0);
    }
}

// Turns the 12-bit angle `from` toward `to` by at most `limit`, the shorter way round.
std::int32_t turn(std::int32_t from, std::int32_t to, std::int32_t limit) {
    std::int32_t diff = sub32(to, from) & 0xFFF;
    if ((diff & 0x800) != 0) {
        diff -= 0x1000;
    }
    if (diff > limit) {
        diff = limit;
    } else if (diff < -limit) {
        diff = -limit;
    }
    return add32(from, diff) & 0xFFF;
}

} // namespace

// Walk of slot a0 along its path (layouts -10 and -4): onto the first way-point at the start,
// then each frame turning toward the way-point by at most 64 and stepping at most 4 (12 while
// running) without overshooting it; at a way-point the arrival facing and the wait count.
// v0 = the forward step of this frame.
// @size 0x648
void func_80122B20(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    StackFrame frame(ctx, 0x78);
    const RecordAt<DisplaySlot> r = display_slot(rdram, s);
    const std::int32_t v = h(rdram, r + slot::requested) == ds::fast_walk ? 12 : 4;
    const std::int32_t q = s32(lw(rdram, frontend::shell::path_words + 4u * s));
    if (q < 0) {
        set_result32(ctx, 0);
        return;
    }
    const std::uint32_t path = word_or_0(rdram, ds::paths + 4u * (u32(q) & 0xFFu));
    const std::uint32_t index_at = frontend::shell::waypoint_word + 4u * s;
    const std::int32_t k = s32(lw(rdram, index_at));
    const std::uint32_t w_at = path + 8u * u32(k);
    if (!readable_aligned(w_at, 8, 2)) {
        set_result32(ctx, 0);
        return;
    }
    const std::int32_t tx = lh(rdram, w_at);
    const std::int32_t tz = lh(rdram, w_at + 2);
    const std::uint32_t wflags = lhu(rdram, w_at + 4);
    const std::int32_t ty = (wflags & 0x10u) != 0 ? -400 : 0;
    const std::int32_t arrival = s32(wflags & 0xFC0u);
    const std::int32_t c = s32((wflags << 2) & 0x3Cu);
    std::int32_t forward = 0;

    if (k == 0) {
        swf(rdram, r + slot::x, static_cast<float>(tx));
        swf(rdram, r + slot::y, static_cast<float>(ty));
        swf(rdram, r + slot::z, static_cast<float>(tz));
        sw(rdram, r + slot::facing, u32(arrival & 0xF00));
        sw(rdram, index_at, 1);
        const std::uint32_t next = path + 8u;
        if (readable_aligned(next, 8, 2)) {
            const std::int32_t dx = sub32(lh(rdram, next), trunc_s32(lwf(rdram, r + slot::x)));
            const std::int32_t dz = sub32(lh(rdram, next + 2), trunc_s32(lwf(rdram, r + slot::z)));
            const std::int32_t d = s32(call(rdram, ctx, func_800F0A90, u32(dx), u32(dz)));
            if (d >= 0) {
                sw(rdram, r + slot::facing, u32(d));
            }
        }
    } else {
        const std::uint32_t step_at = frontend::shell::scene_step_counters + 4u * s;
        const std::int32_t w = s32(lw(rdram, step_at));
        if (!(c - 3 <= w && w < c)) {
            const std::int32_t dx = sub32(tx, trunc_s32(lwf(rdram, r + slot::x)));
            std::int32_t dy = sub32(ty, trunc_s32(lwf(rdram, r + slot::y)));
            const std::int32_t dz = sub32(tz, trunc_s32(lwf(rdram, r + slot::z)));
            const std::int32_t d = s32(call(rdram, ctx, func_800F0A90, u32(dx), u32(dz)));
            std::int32_t facing = s32(lw(rdram, r + slot::facing));
            std::int32_t heading = facing;
            bool reached = false;
            if (layout(rdram) == -4 && dy != 0) {
                dy = dy < -4 ? -4 : (dy > 4 ? 4 : dy);
            } else if (d < 0) {
                reached = true;
            } else {
                facing = turn(facing, d, 64);
                sw(rdram, r + slot::facing, u32(facing));
                const float fx = static_cast<float>(dx);
                const float fz = static_cast<float>(dz);
                const std::int32_t distance = trunc_s32(std::sqrt(fx * fx + fz * fz));
                forward = distance < v ? distance : v;
                reached = distance < v;
                heading = (facing + d) / 2;
            }

            const std::uint32_t matrix = frame.at(matrix_offset);
            const float a = static_cast<float>(heading * ldf(rdram, ds::angle_factor));
            set_stack_arg(rdram, ctx, 4, bits_of(1.0f));
            set_stack_arg(rdram, ctx, 5, lw(rdram, r + slot::x));
            set_stack_arg(rdram, ctx, 6, lw(rdram, r + slot::y));
            set_stack_arg(rdram, ctx, 7, lw(rdram, r + slot::z));
            call(rdram, ctx, func_80031C90, matrix, 0, bits_of(a), 0);
            set_stack_arg(rdram, ctx, 4, (r + slot::x).addr);
            set_stack_arg(rdram, ctx, 5, (r + slot::y).addr);
            set_stack_arg(rdram, ctx, 6, (r + slot::z).addr);
            call(rdram, ctx, func_800345E0, matrix, 0, bits_of(static_cast<float>(dy)),
                 bits_of(static_cast<float>(forward)));

            if (reached) {
                if ((arrival & 0x80) != 0) {
                    const std::int32_t goal = arrival & 0xF00;
                    const std::int32_t now = s32(lw(rdram, r + slot::facing));
                    const std::int32_t turned = turn(now, goal, 128);
                    sw(rdram, r + slot::facing, u32(turned));
                    if (h(rdram, r + slot::requested) == ds::fast_walk) {
                        set_h(rdram, r + slot::requested, side_action(s));
                    }
                    reached = turned == goal;
                }
                if (reached) {
                    std::int32_t w2 = w;
                    if (w2 < c - 3) {
                        w2 = c - 3;
                        sw(rdram, step_at, u32(w2));
                    }
                    if (w2 >= c) {
                        sw(rdram, index_at, u32(k) + 1u);
                    }
                }
            }
        }
    }
    if (layout(rdram) == -10) {
        call(rdram, ctx, func_800FC478, (r + slot::x).addr, lw(rdram, frontend::shell::path_words + 4u * s));
    }
    set_result32(ctx, u32(forward));
}

// Placement of slot a0 by the layout code: from its position index (-13 only with a control
// word of 0 or more, -11 only up to step 2), the walk in layouts -10 and -4, nothing in -12, -7
// and -6 or for an empty slot.
// @size 0x2E0
void func_80123168(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    if (s32(lw(rdram, tvn2::frontend::scene_participants + 4u * s)) < 0) {
        return;
    }
    const std::int32_t l = layout(rdram);
    bool put = false;
    switch (l) {
    case -13: put = s32(lw(rdram, tvn2::subovl_a::slot_controls + 4u * s)) >= 0; break;
    case -11: put = s32(lw(rdram, frontend::shell::scene_step_counters + 4u * s)) <= 2; break;
    case -10:
    case -4: call(rdram, ctx, func_80122B20, s); break;
    case -9:
    case -8:
    case -5:
    case -3: put = true; break;
    default: break;
    }
    if (put) {
        place(rdram, s, lw(rdram, tvn2::subovl_a::slot_positions + 4u * s), l == -4 || l == -3);
    }
}

// Step machine of layout -10 (a0 slot, a1 its record): the counter of the slot's step and the
// action requested for it; at step 11 the slot takes its model's place and the path of slot
// a0 + 2.
// @size 0x22C
void func_80123448(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const RecordAt<DisplaySlot> r{reg32(ctx->r5)};
    StackFrame frame(ctx, 0x20);
    set_h(rdram, r + slot::motion, 2);
    const std::uint32_t step_at = frontend::shell::scene_step_counters + 4u * s;
    const std::uint32_t path_at = frontend::shell::path_words + 4u * s;
    const FieldAt<2> req = r + slot::requested;
    const std::int32_t w = s32(lw(rdram, step_at));
    switch (w) {
    case 1:
    case 5: sw(rdram, step_at, u32(w + 3)); break;
    case 9: {
        const std::uint32_t path = lw(rdram, path_at);
        if ((path & 0x100u) != 0) {
            set_h(rdram, req, -5);
            sw(rdram, path_at, path | 0xC00u);
            sw(rdram, step_at, 15);
        } else if ((path & 0x2000u) != 0) {
            set_h(rdram, req, 8210);
            sw(rdram, step_at, u32(w + 2));
        } else {
            set_h(rdram, req, 7474);
            sw(rdram, step_at, u32(w + 1));
        }
        break;
    }
    case 10:
        if (h(rdram, r + slot::anim_length) < h(rdram, r + slot::anim_frame)) {
            set_h(rdram, req, 7476);
            set_h(rdram, r + slot::motion, 0);
            sw(rdram, step_at, u32(w + 1));
        }
        break;
    case 11:
        if (animation_done(rdram, r)) {
            set_h(rdram, r + slot::motion, 0);
            sw(rdram, step_at, u32(w + 1));
            call(rdram, ctx, func_800FC72C, s, (r + slot::x).addr,
                 lw(rdram, r + slot::visibility) == ds::shown ? 1u : 0u);
            sw(rdram, path_at,
               (lw(rdram, path_at) & 0xFF00u) | (lw(rdram, frontend::shell::path_words + 4u * (s + 2u)) & 0xFFu));
            sw(rdram, frontend::shell::waypoint_word + 4u * s, 1);
            set_h(rdram, req, -9);
            set_h(rdram, r + slot::anim_frame, 0);
        }
        break;
    case 13:
    case 14:
    case 15: set_h(rdram, req, -5); break;
    default: set_h(rdram, req, side_action(s)); break;
    }
}

// Featured slot a0 each frame with participant a1 (negative: empty) and appearance a2: placed,
// built, its action by the layout code, its model started when it appears, its effect refreshed.
// @size 0x59C
void func_80123674_s3(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t p = reg32(ctx->r5);
    const std::uint32_t a = reg32(ctx->r6);
    StackFrame frame(ctx, 0x30);
    featured_slot(rdram, ctx, s, p, a);
}

// Entry 12 bytes into func_80123674 (after its frame set-up and the copy of a0): the slot in s3,
// a1 and a2 as there, running in the caller's 48-byte frame.
// @size 0x590
void func_80123680_s3(std::uint8_t* rdram, GuestContext* ctx) {
    featured_slot(rdram, ctx, reg32(ctx->r19), reg32(ctx->r5), reg32(ctx->r6));
}

// Background participants of slots a0 to 3: a slot without one is hidden; otherwise it stands at
// its position index with the action -5 and the control word as its appearance.
// @size 0x270
void func_80123C10_s3(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    StackFrame frame(ctx, 0x28);
    for (std::uint32_t s = n; s < subovl_a::slot_count; ++s) {
        const RecordAt<DisplaySlot> r = display_slot(rdram, s);
        const std::int32_t w = s32(lw(rdram, ds::backgrounds + 4u * s));
        if (w < 0) {
            sw(rdram, r + slot::visibility, ds::hidden);
            continue;
        }
        sh(rdram, r + slot::participant, static_cast<std::uint16_t>(w));
        set_h(rdram, r + slot::action, -5);
        sh(rdram, r + slot::appearance, static_cast<std::uint16_t>(lw(rdram, tvn2::subovl_a::slot_controls + 4u * s)));
        place(rdram, s, lw(rdram, tvn2::subovl_a::slot_positions + 4u * s), false);
        build_until_ready(rdram, ctx, s);
        if (h(rdram, r + slot::model_state) < 0) {
            sw(rdram, r + slot::visibility, ds::hidden);
        } else if (h(rdram, r + slot::busy) == 0) {
            if (lw(rdram, r + slot::visibility) == ds::hidden) {
                set_h(rdram, r + slot::anim_frame, 0);
                call_vram(rdram, ctx, tvn2::set_prop_routine, s, s, 0xFFFFFFFFu, 0);
                call(rdram, ctx, func_800FCCAC, s, u32(scene_object_kind(rdram, r)));
                set_h(rdram, r + slot::restarted, 1);
            }
            sw(rdram, r + slot::visibility, ds::shown);
        }
    }
}

// Record refresh of slot record a0: its move entries and body value from its participant's
// record; byte +0x2E4 cleared unless display flag bit 2 is set.
// @size 0x58
void func_80123E80_s3(std::uint8_t* rdram, GuestContext* ctx) {
    const RecordAt<DisplaySlot> r{reg32(ctx->r4)};
    StackFrame frame(ctx, 0x18);
    const std::uint32_t card =
        call(rdram, ctx, func_8000ACB4, u32(h(rdram, r + ds::rec::record_id)), u32(h(rdram, r + ds::rec::costume)));
    call(rdram, ctx, func_800FDC04, card, (r + ds::rec::moves[0]).addr);
    sh(rdram, r + ds::rec::body,
       static_cast<std::uint16_t>(call(rdram, ctx, func_80009D50, u32(h(rdram, r + ds::rec::record_id)))));
    if ((lhu(rdram, r + ds::rec::display_flags) & 4u) == 0) {
        sb(rdram, r + ds::rec::mark_2e4, 0);
    }
}

// Idle effect of slot a0: by the appearance kind (0x30 gives 2, 0x40 gives 5), else the move
// block's effect with display flag bit 2, else none; the slot's prop is released first.
// @size 0xCC
void func_80123ED8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    const RecordAt<DisplaySlot> r = display_slot(rdram, s);
    const std::uint32_t kind = lhu(rdram, r + slot::appearance) & 0xF0u;
    std::int32_t e = -1;
    if (kind == 0x30) {
        e = 2;
    } else if (kind == 0x40) {
        e = 5;
    } else if ((lhu(rdram, r + ds::rec::display_flags) & 4u) != 0) {
        const std::int32_t k = static_cast<std::int8_t>(lbu(rdram, r + ds::rec::move_flag));
        e = static_cast<std::int8_t>(byte_or_0(rdram, frontend::shell::effect_table + u32(k)));
    }
    call_vram(rdram, ctx, later_slots::slot_prop, s, s, 0xFFFFFFFFu, 0);
    call_vram(rdram, ctx, tvn2::set_prop_routine, s, s, u32(e), 0);
}

// Scene-mode-1 update: each slot's display built (repeated until ready with SlotBuildAtOnceFlag),
// the actor tracks' frame step, then each shown slot's animation restarted where its action's
// animation changed, at the frame it had reached.
// @size 0x12C
void func_80123FA4_s3(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    for (std::uint32_t s = 0; s < subovl_a::slot_count; ++s) {
        if (lw(rdram, tvn2::frontend::shell::slot_build_at_once) != 0) {
            build_until_ready(rdram, ctx, s);
        } else {
            call(rdram, ctx, func_800FCE68, s);
        }
    }
    call(rdram, ctx, func_801197A8);
    for (std::uint32_t s = 0; s < subovl_a::slot_count; ++s) {
        const RecordAt<DisplaySlot> r = display_slot(rdram, s);
        if (h(rdram, r + slot::model_state) < 0 || h(rdram, r + slot::busy) != 0) {
            continue;
        }
        const std::int32_t id = s32(call(rdram, ctx, func_800FC7EC, r.address(), u32(h(rdram, r + slot::action))));
        const std::int32_t f = h(rdram, r + slot::anim_frame);
        if ((id != h(rdram, r + slot::anim_id) && f != 0) || h(rdram, r + slot::start_frame) != f) {
            set_h(rdram, r + slot::anim_id, id);
            set_h(rdram, r + slot::anim_length, s32(call_vram(rdram, ctx, later_slots::animation_length, u32(id))));
            set_h(rdram, r + slot::start_frame, f);
            call_vram(rdram, ctx, tvn2::open_animation_at_frame_vram, s, u32(id), u32(f));
        }
    }
}
