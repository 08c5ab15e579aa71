// Front-end overlay: the stage's per-frame display lists. Every frame each placement's list is
// rebuilt: models with their groups (cycling ones by the frame counter), pictures, and sprites,
// which show an image of their kind's animation or play one of seven effect kinds (short image
// sequences with sparkle spawns, tint flashes and a sound). The sub-overlays start and stop the
// switchable elements with element commands.
//
// Lists go into the half of the display-list block in use and stop where it ends (a placement
// that does not fit draws nothing and is reported once); elements are taken only up to the
// count the load made; the image range table, bundles and sparkles are read through range checks.
#include "stage_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_dl.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/scene.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::stage;
using detail::Overflow;
using detail::readable;
using detail::report_overflow;

namespace {

namespace sn = tvn2::scene_node;
namespace pl = tvn2::frontend::stage::placement;
namespace el = tvn2::frontend::stage::element;
namespace sp = tvn2::frontend::stage::sprite;

using detail::picture_list_bound;
using detail::sprite_list_bound;

std::int32_t s32(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}

std::int32_t frame_of(const std::uint8_t* rdram, std::uint32_t e) {
    return lh(rdram, e + el::frame);
}
void set_frame(std::uint8_t* rdram, std::uint32_t e, std::int32_t f) {
    sh(rdram, e + el::frame, static_cast<std::uint16_t>(f));
}

// The image of descriptor D at frame f: v0-style address or 0.
std::uint32_t effect_image(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t d, std::int32_t f) {
    const std::int32_t m = lhu(rdram, d + sp::first_image) + f;
    std::int32_t k = 0;
    while (k < 5 && lhu(rdram, image_ranges + 4u * static_cast<std::uint32_t>(k + 1) + 2u) <= m) {
        ++k;
    }
    if (k == 5) {
        return 0;
    }
    const std::uint32_t record = image_ranges + 4u * static_cast<std::uint32_t>(k);
    const std::uint32_t key = lhu(rdram, record);
    const std::int32_t index = m - lhu(rdram, record + 2);
    if (key == 0) {
        return 0;
    }
    if ((key & 0x8000u) == 0) {
        const std::uint32_t bundle = call(rdram, ctx, func_800F0C80, key, 0);
        return bundle == 0 ? 0 : call(rdram, ctx, func_800F1190, bundle, static_cast<std::uint32_t>(index));
    }
    const std::uint32_t file = (key & 0x7FFFu) + static_cast<std::uint32_t>(index);
    call(rdram, ctx, func_800F0C80, file + 1, 0);
    return call(rdram, ctx, func_800F0C80, file, 0);
}

// The 4-bit texture load of descriptor D's image at frame f; true when there was an image.
bool effect_texture(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t d, std::int32_t f) {
    const std::uint32_t image = effect_image(rdram, ctx, d, f);
    if (image == 0) {
        return false;
    }
    const std::uint32_t lw_ = lbu(rdram, d + sp::log2_width) & 0xFu;
    const std::uint32_t lh_ = lbu(rdram, d + sp::log2_height) & 0xFu;
    const std::uint32_t w = 1u << lw_;
    const std::uint32_t h = 1u << lh_;
    const std::uint32_t r = w >> 4;
    const std::uint32_t dxt = r != 0 ? (0x7FFu + r) / r : 0x800u;
    const std::uint32_t n = (w * h + 3) >> 2;
    const std::uint32_t mask = lh_ << 14 | lw_ << 4;
    dl.append(0xFD500000u, physical(image));
    dl.append(0xF5500000u, 0x07000000u + mask);
    dl.load_sync();
    dl.append(0xF3000000u, 0x07000000u + ((std::min(n, 0x800u) - 1u) << 12) + dxt);
    dl.pipe_sync();
    dl.append(0xF5400000u + (((w / 2 + 7) >> 3) << 9), mask);
    dl.append(0xF2000000u, (((w - 1) * 4) << 12) + (h - 1) * 4);
    return true;
}

// Effect frame: D's geometry with its vertices and, before frame 28, its image as a quad.
void draw_effect(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t d, std::int32_t f) {
    dl.call_list(lw(rdram, d + sp::list));
    const std::uint32_t n = lhu(rdram, d + sp::vertex_count) & 0xFFu;
    dl.append(0x01000000u + (n << 12) + ((n & 0x7Fu) << 1), lw(rdram, d + sp::vertices));
    if (f < 28) {
        bool drawn = false;
        dl.nested([&](std::uint32_t word) {
            drawn = s32(call(rdram, ctx, func_800ED348, word, d, static_cast<std::uint32_t>(f))) == -1;
        });
        if (drawn) {
            dl.append(0x07000206u, 0x00000604u);
        }
    }
}

// A sparkle in the first free record; none when all 64 are busy.
void spawn(std::uint8_t* rdram, std::int32_t x, std::int32_t y, std::int32_t z, bool effect_b, std::int32_t size) {
    namespace sk = tvn2::frontend::stage::sparkle;
    const std::uint32_t table = lw(rdram, sparkle_table_word);
    if (!readable(table, sparkle_table_bytes)) {
        return;
    }
    for (std::uint32_t i = 0; i < sparkle_count; ++i) {
        const std::uint32_t s = table + sparkle_bytes * i;
        if (lh(rdram, s + sk::age) >= 0) {
            continue;
        }
        const auto h = [&](std::uint32_t off, std::int32_t v) { sh(rdram, s + off, static_cast<std::uint16_t>(v)); };
        h(sk::age, 0);
        h(sk::rise, effect_b ? -16 : 0x20);
        h(sk::size, effect_b ? size : 0x80);
        h(sk::age_step, 0x30);
        h(sk::life, 800);
        h(sk::spread, effect_b ? 0 : 0x30);
        h(sk::x, x);
        h(sk::z, z);
        h(sk::height, mul_s32(6, y));
        h(sk::direction, effect_b ? 1 : 0);
        swf(rdram, s + sk::phase, 0.0f);
        return;
    }
}

void tint_up(std::uint8_t* rdram, GuestContext* ctx, std::int32_t r, std::int32_t g, std::int32_t b) {
    call(rdram, ctx, func_800F0468, static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(g),
         static_cast<std::uint32_t>(b));
}

void request_sound(std::uint8_t* rdram, std::uint32_t id) {
    sw(rdram, sound_request, id);
}

} // namespace

