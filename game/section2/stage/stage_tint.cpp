// Front-end overlay: the stage's colour tint and the pictures. The tint (three channels, 0x80
// neutral) is applied by a combiner set-up in every stage model list; the sub-overlays and the
// stage effects move it with the steppers here. Picture placements show 64 x 64 images on a
// fixed ten-vertex frame and cross-fade a picture sequence from one picture to the next.
//
// The sequence is guest data: a pair outside guest memory ends the drawing of the sequence.
#include "tvn2/frontend.h"
#include "tvn2/frontend_dl.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"

#include "guestos/guest_memory.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::stage;

namespace {

std::int32_t channel(const std::uint8_t* rdram, std::uint32_t i) {
    return lh(rdram, tint + 2u * i);
}
void set_channel(std::uint8_t* rdram, std::uint32_t i, std::int32_t v) {
    sh(rdram, tint + 2u * i, static_cast<std::uint16_t>(v));
}

bool pair_ok(std::uint32_t sequence, std::int32_t index) {
    const std::uint32_t pair = sequence + 2u * static_cast<std::uint32_t>(index);
    return index >= 0 && (pair & 3u) == 0 && guestos::guest_range_ok(guestos::sign_extend_addr(pair), 4);
}

// Key of pair `index` (halfwords), following a jump pair once; 0 when the pair cannot be read.
std::int32_t pair_key(const std::uint8_t* rdram, std::uint32_t sequence, std::int32_t index) {
    if (!pair_ok(sequence, index)) {
        return 0;
    }
    std::int32_t key = lh(rdram, sequence + 2u * static_cast<std::uint32_t>(index));
    if (key < 0) {
        const std::int32_t target = 2 * lh(rdram, sequence + 2u * static_cast<std::uint32_t>(index) + 2u);
        key = pair_ok(sequence, target) ? lh(rdram, sequence + 2u * static_cast<std::uint32_t>(target)) : 0;
    }
    return key;
}

std::uint32_t lookup(std::uint8_t* rdram, GuestContext* ctx, std::int32_t key) {
    return call(rdram, ctx, func_800F0C80, static_cast<std::uint32_t>(key), 0);
}

} // namespace

// Combiner (a0 cursor, a1 alpha A, 0 = opaque): with the neutral tint and A = 0 the one-cycle
// texture combine; otherwise the two-cycle form that mixes toward black or white by the tint,
// with the environment and primitive colours of the three channels.
void func_800ECA2C(std::uint8_t* rdram, GuestContext* ctx) {
    DlCursor dl(rdram, reg32(ctx->r4));
    const std::uint32_t alpha = reg32(ctx->r5);
    const std::int32_t c[3] = {channel(rdram, 0), channel(rdram, 1), channel(rdram, 2)};
    if (alpha == 0 && c[0] == 0x80 && c[1] == 0x80 && c[2] == 0x80) {
        dl.append(0xE3000A01u, 0x00000000u);
        dl.append(0xFC15962Bu, 0xFF2FFFFFu);
        dl.store();
        return;
    }
    dl.append(0xE3000A01u, 0x00100000u);
    dl.append(0xFC1596A3u, 0xF0FFFE38u);
    std::uint32_t env = 0xFFu;
    std::uint32_t prim = alpha == 0 ? 0xFFu : (alpha & 0xFFu);
    for (int i = 0; i < 3; ++i) {
        std::uint32_t e;
        std::int32_t weight;
        if (c[i] < 0x80) {
            e = 0;
            weight = alpha == 0 ? 0x7F - c[i] : 0;
        } else {
            e = 0xFF;
            weight = c[i] - 0x80;
        }
        const int shift = 24 - 8 * i;
        env |= e << shift;
        prim |= ((2u * (static_cast<std::uint32_t>(weight) & 0x7Fu)) & 0xFFu) << shift;
    }
    dl.append(0xFB000000u, env);
    dl.append(0xFA000000u, prim);
    dl.store();
}

// One picture (a0 cursor, a1 image resource): palette and 64 x 64 texels loaded and drawn on the
// picture frame, a 256-colour image in four strips of 16 rows, a 16-colour one in one block.
void func_800ECCC8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t cursor = reg32(ctx->r4);
    const std::uint32_t image = reg32(ctx->r5);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t texels_at = frame.at(0x28);
    const std::uint32_t palette_at = frame.at(0x2C);
    call(rdram, ctx, func_800F1EB8, image, texels_at, palette_at);
    const std::uint32_t texels = lw(rdram, texels_at);
    const std::uint32_t palette = lw(rdram, palette_at);
    DlCursor dl(rdram, cursor);
    dl.append(0xFD100000u, physical(palette));
    dl.tile_sync();
    dl.append(0xF5000100u, 0x07000000u);
    dl.load_sync();
    if (lbu(rdram, image + image_header::format) == 8) {
        dl.append(0xF0000000u, 0x073FC000u);
        dl.pipe_sync();
        for (std::uint32_t s = 0; s < 4; ++s) {
            const std::uint32_t top = s == 0 ? 0 : 16 * s - 1;
            const std::uint32_t bottom = top + 16 + (s < 3 ? 1 : 0);
            dl.nested([&](std::uint32_t word) {
                set_stack_arg(rdram, ctx, 5, 0);
                set_stack_arg(rdram, ctx, 6, top);
                set_stack_arg(rdram, ctx, 7, 63);
                set_stack_arg(rdram, ctx, 8, bottom);
                call(rdram, ctx, func_800F2C58, word, texels, 1, 64);
            });
            dl.append(0x07000000u | (4 * s) << 16 | (4 * s + 2) << 8 | (4 * s + 6),
                      (4 * s) << 16 | (4 * s + 6) << 8 | (4 * s + 4));
        }
    } else {
        dl.append(0xF0000000u, 0x0703C000u);
        dl.pipe_sync();
        dl.append(0xFD500000u, physical(texels));
        dl.append(0xF5500000u, 0x07000000u);
        dl.load_sync();
        dl.append(0xF3000000u, 0x073FF200u);
        dl.pipe_sync();
        dl.append(0xF5400800u, 0x00000000u);
        dl.append(0xF2000000u, 0x000FC0FCu);
        dl.append(0x07000212u, 0x00001210u);
    }
    dl.store();
}

