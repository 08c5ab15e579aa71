// Front-end shell: the four display slots that show participants as animated models on the
// menus. The build of a slot's model spread over four frames under SlotBuildBusy, the per-frame
// animation and draw with the ground heights and the light, the resolution of animation
// requests, the props of a slot, the floor heights of the scene, the points above a slot or a
// model; and the shell's per-frame scene update, which hands each slot its participant to the
// resident sub-overlay's routine, with the queries on the slot records.
//
// Slot records and the overlay tables are guest data read through the accessors; the engine's
// model, prop and ground routines and the sub-overlays' slot routines are reached through the
// function lookup.
#include "../shell_internal.h"

#include "tvn2/engine.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/sound_effects.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::shell;
using namespace tvn2::frontend::shell::detail;
namespace sl = tvn2::frontend::shell::slot;

namespace {

std::uint32_t h(const std::uint8_t* rdram, std::uint32_t addr) {
    return u32(lh(rdram, addr));
}
std::uint32_t h(const std::uint8_t* rdram, FieldAt<2> field) {
    return u32(lh(rdram, field));
}
bool on_platform(float x, float z) {
    return x > -300.0f && x < 300.0f && z > -300.0f && z < 300.0f;
}

// Display modes that build the model without part entry 18's first byte.
bool partial_build(std::int32_t m) {
    if (m == -1 || m == -2 || m == -7 || m == -8) {
        return true;
    }
    return m <= -12 && m != -13 && m != -19 && m != -20;
}

// Whether the part table to show differs from the built one over entries 0-18 or the property;
// with `entry18_rule`, byte 0 of entry 18 differs whenever the built byte is non-zero.
bool parts_differ(const std::uint8_t* rdram, RecordAt<DisplaySlot> r, bool entry18_rule) {
    for (std::uint32_t j = 0; j < sl::part_entries - 1; ++j) {
        const auto n = [&](std::uint32_t k) { return lbu(rdram, r + sl::parts[3 * j + k]); };
        const auto b = [&](std::uint32_t k) { return lbu(rdram, r + sl::built_parts[3 * j + k]); };
        if (j == 18 && entry18_rule) {
            if (b(0) != 0) {
                return true;
            }
        } else if (n(0) != b(0)) {
            return true;
        }
        if (n(1) != b(1) || n(2) != b(2)) {
            return true;
        }
    }
    return lh(rdram, r + sl::property) != lh(rdram, r + sl::built_property);
}

// Step 7 of a build step: with no build running the pending request becomes current.
void take_pending(std::uint8_t* rdram, RecordAt<DisplaySlot> r) {
    if (lh(rdram, r + sl::countdown) == 0) {
        sh(rdram, r + sl::shown, lhu(rdram, r + sl::pending));
        sh(rdram, r + sl::variant, lhu(rdram, r + sl::pending_variant));
    }
}

void scene_tail(std::uint8_t* rdram) {
    sh(rdram, display_slot(rdram, lw(rdram, shell_frame_counter) & 3u) + sl::light_request, 1);
    sw(rdram, previous_layout, lw(rdram, scene_layout));
}

std::uint32_t participant(const std::uint8_t* rdram, std::uint32_t i) {
    return lw(rdram, frontend::scene_participants + 4 * i);
}
std::uint32_t appearance(const std::uint8_t* rdram, std::uint32_t i) {
    return lw(rdram, frontend::scene_appearances + 4 * i);
}

} // namespace

// Floor height: a0 address of a point x, y, z, a1 scene flags; y := the floor under (x, z).
void func_800FC478(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = reg32(ctx->r4);
    const std::uint32_t f = reg32(ctx->r5);
    const float x = lwf(rdram, p);
    const float z = lwf(rdram, p + 8);
    float y = 0.0f;
    if (on_platform(x, z)) {
        y = 90.0f;
    } else if ((f & 0x4000u) != 0) {
        if (z >= 1800.0f) {
            y = 200.0f;
        } else if (x > -160.0f && x < 160.0f && z > 550.0f && z < 1800.0f) {
            y = static_cast<float>((static_cast<double>(z) - 550.0) * ldf(rdram, ramp_slope));
        }
    } else if ((f & 0x2000u) != 0) {
        if (x > -160.0f && x < 160.0f && z >= 300.0f && z < 1800.0f) {
            y = 90.0f;
        }
    }
    swf(rdram, p + 4, y);
}

