// The static display lists, written as F3DEX2 words at their guest addresses. Each list is checked
// to land on zeros, so a builder's data there fails the generation instead of being overwritten.
#include "static_lists.h"

#include "tvn2/arena.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/menu.h"
#include "tvn2/menu_display.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/subovl_a.h"
#include "tvn2/text.h"

#include "guestos/guest_memory.h"

#include <cstdio>
#include <initializer_list>
#include <stdexcept>

namespace tvn2_cartridge::detail {
namespace {

constexpr std::uint32_t end_list[2] = {0xDF000000u, 0};
constexpr std::uint32_t pipe_sync[2] = {0xE7000000u, 0};
// One cycle, palettes of RGBA 5551 colours, bilinear filtering; no geometry-mode bits (no depth, no
// culling, no lighting); translucent surfaces; the menus' texture mode (colour = (environment -
// texel) x primitive + texel, alpha = texel x primitive) or texel times primitive colour.
constexpr std::uint32_t one_cycle[2] = {0xE3000A01u, 0};
constexpr std::uint32_t rgba_palette[2] = {0xE3001001u, 0x00008000u};
constexpr std::uint32_t bilinear[2] = {0xE3001201u, 0x00002000u};
constexpr std::uint32_t no_geometry_mode[2] = {0xD9000000u, 0};
constexpr std::uint32_t translucent[2] = {0xE200001Cu, 0x00504240u};
constexpr std::uint32_t texel_times_primitive[2] = {0xFC119623u, 0xFF2FFFFFu};
constexpr std::uint32_t menu_texture_mode[2] = {0xFC5196A3u, 0x112CFE7Fu};
constexpr std::uint32_t texture_on[2] = {0xD7000002u, 0xFFFFFFFFu};
constexpr std::uint32_t texture_off[2] = {0xD7000000u, 0};

// Guest address of a list called by its physical address.
constexpr std::uint32_t kseg0(std::uint32_t physical) {
    return physical | guestos::rdram_base_vram;
}

void put_words(std::uint8_t* rdram, std::uint32_t at, std::initializer_list<const std::uint32_t*> commands) {
    std::uint32_t a = at;
    for (const std::uint32_t* c : commands) {
        for (std::uint32_t k = 0; k < 2; ++k, a += 4) {
            const std::uint32_t v = guestos::load_u32(rdram, guestos::sign_extend_addr(a));
            if (v != 0) {
                char text[120];
                std::snprintf(text, sizeof text, "a static display list at 0x%08X overlaps data at 0x%08X", at, a);
                throw std::runtime_error(text);
            }
            guestos::store_u32(rdram, guestos::sign_extend_addr(a), c[k]);
        }
    }
}

// A list that draws nothing.
void put_end(std::uint8_t* rdram, std::uint32_t at) {
    put_words(rdram, at, {end_list});
}

// The four vertices the 2D quad routines load and then place on the screen: at the origin, white
// and opaque, texture coordinates 0 (the routines set both).
void put_vertex_template(std::uint8_t* rdram) {
    for (std::uint32_t v = 0; v < 4; ++v) {
        const std::uint32_t at = tvn2::frontend::stage::vertex_template + 16 * v;
        for (std::uint32_t k = 0; k < 3; ++k) {
            guestos::store_u32(rdram, guestos::sign_extend_addr(at + 4 * k), 0);
        }
        guestos::store_u32(rdram, guestos::sign_extend_addr(at + 12), 0xFFFFFFFFu);
    }
}

} // namespace

void put_resident_static_lists(std::uint8_t* rdram) {
    namespace fe = tvn2::frontend;
    namespace st = tvn2::frontend::stage;
    // The text images' shared set-up (the palette load follows it in the caller's list): the
    // palette's 16-bit colours, translucent, the menus' texture mode, so a text's clear texels
    // leave what lies behind it.
    put_words(rdram, tvn2::text_image_display_list,
              {pipe_sync, rgba_palette, translucent, menu_texture_mode, end_list});
    // The glare sprites' list: the arena rewrites its first command each frame.
    put_words(rdram, tvn2::glare_list, {pipe_sync, end_list});

    // Full-screen 2D set-up (also the menus' layer opening).
    put_words(rdram, kseg0(st::full_screen_list),
              {pipe_sync, one_cycle, rgba_palette, no_geometry_mode, translucent, menu_texture_mode, end_list});
    // Textured-quad set-up: texturing on and the four quad vertices in slots 0-3.
    const std::uint32_t load_quad[2] = {0x01004008u, st::vertex_template & 0x1FFFFFFFu};
    put_words(rdram, kseg0(fe::quad_setup_list), {pipe_sync, texture_on, load_quad, end_list});
    put_vertex_template(rdram);
    // Image set-up and the end of 2D drawing.
    put_words(rdram, kseg0(fe::image_setup_list),
              {pipe_sync, one_cycle, rgba_palette, bilinear, texel_times_primitive, end_list});
    put_words(rdram, kseg0(fe::end_2d_list), {pipe_sync, texture_off, end_list});
    // Sub-overlay A's layer opening before its panels.
    put_words(rdram, kseg0(fe::panel_layer_list), {pipe_sync, one_cycle, no_geometry_mode, translucent, end_list});
    // The frame nodes' list with no scene (also the menus' layer closing), the hiding list, the
    // stage's model set-up, the sprite end and the sub-overlays' call.
    put_words(rdram, st::empty_scene_list, {pipe_sync, end_list});
    put_end(rdram, st::nothing_list);
    put_words(rdram, st::model_setup_list, {pipe_sync, one_cycle, end_list});
    put_words(rdram, st::sprite_end_list, {pipe_sync, end_list});
    put_end(rdram, st::sub_overlay_list);
    put_end(rdram, kseg0(fe::section_static_list));
    // The sparkle quad over the four vertices its list loads.
    const std::uint32_t quad[2] = {0x06000206u, 0x00000604u};
    put_words(rdram, kseg0(st::sparkle_quad_list), {quad, end_list});
}

std::vector<std::uint32_t> segment_one_block() {
    // Scale and translation {x, y, z, 0} in quarter pixels (z in depth units): the whole frame.
    std::vector<std::uint32_t> out = {960u << 16 | 480u, 511u << 16, 960u << 16 | 480u, 511u << 16};
    const std::uint32_t viewport[2] = {0xDC080008u, 0x01000000u};
    const std::uint32_t scissor[2] = {0xED000000u, 480u * 4u << 12 | 240u * 4u};
    for (const std::uint32_t* c :
         {viewport, pipe_sync, scissor, one_cycle, rgba_palette, bilinear, translucent, menu_texture_mode, end_list}) {
        out.push_back(c[0]);
        out.push_back(c[1]);
    }
    return out;
}

void put_overlay_static_lists(std::uint8_t* rdram, std::uint32_t index) {
    if (index == 1) {
        // The picture parts' set-ups before their texture loads.
        namespace a = tvn2::subovl_a;
        for (const std::uint32_t at :
             {kseg0(a::picture_setup_list), kseg0(a::item_setup_list), kseg0(a::item_setup_list_four_bit)}) {
            put_words(rdram, at, {pipe_sync, texel_times_primitive, end_list});
        }
    } else if (index == 2) {
        namespace dr = tvn2::menu::drawers;
        // The backdrop's quad vertices come with the backdrop; the card's and the number's
        // set-ups end at once.
        put_end(rdram, kseg0(tvn2::menu::display::quad_vertices_list_phys));
        put_end(rdram, kseg0(tvn2::menu::groups::card_list));
        put_end(rdram, tvn2::menu::number_setup_list);
        // The nine-part frame: one quad over the frame vertices loaded before it; the ring: the
        // quads of its slots 24-31.
        const std::uint32_t frame_quad[2] = {0x07000206u, 0x00000604u};
        put_words(rdram, kseg0(dr::frame_list), {frame_quad, end_list});
        const std::uint32_t ring_a[2] = {0x07303236u, 0x00303634u};
        const std::uint32_t ring_b[2] = {0x07383A3Eu, 0x00383E3Cu};
        put_words(rdram, kseg0(dr::ring_list), {ring_a, ring_b, end_list});
    }
}

} // namespace tvn2_cartridge::detail
