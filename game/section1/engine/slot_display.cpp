// Main segment: the display state of a built model slot. Display bytes (hidden bit and draw
// class) of its nodes and shadow, a character change spread over five calls that waits for the
// frame thread before it touches model data, the ground shadow of every bone, marks painted into
// three part textures and their removal, and two switches. Pattern and image offsets stay inside
// the 2056-byte image blocks the model loaders guarantee.
#include "tvn2/slot_display.h"
#include "tvn2/arena.h"
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/model_slots.h"
#include "tvn2/models.h"
#include "tvn2/play/match_words.h"
#include "tvn2/scene.h"
#include "tvn2/sound_effects.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
namespace sn = tvn2::scene_node;
namespace mp = tvn2::model_part;
namespace stb = tvn2::slot_table;

namespace {

float fabs32(float v) {
    return v >= 0.0f ? v : -v;
}

std::uint8_t display_byte(const std::uint8_t* rdram, std::uint32_t slot, std::uint32_t node) {
    return lbu(rdram, actor_node(slot, node) + sn::kind);
}

std::int8_t change_step(const std::uint8_t* rdram, std::uint32_t slot) {
    return static_cast<std::int8_t>(lbu(rdram, model_change_steps + slot));
}

void set_slot_byte(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t slot, std::uint8_t byte) {
    call(rdram, ctx, func_80014F24, slot, byte);
}

void paint_three(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t slot, std::uint32_t colour) {
    const std::uint32_t third = slot_object(slot, 3);
    const std::uint32_t third_image = lw(rdram, third + mp::image);
    const std::uint32_t pattern3 = lbu(rdram, third_image) == 0x3F ? stb::mark_pattern_3_alt : stb::mark_pattern_3;
    call(rdram, ctx, func_80014284, slot_object(slot, 20), stb::mark_pattern_20, colour);
    call(rdram, ctx, func_80014284, slot_object(slot, 4), stb::mark_pattern_4, colour);
    call(rdram, ctx, func_80014284, third, pattern3, colour);
}

float call_float2(std::uint8_t* rdram, GuestContext* ctx, NativeFunction fn, float f12, float f14) {
    set_fpr_f32(ctx, 12, f12);
    set_fpr_f32(ctx, 14, f14);
    fn(rdram, ctx);
    return fpr_f32(ctx, 0);
}

} // namespace

// Mark removal (a0 slot): while the slot's image is loaded, its 2056 bytes go back over the
// image of display object 20.
void func_800140FC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4) & 0xFFFFu;
    if (lbu(rdram, slot_image_loaded + slot) == 0) {
        return;
    }
    const std::uint32_t from = lw(rdram, slot_image_records + 8u * slot);
    const std::uint32_t to = lw(rdram, slot_object(slot, 20) + mp::image);
    if (from == 0 || to == 0) {
        return;
    }
    guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(to), guestos::sign_extend_addr(from),
                                 slot_image_bytes);
}

// Empty.
void func_80014160(std::uint8_t*, GuestContext*) {}

