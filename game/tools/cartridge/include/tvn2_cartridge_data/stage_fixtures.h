// Builders for the front-end stage's guest data in tests and the synthetic image: camera transition
// tables with their track records and key tracks, and the overlay constants of the spline and the
// camera path at the values the game means by them.
#pragma once

#include "tvn2/frontend_stage.h"
#include "tvn2/sdk.h"

#include "guestos/guest_memory.h"

#include <cstdint>
#include <vector>

namespace tvn2_test {

struct TrackKey {
    std::int16_t value;
    std::uint16_t time;
};
using Track = std::vector<TrackKey>; // the end key (time 0x7FFF) is added by the builder

struct Transition {
    std::uint16_t from;
    std::uint16_t to;
    Track tracks[6]; // position x, y, z, angles about x, y, z
};

// Lays out transitions at `base`: the table (8-byte entries, then the zero end entry), the
// six-word track records and the tracks with their end keys. Returns the table's address.
inline std::uint32_t write_camera_table(std::uint8_t* rdram, std::uint32_t base, const std::vector<Transition>& ts) {
    auto w32 = [rdram](std::uint32_t a, std::uint32_t v) {
        guestos::store_u32(rdram, guestos::sign_extend_addr(a), v);
    };
    auto w16 = [rdram](std::uint32_t a, std::uint16_t v) {
        guestos::store_u16(rdram, guestos::sign_extend_addr(a), v);
    };
    const std::uint32_t table = base;
    std::uint32_t at = table + 8u * static_cast<std::uint32_t>(ts.size() + 1);
    for (std::size_t i = 0; i < ts.size(); ++i) {
        const std::uint32_t record = at;
        at += 24;
        w32(table + 8u * static_cast<std::uint32_t>(i), record);
        w16(table + 8u * static_cast<std::uint32_t>(i) + 4, ts[i].from);
        w16(table + 8u * static_cast<std::uint32_t>(i) + 6, ts[i].to);
        for (std::uint32_t t = 0; t < 6; ++t) {
            w32(record + 4 * t, at);
            for (const TrackKey& k : ts[i].tracks[t]) {
                w16(at, static_cast<std::uint16_t>(k.value));
                w16(at + 2, k.time);
                at += 4;
            }
            w16(at, 0);
            w16(at + 2, static_cast<std::uint16_t>(tvn2::frontend::stage::track_end_time));
            at += 4;
        }
    }
    w32(table + 8u * static_cast<std::uint32_t>(ts.size()), 0);
    return table;
}

// A transition whose six tracks are all `track`.
inline Transition uniform_transition(std::uint16_t from, std::uint16_t to, const Track& track) {
    Transition t{from, to, {}};
    for (Track& k : t.tracks) {
        k = track;
    }
    return t;
}

inline constexpr double test_pi = 3.14159265358979323846;

// The spline's and the camera path's constants: 3.0, a quarter turn and its negative, one over a
// full turn, 360 / 4096 for both look-angle factors and degrees to radians for the roll; and the
// position builder's degrees-to-radians factor of the main segment.
inline void put_camera_constants(std::uint8_t* rdram) {
    namespace st = tvn2::frontend::stage;
    auto f64 = [rdram](std::uint32_t a, double v) { guestos::store_f64(rdram, guestos::sign_extend_addr(a), v); };
    f64(st::spline_three, 3.0);
    f64(st::quarter_turn, test_pi / 2);
    f64(st::minus_quarter_turn, -test_pi / 2);
    f64(st::inverse_full_turn, 1.0 / (2 * test_pi));
    f64(st::camera_k1, 360.0 / 4096.0);
    f64(st::camera_k2, 360.0 / 4096.0);
    f64(st::camera_k3, test_pi / 180.0);
    guestos::store_f32(rdram, guestos::sign_extend_addr(tvn2::position_deg_to_rad),
                       static_cast<float>(test_pi / 180.0));
}

} // namespace tvn2_test

#include "tvn2_cartridge_data/asset_files.h"

