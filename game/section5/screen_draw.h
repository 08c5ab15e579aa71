// Small helpers the 3D play mode's screen routines share: hiding and showing a layer through its
// draw node, laying an element out with a QuadStyle built on the caller's stack, emitting display
// -list words through a cursor, and the sound and replay routines reached through the function
// lookup. A layer whose draw-node word is 0 or outside guest memory is left alone, so a record
// that was never set up cannot make the host write outside guest memory.
#pragma once

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2/play/screen.h"
#include "tvn2/sound_effects.h"

#include "guestos/os_device_routines.h"

#include "quorix/sections.h"

#include <cstdint>

namespace tvn2::play {

// The draw node of a layer, or 0 when it has none usable.
inline std::uint32_t draw_node(const std::uint8_t* rdram, std::uint32_t layer) {
    const std::uint32_t node = lw(rdram, layer + layer_node);
    return word_ok(node) ? node : 0u;
}
inline bool layer_hidden(const std::uint8_t* rdram, std::uint32_t layer) {
    const std::uint32_t node = draw_node(rdram, layer);
    return node != 0 && (lw(rdram, node) & node_hidden) != 0;
}
inline void node_set_hidden(std::uint8_t* rdram, std::uint32_t node, bool hidden) {
    if (!word_ok(node)) {
        return;
    }
    const std::uint32_t w = lw(rdram, node);
    sw(rdram, node, hidden ? (w | node_hidden) : (w & ~node_hidden));
}
inline void hide_layer(std::uint8_t* rdram, std::uint32_t layer) {
    node_set_hidden(rdram, draw_node(rdram, layer), true);
}
inline void show_layer(std::uint8_t* rdram, std::uint32_t layer) {
    node_set_hidden(rdram, draw_node(rdram, layer), false);
}

struct Style {
    std::int16_t x = 0, y = 0;
    float anchor_x = 0.0f, anchor_y = 0.0f;
    float scale_x = 1.0f, scale_y = 1.0f;
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

// func_800E9544(layer, element, style) with the style written into a frame of the caller's stack.
inline void lay_out(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t layer, std::uint32_t element,
                    const Style& s) {
    StackFrame frame(ctx, 0x30);
    const std::uint32_t q = frame.at(0x18);
    sh(rdram, q + quad_style::x, static_cast<std::uint16_t>(s.x));
    sh(rdram, q + quad_style::y, static_cast<std::uint16_t>(s.y));
    swf(rdram, q + quad_style::anchor_x, s.anchor_x);
    swf(rdram, q + quad_style::anchor_y, s.anchor_y);
    swf(rdram, q + quad_style::scale_x, s.scale_x);
    swf(rdram, q + quad_style::scale_y, s.scale_y);
    sb(rdram, q + quad_style::colour + 0, s.r);
    sb(rdram, q + quad_style::colour + 1, s.g);
    sb(rdram, q + quad_style::colour + 2, s.b);
    sb(rdram, q + quad_style::colour + 3, s.a);
    call(rdram, ctx, func_800E9544, layer, element, q);
}

// Appends display-list words at a cursor address, as the game's list builders do.
class ListWriter {
public:
    ListWriter(std::uint8_t* rdram, std::uint32_t at) : rdram_(rdram), at_(at) {}
    void put(std::uint32_t w0, std::uint32_t w1) {
        sw(rdram_, at_, w0);
        sw(rdram_, at_ + 4, w1);
        at_ += 8;
    }
    std::uint32_t at() const { return at_; }
    void set(std::uint32_t at) { at_ = at; }

private:
    std::uint8_t* rdram_;
    std::uint32_t at_;
};

inline std::uint32_t play_sound(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t id) {
    return call(rdram, ctx, get_function(tvn2::sfx::play_effect_routine), id);
}
inline std::uint32_t replay_event(std::uint8_t* rdram, GuestContext* ctx) {
    return call(rdram, ctx, func_80142BA0);
}
inline std::int16_t s16_at(const std::uint8_t* rdram, std::uint32_t at) {
    return lh(rdram, at);
}
inline std::int8_t s8_at(const std::uint8_t* rdram, std::uint32_t at) {
    return static_cast<std::int8_t>(lbu(rdram, at));
}

} // namespace tvn2::play

namespace tvn2::play {

// Makes `layer` a kind-5 SceneNode with a draw sub-record, registered for drawing, over a
// 480 x 240 screen (look-at from (0, 240, -1) toward (0, 240, 0), up (0, -1, 0), times the
// orthographic 0-480 by 0-240 matrix, near -1, far 10), hidden, depth -5000 and 100.
inline void set_up_screen_layer(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t layer) {
    StackFrame frame(ctx, 0xB8);
    const std::uint32_t look_at = frame.at(0x30);
    const std::uint32_t ortho = frame.at(0x70);
    set_stack_arg(rdram, ctx, 4, 0);
    call(rdram, ctx, func_80001800, layer, 5, 0, 0);
    call(rdram, ctx, func_800018D4, layer, 0);
    call(rdram, ctx, func_8000186C, layer);
    const auto f = [](float v) { return bits_of(v); };
    set_stack_arg(rdram, ctx, 4, f(0.0f));
    set_stack_arg(rdram, ctx, 5, f(240.0f));
    set_stack_arg(rdram, ctx, 6, f(0.0f));
    set_stack_arg(rdram, ctx, 7, f(0.0f));
    set_stack_arg(rdram, ctx, 8, f(-1.0f));
    set_stack_arg(rdram, ctx, 9, f(0.0f));
    call(rdram, ctx, func_80030F80, look_at, f(0.0f), f(240.0f), f(-1.0f));
    set_stack_arg(rdram, ctx, 4, f(240.0f));
    set_stack_arg(rdram, ctx, 5, f(-1.0f));
    set_stack_arg(rdram, ctx, 6, f(10.0f));
    set_stack_arg(rdram, ctx, 7, f(1.0f));
    call(rdram, ctx, func_80031690, ortho, f(0.0f), f(480.0f), f(0.0f));
    call(rdram, ctx, func_80002108, look_at, ortho, layer + layer_matrix);
    sb(rdram, layer + layer_view_flag, 1);
    const std::uint32_t node = draw_node(rdram, layer);
    if (node != 0) {
        sw(rdram, node, lw(rdram, node) | node_hidden);
        swf(rdram, node + 0x24, -5000.0f);
        swf(rdram, node + 0x20, 100.0f);
    }
}

} // namespace tvn2::play
