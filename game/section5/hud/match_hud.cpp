// 3D play overlay: the match HUD's frame step. Runs the ribbon and the text elements, blinks the
// demonstration sign, hides or updates the participants' meter panels (colour style, meter value
// and its colour ramps with the change flash, the full and empty meter frames, the points figure
// or the pair-rule marker, the computer-opponent marker) and plays the commentary panels.
//
// The bar's placement (x, y, horizontal anchor by panel place, scales per meter point) is read
// from the overlay's tables and constants. Figure and marker numbers outside their image tables
// (16 figures, 20 markers) load no image, so a wild value cannot make the loader read a block
// address from outside the tables.
#include "../screen_draw.h"
#include "tvn2/model_slots.h"

#include <cmath>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;

namespace {
namespace mh = match_hud;
namespace hp = hud_panel;
namespace he = hud_element;

// Layer records lie back to back, so record i starts layer_size * i bytes after the first. The
// index is not checked here; the loops below keep it under 4.
std::uint32_t layer_of(std::uint32_t base, std::uint32_t i) {
    return base + layer_size * i;
}
std::uint32_t element_of(std::uint32_t base, std::uint32_t i) {
    return base + he::size * i;
}
std::int32_t to_int(double v) {
    return trunc_s32(v);
}
// Takes the image record's two blocks into element `e` (func_8000C4F0 with 0, 0) and clears them.
void take_image(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t e, std::uint32_t record) {
    // Both block addresses have to be in the element before the call, because the call itself
    // receives only the element and two zeros.
    sw(rdram, e + he::image, lw(rdram, record));
    sw(rdram, e + he::palette, lw(rdram, record + 4));
    call(rdram, ctx, func_8000C4F0, e, 0, 0);
    sw(rdram, e + he::image, 0);
    sw(rdram, e + he::palette, 0);
}
// Placement shared by all that is drawn at the panel's own position: the frames, the points figure
// and the marker. Position comes from the panel record as signed halfwords, and the 0.5 anchors
// keep the image centred when the scale changes. The bar does not use this; it has its own tables.
Style panel_style(const std::uint8_t* rdram, std::uint32_t state, float sx, float sy) {
    Style s;
    s.x = lh(rdram, state + hp::x);
    s.y = lh(rdram, state + hp::y);
    s.anchor_x = 0.5f;
    s.anchor_y = 0.5f;
    s.scale_x = sx;
    s.scale_y = sy;
    return s;
}
} // namespace

// HUD frame step (a0 the previous frame's pause result, 0 none): see the head of the file.
void func_800EC684(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    // The counting steps are skipped while a0 reports a pause, so the count, call and commentary
    // timers hold their values until play resumes.
    if ((s & 0xFFFFu) == 0) {
        if (lhu(rdram, mh::count) < 3) {
            call(rdram, ctx, func_800EF3BC);
        }
        // The text step can store a new commentary pointer when a result call falls due, so it
        // runs before the pointer is compared below and a change is noticed in the same frame.
        call(rdram, ctx, func_800EE954);
        const std::int16_t c = lh(rdram, count_commentary);
        // A negative count_commentary means no wait is running. From 0 up it counts frames while
        // the time-up script is still the current commentary. Once the pointer holds anything
        // else, the counter goes back to -1, the pause lock is released and the HUD is allowed to
        // show again.
        if (c >= 0) {
            sh(rdram, count_commentary, static_cast<std::uint16_t>(c + 1));
            if (lw(rdram, commentary_pointer) != script_time_up) {
                sh(rdram, count_commentary, 0xFFFF);
                sh(rdram, pause_lock_flag, 0);
                sh(rdram, hud_shown_flag, 1);
            }
        }
    }
    // The sign starts each frame hidden and is shown again further down only in the lit part of
    // its blink, so leaving the demonstration or replay needs no separate clean-up.
    hide_layer(rdram, mh::sign_layer);
    bool sign = true;
    if ((lw(rdram, match_rule_word) & 0x8000u) != 0) {
        call(rdram, ctx, func_800EE2D8);
        // The first clock layer stands for all five: once it is hidden the loop is skipped.
        if (!layer_hidden(rdram, match_clock_display::nodes)) {
            for (std::uint32_t k = 0; k < 5; ++k) {
                hide_layer(rdram, match_clock_display::nodes + layer_size * k);
            }
        }
    } else if (replay_event(rdram, ctx) != 0) {
        call(rdram, ctx, func_800EE2D8);
    } else {
        sign = false;
        if (lbu(rdram, pause::sound_toggle) != 0 || lh(rdram, hud_shown_flag) == 0) {
            call(rdram, ctx, func_800EE2D8);
        } else if (s != 0) {
            // While paused the panels are only shown, not updated, so meters, flashes and blink
            // counters stay where they were.
            call(rdram, ctx, func_800EE284);
        } else {
            call(rdram, ctx, func_800ED020, 0);
        }
    }
    // Bits 2 and 3 of the counter give a 16-frame cycle: values 0 to 3 leave the sign hidden, 4 to
    // 15 show it.
    if (sign && (lhu(rdram, mh::frame_counter) & 0xCu) != 0) {
        show_layer(rdram, mh::sign_layer);
    }
    call(rdram, ctx, func_800E9A18);
    // This counter also runs during a pause. It wraps from 65535 to 0, which is a whole number of
    // 16-frame cycles, so the blink does not jump.
    sh(rdram, mh::frame_counter, static_cast<std::uint16_t>(lhu(rdram, mh::frame_counter) + 1));
}