#include <map>

namespace tvn2_test {

// One StagePlacement record.
struct Placement {
    std::uint8_t first = 0;
    std::uint8_t count = 1;
    std::uint16_t flags = 0;
    std::uint16_t second = 0;
    std::int16_t x = 0, y = 0, z = 0, pitch = 0, heading = 0;
};

// The synthetic scene's fixed addresses: its group descriptor, group list, placements, the
// geometry lists of its sprite and effect, and the asset files of its bundles.
namespace synthetic_scene {
inline constexpr std::uint32_t group = 0x80400000u;
inline constexpr std::uint32_t group_list = 0x80400100u;
inline constexpr std::uint32_t placements = 0x80400200u; // room for 80 records
inline constexpr std::uint32_t sprite_list = 0x80400800u;
inline constexpr std::uint32_t sprite_vertices = 0x80400900u;
inline constexpr std::uint32_t effect_list = 0x80400A00u;
inline constexpr std::uint32_t effect_vertices = 0x80400B00u;
inline constexpr std::uint32_t model_file = 1;
inline constexpr std::uint32_t first_texture_file = 2; // three texture bundles, 12 entries each
inline constexpr std::uint32_t image_files = 1000;     // one asset file per sprite image
inline constexpr std::uint8_t sprite = 2;              // kind 2: an animated image
inline constexpr std::uint8_t effect_sprite = 5;       // kind 5: a looping effect
} // namespace synthetic_scene

inline void write_placements(std::uint8_t* rdram, std::uint32_t at, const std::vector<Placement>& ps) {
    auto w8 = [rdram](std::uint32_t a, std::uint8_t v) { guestos::store_u8(rdram, guestos::sign_extend_addr(a), v); };
    auto w16 = [rdram](std::uint32_t a, std::uint16_t v) {
        guestos::store_u16(rdram, guestos::sign_extend_addr(a), v);
    };
    for (std::size_t i = 0; i <= ps.size(); ++i) {
        const std::uint32_t p = at + 16u * static_cast<std::uint32_t>(i);
        const Placement r = i < ps.size() ? ps[i] : Placement{0, 0};
        w8(p, r.first);
        w8(p + 1, r.count);
        w16(p + 2, r.flags);
        w16(p + 4, r.second);
        const std::int16_t v[5] = {r.x, r.y, r.z, r.pitch, r.heading};
        for (std::uint32_t k = 0; k < 5; ++k) {
            w16(p + 6 + 2 * k, static_cast<std::uint16_t>(v[k]));
        }
    }
}

// Writes StageSceneTable entry `scene` with one model group (two triangles in two vertex batches
// of three vertices, an 8-bit colour-indexed 32 x 16 texture: image 0, palette 25), texture
// layout 12, the given placements, the sparkle parameters and scale 2048; sprite 2 (four
// frames) and the kind-5 effect with their geometry; the image range table serving the sprite
// images from asset file image_files on. Returns the asset files of the scene's bundles.
inline std::map<std::uint32_t, Bytes> write_synthetic_scene(std::uint8_t* rdram, std::uint32_t scene,
                                                            const std::vector<Placement>& placements) {
    namespace st = tvn2::frontend::stage;
    namespace ss = synthetic_scene;
    auto w8 = [rdram](std::uint32_t a, std::uint8_t v) { guestos::store_u8(rdram, guestos::sign_extend_addr(a), v); };
    auto w16 = [rdram](std::uint32_t a, std::uint16_t v) {
        guestos::store_u16(rdram, guestos::sign_extend_addr(a), v);
    };
    auto w32 = [rdram](std::uint32_t a, std::uint32_t v) {
        guestos::store_u32(rdram, guestos::sign_extend_addr(a), v);
    };
    const std::uint32_t r = st::scene_table + st::scene_bytes * scene;
    w16(r + st::scene::model_bundle, ss::model_file);
    w16(r + st::scene::texture_bundle, ss::first_texture_file);
    w8(r + st::scene::texture_bundles, 3);
    w8(r + st::scene::texture_layout, 1);
    w16(r + st::scene::group_count, 1);
    w32(r + st::scene::group_list, ss::group_list);
    w32(r + st::scene::placements, ss::placements);
    w16(r + st::scene::sparkle_period, 30);
    w16(r + st::scene::sparkle_spread, 100);
    w16(r + st::scene::sparkle_x, 50);
    w16(r + st::scene::sparkle_height, 40);
    w16(r + st::scene::sparkle_z, -50);
    w16(r + st::scene::scale, 2048);
    w32(ss::group_list, ss::group);

    const std::uint32_t g = ss::group;
    w16(g + st::group::triangles, 2);
    w16(g + st::group::triangle_entry, 0);
    w16(g + st::group::vertices, 6);
    w16(g + st::group::vertex_entry, 1);
    w16(g + st::group::flags, st::group::flag_ci8); // image 0
    w16(g + st::group::palette, 25);
    w16(g + st::group::width, 32);
    w16(g + st::group::height, 16);
    w8(g + st::group::s_clamp, 1);
    w8(g + st::group::s_mask, 5);
    w8(g + st::group::t_clamp, 2);
    w8(g + st::group::t_mask, 4);
    const std::uint8_t batches[4] = {3, 0, 3, 1};
    for (std::uint32_t i = 0; i < 4; ++i) {
        w8(g + st::group::batches + i, batches[i]);
    }
    write_placements(rdram, ss::placements, placements);

    const std::uint32_t sprite = st::sprites + st::sprite_bytes * ss::sprite;
    w32(sprite + st::sprite::list, ss::sprite_list);
    w32(sprite + st::sprite::vertices, ss::sprite_vertices);
    w16(sprite + st::sprite::vertex_count, 4);
    w16(sprite + st::sprite::first_image, 0);
    w8(sprite + st::sprite::frames, 4);
    w8(sprite + st::sprite::log2_width, 5);
    w8(sprite + st::sprite::log2_height, 4);
    const std::uint32_t effect_sprite = st::sprites + st::sprite_bytes * ss::effect_sprite;
    w32(effect_sprite + st::sprite::vertices, ss::effect_vertices);
    for (const std::uint32_t e : {st::effect_kind3, st::effect_kind4_first, st::effect_kind4_second, st::effect_kind5,
                                  st::effect_kind6, st::effect_kind7, st::effect_kind9}) {
        w32(e + st::sprite::list, ss::effect_list);
        w32(e + st::sprite::vertices, ss::effect_vertices);
        w16(e + st::sprite::vertex_count, 4);
        w16(e + st::sprite::first_image, static_cast<std::uint16_t>(100 * ((e - st::effect_kind3) / 16 + 1)));
        w8(e + st::sprite::log2_width, 5);
        w8(e + st::sprite::log2_height, 5);
    }
    // Images 0..0x7FFE: asset file image_files + number; the other records end the table.
    w16(st::image_ranges, static_cast<std::uint16_t>(0x8000u | ss::image_files));
    w16(st::image_ranges + 2, 0);
    for (std::uint32_t k = 1; k < 6; ++k) {
        w16(st::image_ranges + 4 * k + 2, 0x7FFF);
    }

    std::map<std::uint32_t, Bytes> files;
    Bytes triangles = {0, 1, 2, 0, 0, 1, 2, 1};
    Bytes vertices(6 * 16);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        vertices[i] = static_cast<std::uint8_t>(i);
    }
    files[ss::model_file] = bundle({triangles, vertices});
    for (std::uint32_t b = 0; b < 3; ++b) {
        std::vector<Bytes> entries;
        for (std::uint32_t e = 0; e < 12; ++e) {
            entries.push_back(Bytes(16 + 2 * e, static_cast<std::uint8_t>(16 * b + e)));
        }
        files[ss::first_texture_file + b] = bundle(entries);
    }
    return files;
}

} // namespace tvn2_test