// v0 = the frame counter after the last draw (+0x2F6) of slot record a0.
void func_800FC640(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, h(rdram, RecordAt<DisplaySlot>{reg32(ctx->r4)} + sl::drawn_frame));
}

// Point above a slot (a0 with bit 2: slot a0 & 3, 140 above) or above actor model a0 (50
// above), written to the three floats at a1.
void func_800FC670(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a = reg32(ctx->r4);
    const std::uint32_t d = reg32(ctx->r5);
    std::uint32_t from = 0;
    float lift = 0.0f;
    if ((a & 4u) != 0) {
        from = (display_slot(rdram, a & 3u) + sl::x).addr;
        lift = 140.0f;
    } else {
        from = sfx::model_x + actor_joint_bytes * a;
        lift = 50.0f;
    }
    swf(rdram, d, lwf(rdram, from));
    swf(rdram, d + 4, lwf(rdram, from + 4) + lift);
    swf(rdram, d + 8, lwf(rdram, from + 8));
}

// Actor model a0's position into the three floats at a1; the height by a2: > 0 the platform
// rule, < 0 always 90, 0 not written.
void func_800FC72C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a = reg32(ctx->r4);
    const std::uint32_t d = reg32(ctx->r5);
    const std::int32_t mode = s32(reg32(ctx->r6));
    const std::uint32_t model = sfx::model_x + actor_joint_bytes * a;
    const float x = lwf(rdram, model);
    const float z = lwf(rdram, model + 8);
    swf(rdram, d, x);
    swf(rdram, d + 8, z);
    if (mode > 0) {
        swf(rdram, d + 4, on_platform(x, z) ? 90.0f : 0.0f);
    } else if (mode < 0) {
        swf(rdram, d + 4, 90.0f);
    }
}

// v0 = the animation id for request a1 of slot record a0.
void func_800FC7EC(std::uint8_t* rdram, GuestContext* ctx) {
    const RecordAt<DisplaySlot> r{reg32(ctx->r4)};
    std::int32_t q = s32(reg32(ctx->r5));
    StackFrame frame(ctx, 0x18);
    if (q == -9) {
        const std::uint32_t key = call(rdram, ctx, func_800116EC, h(rdram, r + sl::class_animation));
        set_result32(ctx, lhu(rdram, class_animations + 2 * key));
        return;
    }
    if (q == -8) {
        set_result32(ctx, u32(lh(rdram, r + sl::animations[226]) + 1));
        return;
    }
    if (q >= 0 && q <= 291) {
        const std::int16_t v = lh(rdram, r + sl::animations[u32(q)]);
        if (v != 0) {
            set_result32(ctx, u32(v));
            return;
        }
        q = -1;
    }
    if (q >= -6 && q <= -1) {
        const std::uint32_t flags = lw(rdram, r + sl::flags);
        std::uint32_t table = default_animations;
        for (std::uint32_t i = 0; i < 6; ++i) {
            if ((flags & (0x10u << i)) != 0) {
                table = default_animation_tables[i];
                break;
            }
        }
        set_result32(ctx, h(rdram, table + 2 * u32(-q)));
        return;
    }
    set_result32(ctx, q >= 6800 && q <= 13090 ? u32(q) : 6805u);
}

// Light of slot a0 (negative: all four): direction a1, a2, a3 and the values at sp+16, sp+20.
void func_800FC94C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t s = s32(reg32(ctx->r4));
    const std::uint8_t v1 = static_cast<std::uint8_t>(arg(rdram, ctx, 4));
    const std::uint8_t v2 = static_cast<std::uint8_t>(arg(rdram, ctx, 5));
    for (std::uint32_t i = 0; i < shell::slot_count; ++i) {
        if (s >= 0 && u32(s) != i) {
            continue;
        }
        const RecordAt<DisplaySlot> r = display_slot(rdram, s >= 0 ? u32(s) : i);
        sb(rdram, r + sl::light_1, v1);
        sb(rdram, r + sl::light_2, v2);
        sh(rdram, r + sl::light_direction[0], static_cast<std::uint16_t>(reg32(ctx->r5)));
        sh(rdram, r + sl::light_direction[1], static_cast<std::uint16_t>(reg32(ctx->r6)));
        sh(rdram, r + sl::light_direction[2], static_cast<std::uint16_t>(reg32(ctx->r7)));
        if (s >= 0) {
            break;
        }
    }
}

