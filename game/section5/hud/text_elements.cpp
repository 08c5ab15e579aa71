// 3D play overlay: the text element step of the match HUD. Once per running frame it shows and
// advances the 1-2-3 count, the numbered count and the timed call through the HUD element
// animations, turns a due result call into commentary and plays the timed calls' sounds.
//
// The result-call kind is read as a u16: the "none" value 0xFFFF is never consumed, so no word
// before the commentary table is ever taken for a script address.
#include "../screen_draw.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;

namespace {
namespace he = hud_element;

// Writes the paired text record {layer A, element A, layer B, element B} at `rec`.
void put_pair(std::uint8_t* rdram, std::uint32_t rec, std::uint32_t layer_a, std::uint32_t element_a,
              std::uint32_t layer_b, std::uint32_t element_b) {
    sw(rdram, rec + paired_text::layer_a, layer_a);
    sw(rdram, rec + paired_text::element_a, element_a);
    sw(rdram, rec + paired_text::layer_b, layer_b);
    sw(rdram, rec + paired_text::element_b, element_b);
}
std::uint32_t of(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}
void advance(std::uint8_t* rdram, std::uint32_t frame_word) {
    sh(rdram, frame_word, static_cast<std::uint16_t>(lh(rdram, frame_word) + 1));
}
} // namespace

// Text element step: see the head of the file.
void func_800EE954(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const std::uint32_t rec = frame.at(0x18);
    if (replay_event(rdram, ctx) != 0) {
        hide_layer(rdram, count123::layer_a);
        hide_layer(rdram, count123::layer_b);
        for (std::uint32_t i = 0; i < 2; ++i) {
            hide_layer(rdram, numbered::layers_a + layer_size * i);
            hide_layer(rdram, numbered::layers_b + layer_size * i);
        }
    } else {
        const std::int32_t n = lh(rdram, count123::shown);
        if (n > 0) {
            show_layer(rdram, count123::layer_a);
            show_layer(rdram, count123::layer_b);
            put_pair(rdram, rec, count123::layer_a, count123::elements_a + he::size * of(n), count123::layer_b,
                     count123::elements_b + he::size * of(n));
            if (call(rdram, ctx, func_800EA0BC, rec, bits_of(10.0f), of(lh(rdram, count123::frame))) != 0) {
                sh(rdram, count123::shown, 0);
            } else {
                advance(rdram, count123::frame);
            }
        }
        const std::int32_t count = lh(rdram, numbered::shown);
        for (std::uint32_t i = 0; i < 2; ++i) {
            if (i == 0 ? count < 10 : count <= 0) {
                continue;
            }
            const std::uint32_t la = numbered::layers_a + layer_size * i;
            const std::uint32_t lb = numbered::layers_b + layer_size * i;
            const std::uint32_t d = of(lh(rdram, numbered::digits + 2 * i));
            const std::uint32_t slot = of(lh(rdram, numbered::slots + 2 * i));
            show_layer(rdram, la);
            show_layer(rdram, lb);
            const std::uint32_t off = numbered::slot_stride * i + he::size * d;
            put_pair(rdram, rec, la, numbered::elements_a + off, lb, numbered::elements_b + off);
            const float x = static_cast<float>(lhu(rdram, numbered::x_two + 2 * slot));
            const std::uint32_t ended =
                call(rdram, ctx, func_800EA370, rec, bits_of(x), of(lh(rdram, numbered::frame)), of(count));
            if (i == 1) { // only the ones slot ends the count
                if (ended != 0) {
                    sh(rdram, numbered::shown, 0);
                    sh(rdram, numbered::frame, 0xFFFF);
                } else {
                    advance(rdram, numbered::frame);
                }
            }
        }
    }

    const std::int16_t timer = lh(rdram, result_timer);
    if (timer > 0) {
        sh(rdram, result_timer, static_cast<std::uint16_t>(timer - 1));
    } else if (const std::uint16_t kind = lhu(rdram, result_kind); kind < 7) {
        const std::uint32_t table = (lw(rdram, match_rule_word) & 0x400u) != 0 ? result_scripts_team : result_scripts;
        if (lw(rdram, commentary_pointer) == 0) {
            sw(rdram, commentary_pointer, lw(rdram, table + 4u * kind));
            sh(rdram, commentary_offset, 0);
        }
        sh(rdram, result_kind, 0xFFFF);
    }

    namespace tc = timed_call;
    const std::int32_t id = lh(rdram, tc::id);
    if ((lw(rdram, match_mode_word) & 0x10000u) == 0 && id >= 0) {
        show_layer(rdram, tc::layer_a);
        show_layer(rdram, tc::layer_b);
        put_pair(rdram, rec, tc::layer_a, tc::elements_a + he::size * of(id), tc::layer_b,
                 tc::elements_b + he::size * of(id));
        const std::int32_t t = lh(rdram, tc::frame);
        if (call(rdram, ctx, func_800EA7F4, rec, of(t)) != 0) {
            hide_layer(rdram, tc::layer_a);
            hide_layer(rdram, tc::layer_b);
            sh(rdram, tc::id, 0xFFFF);
        } else {
            const std::int16_t first = lh(rdram, tc::sounds_first + 2 * of(id));
            if (first >= 0) {
                if (t == 6) {
                    call(rdram, ctx, get_function(banner_sound_routine), of(first));
                } else if (t == 78) {
                    call(rdram, ctx, get_function(banner_sound_routine), of(lh(rdram, tc::sounds_second + 2 * of(id))));
                }
            }
            advance(rdram, tc::frame);
        }
    }
}
