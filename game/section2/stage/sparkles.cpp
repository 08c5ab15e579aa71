// Front-end overlay: the stage's sparkles. Up to 64 small spinning quads are born at the scene's
// spawn point (on a line or an ellipse around it) or at an effect, drift outward, rise and sink
// above a floor, fade in and out with their phase and always face the camera. Each is a scene
// node with two fixed display lists of its own (one per frame parity) whose colour word is
// rewritten each drawn frame.
//
// The scene record is guest data: a spawn period that comes to 0 spawns nothing (instead of
// dividing by it), and nothing is touched when the stage start got no sparkle table.
#include "stage_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/scene.h"
#include "tvn2/sdk_math.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::stage;
using detail::readable;

namespace {

namespace sn = tvn2::scene_node;
namespace sk = tvn2::frontend::stage::sparkle;

constexpr std::int32_t preroll_steps = 300;

std::int32_t s32(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}

std::int32_t half(const std::uint8_t* rdram, std::uint32_t s, std::uint32_t off) {
    return lh(rdram, s + off);
}
void set_half(std::uint8_t* rdram, std::uint32_t s, std::uint32_t off, std::int32_t v) {
    sh(rdram, s + off, static_cast<std::uint16_t>(v));
}

// Node matrix `m` = angles (0, pitch, 0), scale 1 and position (x, y, z).
void place(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t m, float pitch, float x, float y, float z) {
    set_stack_arg(rdram, ctx, 4, bits_of(1.0f));
    set_stack_arg(rdram, ctx, 5, bits_of(x));
    set_stack_arg(rdram, ctx, 6, bits_of(y));
    set_stack_arg(rdram, ctx, 7, bits_of(z));
    call(rdram, ctx, func_80031C90, m, 0, bits_of(pitch), 0);
}

// Matrix m applied to (0, 0, z) into the three floats at `out`.
void apply(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t m, float z, std::uint32_t out) {
    set_stack_arg(rdram, ctx, 4, out);
    set_stack_arg(rdram, ctx, 5, out + 4);
    set_stack_arg(rdram, ctx, 6, out + 8);
    call(rdram, ctx, func_800345E0, m, 0, 0, bits_of(z));
}

void preroll(std::uint8_t* rdram, GuestContext* ctx) {
    for (std::int32_t i = 0; i < preroll_steps; ++i) {
        call(rdram, ctx, func_800EF774, static_cast<std::uint32_t>(i));
        call(rdram, ctx, func_800EBB5C, 0, 0, 1);
    }
}

} // namespace

// Reset: every sparkle hidden and free; with a SparkleMode the air is filled by a pre-roll of
// 300 steps.
void func_800EB9C4(std::uint8_t* rdram, GuestContext* ctx) {
    detail::reset_sparkles(rdram);
    if (lw(rdram, sparkle_mode) != 0) {
        StackFrame frame(ctx, 0x18);
        preroll(rdram, ctx);
    }
}

// Colour command (a0 the G_SETPRIMCOLOR to write, a1 Sparkle): the tint lifted halfway to white,
// with an alpha that rises, holds and falls with the phase.
void func_800EBA58(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t command = reg32(ctx->r4);
    const std::uint32_t s = reg32(ctx->r5);
    const double v = lwf(rdram, s + sk::phase);
    const double scale = 2.0 * ldf(rdram, fade_scale);
    std::int32_t alpha;
    if (v < ldf(rdram, fade_low)) {
        alpha = trunc_s32(scale * (v - ldf(rdram, fade_offset)));
    } else if (v <= ldf(rdram, fade_high)) {
        alpha = 0xC4;
    } else {
        alpha = trunc_s32(scale * (ldf(rdram, fade_tail) - (v - ldf(rdram, fade_high))));
    }
    std::uint32_t colour = static_cast<std::uint32_t>(alpha) & 0xFFu;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::int32_t c = lh(rdram, tint + 2 * i);
        colour |= static_cast<std::uint32_t>(c < 0x80 ? c + 0x80 : 0xFF) << (24 - 8 * i);
    }
    sw(rdram, command, 0xFA000000u);
    sw(rdram, command + 4, colour);
}