// Animates and draws slot a0's actor for this frame (a1 not used).
void func_800FC9C8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    StackFrame frame(ctx, 0x28);
    const RecordAt<DisplaySlot> r = display_slot(rdram, s);
    sw(rdram, r + sl::heading, lw(rdram, r + sl::heading) & 0xFFFu);
    call(rdram, ctx, func_80014F24, s, lhu(rdram, r + sl::part_display));
    const std::uint32_t state = lw(rdram, r + sl::draw_state);
    if (state == sl::hidden) {
        return;
    }
    const std::uint32_t id = call(rdram, ctx, func_800FC7EC, r.address(), h(rdram, r + sl::request));
    sh(rdram, r + sl::animation, static_cast<std::uint16_t>(id));
    const std::int32_t length = s32(call(rdram, ctx, func_80011690, h(rdram, r + sl::animation)));
    sh(rdram, r + sl::length, static_cast<std::uint16_t>(length));
    if (length < lh(rdram, r + sl::frame)) {
        sh(rdram, r + sl::frame, 0);
        sh(rdram, r + sl::drawn_frame, 0);
    }
    set_stack_arg(rdram, ctx, 4, 0);
    set_stack_arg(rdram, ctx, 5, u32(static_cast<std::int8_t>(lbu(rdram, r + sl::draw_byte))));
    call(rdram, ctx, func_80011CFC, s, h(rdram, r + sl::animation), h(rdram, r + sl::frame), (r + sl::x).addr);

    float h1 = -1000.0f;
    float h2 = -1000.0f;
    const float y = lwf(rdram, r + sl::y);
    const std::int32_t m = load_s32(rdram, scene_layout);
    if (state == 4) {
        call(rdram, ctx, func_8001504C, s);
        h1 = 90.0f;
        h2 = lwf(rdram, r + sl::z) > 550.0f ? y : 0.0f;
    } else if (m == -4 || m == -3) {
        h1 = h2 = 0.0f;
    } else if (m == -6) {
        h1 = h2 = y;
    }
    call(rdram, ctx, func_80014A40, s, bits_of(h1), bits_of(h2));

    const std::uint16_t next = static_cast<std::uint16_t>(lh(rdram, r + sl::frame) + 1);
    sh(rdram, r + sl::frame, next);
    sh(rdram, r + sl::drawn_frame, next);

    if (lh(rdram, r + sl::light_request) != 0) {
        if (lh(rdram, r + sl::variant) < 0) {
            const auto dir = [&](std::uint32_t i) {
                return bits_of(static_cast<float>(lh(rdram, r + sl::light_direction[i])));
            };
            call(rdram, ctx, func_800F3F00, light_vector, dir(0), dir(1), dir(2));
            sb(rdram, frontend::light_byte_1, lbu(rdram, r + sl::light_1));
            sb(rdram, frontend::light_byte_2, lbu(rdram, r + sl::light_2));
        } else {
            swf(rdram, light_vector, 250.0f);
            swf(rdram, light_vector + 4, 1000.0f);
            swf(rdram, light_vector + 8, -1000.0f);
            sb(rdram, frontend::light_byte_1, 0xFF);
            sb(rdram, frontend::light_byte_2, 0x80);
        }
        call(rdram, ctx, func_80001DA4, tvn2::actor_records + frontend::actor_record_bytes * s, light_vector,
             lbu(rdram, frontend::light_byte_1), lbu(rdram, frontend::light_byte_2));
        sh(rdram, r + sl::light_request, 0);
    }
}

// An empty routine.
void func_800FCCA4(std::uint8_t* rdram, GuestContext* ctx) {}

