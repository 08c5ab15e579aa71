// 3D play overlay: the participant name panel. While the camera presents one participant a
// translucent band opens at the bottom of the screen by 24 pixels of half-width a frame and the
// participant's name picture is shown on it once it is full; it closes a few frames after the
// requests stop. The set-up also starts, and the teardown stops, the 2D text system for the mode.
//
// A picture slot without an image handle draws nothing, so a palette index set before the
// picture has loaded cannot make the host read through address 0.
#include "../screen_draw.h"
#include "tvn2/text.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;

namespace {
namespace ps = picture_slot;
namespace np = name_panel;

void band(std::uint8_t* rdram, std::uint32_t cursor_word, std::int32_t h, bool closing) {
    const auto hu = static_cast<std::uint32_t>(h);
    ListWriter out(rdram, lw(rdram, cursor_word));
    out.put(0xFA000000u, 0x00000080u);
    out.put(0xE200001Cu, 0x00504240u);
    out.put(0xFCFFFFFFu, 0xFFFDF6FBu);
    out.put(0xE3000A01u, 0x00000000u);
    out.put((closing ? 0xF6000338u : 0xF6000318u) | (((hu << 14) + 0x3C0000u) & 0xFFC000u),
            (((239u - hu) << 14) & 0xFFC000u) | 0x2C8u);
    out.put(0xE7000000u, 0x00000000u);
    sw(rdram, cursor_word, out.at());
}
} // namespace

// Band and picture of the frame (a0 address of the list cursor word): closes the band while no
// participant is shown, opens it (the picture and sound 0x40D once full) while one is, draws the
// picture at the top without a band for slot 5, and counts the keep-alive toward closing.
void func_800E8690(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    const std::int32_t s = lh(rdram, np::slot);
    std::int32_t k = lh(rdram, np::keep_alive);
    std::int32_t h = lh(rdram, np::half_width);
    if (s < 0) {
        if (h > 0) {
            band(rdram, c, h, true);
            h -= 24;
            sh(rdram, np::half_width, static_cast<std::uint16_t>(h < 0 ? 0 : h));
        }
        return;
    }
    std::int16_t y = 180;
    if (s == 5) {
        if (k > 0) {
            sh(rdram, np::picture + ps::palette, 0);
        }
        y = 16;
    } else {
        if (k == 0) {
            h = 0;
        }
        if (h <= 238) {
            h += 24;
            if (h > 239) {
                h = 239;
                sh(rdram, np::picture + ps::palette, 0);
                play_sound(rdram, ctx, 0x40D);
            }
        }
        sh(rdram, np::half_width, static_cast<std::uint16_t>(h));
        band(rdram, c, h, false);
    }
    sh(rdram, np::picture + ps::y, static_cast<std::uint16_t>(y));
    if (lh(rdram, np::picture + ps::palette) != -1) {
        call(rdram, ctx, func_800E8E4C, c, np::picture);
    }
    if (k < 3) {
        sh(rdram, np::keep_alive, static_cast<std::uint16_t>(k + 1));
    } else {
        sh(rdram, np::slot, 0xFFFF);
    }
}

// Request (a0 participant slot, a1 variant): keeps the shown participant's panel alive; for
// another participant the held picture is released first (the slot passes through 4), and the
// next request loads the new participant's name picture.
void func_800E8948(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t slot = static_cast<std::int16_t>(ctx->r4);
    const std::uint32_t variant = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    if (slot == lh(rdram, np::slot)) {
        if (slot >= 0) {
            sh(rdram, np::keep_alive, 1);
        }
        return;
    }
    sh(rdram, np::picture + ps::palette, 0xFFFF);
    sh(rdram, np::keep_alive, 0);
    const std::uint32_t handle = lw(rdram, np::picture + ps::handle);
    if (handle != 0) {
        sh(rdram, np::slot, 4);
        call(rdram, ctx, func_80009278, handle);
        sw(rdram, np::picture + ps::handle, 0);
        return;
    }
    sh(rdram, np::slot, static_cast<std::uint16_t>(slot));
    const std::uint32_t id = call(rdram, ctx, get_function(participant_id_routine), static_cast<std::uint32_t>(slot));
    const std::uint32_t key = call(rdram, ctx, func_80009A7C, id, variant);
    sw(rdram, np::picture + ps::handle, call(rdram, ctx, func_80008EBC, key, 48));
}