// Picture placement (a0 cursor, a2 StageGroupSlot): without a sequence the group's texture and
// list; with one the next picture and over it the current one, faded out as the pair's frame
// counter runs toward its duration. Ends the list.
void func_800ECFFC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t cursor = reg32(ctx->r4);
    const std::uint32_t slot = reg32(ctx->r6);
    StackFrame frame(ctx, 0x28);
    DlCursor dl(rdram, cursor);
    dl.call_list(model_setup_list);
    dl.nested([&](std::uint32_t word) { call(rdram, ctx, func_800ECA2C, word, 0xFF); });
    const std::uint32_t sequence = lw(rdram, sequence_pointer);
    if (sequence == 0) {
        const std::uint32_t group = lw(rdram, slot + group_slot::group);
        dl.nested([&](std::uint32_t word) { call(rdram, ctx, func_800EC564, word, group); });
        dl.call_list(lw(rdram, slot + group_slot::list));
    } else {
        dl.append(0x0100A014u, physical(picture_vertices));
        const std::int32_t index = static_cast<std::int32_t>(lw(rdram, sequence_index));
        const std::int32_t counter = static_cast<std::int32_t>(lw(rdram, sequence_counter));
        const std::uint32_t next = lookup(rdram, ctx, pair_key(rdram, sequence, index + 2));
        if (counter != 0 && next != 0) {
            dl.nested([&](std::uint32_t word) { call(rdram, ctx, func_800ECCC8, word, next); });
            const std::int32_t duration =
                pair_ok(sequence, index) ? lh(rdram, sequence + 2u * static_cast<std::uint32_t>(index) + 2u) & 0xFFF
                                         : 0;
            const std::int32_t alpha = 0xFF - div_s32(mul_s32(counter, 0xFF), duration);
            dl.nested(
                [&](std::uint32_t word) { call(rdram, ctx, func_800ECA2C, word, static_cast<std::uint32_t>(alpha)); });
        }
        const std::uint32_t current =
            pair_ok(sequence, index) ? lookup(rdram, ctx, lh(rdram, sequence + 2u * static_cast<std::uint32_t>(index)))
                                     : 0;
        if (current != 0) {
            dl.nested([&](std::uint32_t word) { call(rdram, ctx, func_800ECCC8, word, current); });
        }
    }
    dl.append(0xDF000000u, 0);
    dl.store();
}

// Tint stepper (a0 three s32 targets, a1 step): a target T >= 0 is taken at once; T < 0 names
// the target ~T, which the channel approaches by the step without overshooting.
void func_800F03A0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t targets = reg32(ctx->r4);
    const auto step = static_cast<std::int32_t>(reg32(ctx->r5));
    for (std::uint32_t i = 0; i < 3; ++i) {
        const auto target = static_cast<std::int32_t>(lw(rdram, targets + 4 * i));
        if (target >= 0) {
            set_channel(rdram, i, target);
            continue;
        }
        const std::int32_t t = ~target;
        const std::int32_t c = channel(rdram, i);
        if (c < t) {
            set_channel(rdram, i, std::min(add_s32(c, step), t));
        } else if (c > t) {
            set_channel(rdram, i, std::max(sub_s32(c, step), t));
        }
    }
}

// Tint (a0, a1, a2 = R, G, B, a3 step): a negative value -v sets the channel to v at once, a
// positive v moves it toward v - 1.
void func_800F0430(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t step = reg32(ctx->r7);
    StackFrame frame(ctx, 0x28);
    const std::uint32_t targets = frame.at(0x18);
    for (std::uint32_t i = 0; i < 3; ++i) {
        sw(rdram, targets + 4 * i, 0u - reg32(ctx->r[4 + i]));
    }
    call(rdram, ctx, func_800F03A0, targets, step);
}

// Tint deltas (a0, a1, a2 added to R, G, B), each result clamped to 0..0xFF.
void func_800F0468(std::uint8_t* rdram, GuestContext* ctx) {
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::int32_t v = add_s32(channel(rdram, i), static_cast<std::int32_t>(reg32(ctx->r[4 + i])));
        set_channel(rdram, i, std::clamp(v, 0, 0xFF));
    }
}

// Tint switch (a0 on, a1 step): off is black at once; on without a step neutral at once; on
// with a step a move toward 0x7F.
void func_800F04D8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t on = reg32(ctx->r4);
    const std::uint32_t step = reg32(ctx->r5);
    if (on == 0 || step == 0) {
        const std::int32_t v = on == 0 ? 0 : 0x80;
        for (std::uint32_t i = 0; i < 3; ++i) {
            set_channel(rdram, i, v);
        }
        return;
    }
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_800F0430, 0x80, 0x80, 0x80, step);
}