// Effect texture (a0 cursor word, a1 StageEffect, a2 frame): the image's texture load. v0 = -1
// when an image was loaded, else 0.
void func_800ED348(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t d = reg32(ctx->r5);
    const std::int32_t f = s32(reg32(ctx->r6));
    DlCursor dl(rdram, reg32(ctx->r4));
    StackFrame frame(ctx, 0x20);
    const bool loaded = readable(d, sprite_bytes) && effect_texture(rdram, ctx, dl, d, f);
    dl.store();
    set_result32(ctx, loaded ? 0xFFFFFFFFu : 0);
}

// Two-part effect (a0 cursor word, a1 frame): the first part before frame 19, the second after.
void func_800ED630(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t f = s32(reg32(ctx->r5));
    DlCursor dl(rdram, reg32(ctx->r4));
    StackFrame frame(ctx, 0x20);
    if (f < 19) {
        draw_effect(rdram, ctx, dl, effect_kind4_first, f);
    } else {
        draw_effect(rdram, ctx, dl, effect_kind4_second, f - 19);
    }
    dl.store();
}

// Effect kinds 3-9 (a0 cursor word, a1 StageElement with a frame of 0 or more): this frame of the
// kind's animation and its frame-bound events; an animation past its end stops (frame -1).
void func_800ED790(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t e = reg32(ctx->r5);
    const std::uint32_t p = lw(rdram, e + el::placement);
    if (!readable(p, placement_bytes) || !readable(lw(rdram, e + el::node), sn::size)) {
        return;
    }
    const std::int32_t kind = lhu(rdram, e + el::kind);
    std::int32_t f = frame_of(rdram, e);
    const std::int32_t x = lh(rdram, p + pl::x);
    const std::int32_t y = lh(rdram, p + pl::x + 2);
    const std::int32_t z = lh(rdram, p + pl::x + 4);
    const std::int32_t b = lbu(rdram, p + pl::param);
    DlCursor dl(rdram, reg32(ctx->r4));
    StackFrame frame(ctx, 0x30);
    const auto stop = [&] { set_frame(rdram, e, -1); };
    switch (kind) {
    case 3:
        if (f > 27) {
            stop();
            break;
        }
        if (f < 20 && f % 2 == 0) {
            tint_up(rdram, ctx, 8, -2, -2);
            if (f % 4 == 0) {
                spawn(rdram, x, y, z, false, 0);
            }
        }
        if (f == 1) {
            request_sound(rdram, 0x411);
        }
        if (f >= 1) {
            draw_effect(rdram, ctx, dl, effect_kind3, f);
        }
        break;
    case 4:
    case 8: {
        const std::int32_t d = f - 4 * b;
        if (kind == 8 && d > 39) {
            if (lw(rdram, restart_word) != 0) {
                stop();
            } else {
                set_frame(rdram, e, 4 * b);
            }
            break;
        }
        if (d > 46) {
            stop();
            break;
        }
        if (d >= 1 && d <= 46) {
            if (d < 19 && d % 4 == 0) {
                spawn(rdram, x, y + (400 * d) / 19, z, false, 0);
            }
            if (f == 1) {
                request_sound(rdram, 0x413);
                tint_up(rdram, ctx, 0x20, 0x20, 0x20);
            } else if (d == 19) {
                request_sound(rdram, 0x411);
                tint_up(rdram, ctx, 0x10, 0x10, 0x10);
            }
            dl.nested(
                [&](std::uint32_t word) { call(rdram, ctx, func_800ED630, word, static_cast<std::uint32_t>(d)); });
        }
        break;
    }
    case 5: {
        const std::int32_t n = lhu(rdram, p + pl::second) & 0xF;
        std::int32_t d;
        if (f < 0x100) {
            d = f - 2 * n;
            if (d == 20) {
                set_frame(rdram, e, 2 * n + 8);
                d = 8;
            }
        } else {
            d = f - 0xEC;
        }
        if (d > 27) {
            stop();
            break;
        }
        if (d >= 1) {
            draw_effect(rdram, ctx, dl, effect_kind5, d);
        }
        break;
    }
    case 6:
        if (f > 35) {
            stop();
            break;
        }
        if (f < 20 && f % 2 == 0) {
            if ((f & 2) == 0) {
                spawn(rdram, x, y, z, false, 0);
            }
            tint_up(rdram, ctx, 8, -2, -2);
        }
        if (f == 1) {
            request_sound(rdram, 0x412);
        }
        if (f >= 1) {
            draw_effect(rdram, ctx, dl, effect_kind6, f);
        }
        break;
    case 7: {
        if (f > 9) {
            stop();
            break;
        }
        if (f == 1) {
            tint_up(rdram, ctx, 0x20, 0x20, 0x20);
            request_sound(rdram, 0x413);
        }
        if (f < 1) {
            break;
        }
        const std::uint16_t m = lhu(rdram, p + pl::pitch);
        std::int32_t y1, y2, gap, dx;
        if ((m & 2u) == 0) {
            y1 = y + (512 * f) / 3;
            y2 = y1 + 85;
            gap = 0x80;
            dx = 256 * f;
        } else {
            y1 = y - 320 * f;
            y2 = y1 - 160;
            gap = 0xA0;
            dx = 320 * f;
        }
        const std::int32_t x1 = (m & 1u) == 0 ? x + dx : x - dx;
        const std::int32_t x2 = (m & 1u) == 0 ? x1 + gap : x1 - gap;
        set_stack_arg(rdram, ctx, 4, bits_of(1.0f));
        set_stack_arg(rdram, ctx, 5, bits_of(static_cast<float>(x1)));
        set_stack_arg(rdram, ctx, 6, bits_of(static_cast<float>(y1)));
        set_stack_arg(rdram, ctx, 7, bits_of(static_cast<float>(z)));
        call(rdram, ctx, func_80031C90, lw(rdram, e + el::node) + sn::local_matrix, 0, 0, 0);
        draw_effect(rdram, ctx, dl, effect_kind7, 0);
        spawn(rdram, x1, y1, z, true, 0xA0 - 8 * f);
        spawn(rdram, x2, y2, z, true, 0x9C - 8 * f);
        break;
    }
    case 9:
        if (f > 43) {
            stop();
            break;
        }
        if (f == 1) {
            tint_up(rdram, ctx, 0x40, 0x40, 0x40);
        }
        if (f >= 1) {
            draw_effect(rdram, ctx, dl, effect_kind9, f);
        }
        break;
    default: break;
    }
    dl.store();
}