// Paints a mark (a0 DisplayObject, a1 pattern of 64 words, a2 colour): the pattern's 0 bits,
// bit 31 first, become the mark colour's pixels in the layout of the image's format.
void func_80014284(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t object = reg32(ctx->r4);
    const std::uint32_t pattern = reg32(ctx->r5);
    const auto colour = static_cast<std::uint16_t>(ctx->r6);
    const std::uint32_t image = lw(rdram, object + mp::image);
    const std::uint32_t colours = lw(rdram, object + mp::palette);
    const std::uint32_t pixels = image + 8;
    auto painted = [&](std::uint32_t word, std::uint32_t b) { return ((lw(rdram, word) >> (31 - b)) & 1u) == 0; };
    auto orb = [&](std::uint32_t off, std::uint32_t v) {
        sb(rdram, pixels + off, static_cast<std::uint8_t>(lbu(rdram, pixels + off) | v));
    };
    auto nibble = [](std::uint32_t b) { return (b & 1u) == 0 ? 0xF0u : 0x0Fu; };
    std::uint32_t entry;
    if (lhu(rdram, image + 2) == 0x100) {
        entry = 255;
        sh(rdram, colours + 2 * entry, colour);
        for (std::uint32_t r = 0; r < 64; ++r) {
            for (std::uint32_t b = 0; b < 32; ++b) {
                if (painted(pattern + 4 * r, b)) {
                    sb(rdram, pixels + 32 * r + b, 0xFF);
                }
            }
        }
    } else {
        entry = 15;
        sh(rdram, colours + 2 * entry, colour);
        const std::uint32_t width = lbu(rdram, image), height = lbu(rdram, image + 1);
        if (width * height <= 2048) {
            for (std::uint32_t r = 0; r < 64; ++r) {
                for (std::uint32_t b = 0; b < 32; ++b) {
                    if (painted(pattern + 4 * r, b)) {
                        orb(16 * r + (b >> 1), nibble(b));
                    }
                }
            }
        } else if (width > 64) {
            for (std::uint32_t r = 0; r < 32; ++r) {
                for (std::uint32_t t = 0; t < 2; ++t) {
                    for (std::uint32_t b = 0; b < 32; ++b) {
                        if (painted(pattern + 4 * (2 * r + t), b)) {
                            orb(64 * r + 16 * t + (b >> 1), nibble(b));
                            orb(64 * r + 16 * (3 - t) + 15 - (b >> 1), nibble(b) ^ 0xFFu);
                        }
                    }
                }
            }
        } else {
            for (std::uint32_t r = 0; r < 64; ++r) {
                for (std::uint32_t b = 0; b < 32; ++b) {
                    if (painted(pattern + 4 * r, b)) {
                        orb(((16 * r) ^ 0x1Fu) - (b >> 1), nibble(b));
                        orb((16 * (127 - r) + 15) - (b >> 1), nibble(b));
                    }
                }
            }
        }
    }
    if (lhu(rdram, greyscale_flag) == 1) {
        StackFrame frame(ctx, 0x20);
        call(rdram, ctx, func_8000C294, colours + 2 * entry, 1);
    }
}

// Paints the slot's three marks in 0xF801 while the mark switch is on.
void func_80014594(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4) & 0xFFFFu;
    if ((lw(rdram, tvn2::play::match_mode_word) & 0x800u) == 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    paint_three(rdram, ctx, slot, 0xF801u);
}

// Paints the slot's three marks (a0 slot) in mark colour a1.
void func_80014658(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4) & 0xFFFFu;
    const std::uint32_t colour = lhu(rdram, mark_colours + 2u * (reg32(ctx->r5) & 0xFFFFu));
    StackFrame frame(ctx, 0x20);
    paint_three(rdram, ctx, slot, colour);
}

// Empty.
void func_80014728(std::uint8_t*, GuestContext*) {}

