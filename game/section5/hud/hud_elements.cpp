// 3D play overlay: HUD elements (one textured quad with a material and a geometry list), the
// quad layout every HUD drawer uses, the 1-2-3 count, numbered count and timed-call animations
// of paired white and coloured texts, and the four commentary panels with their script player.
//
// Script words are game data read from guest memory and are distrusted: the player stops the
// commentary at a script address that is not a readable word and reads at most a bounded number
// of words per frame, so an unended script cannot hang the frame. Element blocks that a failed
// allocation left at 0 are not written.
#include "../screen_draw.h"
#include "tvn2/models.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;

namespace {
namespace he = hud_element;
namespace cp = commentary_panel;

constexpr std::uint32_t script_words_per_frame = 4096;

std::uint32_t panel(std::uint32_t k) {
    return commentary_panels + commentary_panel_size * k;
}
std::uint32_t panel_layer(std::uint32_t k) {
    return commentary_layers + layer_size * k;
}
std::uint32_t panel_element(std::uint32_t k) {
    return commentary_elements + he::size * k;
}

// The three 5-bit channel values of a palette entry, by the overlay's channel shifts.
std::uint32_t channel_value(const std::uint8_t* rdram, std::uint16_t entry, std::uint32_t c) {
    return (static_cast<std::uint32_t>(entry) >> (lbu(rdram, channel_shifts + c) & 31u)) & 31u;
}

// The paired text record's four words.
struct Pair {
    std::uint32_t layer_a, element_a, layer_b, element_b;
};
Pair pair_of(const std::uint8_t* rdram, std::uint32_t rec) {
    return {lw(rdram, rec + paired_text::layer_a), lw(rdram, rec + paired_text::element_a),
            lw(rdram, rec + paired_text::layer_b), lw(rdram, rec + paired_text::element_b)};
}
std::uint8_t byte_of(std::int32_t v) {
    return static_cast<std::uint8_t>(v);
}
} // namespace

// Element preparation (a0 HudElement, a1 kind 0, 1 or 2): clears the record, takes its vertex
// block and two lists, writes the geometry list (kind 1 point-filtered, kind 2 IA16 palette
// around the quad) and the material list that branches to it; width and height become 1.
void func_800E90F0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t e = reg32(ctx->r4);
    const auto kind = static_cast<std::int16_t>(ctx->r5);
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_8000C0D8, e);
    sb(rdram, e + he::prepared, 1);
    sb(rdram, e + he::vertex_count, 4);
    sb(rdram, e + he::lists, 2);
    call(rdram, ctx, func_8000BEB8, e, 4, 24, 24);
    const std::uint32_t geometry = lw(rdram, e + he::geometry_list);
    if (geometry != 0) {
        ListWriter g(rdram, geometry);
        if (kind == 1) {
            g.put(0xE3001201u, 0x00000000u);
        } else if (kind == 2) {
            g.put(0xE3001001u, 0x0000C000u);
        }
        g.put(0xD9DFFFFFu, 0x00000000u);
        g.put(0x01004008u, call(rdram, ctx, virtual_to_physical_shim, lw(rdram, e + he::vertices)));
        g.put(0x06000204u, 0x00040206u);
        g.put(0xE7000000u, 0x00000000u);
        g.put(0xD9FFFFFFu, 0x00200000u);
        if (kind == 1) {
            g.put(0xE3001201u, 0x00002000u);
        } else if (kind == 2) {
            g.put(0xE3001001u, 0x00008000u);
        }
        g.put(0xDF000000u, 0x00000000u);
    }
    sh(rdram, e + he::width, 1);
    sh(rdram, e + he::height, 1);
    const std::uint32_t material = lw(rdram, e + he::material_list);
    if (material != 0) {
        ListWriter m(rdram, material);
        m.put(0xE200001Cu, 0x0F0A4000u);
        m.put(0xFCFFFFFFu, 0xFFFE793Cu);
        m.put(0xE3000A01u, 0x00000000u);
        if (geometry != 0) {
            m.put(0xDE010000u, geometry - guestos::rdram_base_vram); // its physical address
        } else {
            m.put(0xDF000000u, 0x00000000u);
        }
    }
}