// Meter panels (a0 0): updates and draws every participant's panel; see the head of the file.
void func_800ED020(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const std::uint32_t count = lhu(rdram, mh::count);
    // Three participants already use the four-panel rules.
    const bool four = count >= 3;
    const std::uint32_t rule = lw(rdram, match_rule_word);
    for (std::uint32_t i = 0; i < count && i < 4; ++i) {
        const std::uint32_t st = mh::panels + mh::panel_size * i;
        // Bits 0 and 1 are the panel place, 0x40 marks a rising flash and 0x80 a falling one. The
        // byte is edited in this local copy and stored once after the flash step.
        std::uint32_t flags = lbu(rdram, st + hp::flags);
        const std::uint32_t place = flags & 3u;
        // 1. Colour style.
        std::uint32_t base = (flags & 2u) != 0 ? 5u : 3u;
        std::uint32_t present = 1;
        if (four) {
            const std::uint32_t mask = call(rdram, ctx, func_801284C8) & 15u;
            if (mask != lhu(rdram, mh::present_mask)) {
                sh(rdram, mh::present_mask, static_cast<std::uint16_t>(mask));
            }
            present = (mask >> i) & 1u;
            // Under rule bit 0x400 the style follows the controller: controller 3 and present
            // gives 7, absent gives 6. Otherwise a present participant gets 3, or 5 with place bit
            // 1 set, the same as in the two-panel layout, and an absent one gets 2 or 4.
            base = (rule & 0x400u) != 0 ? ((2u * lw(rdram, slot_controllers + 4 * i)) | present)
                                        : ((present | (flags & 2u)) + 2u);
        }
        std::uint32_t code = base;
        // The highlight style is used on steps 0 and 1 of the number animation. Both layouts add
        // 10 in effect: 3 becomes 13 and 5 becomes 15. The meter tested here is still the value
        // from before this frame's update.
        if (lbu(rdram, st + hp::number) <= 1 &&
            (call(rdram, ctx, func_80130D00, i) != 0 || lh(rdram, st + hp::meter) == 100)) {
            code = four ? base + 10 : ((flags & 2u) | 13u);
        }
        // The styles byte remembers what was last applied, so the 32-byte copy over the panel's
        // own block happens only on a change.
        if (code != lbu(rdram, mh::styles + i)) {
            const std::uint32_t from = lw(rdram, mh::style_images + 8 * (code & 0xFFu) + 4);
            const std::uint32_t to = lw(rdram, mh::panel_images + 8 * i + 4);
            if (word_ok(from) && word_ok(to)) {
                guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(to), guestos::sign_extend_addr(from), 32);
            }
            sb(rdram, mh::styles + i, static_cast<std::uint8_t>(code));
        }
        // 2. Meter.
        const std::int16_t old = lh(rdram, st + hp::meter);
        // The call is given the addresses of the meter and the timer, hence the reading of the
        // meter before and after it.
        const std::uint32_t changing = call(rdram, ctx, func_80130C68, i, st + hp::meter, st + hp::timer);
        const std::int32_t v = lh(rdram, st + hp::meter);
        // A flash lasts six drawn frames, starting with this one. If the opposite bit is still set
        // from an earlier change, both stay set and the rising colours win.
        if (changing != 0 && v != old) {
            flags |= v > old ? 0x40u : 0x80u;
            sb(rdram, st + hp::flash, 6);
        }
        sb(rdram, tvn2::slot_first_use_bytes + i, static_cast<std::uint8_t>(v));
        // 3. Colour ramps.
        std::int32_t r = 0, g = 0, b = 0;
        // Red starts from 0 at 40 while green falls to 0 at 100; below 40 green climbs from 0 and
        // blue falls to 0 at 40. The differences under the roots are non-negative only for a meter
        // from 0 to 100.
        if (v >= 40) {
            r = to_int(255.0 * std::sqrt(ldf(rdram, mh::k_a) * (v - 40)));
            g = to_int(255.0 * std::sqrt(ldf(rdram, mh::k_b) * (100 - v)));
        } else {
            g = to_int(255.0 * std::sqrt(ldf(rdram, mh::k_c) * v));
            b = to_int(255.0 * std::sqrt(ldf(rdram, mh::k_d) * (40 - v)));
        }
        // 4. Flash.
        const bool flashing = (flags & 0xC0u) != 0;
        if (flashing) {
            const std::uint32_t f = lbu(rdram, st + hp::flash);
            const double u = ldf(rdram, mh::k_flash_u) * f;
            // The flash colour has weight u, proportional to the frames left, and the ramp colour
            // has the remainder w.
            const double w = ldf(rdram, mh::k_flash_w) - u;
            if ((flags & 0x40u) != 0) {
                r = to_int(255.0 * u + w * r), g = to_int(223.0 * u + w * g), b = to_int(191.0 * u + w * b);
            } else {
                r = to_int(64.0 * u + w * r), g = to_int(64.0 * u + w * g), b = to_int(127.0 * u + w * b);
            }
            // The zero test keeps the byte from wrapping to 255; a flash bit found with no frames
            // left is cleared at once.
            const std::uint32_t left = f == 0 ? 0u : f - 1;
            sb(rdram, st + hp::flash, static_cast<std::uint8_t>(left));
            if (left == 0) {
                flags &= ~0xC0u;
            }
        }
        sb(rdram, st + hp::flags, static_cast<std::uint8_t>(flags));
        // 5. Half brightness for a participant outside the four-panel layout.
        if (four && present == 0) {
            r /= 2, g = (g / 2) & 127, b /= 2;
        }
        // 6. The bar and the number animation.
        Style bar;
        bar.x = static_cast<std::int16_t>(lhu(rdram, mh::bar_x + 2 * place));
        bar.y = static_cast<std::int16_t>(lhu(rdram, mh::bar_y + 2 * place));
        bar.anchor_x = lwf(rdram, mh::bar_anchor + 4 * place);
        bar.anchor_y = 0.5f;
        // Width is proportional to the meter: 50 draws half the width of 100, and 0 draws none.
        bar.scale_x = static_cast<float>(ldf(rdram, mh::k_bar_scale_x) * v);
        bar.scale_y = static_cast<float>(ldf(rdram, mh::k_bar_scale_y));
        bar.r = static_cast<std::uint8_t>(r), bar.g = static_cast<std::uint8_t>(g),
        bar.b = static_cast<std::uint8_t>(b);
        lay_out(rdram, ctx, layer_of(mh::meter_layers, i), element_of(mh::bar_elements, i), bar);
        // The flag was taken before the flash bits were cleared, so the number also stands still
        // on the last flash frame.
        if (!flashing) {
            // The number runs from 0 to the limit and restarts. At 100 that is 0 to 5, so the
            // highlight style is on for two frames in six.
            const std::int32_t limit = v >= 100 ? 5 : to_int(ldf(rdram, mh::k_e) * (100 - v) + ldf(rdram, mh::k_f));
            std::int32_t n = lbu(rdram, st + hp::number) + 1;
            if (n > limit) {
                n = 0;
            }
            sb(rdram, st + hp::number, static_cast<std::uint8_t>(n));
        }
        // 7. Full and empty meter frames.
        const std::uint32_t full_layer = layer_of(mh::full_layers, i);
        if (v != 0 && v != 100) {
            hide_layer(rdram, full_layer);
        } else {
            show_layer(rdram, full_layer);
            if (v == 100) {
                // The full meter draws one of the two elements that the set-up prepares in this
                // layer, each with its own full-meter image (boosted 973, plain 975).
                const bool boosted = call(rdram, ctx, func_80130D34, i) != 0;
                lay_out(rdram, ctx, full_layer, element_of(boosted ? mh::full_elements : mh::plain_full_elements, i),
                        panel_style(rdram, st, 1.0f, 1.0f));
                const std::int16_t timer = lh(rdram, st + hp::timer);
                // With the timer under 150 the full frame blinks: hidden on step 0, then shown for
                // as many frames as the table entry says. An entry of 3 gives one hidden and three
                // shown. Timers 0 to 59, 60 to 119 and 120 to 149 pick entries 0, 1 and 2, and a
                // negative timer uses entry 0.
                if (timer < 150) {
                    std::uint32_t e = lbu(rdram, st + hp::effect);
                    if (e == 0) {
                        hide_layer(rdram, full_layer);
                    }
                    ++e;
                    if (e > lbu(rdram, mh::blink_lengths + static_cast<std::uint32_t>(timer < 0 ? 0 : timer / 60))) {
                        e = 0;
                    }
                    sb(rdram, st + hp::effect, static_cast<std::uint8_t>(e));
                }
            } else {
                lay_out(rdram, ctx, full_layer, element_of(mh::empty_elements, i),
                        panel_style(rdram, st, 0.47f, 0.47f));
            }
        }
        // 8. Points figure, or the pair-rule marker.
        const std::uint32_t points_layer = layer_of(mh::points_layers, i);
        const std::uint32_t points_element = element_of(mh::points_elements, i);
        if ((lw(rdram, match_mode_word) & 0x10000u) != 0) {
            const std::int32_t p = static_cast<std::int32_t>(call(rdram, ctx, func_801286C0, i));
            if (p != s8_at(rdram, mh::cached_points + i)) {
                sb(rdram, mh::cached_points + i, static_cast<std::uint8_t>(p));
                // The new value is cached even when it has no figure, but only 0 to 15 load an
                // image and start the 60-frame pop.
                if (p >= 0 && p < 16) {
                    take_image(rdram, ctx, points_element,
                               (i == 0 ? mh::points_images_first : mh::points_images_other) +
                                   8u * static_cast<std::uint32_t>(p));
                    sb(rdram, mh::pop_timers + i, 60);
                }
            }
            if (p < 0) {
                hide_layer(rdram, points_layer);
            } else {
                show_layer(rdram, points_layer);
                std::uint32_t pop = lbu(rdram, mh::pop_timers + i);
                // The timer is lowered before use, so a new figure starts at 59. Bit 3 hides it
                // for 59 to 56, shows it for 55 to 48, and so on at the larger scale. On reaching
                // 0 it is laid out once at its resting scale, and later frames only show the
                // layer.
                if (pop != 0) {
                    --pop;
                    sb(rdram, mh::pop_timers + i, static_cast<std::uint8_t>(pop));
                    if (pop != 0) {
                        lay_out(rdram, ctx, points_layer, points_element, panel_style(rdram, st, 1.5f, 1.0f));
                        if ((pop & 8u) != 0) {
                            hide_layer(rdram, points_layer);
                        }
                    } else {
                        lay_out(rdram, ctx, points_layer, points_element, panel_style(rdram, st, 1.0f, 0.75f));
                    }
                }
            }
        } else if ((lw(rdram, mh::panel_counter) & 8u) != 0 || call(rdram, ctx, func_80149450, i) == 0) {
            // The marker blinks eight frames on and eight off by panel_counter, and the
            // participant is asked about only in the on phase.
            hide_layer(rdram, points_layer);
        } else {
            show_layer(rdram, points_layer);
        }
        // 9. Computer-opponent marker.
        const std::int32_t c = static_cast<std::int32_t>(call(rdram, ctx, func_8010CF88, i));
        // Image and layer are touched only when the number changes. Numbers below 1 hide the
        // marker, 1 to 20 load an image, and higher ones are cached but leave the layer as it is.
        if (c != s8_at(rdram, mh::cached_markers + i)) {
            sb(rdram, mh::cached_markers + i, static_cast<std::uint8_t>(c));
            const std::uint32_t marker_layer = layer_of(mh::marker_layers, i);
            if (c < 1) {
                hide_layer(rdram, marker_layer);
            } else if (c < 21) {
                const std::uint32_t e = element_of(mh::marker_elements, i);
                take_image(rdram, ctx, e,
                           ((flags & 2u) != 0 ? mh::marker_images_right : mh::marker_images) +
                               8u * static_cast<std::uint32_t>(c));
                // A marker already on screen keeps its layout and just receives the new image.
                if (layer_hidden(rdram, marker_layer)) {
                    lay_out(rdram, ctx, marker_layer, e, panel_style(rdram, st, 1.0f, 1.0f));
                    show_layer(rdram, marker_layer);
                }
            }
        }
    }
    // Advances once per call, not per panel, so all pair-rule markers blink together.
    sw(rdram, mh::panel_counter, lw(rdram, mh::panel_counter) + 1);
}

// Shows the panel body and meter frame of every panel.
void func_800EE284(std::uint8_t* rdram, GuestContext* ctx) {
    (void)ctx;
    // All four panels are covered whatever the participant count, and the frame, points and marker
    // layers are left as they were.
    for (std::uint32_t i = 0; i < 4; ++i) {
        show_layer(rdram, layer_of(mh::body_layers, i));
        show_layer(rdram, layer_of(mh::meter_layers, i));
    }
}

// Hides the five records of every panel and forgets the computer-opponent markers.
void func_800EE2D8(std::uint8_t* rdram, GuestContext* ctx) {
    (void)ctx;
    for (std::uint32_t i = 0; i < 4; ++i) {
        for (const std::uint32_t base :
             {mh::body_layers, mh::full_layers, mh::points_layers, mh::meter_layers, mh::marker_layers}) {
            hide_layer(rdram, layer_of(base, i));
        }
        // Zero matches the hidden layer. On the next update a marker number of 1 or more differs
        // from it, so the image is loaded and the layer shown again; without this an unchanged
        // number would leave the marker hidden.
        sb(rdram, mh::cached_markers + i, 0);
    }
}