// Step (a0 parity b, a2 = 1 to step without drawing): the quad blocks of half b spun; every live
// sparkle aged, risen or sunk above its floor, and when drawing its colour, list and position
// set; a sparkle whose age reaches its life is freed.
void func_800EBB5C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t b = reg32(ctx->r4) & 1u;
    const bool draw = reg32(ctx->r6) == 0;
    StackFrame frame(ctx, 0x40);
    const std::uint32_t point = frame.at(0x28);
    const std::uint32_t spin = lw(rdram, sparkle_spin) + 1;
    sw(rdram, sparkle_spin, spin);
    const std::int32_t a = trunc_s32(static_cast<double>((spin & 0x3FFu) * 360u) * ldf(rdram, spin_scale));
    call(rdram, ctx, func_800EB7E8, quad_blocks[0] + 64 * b, static_cast<std::uint32_t>(a));
    call(rdram, ctx, func_800EB7E8, quad_blocks[2] + 64 * b, static_cast<std::uint32_t>(-a));
    const std::uint32_t table = detail::sparkle_table(rdram);
    if (table == 0) {
        return;
    }
    const std::uint32_t list = b == 0 ? sk::list0 : sk::list1;
    for (std::uint32_t i = 0; i < sparkle_count; ++i) {
        const std::uint32_t s = table + sparkle_bytes * i;
        if (half(rdram, s, sk::age) < 0) {
            continue;
        }
        const std::int32_t age = static_cast<std::int16_t>(half(rdram, s, sk::age) + half(rdram, s, sk::age_step));
        set_half(rdram, s, sk::age, age);
        const std::int32_t life = half(rdram, s, sk::life);
        if (age >= life) {
            set_half(rdram, s, sk::age, -1);
            swf(rdram, s + sk::phase, 0.0f);
            continue;
        }
        const double p = ldf(rdram, phase_scale) * static_cast<double>(age) / static_cast<double>(life);
        const std::int32_t rise = half(rdram, s, sk::rise) - 1;
        set_half(rdram, s, sk::rise, rise);
        std::int32_t height = static_cast<std::int16_t>(half(rdram, s, sk::height) + rise / 2);
        const float phase = static_cast<float>(ldf(rdram, phase_base) + p);
        swf(rdram, s + sk::phase, phase);
        const std::int32_t direction = half(rdram, s, sk::direction);
        const std::int32_t spread = half(rdram, s, sk::spread);
        if ((direction & 1) == 0) {
            const float floor = phase * static_cast<float>(spread);
            if (static_cast<float>(height) < floor) {
                height = trunc_s32(floor);
            }
        }
        set_half(rdram, s, sk::height, height);
        if (!draw) {
            continue;
        }
        call(rdram, ctx, func_800EBA58, s + list + 8, s);
        sw(rdram, s + sn::display_list, s + list);
        const std::int32_t d = div_s32(mul_s32(age, spread), life);
        const float x = static_cast<float>(half(rdram, s, sk::x));
        const float y = static_cast<float>(static_cast<std::int16_t>(height) / 6);
        const float z = static_cast<float>(half(rdram, s, sk::z));
        float position[3] = {x, y, z};
        if (direction != 0x800) {
            place(rdram, ctx, s + sn::local_matrix, static_cast<float>(mul_s32(direction, 360) / 2048), x, y, z);
            apply(rdram, ctx, s + sn::local_matrix, static_cast<float>(4 * d), point);
            for (std::uint32_t k = 0; k < 3; ++k) {
                position[k] = lwf(rdram, point + 4 * k);
            }
        }
        place(rdram, ctx, s + sn::local_matrix, 0.0f, position[0], position[1], position[2]);
    }
}

// Billboards (per frame after the node-tree walks): the sparkles' world matrices composed, then
// every live sparkle turned to the camera's angles and scaled by its phase, size and the
// stage's growth; then the stage's sprites.
void func_800EBF6C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x60);
    const std::uint32_t angles = frame.at(0x30);
    const std::uint32_t point = frame.at(0x48);
    const std::uint32_t table = detail::sparkle_table(rdram);
    if (table != 0) {
        call(rdram, ctx, func_80002568, table);
    }
    set_stack_arg(rdram, ctx, 4, angles + 16);
    set_stack_arg(rdram, ctx, 5, angles + 20);
    call(rdram, ctx, func_800F3894, angles, angles + 4, angles + 8, angles + 12);
    const std::uint32_t roll = lw(rdram, angles + 12);
    const std::uint32_t pitch = lw(rdram, angles + 16);
    const std::uint32_t heading = lw(rdram, angles + 20);
    for (std::uint32_t i = 0; table != 0 && i < sparkle_count; ++i) {
        const std::uint32_t s = table + sparkle_bytes * i;
        const std::uint8_t kind = lbu(rdram, s + sn::kind);
        if (half(rdram, s, sk::age) <= 0) {
            sb(rdram, s + sn::kind, static_cast<std::uint8_t>(kind | sn::never_drawn));
            continue;
        }
        sb(rdram, s + sn::kind, static_cast<std::uint8_t>(kind & ~sn::never_drawn));
        set_stack_arg(rdram, ctx, 4, point);
        set_stack_arg(rdram, ctx, 5, point + 4);
        set_stack_arg(rdram, ctx, 6, point + 8);
        call(rdram, ctx, func_800345E0, s + sn::world_matrix, 0, 0, 0);
        const double scale = static_cast<double>(lwf(rdram, s + sk::phase)) * 0.5 * ldf(rdram, sparkle_size_scale) *
                             static_cast<double>(half(rdram, s, sk::size)) * static_cast<double>(lwf(rdram, growth));
        set_stack_arg(rdram, ctx, 4, bits_of(static_cast<float>(scale)));
        set_stack_arg(rdram, ctx, 5, lw(rdram, point));
        set_stack_arg(rdram, ctx, 6, lw(rdram, point + 4));
        set_stack_arg(rdram, ctx, 7, lw(rdram, point + 8));
        call(rdram, ctx, func_80031C90, s + sn::world_matrix, roll, pitch, heading);
    }
    set_fpr_u32(ctx, 12, roll);
    set_fpr_u32(ctx, 14, pitch);
    call(rdram, ctx, func_800EF0EC, 0, 0, heading);
}