// Sprite texture and geometry (a0 cursor word, a1 StageElement, a2 frame): the sprite's image of
// that frame, then its geometry; without an image nothing.
void func_800EE1C4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t e = reg32(ctx->r5);
    const std::int32_t f = s32(reg32(ctx->r6));
    const std::uint32_t d = lw(rdram, e + el::sprite);
    if (!readable(d, sprite_bytes)) {
        return;
    }
    DlCursor dl(rdram, reg32(ctx->r4));
    StackFrame frame(ctx, 0x20);
    if (effect_texture(rdram, ctx, dl, d, f)) {
        dl.call_list(lw(rdram, d + sp::list));
    }
    dl.store();
}

// Sprite list (a0 cursor word, a1 StageElement): the element's colours refreshed; kind 2 shows
// its animation frame, kinds 3-9 their running effect, other kinds frame 0 in their colour.
void func_800EE4D8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t e = reg32(ctx->r5);
    const std::uint32_t d = lw(rdram, e + el::sprite);
    const std::int32_t kind = lhu(rdram, e + el::kind);
    if (!readable(d, sprite_bytes)) {
        return;
    }
    DlCursor dl(rdram, reg32(ctx->r4));
    StackFrame frame(ctx, 0x20);
    dl.call_list(nothing_list);
    const std::uint32_t triple = lbu(rdram, variant_byte) == 1 ? colour_triple_variant : colour_triple;
    for (std::uint32_t i = 0; i < 3; ++i) {
        sb(rdram, e + el::colour + i, lbu(rdram, triple + i));
    }
    if (kind == 2) {
        std::int32_t f = frame_of(rdram, e);
        if (f < 0 || f >= lbu(rdram, d + sp::frames)) {
            f = 0;
            set_frame(rdram, e, 0);
        }
        dl.nested([&](std::uint32_t word) { call(rdram, ctx, func_800EE1C4, word, e, static_cast<std::uint32_t>(f)); });
    } else if (kind >= 3 && kind <= 9) {
        if (frame_of(rdram, e) >= 0) {
            dl.nested([&](std::uint32_t word) { call(rdram, ctx, func_800ED790, word, e); });
        }
    } else {
        dl.append(0xFB000000u, lw(rdram, e + el::colour));
        dl.nested([&](std::uint32_t word) { call(rdram, ctx, func_800EE1C4, word, e, 0); });
    }
    dl.call_list(sprite_end_list);
    dl.append(0xDF000000u, 0);
    dl.store();
}