// Shadow placement (a0 slot, a1 floor height h1, a2 second height h2, float bits): every bone
// with a shadow kind gets a ground node stretched towards its reference point, at the floor
// height that the bone stands over; then the shadow tree is composed.
void func_80014A40(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4) & 0xFFFFu;
    const float h1 = f32_from_bits(reg32(ctx->r5));
    const float h2 = f32_from_bits(reg32(ctx->r6));
    StackFrame frame(ctx, 0xB0);
    const std::uint32_t out = frame.at(0x20), scale = frame.at(0x30), rot = frame.at(0x70);
    const std::uint32_t scene_kind = call(rdram, ctx, func_8001E6FC);
    for (std::uint32_t k = 1; k <= bone_count; ++k) {
        const std::uint32_t t = lbu(rdram, shadow_kinds + k);
        if (t == 0) {
            continue;
        }
        const std::uint32_t rec = bone_state(slot, k);
        const float wx = lwf(rdram, rec + 0x54), wy = lwf(rdram, rec + 0x58), wz = lwf(rdram, rec + 0x5C);
        float px = 0.0f, pz = 0.0f;
        if (t == 1 || t == 3) {
            const std::uint32_t offs[2][3] = {{0x30, 0x4C, 0x50}, {0x48, 0x4C, 0x38}};
            const std::uint32_t* o = offs[t == 1 ? 0 : 1];
            set_stack_arg(rdram, ctx, 4, out);
            set_stack_arg(rdram, ctx, 5, out + 4);
            call(rdram, ctx, func_80010F04, actor_node(slot, k) + sn::world_matrix, lw(rdram, rec + o[0]),
                 lw(rdram, rec + o[1]), lw(rdram, rec + o[2]));
            px = -lwf(rdram, out);
            pz = lwf(rdram, out + 4);
        } else {
            const std::uint32_t src = t == 4 ? bone_state(slot, 3) : rec;
            px = lwf(rdram, src + 0x6C);
            pz = lwf(rdram, src + 0x74);
        }
        const float dz = pz - wz, dx = px - wx;
        const float angle = static_cast<float>(ldf(rdram, stb::shadow_angle) *
                                               static_cast<double>(call_float2(rdram, ctx, func_80004228, dz, dx)));
        set_fpr_f32(ctx, 12, dx * dx + dz * dz);
        func_80030A80(rdram, ctx);
        const float length = fpr_f32(ctx, 0) * lwf(rdram, stb::shadow_lengths + 4u * k);
        const std::uint32_t minimum = lbu(rdram, stb::shadow_widths + k);
        const std::uint32_t w = std::max(trunc_u32_biased(length, 2147483648.0f) & 0xFFu, minimum);
        const double edge = ldf(rdram, stb::shadow_edge);
        float height;
        if (static_cast<std::int32_t>(scene_kind) == 4 && static_cast<double>(wz) >= edge &&
            static_cast<double>(fabs32(wx)) < ldf(rdram, stb::shadow_apron) && wy >= h1 - 20.0f) {
            height = h1;
        } else if (static_cast<double>(fabs32(wx)) >= edge || static_cast<double>(fabs32(wz)) >= edge ||
                   wy < h1 - 20.0f) {
            height = h2;
        } else {
            height = h1;
        }
        const std::uint32_t node = shadow_node(slot, k);
        sb(rdram, node + sn::kind, display_byte(rdram, slot, k));
        const double unit = ldf(rdram, stb::shadow_scale);
        call(rdram, ctx, func_800344C0, scale, bits_of(static_cast<float>(unit * static_cast<double>(w))),
             bits_of(1.0f), bits_of(static_cast<float>(unit * static_cast<double>(minimum))));
        call(rdram, ctx, func_80010CE4, rot, bits_of(angle));
        call(rdram, ctx, func_80002108, scale, rot, node + sn::local_matrix);
        call(rdram, ctx, func_80010CD4, node + sn::local_matrix, bits_of(-wx), bits_of(height), bits_of(wz));
    }
    call(rdram, ctx, func_80002568, shadow_node(slot, 0));
}

// v0 = 1 when |f12| and |f14| are both inside the centre limit, else 0.
void func_80014C70(std::uint8_t* rdram, GuestContext* ctx) {
    const double limit = ldf(rdram, stb::centre_limit);
    const bool inside =
        static_cast<double>(fabs32(fpr_f32(ctx, 12))) < limit && static_cast<double>(fabs32(fpr_f32(ctx, 14))) < limit;
    set_result32(ctx, inside ? 1u : 0u);
}

// Draw layer a1 for the slot's 25 nodes.
void func_80014E98(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4) & 0xFFFFu;
    const std::uint32_t layer = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    for (std::uint32_t p = 0; p < actor_node_count; ++p) {
        call(rdram, ctx, func_8000E658, actor_node(slot, p), layer);
    }
}