// Props: a1 < 0 releases every prop key a0 owns; otherwise attaches the props of kind a1 to
// actor a0, each in the first free prop slot (skipped when none is free).
void func_800FCCAC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t key = reg32(ctx->r4);
    const std::int32_t kind = s32(reg32(ctx->r5));
    StackFrame frame(ctx, 0x28);
    if (kind < 0) {
        for (std::uint32_t p = 0; p < 4; ++p) {
            if (lw(rdram, prop_slots + 4 * p) == key) {
                sw(rdram, prop_slots + 4 * p, 0xFFFFFFFFu);
                call(rdram, ctx, func_80022450, p, key, 0xFFFFFFFFu, 0);
            }
        }
        return;
    }
    std::uint32_t n = 1;
    std::int32_t model_kind = kind;
    if (kind == 21 || kind == 23) {
        n = 3;
        model_kind = 21;
    } else if (kind == 22 || kind == 24) {
        n = 2;
        model_kind = 22;
    } else if (kind == 25) {
        model_kind = 3;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t p = 0;
        while (p < 4 && s32(lw(rdram, prop_slots + 4 * p)) >= 0) {
            ++p;
        }
        if (p == 4) {
            continue;
        }
        sw(rdram, prop_slots + 4 * p, key);
        std::uint32_t model = 0;
        if (model_kind == 21) {
            model = lbu(rdram, prop_models_21 + i);
        } else if (model_kind == 22) {
            model = lbu(rdram, prop_models_22 + i);
        } else {
            model = lbu(rdram, builtin_records + 4 * u32(model_kind) + 2);
        }
        call(rdram, ctx, func_80022450, p, key, model, lbu(rdram, prop_attach_points + i));
    }
}

// One build step of slot a0: a running build advances by one step (the slot loader at countdown
// 2, the engine's model steps at 1 and 0); otherwise a changed participant, variant or part table
// starts a rebuild; with no build running the pending request becomes current.
void func_800FCE68(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    StackFrame frame(ctx, 0x28);
    if (lw(rdram, slot_build_busy) != 0) {
        return;
    }
    const RecordAt<DisplaySlot> r = display_slot(rdram, s);
    const std::int16_t countdown = lh(rdram, r + sl::countdown);
    if (countdown != 0) {
        sw(rdram, slot_build_busy, 1);
        const std::int16_t next = static_cast<std::int16_t>(countdown - 1);
        sh(rdram, r + sl::countdown, static_cast<std::uint16_t>(next));
        if (next == 2) {
            call(rdram, ctx, func_800FEC2C, r.address());
        } else {
            call(rdram, ctx, func_80014E4C, s, u32(next));
        }
        if (lh(rdram, r + sl::countdown) != 0) {
            return;
        }
        sh(rdram, r + sl::built, lhu(rdram, r + sl::shown));
        take_pending(rdram, r);
        return;
    }

    const std::int32_t m = load_s32(rdram, scene_layout);
    const bool full = !partial_build(m);
    const bool differs = m <= -12 && parts_differ(rdram, r, !full);
    const bool rebuild =
        lh(rdram, r + sl::built) != lh(rdram, r + sl::shown) ||
        (lhu(rdram, r + sl::variant) & 3u) != static_cast<std::uint32_t>(lh(rdram, r + sl::built_variant)) || differs;
    if (!rebuild) {
        take_pending(rdram, r);
        return;
    }
    sh(rdram, r + sl::built, 0xFFFFu);
    sh(rdram, r + sl::built_variant, lhu(rdram, r + sl::variant) & 3u);
    const std::int16_t shown = lh(rdram, r + sl::shown);
    if (shown >= 0) {
        if (m == -6) {
            call_vram(rdram, ctx, intro::slot_fill, r.address()); // sub-overlay A
        } else if (m >= -11) {
            const std::uint32_t card = call(rdram, ctx, func_8000ACB4, u32(shown), h(rdram, r + sl::built_variant));
            call(rdram, ctx, func_800FDC04, card, (r + sl::parts[0]).addr);
            sh(rdram, r + sl::property, static_cast<std::uint16_t>(call(rdram, ctx, func_80009D50, u32(shown))));
        }
        for (std::uint32_t k = 0; k < 3 * sl::part_entries; ++k) {
            const bool dropped = k == 3 * 18 && !full;
            sb(rdram, r + sl::built_parts[k], dropped ? 0 : lbu(rdram, r + sl::parts[k]));
        }
        sh(rdram, r + sl::built_property, lhu(rdram, r + sl::property));
    }
    sw(rdram, r + sl::draw_state, sl::hidden);
    call(rdram, ctx, func_80014F24, s, 0x80);
    call(rdram, ctx, func_800FCCAC, s, 0xFFFFFFFFu);
    if (shown >= 0) {
        call(rdram, ctx, func_80021D94, s, s, 0xFFFFFFFFu, 0);
        call(rdram, ctx, func_80014CE0, s, (r + sl::built_parts[0]).addr, h(rdram, r + sl::built_property));
        call(rdram, ctx, func_80018550, s, u32(shown));
        sh(rdram, r + sl::countdown, 3);
    }
    take_pending(rdram, r);
}