// Panel colour (a0 HudElement with a loaded picture, a1 CommentaryPanel): the first palette
// entry holding the largest channel value gives the panel's red, green and blue (non-zero
// components raised by 7); white when no channel value is above 0.
void func_800E931C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t e = reg32(ctx->r4);
    const std::uint32_t p = reg32(ctx->r5);
    const std::uint32_t palette = lw(rdram, e + he::palette);
    std::uint32_t best = 0;
    std::uint16_t chosen = 0;
    if (word_ok(palette)) {
        for (std::uint32_t i = 0; i < 16; ++i) {
            const std::uint16_t entry = lhu(rdram, palette + 2 * i);
            for (std::uint32_t c = 0; c < 3; ++c) {
                const std::uint32_t v = channel_value(rdram, entry, c);
                if (v > best) {
                    best = v;
                    chosen = entry;
                }
            }
        }
    }
    std::uint32_t rgb[3] = {255, 255, 255};
    if (best > 0) {
        rgb[0] = (chosen >> 8) & 0xF8u;
        rgb[1] = (chosen >> 3) & 0xF8u;
        rgb[2] = (chosen & 0x3Eu) << 2;
        for (auto& c : rgb) {
            if (c != 0) {
                c += 7;
            }
        }
    }
    for (std::uint32_t c = 0; c < 3; ++c) {
        sb(rdram, p + cp::colour + c, static_cast<std::uint8_t>(rgb[c]));
    }
}

// Panel picture (a0 HudElement, a1 CommentaryPanel): loads picture id + 1 with base id (the
// panel's +0x04), tints the panel from the palette, turns the palette into intensity-alpha
// entries on the channel with the largest value and sets the element's draw mode.
void func_800E9418(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t e = reg32(ctx->r4);
    const std::uint32_t p = reg32(ctx->r5);
    StackFrame frame(ctx, 0x28);
    const auto id = static_cast<std::uint32_t>(lh(rdram, p + cp::picture));
    call(rdram, ctx, func_8000C4F0, e, (id + 1) & 0xFFFFu, id & 0xFFFFu);
    const std::uint32_t palette = lw(rdram, e + he::palette);
    std::uint32_t best = 0;
    std::uint32_t channel = 0;
    if (word_ok(palette)) {
        for (std::uint32_t i = 0; i < 16; ++i) {
            const std::uint16_t entry = lhu(rdram, palette + 2 * i);
            if (entry == 0xFFFFu) {
                continue;
            }
            for (std::uint32_t c = 0; c < 3; ++c) {
                const std::uint32_t v = channel_value(rdram, entry, c);
                if (v > best) {
                    best = v;
                    channel = c;
                }
            }
        }
    }
    call(rdram, ctx, func_800E931C, e, p);
    if (word_ok(palette)) {
        call(rdram, ctx, func_8001084C, palette, channel);
    }
    const std::uint32_t material = lw(rdram, e + he::material_list);
    if (material != 0) {
        ListWriter m(rdram, material);
        m.put(0xE200001Cu, 0x00504240u);
        m.put(0xFC121824u, 0xFF33FFFFu);
        m.put(0xE3000A01u, 0x00000000u);
    }
}