// Spawn (a0 frame counter t): every P-th frame (a third of the scene's period in mode 2) one
// sparkle at the scene's spawn point, along a line in x (mode 2) or on an ellipse around it.
// A period that comes to 0 spawns nothing; with all 64 busy the spawn is dropped.
void func_800EF774(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t t = s32(reg32(ctx->r4));
    const std::uint32_t sc = lw(rdram, current_scene);
    const std::uint32_t table = detail::sparkle_table(rdram);
    if (!readable(sc, scene_bytes) || table == 0) {
        return;
    }
    const std::int32_t mode = s32(lw(rdram, sparkle_mode));
    std::int32_t period = lh(rdram, sc + scene::sparkle_period);
    if (mode == 2) {
        period /= 3;
    }
    if (period == 0 || rem_s32(t, period) != 0) {
        return;
    }
    const float spread = static_cast<float>(lh(rdram, sc + scene::sparkle_spread));
    StackFrame frame(ctx, 0x20);
    const std::int32_t q = s32(call(rdram, ctx, func_80032050));
    double dx;
    double dz;
    std::int32_t direction;
    if (mode == 2) {
        const std::int32_t k = q % 511;
        dx = static_cast<double>(k - 256) * static_cast<double>(spread) * ldf(rdram, line_spread);
        dz = 0.0;
        direction = 0x500 - k;
    } else {
        const std::int32_t k = q % 1023;
        direction = k + 0x200;
        const std::int32_t a = ((k + 0x200) / 8) & 0xFF;
        if (mode == 3) {
            const float th = static_cast<float>(ldf(rdram, ellipse_angle3) * a);
            dx = spread * call_f12(rdram, ctx, func_80030E30, th) / 2.0f;
            dz = spread * call_f12(rdram, ctx, func_80032080, th);
        } else {
            const float th = static_cast<float>(ldf(rdram, ellipse_angle) * a);
            dx = spread * call_f12(rdram, ctx, func_80032080, th);
            dz = (2.0f * spread * call_f12(rdram, ctx, func_80030E30, th)) * 0.33333334f;
        }
    }
    const std::int32_t x = trunc_s32(static_cast<double>(lh(rdram, sc + scene::sparkle_x)) + dx);
    const std::int32_t z = trunc_s32(static_cast<double>(lh(rdram, sc + scene::sparkle_z)) + dz);
    for (std::uint32_t i = 0; i < sparkle_count; ++i) {
        const std::uint32_t s = table + sparkle_bytes * i;
        if (half(rdram, s, sk::age) >= 0) {
            continue;
        }
        const std::int32_t h = lh(rdram, sc + scene::sparkle_height);
        set_half(rdram, s, sk::age, 0);
        swf(rdram, s + sk::phase, 0.0f);
        set_half(rdram, s, sk::life, 800);
        set_half(rdram, s, sk::x, x);
        set_half(rdram, s, sk::z, z);
        set_half(rdram, s, sk::direction, direction);
        set_half(rdram, s, sk::height, mode == 2 ? (h - 0x100) * 6 : h * 6);
        set_half(rdram, s, sk::age_step, mode == 2 ? 10 : 5);
        set_half(rdram, s, sk::rise, mode == 2 ? 0 : 0x50);
        set_half(rdram, s, sk::spread, mode == 2 ? 0x60 : 0x30);
        set_half(rdram, s, sk::size, mode == 2 ? 0xE0 : 0x100);
        return;
    }
}