// v0 = the address of slot record a0's part table to show (+0x2AE).
void func_800FD1D8(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, (RecordAt<DisplaySlot>{reg32(ctx->r4)} + sl::parts[0]).addr);
}

// Slot a0's property value (+0x2EE) := the low half of a1.
// @size 0x30
void func_800FD208(std::uint8_t* rdram, GuestContext* ctx) {
    sh(rdram, display_slot(rdram, reg32(ctx->r4)) + sl::property, static_cast<std::uint16_t>(reg32(ctx->r5)));
}

// v0 = non-zero (0x80) when slot a0 is empty.
// @size 0x34
void func_800FD238(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lw(rdram, display_slot(rdram, reg32(ctx->r4)) + sl::draw_state) & sl::hidden);
}

// Compare: v0 = -1 when slot a0's part table (entries 0-18) or property differs from the built
// one, else its empty bit. Outside layouts -19 and -20 a built entry 18 with a non-zero first
// byte always differs.
// @size 0x138
void func_800FD26C(std::uint8_t* rdram, GuestContext* ctx) {
    const RecordAt<DisplaySlot> r = display_slot(rdram, reg32(ctx->r4));
    const std::int32_t layout = load_s32(rdram, scene_layout);
    const bool differs = parts_differ(rdram, r, layout != -19 && layout != -20);
    set_result32(ctx, differs ? 0xFFFFFFFFu : lw(rdram, r + sl::draw_state) & sl::hidden);
}

// The shell's per-frame scene update: the light colour, then each slot handed its participant
// and appearance by the routine SceneModeWord names; the tail marks one slot for its light.
// @size 0x174
void func_800FD3A4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    call(rdram, ctx, func_8000E5C0, h(rdram, stage::tint), h(rdram, stage::tint + 2), h(rdram, stage::tint + 4), 255);
    sw(rdram, slot_build_busy, 0);
    switch (load_s32(rdram, scene_mode)) {
    case 1: call_vram(rdram, ctx, intro::slots_update); break; // sub-overlay A
    case 2: {
        sw(rdram, slot_build_at_once, 1);
        call_vram(rdram, ctx, intro::slot_update, 0, participant(rdram, 0), appearance(rdram, 0)); // sub-overlay A
        std::uint32_t first_free = 1;
        if (s32(participant(rdram, 1)) >= 0) {
            call_vram(rdram, ctx, intro::slot_update, 1, participant(rdram, 1), appearance(rdram, 1)); // sub-overlay A
            first_free = 2;
        }
        call_vram(rdram, ctx, intro::background_slots, first_free); // sub-overlay A
        break;
    }
    case 3:
        sw(rdram, slot_build_at_once, (load_s32(rdram, scene_layout) & ~4) == -13 ? 0u : 1u);
        for (std::uint32_t i = 0; i < shell::slot_count; ++i) {
            call_vram(rdram, ctx, intro::slot_update, i, participant(rdram, i), appearance(rdram, i)); // sub-overlay A
        }
        break;
    default: call(rdram, ctx, func_800FD518); return;
    }
    call(rdram, ctx, func_800FD588);
}

// Second entry of the scene update (entered by a jump, no inputs): the menus' slot routine for
// slots 0-3, then the tail.
// @size 0xD4
void func_800FD518(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t layout = load_s32(rdram, scene_layout);
    sw(rdram, slot_build_at_once, layout == -12 || layout == -7 ? 1u : 0u);
    for (std::uint32_t i = 0; i < shell::slot_count; ++i) {
        call_vram(rdram, ctx, menu::slot_update, i, participant(rdram, i), appearance(rdram, i)); // menus' overlay
    }
    call(rdram, ctx, func_800FD588);
}

// Third entry of the scene update (entered by a jump, no inputs): the tail alone.
// @size 0x64
void func_800FD588(std::uint8_t* rdram, GuestContext* ctx) {
    scene_tail(rdram);
}