// Quad layout (a0 layer or 0, a1 HudElement, a2 QuadStyle): writes the four vertices (top left,
// bottom left, top right, bottom right) of the element's quad, textured from 1.5 texels to the
// far edge less half a texel (1.5 texels at least), in the style's colour; a layer is pointed at the material list.
void func_800E9544(std::uint8_t* rdram, GuestContext* ctx) {
    namespace qs = quad_style;
    const std::uint32_t layer = reg32(ctx->r4);
    const std::uint32_t e = reg32(ctx->r5);
    const std::uint32_t st = reg32(ctx->r6);
    StackFrame frame(ctx, 0x30);
    const std::int32_t width = lh(rdram, e + he::width);
    const std::int32_t height = lh(rdram, e + he::height);
    const float x = static_cast<float>(lh(rdram, st + qs::x));
    const float y = static_cast<float>(lh(rdram, st + qs::y));
    const float ax = lwf(rdram, st + qs::anchor_x);
    const float ay = lwf(rdram, st + qs::anchor_y);
    const float w = lwf(rdram, st + qs::scale_x) * static_cast<float>(width);
    const float h = lwf(rdram, st + qs::scale_y) * static_cast<float>(height);
    const double k = ldf(rdram, quad_far_edge);
    const std::int32_t x0 = trunc_s32(x - w * ax);
    const std::int32_t y0 = trunc_s32(y - h * ay);
    const std::int32_t x1 = trunc_s32(static_cast<double>(x) + static_cast<double>(w) * (k - static_cast<double>(ax)));
    const std::int32_t y1 = trunc_s32(static_cast<double>(y) + static_cast<double>(h) * (k - static_cast<double>(ay)));
    // The near edge at texel 1.5, the far edge half a texel inside the picture (for a one-texel
    // picture, nothing loaded, that is before the near edge).
    const std::uint32_t s0 = 48, t0 = 48;
    const auto s1 = static_cast<std::uint32_t>(32 * width - 16);
    const auto t1 = static_cast<std::uint32_t>(32 * height - 16);
    const std::uint32_t v = lw(rdram, e + he::vertices);
    if (word_ok(v)) {
        for (int i = 0; i < 4; ++i) {
            set_stack_arg(rdram, ctx, 5 + i, lbu(rdram, st + qs::colour + static_cast<std::uint32_t>(i)));
        }
        const struct {
            std::int32_t x, y;
            std::uint32_t s, t;
        } corners[4] = {{x0, y0, s0, t0}, {x0, y1, s0, t1}, {x1, y0, s1, t0}, {x1, y1, s1, t1}};
        for (std::uint32_t i = 0; i < 4; ++i) {
            set_stack_arg(rdram, ctx, 4, corners[i].t);
            call(rdram, ctx, func_80010778, v + 16 * i, static_cast<std::uint32_t>(corners[i].x),
                 static_cast<std::uint32_t>(corners[i].y), corners[i].s);
        }
    }
    if (layer != 0) {
        sw(rdram, layer + layer_list, lw(rdram, e + he::material_list));
    }
}

// Commentary set-up: the four panels at rest in the middle of the screen (alpha 0, scales 2.4
// and 1.8, white), their elements prepared with the palette mode and their layers hidden.
void func_800E97CC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t p = panel(k);
        sh(rdram, p + cp::target_x, 240);
        sh(rdram, p + cp::target_y, 120);
        sb(rdram, p + cp::frames_left, 0);
        sb(rdram, p + cp::target_alpha, 0);
        sh(rdram, p + cp::picture, 0);
        swf(rdram, p + cp::alpha, 0.0f);
        swf(rdram, p + cp::x, 240.0f);
        swf(rdram, p + cp::y, 120.0f);
        swf(rdram, p + cp::scale_x, 2.4f);
        swf(rdram, p + cp::scale_y, 1.8f);
        for (std::uint32_t c = 0; c < 3; ++c) {
            sb(rdram, p + cp::colour + c, 255);
        }
        call(rdram, ctx, func_800E90F0, panel_element(k), 2);
        set_up_screen_layer(rdram, ctx, panel_layer(k));
    }
}

