// The fixture of the 3D play mode's screen tests: the section-5 fixture with the screen's fake
// table installed, the screen's overlay constants at nominal values, and helpers that set up
// layers and elements the way the HUD set-up does and read back what the routines drew.
#pragma once

#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/play/screen.h"
#include "tvn2_testing/play_fixture.h"
#include "tvn2_testing/ring_motion_fakes.h"
#include "tvn2_testing/screen_fakes.h"

#include "tvn2/assets.h"
#include "tvn2/scene.h"
#include "tvn2/sound_effects.h"
#include "tvn2_cartridge_data/asset_rom.h"
#include "tvn2_cartridge_data/model_files.h"

#include "guestos/os_device_routines.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix_testing/rom_builder.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace tvn2_test {

using namespace tvn2::play;

// One vertex of a HUD element's quad.
struct Vertex {
    std::int16_t x, y, s, t;
    std::uint8_t r, g, b, a;
    bool operator==(const Vertex&) const = default;
};

using Command = std::pair<std::uint32_t, std::uint32_t>;

class ScreenFixture : public tvn2_testing::PlayFixture {
protected:
    static constexpr std::uint32_t record_pool = 0x80680000u; // 600 DrawRecords, outside the heap arena

    void SetUp() override {
        PlayFixture::SetUp();
        guestos::mark_game_side_thread();
        fakes().install(tvn2_testing::ring_motion_fake_table());
        fakes().install(tvn2_testing::screen_fake_table());
        write_u32(tvn2::draw_record_pool_word, record_pool);
        write_f64(quad_far_edge, 1.0);
        write_f64(count_scale, 7.0);
        write_f64(panel_scale_x, 2.4);
        write_f64(panel_scale_y, 1.8);
        write_u8(channel_shifts + 0, 11);
        write_u8(channel_shifts + 1, 6);
        write_u8(channel_shifts + 2, 1);
    }
    void TearDown() override {
        guestos::clear_exit_request();
        guestos::unmark_game_side_thread();
        PlayFixture::TearDown();
    }

    // func_800E9544 with a QuadStyle written at a scratch address.
    void lay_out_at(std::uint32_t layer, std::uint32_t element, std::int16_t x, std::int16_t y, float ax, float ay,
                    float sx, float sy, std::array<std::uint8_t, 4> rgba) {
        constexpr std::uint32_t style = 0x806FFF00u;
        write_u16(style + quad_style::x, static_cast<std::uint16_t>(x));
        write_u16(style + quad_style::y, static_cast<std::uint16_t>(y));
        write_f32(style + quad_style::anchor_x, ax);
        write_f32(style + quad_style::anchor_y, ay);
        write_f32(style + quad_style::scale_x, sx);
        write_f32(style + quad_style::scale_y, sy);
        for (std::uint32_t i = 0; i < 4; ++i) {
            write_u8(style + quad_style::colour + i, rgba[i]);
        }
        run(func_800E9544, {layer, element, style});
    }

    std::uint32_t live_blocks() const { return read_u32(tvn2::heap_live_count); }

    // A 480 x 240 layer at `layer`, hidden, as every HUD layer starts.
    void make_layer(std::uint32_t layer);
    // A prepared element of `kind` at `element` whose picture is `width` x `height` texels.
    void make_element(std::uint32_t element, std::int16_t kind, std::int16_t width = 1, std::int16_t height = 1);

    bool hidden(std::uint32_t layer) const {
        const std::uint32_t node = read_u32(layer + layer_node);
        return (read_u32(node) & node_hidden) != 0;
    }
    void set_hidden(std::uint32_t layer, bool h) {
        const std::uint32_t node = read_u32(layer + layer_node);
        write_u32(node, h ? (read_u32(node) | node_hidden) : (read_u32(node) & ~node_hidden));
    }

    Vertex vertex(std::uint32_t element, std::uint32_t i) const {
        const std::uint32_t v = read_u32(element + hud_element::vertices) + 16 * i;
        return {static_cast<std::int16_t>(read_u16(v)),
                static_cast<std::int16_t>(read_u16(v + 2)),
                static_cast<std::int16_t>(read_u16(v + 8)),
                static_cast<std::int16_t>(read_u16(v + 10)),
                read_u8(v + 12),
                read_u8(v + 13),
                read_u8(v + 14),
                read_u8(v + 15)};
    }
    // The commands from `addr` up to and including the first end (0xDF) or branch (0xDE 01).
    std::vector<Command> list_at(std::uint32_t addr, std::size_t limit = 400) const {
        std::vector<Command> out;
        for (std::size_t i = 0; i < limit; ++i) {
            const std::uint32_t at = addr + 8 * static_cast<std::uint32_t>(i);
            out.emplace_back(read_u32(at), read_u32(at + 4));
            if ((out.back().first >> 24) == 0xDF || out.back().first == 0xDE010000u) {
                break;
            }
        }
        return out;
    }
    std::vector<Command> words(std::uint32_t from, std::uint32_t to) const {
        std::vector<Command> out;
        for (std::uint32_t at = from; at < to; at += 8) {
            out.emplace_back(read_u32(at), read_u32(at + 4));
        }
        return out;
    }
    std::vector<tvn2_testing::RecordedCall> sounds() const { return fakes().calls_to(tvn2::sfx::play_effect_routine); }
};

inline void ScreenFixture::make_layer(std::uint32_t layer) {
    quorix_testing::GuestCall c(rdram);
    c.call(func_80001800, {layer, 5, 0, 0});
    c.call(func_800018D4, {layer, 0});
    c.call(func_8000186C, {layer});
    const std::uint32_t node = read_u32(layer + layer_node);
    write_u32(node, read_u32(node) | node_hidden);
}

inline void ScreenFixture::make_element(std::uint32_t element, std::int16_t kind, std::int16_t width,
                                        std::int16_t height) {
    run(func_800E90F0, {element, static_cast<std::uint32_t>(kind)});
    write_u16(element + hud_element::width, static_cast<std::uint16_t>(width));
    write_u16(element + hud_element::height, static_cast<std::uint16_t>(height));
}

} // namespace tvn2_test