// Rebuild (a1 the shell's frame counter): every placement's list of this frame; a sound that an
// effect asked for is played at the end.
void func_800EF234(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t counter = s32(reg32(ctx->r5));
    StackFrame frame(ctx, 0x20);
    sw(rdram, sound_request, 0xFFFFFFFFu);
    if (!detail::pool_ready(rdram)) {
        return;
    }
    const std::uint32_t placements = lw(rdram, current_placements);
    const std::uint32_t elements_made = std::min<std::uint32_t>(lw(rdram, element_count), element_capacity);
    std::uint32_t next_element = 0;
    for (std::uint32_t k = 0; k < pool_nodes && readable(placements + placement_bytes * k, placement_bytes) &&
                              lbu(rdram, placements + placement_bytes * k + pl::count) != 0;
         ++k) {
        const std::uint32_t p = placements + placement_bytes * k;
        const std::uint32_t node = lw(rdram, first_pool_node_word) + sn::size * k;
        const std::uint16_t flags = lhu(rdram, p + pl::flags);
        const std::uint16_t second = lhu(rdram, p + pl::second);
        if ((flags & pl::sprite) != 0) {
            if (next_element >= elements_made) {
                continue;
            }
            const std::uint32_t e = elements + element_bytes * next_element++;
            if (s32(lw(rdram, command_word)) < 0 && (second & pl::switchable) != 0) {
                set_frame(rdram, e, 0);
                sw(rdram, node + sn::display_list, nothing_list);
                sh(rdram, e + el::hidden, 1);
                continue;
            }
            sh(rdram, e + el::hidden, 0);
            if (detail::dl_room(rdram) < sprite_list_bound) {
                report_overflow(Overflow::display_lists);
                sw(rdram, node + sn::display_list, nothing_list);
            } else {
                sw(rdram, node + sn::display_list, lw(rdram, dl_cursor));
                call(rdram, ctx, func_800EE4D8, dl_cursor, e);
            }
            if (frame_of(rdram, e) >= 0) {
                set_frame(rdram, e, frame_of(rdram, e) + 1);
            }
        } else if ((flags & pl::picture) == 0) {
            std::uint32_t first = lbu(rdram, p + pl::first);
            const std::int32_t cycle = (second >> 4) & 0xF;
            if ((flags & pl::cycling) != 0 && cycle != 0) {
                first += static_cast<std::uint32_t>(((second & 0xF) + counter / 2) % cycle);
            }
            detail::write_model_list(rdram, ctx, p, node, first);
        } else if (detail::dl_room(rdram) < picture_list_bound) {
            report_overflow(Overflow::display_lists);
            sw(rdram, node + sn::display_list, nothing_list);
        } else {
            sw(rdram, node + sn::display_list, lw(rdram, dl_cursor));
            const std::uint32_t slot =
                group_slots +
                group_slot_bytes * std::min<std::uint32_t>(lbu(rdram, p + pl::first), group_slot_count - 1);
            call(rdram, ctx, func_800ECFFC, dl_cursor, 0, slot);
        }
    }
    const std::int32_t sound = s32(lw(rdram, sound_request));
    if (sound >= 0) {
        call(rdram, ctx, func_80015DC0, static_cast<std::uint32_t>(static_cast<std::int16_t>(sound)));
    }
}