// Commentary frame: eases every moving panel toward its targets and draws it (hidden at alpha
// 0.0), then plays the script at the commentary pointer until its end word or a word for a panel
// still moving. The pointer is released once the end word is reached in a frame without moves.
void func_800E9A18(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const double k3 = ldf(rdram, panel_scale_x);
    const double k4 = ldf(rdram, panel_scale_y);
    bool moved = false;
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t p = panel(k);
        const std::uint32_t f = lbu(rdram, p + cp::frames_left);
        if (f == 0) {
            continue;
        }
        moved = true;
        const float ff = static_cast<float>(f);
        float x = lwf(rdram, p + cp::x);
        float y = lwf(rdram, p + cp::y);
        float alpha = lwf(rdram, p + cp::alpha);
        x += (static_cast<float>(lh(rdram, p + cp::target_x)) - x) / ff;
        y += (static_cast<float>(lh(rdram, p + cp::target_y)) - y) / ff;
        alpha += (static_cast<float>(lbu(rdram, p + cp::target_alpha)) - alpha) / ff;
        const double h = lwf(rdram, p + cp::scale_x);
        const double v = lwf(rdram, p + cp::scale_y);
        const auto hs = static_cast<float>((k3 - h) / static_cast<double>(f) + h);
        const auto vs = static_cast<float>((k4 - v) / static_cast<double>(f) + v);
        swf(rdram, p + cp::x, x);
        swf(rdram, p + cp::y, y);
        swf(rdram, p + cp::alpha, alpha);
        swf(rdram, p + cp::scale_x, hs);
        swf(rdram, p + cp::scale_y, vs);
        if (alpha == 0.0f) {
            hide_layer(rdram, panel_layer(k));
        } else {
            Style s;
            s.x = static_cast<std::int16_t>(trunc_s32(x));
            s.y = static_cast<std::int16_t>(trunc_s32(y));
            s.anchor_x = 0.5f;
            s.anchor_y = 0.5f;
            s.scale_x = hs;
            s.scale_y = vs;
            s.r = lbu(rdram, p + cp::colour);
            s.g = lbu(rdram, p + cp::colour + 1);
            s.b = lbu(rdram, p + cp::colour + 2);
            s.a = static_cast<std::uint8_t>(trunc_s32(alpha));
            lay_out(rdram, ctx, panel_layer(k), panel_element(k), s);
            show_layer(rdram, panel_layer(k));
        }
        sb(rdram, p + cp::frames_left, static_cast<std::uint8_t>(f - 1));
    }

    std::uint32_t at = lw(rdram, commentary_pointer);
    if (at == 0) {
        return;
    }
    const std::uint16_t mode = lhu(rdram, tvn2::greyscale_flag);
    sh(rdram, tvn2::greyscale_flag, 0);
    for (std::uint32_t n = 0; n < script_words_per_frame; ++n) {
        if (!word_ok(at)) {
            at = 0; // the script leaves guest memory: the commentary ends here
            break;
        }
        const std::uint32_t w = lw(rdram, at);
        if (w == 0) {
            break;
        }
        const std::uint32_t k = w >> 30;
        const std::uint32_t p = panel(k);
        if (lbu(rdram, p + cp::frames_left) > 0) {
            break;
        }
        if ((w & 0x070000FFu) != 0) {
            const std::uint32_t steps = (w >> 24) & 7u;
            const std::uint32_t frames = steps == 0 ? 0u : 4u * steps - 3u;
            const std::uint32_t alpha = w & 0xFFu;
            const std::uint32_t x = 2u * ((w >> 16) & 0xFFu);
            const std::uint32_t y = (w >> 8) & 0xFFu;
            sb(rdram, p + cp::frames_left, static_cast<std::uint8_t>(frames));
            sb(rdram, p + cp::target_alpha, static_cast<std::uint8_t>(alpha));
            sh(rdram, p + cp::target_x, static_cast<std::uint16_t>(x));
            sh(rdram, p + cp::target_y, static_cast<std::uint16_t>(y));
            if ((w & 0x10000000u) != 0) {
                swf(rdram, p + cp::scale_x, 4.0f);
            }
            if ((w & 0x20000000u) != 0) {
                swf(rdram, p + cp::scale_y, 3.0f);
            }
            if (frames == 0) {
                swf(rdram, p + cp::alpha, static_cast<float>(alpha));
                swf(rdram, p + cp::x, static_cast<float>(x));
                swf(rdram, p + cp::y, static_cast<float>(y));
            }
            at += 4;
            sw(rdram, p + cp::last_move, w);
        } else if ((w & 0x38000000u) == 0x38000000u) {
            const std::uint32_t handle = play_sound(rdram, ctx, (w >> 8) & 0x3FFFu);
            if ((w & 0x00400000u) != 0) {
                call(rdram, ctx, get_function(sound_pan_routine), handle, 30);
            }
            at += 4;
        } else {
            if (!layer_hidden(rdram, panel_layer(k))) {
                hide_layer(rdram, panel_layer(k));
                break;
            }
            std::uint32_t id = (w >> 8) & 0xFFFFu;
            if ((w & 0x08000000u) != 0) {
                id += static_cast<std::uint32_t>(lh(rdram, commentary_offset));
            }
            sh(rdram, p + cp::picture, static_cast<std::uint16_t>(id));
            call(rdram, ctx, func_800E9418, panel_element(k), p);
            at += 4;
        }
    }
    sh(rdram, tvn2::greyscale_flag, mode);
    if (at != 0 && !moved && lw(rdram, at) == 0) {
        at = 0;
    }
    sw(rdram, commentary_pointer, at);
}