// Set-up: starts the 2D text system, makes the panel's view (hidden, a 480 x 240 screen), ends
// both list buffers at once and resets the picture slot (no palette, centred at 240, top 180).
void func_800E8AAC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_800096E0, 1);
    set_up_screen_layer(rdram, ctx, np::view);
    for (std::uint32_t b = 0; b < 2; ++b) {
        sw(rdram, np::buffers + np::buffer_bytes * b, 0xDF000000u);
        sw(rdram, np::buffers + np::buffer_bytes * b + 4, 0);
    }
    sh(rdram, np::picture + ps::palette, 0xFFFF);
    sh(rdram, np::picture + ps::centring, 1);
    sh(rdram, np::picture + ps::x, 240);
    sh(rdram, np::picture + ps::y, 180);
    sw(rdram, np::picture + ps::handle, 0);
    sh(rdram, np::slot, 0xFFFF);
    sh(rdram, np::cleared_word, 0);
}

// Teardown: the view draws nothing, a held picture is released and the 2D text system stops.
void func_800E8CAC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    sw(rdram, np::view + layer_list, 0);
    const std::uint32_t handle = lw(rdram, np::picture + ps::handle);
    if (handle != 0) {
        call(rdram, ctx, func_80009278, handle);
    }
    call(rdram, ctx, func_800097F4);
}

// Per-frame list build into the next of the two buffers; the view is hidden when nothing was
// emitted. v0 = 0.
void func_800E8CFC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t cursor = frame.at(0x18);
    const std::uint32_t b = lbu(rdram, np::buffer_index) & 1u;
    const std::uint32_t start = np::buffers + np::buffer_bytes * b;
    sw(rdram, cursor, start);
    call(rdram, ctx, func_800E8690, cursor);
    const std::uint32_t end = lw(rdram, cursor);
    node_set_hidden(rdram, draw_node(rdram, np::view), end == start);
    sw(rdram, end, 0xDF000000u);
    sw(rdram, end + 4, 0);
    sw(rdram, np::view + layer_list, start);
    sb(rdram, np::buffer_index, static_cast<std::uint8_t>((b + 1) & 1u));
    sw(rdram, tvn2::text_image_budget, 0);
    set_result32(ctx, 0);
}

// Picture (a0 address of the list cursor word, a1 PictureSlot): the palette load and the picture's
// texture rectangles, centred on the slot's x by the drawn width; nothing without a palette index
// or an image handle.
void func_800E8E4C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4);
    const std::uint32_t slot = reg32(ctx->r5);
    const std::int32_t palette = lh(rdram, slot + ps::palette);
    const std::uint32_t handle = lw(rdram, slot + ps::handle);
    if (palette == -1 || !word_ok(handle)) {
        return;
    }
    StackFrame frame(ctx, 0x48);
    ListWriter out(rdram, lw(rdram, c));
    out.put(0xFC5196A3u, 0x112CFE7Fu);
    out.put(0xE200001Cu, 0x0F0A7008u);
    out.put(0xE3000A01u, 0);
    out.put(0xFD100000u, lw(rdram, np::palettes + 4u * static_cast<std::uint32_t>(palette)) & 0x7FFFFFFFu);
    out.put(0xE8000000u, 0);
    out.put(0xF5000100u, 0x07000000u);
    out.put(0xE6000000u, 0);
    out.put(0xF0000000u, 0x0703C000u);
    out.put(0xE7000000u, 0);
    out.put(0xFA000000u, 0x000000FFu);
    out.put(0xFB000000u, 0xFFFFFFFFu);
    out.put(0xE3001201u, 0);
    out.put(0xE3000C00u, 0);
    sw(rdram, c, out.at());
    const std::int32_t width = lh(rdram, handle + 0xC);
    const std::int32_t height = lh(rdram, handle + 0xE);
    const std::int32_t drawn = lh(rdram, handle + 0x10);
    const auto m = static_cast<double>(lh(rdram, slot + ps::centring));
    const float x = static_cast<float>(lh(rdram, slot + ps::x)) -
                    static_cast<float>(drawn) * static_cast<float>(m * ldf(rdram, np::centring));
    const float y = static_cast<float>(lh(rdram, slot + ps::y));
    const std::uint32_t stack[] = {
        static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 64,         32,        0, 0,
        static_cast<std::uint32_t>(drawn), static_cast<std::uint32_t>(height), bits_of(x), bits_of(y)};
    for (int i = 0; i < 10; ++i) {
        set_stack_arg(rdram, ctx, 4 + i, stack[i]);
    }
    call(rdram, ctx, func_8000F22C, c, lw(rdram, handle + 4) & 0x7FFFFFFFu, 2, 0);
    out.set(lw(rdram, c));
    out.put(0xE7000000u, 0);
    out.put(0xE3000C00u, 0x00080000u);
    out.put(0xE3001201u, 0x00002000u);
    sw(rdram, c, out.at());
}