// Display byte a1 for the slot's nodes 1..24 and its shadow (nodes without a part or a shadow
// stay hidden).
void func_80014F24(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4) & 0xFFFFu;
    const auto byte = static_cast<std::uint8_t>(ctx->r5);
    for (std::uint32_t p = 1; p < actor_node_count; ++p) {
        sb(rdram, actor_node(slot, p) + sn::kind, byte);
    }
    if (lw(rdram, actor_node(slot, 20) + sn::parent) == 0) {
        sb(rdram, actor_node(slot, 20) + sn::kind, 0x80);
    }
    for (std::uint32_t k = 1; k <= bone_count; ++k) {
        sb(rdram, shadow_node(slot, k) + sn::kind,
           lbu(rdram, shadow_kinds + k) == 0 ? 0x80u : display_byte(rdram, slot, k));
    }
}

// Display bytes from positions (a0 slot), while node 1 is drawn: each bone node by its bone's
// world centre, nodes 20 and 21 as node 5, extra parts as their parents.
void func_8001504C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4) & 0xFFFFu;
    if ((display_byte(rdram, slot, 1) & 0x80u) != 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    for (std::uint32_t k = 1; k <= bone_count; ++k) {
        const std::uint32_t c = bone_state(slot, k) + bone::world_centre;
        call(rdram, ctx, func_80015168, actor_node(slot, k), bits_of(-lwf(rdram, c)), lw(rdram, c + 4),
             lw(rdram, c + 8));
    }
    const std::uint8_t fifth = display_byte(rdram, slot, 5);
    sb(rdram, actor_node(slot, 20) + sn::kind, fifth);
    sb(rdram, actor_node(slot, 21) + sn::kind, fifth);
    for (std::uint32_t p = 22; p < actor_node_count; ++p) {
        const std::uint32_t parent = lw(rdram, actor_node(slot, p) + sn::parent);
        if (parent != 0) {
            sb(rdram, actor_node(slot, p) + sn::kind, lbu(rdram, parent + sn::kind));
        }
    }
}

// Display byte of node a0 from its world position (a1-a3 x, y, z as float bits): inside the
// ring 4, else by the side the position is on.
void func_80015168(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t node = reg32(ctx->r4);
    const float x = f32_from_bits(reg32(ctx->r5)), y = f32_from_bits(reg32(ctx->r6)), z = f32_from_bits(reg32(ctx->r7));
    const float ax = fabs32(x), az = fabs32(z);
    std::uint32_t byte;
    if (ax < 224.0f && az < 224.0f) {
        byte = 4;
    } else if (static_cast<double>(y) >= ldf(rdram, stb::high_limit) && ax < 230.0f && az < 230.0f) {
        byte = 4;
    } else {
        const std::uint32_t q = (x + z < 0.0f ? 2u : 0u) | (x - z < 0.0f ? 1u : 0u);
        StackFrame frame(ctx, 0x20);
        const std::uint32_t side = call(rdram, ctx, func_8002065C, q);
        const double limit = ldf(rdram, stb::ring_limit);
        if (static_cast<double>(y) >= ldf(rdram, stb::ring_height) && static_cast<double>(ax) < limit &&
            static_cast<double>(az) < limit) {
            byte = side == 0 ? 1u : 2u;
        } else {
            byte = side & 0xFFu;
        }
    }
    sb(rdram, node + sn::kind, static_cast<std::uint8_t>(byte));
}

// Shows (a1 = 1) or hides the slot; showing waits for a model change to finish: v0 = 0 then,
// else v0 = a1.
void func_800159A8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4) & 0xFFFFu;
    const std::uint32_t show = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    const std::uint8_t first = display_byte(rdram, slot, 1);
    if ((show & 0xFFFFu) != 1) {
        set_slot_byte(rdram, ctx, slot, static_cast<std::uint8_t>(first | 0x80u));
    } else if (change_step(rdram, slot) != -1) {
        set_result32(ctx, 0);
        return;
    } else {
        set_slot_byte(rdram, ctx, slot, static_cast<std::uint8_t>(first & 0x7Fu));
    }
    set_result32(ctx, show);
}