// 1-2-3 count (a0 paired text record, a1 y as float bits, a2 frame t): the white text grows in
// over six frames behind its red copy, the red copy fades and the white one follows; v0 = 1 from
// frame 27 on (both layers hidden) and at once when both layers are already hidden.
void func_800EA0BC(std::uint8_t* rdram, GuestContext* ctx) {
    const Pair pr = pair_of(rdram, reg32(ctx->r4));
    const float y = f32_from_bits(reg32(ctx->r5));
    const auto t = static_cast<std::int16_t>(ctx->r6);
    StackFrame frame(ctx, 0x28);
    if (layer_hidden(rdram, pr.layer_a) && layer_hidden(rdram, pr.layer_b)) {
        set_result32(ctx, 1);
        return;
    }
    Style a;
    a.x = 240;
    a.y = static_cast<std::int16_t>(trunc_s32(y));
    a.anchor_x = 0.5f;
    a.anchor_y = -0.2f;
    a.scale_x = 2.0f;
    a.scale_y = 1.5f;
    Style b = a;
    b.g = 0;
    b.b = 0;
    std::uint32_t result = 0;
    bool a_hidden = false, b_hidden = true;
    if (t < 6) {
        a.scale_x = b.scale_x = static_cast<float>(ldf(rdram, count_scale) - static_cast<double>(t));
        a.a = b.a = byte_of(32 * t + 95);
        a_hidden = true;
        b_hidden = false;
    } else if (t < 9) {
    } else if (t < 18) {
        b.a = byte_of(255 - 30 * (t - 9));
    } else if (t < 24) {
        b.a = 0;
    } else if (t < 27) {
        a.a = byte_of(255 - 90 * (t - 24));
        b.a = 0;
    } else {
        a.a = b.a = 0;
        b_hidden = a_hidden = true;
        result = 1;
    }
    lay_out(rdram, ctx, pr.layer_a, pr.element_a, a);
    lay_out(rdram, ctx, pr.layer_b, pr.element_b, b);
    (a_hidden ? hide_layer : show_layer)(rdram, pr.layer_a);
    (b_hidden ? hide_layer : show_layer)(rdram, pr.layer_b);
    set_result32(ctx, result);
}