// Element command (a0 c): 0 lets looping effects end; a negative command stops every switchable
// element; 1-17 start (or steer) the switchable elements of a kind or group. StageCommandWord
// keeps the last positive command, 0 after a negative one.
void func_800EF588(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t c = s32(reg32(ctx->r4));
    if (c == 0) {
        sw(rdram, restart_word, 1);
        return;
    }
    sw(rdram, restart_word, 0);
    const std::uint32_t count = std::min<std::uint32_t>(lw(rdram, element_count), element_capacity);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t e = elements + element_bytes * i;
        const std::uint32_t p = lw(rdram, e + el::placement);
        if (!readable(p, placement_bytes)) {
            continue;
        }
        const std::uint16_t second = lhu(rdram, p + pl::second);
        if ((second & pl::switchable) == 0) {
            continue;
        }
        if (c < 0) {
            set_frame(rdram, e, -1);
            continue;
        }
        const std::int32_t k = lhu(rdram, e + el::kind);
        const std::int32_t b = lbu(rdram, p + pl::param);
        const std::int32_t f = frame_of(rdram, e);
        bool start = false;
        switch (c) {
        case 1: start = k == 3; break;
        case 2: start = k == 4; break;
        case 3: start = k == 5; break;
        case 4:
            if (k == 5 && f >= 0) {
                set_frame(rdram, e, 0x100);
            }
            break;
        case 5:
            if (k == 5 && f < 0 && (second & 0x80u) == 0) {
                set_frame(rdram, e, 2 * (second & 0xF) + 8);
            }
            break;
        case 6: start = k == 6; break;
        case 7:
        case 8:
        case 9: start = k == 7 && b == c - 7; break;
        case 10: start = k == 8; break;
        case 11:
            if (k == 8 && f < 0) {
                set_frame(rdram, e, 0x10);
            }
            break;
        case 12: start = k == 9; break;
        case 13:
        case 14:
        case 15:
        case 16:
        case 17: start = b == c - 13; break;
        default: break;
        }
        if (start) {
            set_frame(rdram, e, 0);
        }
    }
    sw(rdram, command_word, c > 0 ? static_cast<std::uint32_t>(c) : 0);
}