// Requests a change of slot a0 to character a1, variant a2 (while no change is pending, and only
// when it differs from the request): the slot is hidden until the change is done. v0 = 1 while a
// change is pending for the slot.
void func_80015A78(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4) & 0xFFFFu;
    const auto id = static_cast<std::int16_t>(ctx->r5);
    const std::uint32_t variant = reg32(ctx->r6) & 3u;
    StackFrame frame(ctx, 0x20);
    if (change_step(rdram, slot) == -1) {
        const bool same = static_cast<std::uint32_t>(lh(rdram, character_variants + 2u * slot)) == variant &&
                          lh(rdram, requested_character_ids + 2u * slot) == id;
        if (!same) {
            sh(rdram, character_variants + 2u * slot, static_cast<std::uint16_t>(variant));
            sh(rdram, requested_character_ids + 2u * slot, static_cast<std::uint16_t>(id));
            sb(rdram, model_change_steps + slot, 0);
            set_slot_byte(rdram, ctx, slot, static_cast<std::uint8_t>(display_byte(rdram, slot, 1) | 0x80u));
        }
    }
    set_result32(ctx, change_step(rdram, slot) != -1 ? 1u : 0u);
}

// One step of the pending model change of the first slot that has one, after the frame thread
// has let go of the current display lists: the id, the model, pass 0, pass 1, then idle.
void func_80015B60(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t slot = slot_count;
    for (std::uint32_t s = 0; s < slot_count; ++s) {
        if (change_step(rdram, s) >= 0) {
            slot = s;
            break;
        }
    }
    if (slot == slot_count) {
        return;
    }
    StackFrame frame(ctx, 0x70);
    call(rdram, ctx, func_80003330);
    const std::int8_t step = change_step(rdram, slot);
    const auto id = static_cast<std::int16_t>(lh(rdram, requested_character_ids + 2u * slot));
    switch (step) {
    case 0: sh(rdram, tvn2::slot_character_ids + 2u * slot, static_cast<std::uint16_t>(id)); break;
    case 1: {
        const std::uint32_t description = frame.at(0x28);
        const std::uint32_t variant = lhu(rdram, character_variants + 2u * slot);
        const auto sid = static_cast<std::uint32_t>(static_cast<std::int32_t>(id));
        if (id < 1) {
            call(rdram, ctx, func_8001C210, sid, variant, description);
        } else {
            const std::uint32_t data = call(rdram, ctx, func_80009BA8, sid, variant);
            call(rdram, ctx, func_8001C770, data, description);
        }
        sb(rdram, description + 0x36, 0);
        const std::uint32_t scale = call(rdram, ctx, func_80009D50, sid);
        call(rdram, ctx, func_80014CE0, slot, description, scale);
        break;
    }
    case 2:
    case 3: call(rdram, ctx, func_80014E4C, slot, static_cast<std::uint32_t>(step - 2)); break;
    default: sb(rdram, model_change_steps + slot, 0xFF); return;
    }
    sb(rdram, model_change_steps + slot, static_cast<std::uint8_t>(step + 1));
}

// LightingMode = 1 when a0 (low 16 bits) is 0, else 0.
void func_80015D14(std::uint8_t* rdram, GuestContext* ctx) {
    sh(rdram, greyscale_flag, (reg32(ctx->r4) & 0xFFFFu) == 0 ? 1u : 0u);
}

// Plays the table sound of id a0 (1..76 and 77..123): v0 = 1 when the entry names one, else 0.
void func_80015D3C(std::uint8_t* rdram, GuestContext* ctx) {
    const auto id = static_cast<std::int16_t>(ctx->r4);
    std::int16_t entry = -1;
    if (id >= 1 && id <= 76) {
        entry = lh(rdram, sfx::event_sounds + 2u * static_cast<std::uint32_t>(id));
    } else if (id >= 77 && id <= 123) {
        entry = lh(rdram, stb::sounds_high + 2u * static_cast<std::uint32_t>(id - 77));
    }
    if (entry < 0) {
        set_result32(ctx, 0);
        return;
    }
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_80003944, static_cast<std::uint32_t>(entry));
    set_result32(ctx, 1);
}