// Numbered count digit (a0 paired text record, a1 x as float bits, a2 frame t, a3 count n): the
// coloured copy ramps from white to the count's colour (green, yellow, red by the limit) and
// fades, then the white text fades over 28, 58 or 88 frames; v0 = 1 at the end (both layers
// hidden) and at once when layer A is hidden. The ramp's channels wrap modulo 256 as the game's.
void func_800EA370(std::uint8_t* rdram, GuestContext* ctx) {
    const Pair pr = pair_of(rdram, reg32(ctx->r4));
    float x = f32_from_bits(reg32(ctx->r5));
    const auto t = static_cast<std::int16_t>(ctx->r6);
    const auto n = static_cast<std::int16_t>(ctx->r7);
    StackFrame frame(ctx, 0x28);
    if (layer_hidden(rdram, pr.layer_a)) {
        set_result32(ctx, 1);
        return;
    }
    float y = 52.0f;
    if (lh(rdram, message_display_flag) == 0) {
        y = 16.0f;
        x = x - 160.0f;
    }
    Style a;
    a.x = static_cast<std::int16_t>(trunc_s32(x));
    a.y = static_cast<std::int16_t>(trunc_s32(y));
    a.anchor_x = 0.5f;
    a.anchor_y = 0.0f;
    a.scale_x = 1.5f;
    a.scale_y = 1.5f;
    Style b = a;
    const std::int32_t limit = lbu(rdram, option_bytes) == 2 ? 20 : 10;
    const std::int32_t green_to = limit == 20 ? 15 : 5;
    const std::int32_t yellow_to = limit == 20 ? 18 : 8;
    std::int32_t target[3] = {255, 0, 0};
    if (n <= green_to) {
        target[0] = 0, target[1] = 255, target[2] = 175;
    } else if (n <= yellow_to) {
        target[0] = 255, target[1] = 255, target[2] = 0;
    }
    const std::int32_t first = limit == 20 ? 15 : 5;
    std::int32_t u = 88;
    if (n < first || n == limit) {
        u = 28;
    } else if (n <= first + 2) {
        u = 58;
    }
    std::uint32_t result = 0;
    if (t < 3) {
        a.a = 0;
    } else if (t < 30) {
        std::uint8_t* ch[3] = {&b.r, &b.g, &b.b};
        for (int c = 0; c < 3; ++c) {
            *ch[c] = byte_of(255 - (255 - target[c]) / 6 * (t - 3));
        }
        b.a = byte_of(trunc_s32(255.0 - 9.0 * (t - 3)));
    } else {
        b.r = byte_of(target[0]), b.g = byte_of(target[1]), b.b = byte_of(target[2]);
        b.a = 0;
        if (t < 30 + u) {
            const std::int32_t k = 255 / u;
            a.a = byte_of(trunc_s32(255.0f - static_cast<float>(t - 30) * static_cast<float>(k)));
        } else {
            a.a = 0;
            result = 1;
        }
    }
    lay_out(rdram, ctx, pr.layer_a, pr.element_a, a);
    lay_out(rdram, ctx, pr.layer_b, pr.element_b, b);
    if (result != 0) {
        hide_layer(rdram, pr.layer_a);
        hide_layer(rdram, pr.layer_b);
    }
    set_result32(ctx, result);
}

// Timed call (a0 paired text record, a1 frame t): both texts fade in, the coloured copy turns
// red twice and both fade out; v0 = 1 from frame 123 on (both layers hidden), and at once when
// layer A is hidden.
void func_800EA7F4(std::uint8_t* rdram, GuestContext* ctx) {
    const Pair pr = pair_of(rdram, reg32(ctx->r4));
    const auto t = static_cast<std::int16_t>(ctx->r5);
    StackFrame frame(ctx, 0x28);
    if (layer_hidden(rdram, pr.layer_a)) {
        set_result32(ctx, 1);
        return;
    }
    Style a;
    a.x = 240;
    a.y = 194;
    a.anchor_x = 0.5f;
    a.anchor_y = 0.5f;
    a.scale_x = 1.2f;
    a.scale_y = 1.2f;
    std::int32_t alpha = 255;
    std::int32_t gb = 0; // green and blue of layer B
    std::uint32_t result = 0;
    if (t < 6) {
        alpha = 32 * t + 95;
        gb = 255;
    } else if (t < 9) {
        gb = 255;
    } else if (t < 18) {
        gb = 255 - 30 * (t - 9);
    } else if (t < 78) {
    } else if (t < 81) {
        gb = 255;
    } else if (t < 90) {
        gb = 255 - 30 * (t - 81);
    } else if (t < 120) {
    } else if (t < 123) {
        alpha = 255 - 90 * (t - 120);
    } else {
        alpha = 0;
        result = 1;
    }
    a.a = byte_of(alpha);
    Style b = a;
    b.g = b.b = byte_of(gb);
    lay_out(rdram, ctx, pr.layer_a, pr.element_a, a);
    lay_out(rdram, ctx, pr.layer_b, pr.element_b, b);
    if (result != 0) {
        hide_layer(rdram, pr.layer_a);
        hide_layer(rdram, pr.layer_b);
    }
    set_result32(ctx, result);
}
