// A small synthetic arena for tests: the asset files its part lists, corner nodes and glare load
// (a three-vertex model as file 1 and the glare models, a palette as file 2, an image as file 3)
// and per-variant tables of variants 0..5 in guest memory. Variant v has counts v % 4 + 1 for
// the A and B lists, extra parts when v is odd and a middle part of v % 3 + 1 entries; the arena
// code of row r is r + 7 (variant r), row 7 holds code 18 and row 8 code -3 (both variant 4).
#pragma once

#include "tvn2/arena.h"

#include "guestos/guest_memory.h"
#include "tvn2_cartridge_data/asset_rom.h"
#include "tvn2_cartridge_data/model_files.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

namespace tvn2_test {

inline constexpr std::uint32_t arena_table_base = 0x80600000u; // helper arrays of the tables
inline constexpr std::uint32_t arena_model_file = 1, arena_palette = 2, arena_image = 3;

inline tvn2_testing::AssetTableBuilder arena_assets() {
    tvn2_testing::AssetTableBuilder assets;
    tvn2_testing::ModelFileSpec m;
    for (int i = 0; i < 3; ++i) {
        m.vertices.push_back(
            tvn2_testing::FileVertex{static_cast<std::int8_t>(i), 5, static_cast<std::int8_t>(7 + i), 0, 0, {1, 2, 3}});
    }
    m.triangles.push_back({0, 1, 2});
    assets.add_stored(m.bytes());
    assets.add_stored(tvn2_testing::palette_file(std::vector<std::uint16_t>(16, 0x1235)));
    tvn2_testing::ImageFileFields img;
    img.eight_bit = false;
    assets.add_stored(img.bytes());
    while (assets.add_stored(m.bytes()) < 1564 + tvn2::glare_count) {
    }
    return assets;
}

// The file numbers of the arena's model, palette and image.
struct ArenaFiles {
    std::uint32_t model = arena_model_file, palette = arena_palette, image = arena_image;
};

// The arena's files (the glare models 1564..1575), then those of the props, carried objects and markers: palettes
// 2257..2269, effect images 2270..2295, the marker images and palettes 2327..2330, the carried object's model 6726 and
// its texture 6744 / 6745 (file number -> contents; the numbers between are empty).
inline std::map<std::uint32_t, std::vector<std::uint8_t>> scene_files(ArenaFiles f = {}) {
    std::map<std::uint32_t, std::vector<std::uint8_t>> files;
    tvn2_testing::ModelFileSpec arena;
    for (int i = 0; i < 3; ++i) {
        arena.vertices.push_back(
            tvn2_testing::FileVertex{static_cast<std::int8_t>(i), 5, static_cast<std::int8_t>(7 + i), 0, 0, {1, 2, 3}});
    }
    arena.triangles.push_back({0, 1, 2});
    files[f.model] = arena.bytes();
    files[f.palette] = tvn2_testing::palette_file(std::vector<std::uint16_t>(16, 0x1235));
    tvn2_testing::ImageFileFields img;
    img.eight_bit = false;
    files[f.image] = img.bytes();
    for (std::uint32_t n = 1564; n < 1564 + tvn2::glare_count; ++n) {
        files[n] = files[f.model];
    }
    tvn2_testing::ModelFileSpec m;
    for (int i = 0; i < 3; ++i) {
        m.vertices.push_back(tvn2_testing::FileVertex{static_cast<std::int8_t>(i), 0, 0, 0, 0, {1, 2, 3}});
    }
    m.triangles.push_back({0, 1, 2});
    const std::vector<std::uint8_t> palette = tvn2_testing::palette_file(std::vector<std::uint16_t>(16, 0x2345));
    const std::vector<std::uint8_t> image = img.bytes();
    for (std::uint32_t n = 2257; n <= 2330; ++n) {
        const bool is_palette = n < 2270 || n == 2327 || n == 2329;
        if (n <= 2295 || n >= 2327) {
            files[n] = is_palette ? palette : image;
        }
    }
    files[6726] = m.bytes();
    files[6744] = palette;
    files[6745] = image;
    return files;
}

// The props' part lists: the arena's model, textured with its palette in every other entry; and
// the list of each prop type.
inline void put_prop_part_lists(std::uint8_t* rdram, ArenaFiles f = {}) {
    // The numbers lie from the first list's models up to the effect tables.
    for (std::uint32_t a = tvn2::prop_lists[0].models; a < tvn2::effect_steps; a += 2) {
        const bool models =
            std::any_of(std::begin(tvn2::prop_lists), std::end(tvn2::prop_lists),
                        [a](const tvn2::PropList& l) { return a >= l.models && a < l.models + 2 * l.entries; });
        guestos::store_u16(rdram, guestos::sign_extend_addr(a),
                           static_cast<std::uint16_t>(models ? f.model : ((a & 2) == 0 ? f.palette : 0)));
    }
    constexpr std::uint32_t list_of_type[7] = {5, 4, 6, 1, 0, 2, 3}; // positions in prop_lists
    for (std::uint32_t t = 0; t < 7; ++t) {
        guestos::store_u32(rdram, guestos::sign_extend_addr(tvn2::prop_list_table + 4 * t),
                           tvn2::prop_lists[list_of_type[t]].list);
    }
}

// The arena's tables in guest memory; their helper arrays from `base` on (0x240 bytes).
inline void put_arena_tables(std::uint8_t* rdram, std::uint32_t base = arena_table_base, ArenaFiles f = {}) {
    using namespace tvn2;
    namespace at = tvn2::arena_table;
    auto w16 = [&](std::uint32_t a, std::uint32_t v) {
        guestos::store_u16(rdram, guestos::sign_extend_addr(a), static_cast<std::uint16_t>(v));
    };
    auto w32 = [&](std::uint32_t a, std::uint32_t v) { guestos::store_u32(rdram, guestos::sign_extend_addr(a), v); };
    auto w8 = [&](std::uint32_t a, std::uint32_t v) {
        guestos::store_u8(rdram, guestos::sign_extend_addr(a), static_cast<std::uint8_t>(v));
    };
    const std::uint32_t ones = base, textures = base + 0x10;
    const std::uint32_t counts = base + 0x20, words = base + 0x100;
    const std::uint32_t corner_args = base + 0x200;
    for (std::uint32_t i = 0; i < 5; ++i) {
        w16(ones + 2 * i, f.model);
        w16(textures + 2 * i, (i & 1) == 0 ? f.palette : 0);
        w16(corner_model_data + 2 * i, f.model);
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        w32(words + 4 * i, ones);
        w32(words + 0x10 + 4 * i, textures);
        w32(at::corner_model_args + 4 * i, corner_args);
    }
    for (std::uint32_t k = 0; k < 3; ++k) {
        w16(at::corner_bind_kinds + 2 * k, f.model);
        w16(at::corner_node_models + 2 * k, k == 1 ? 0 : f.image);
        w16(corner_args + 2 * k, f.palette);
    }
    for (std::uint32_t k = 0; k < glare_count; ++k) {
        w16(glare_models + 2 * k, f.palette);
    }
    for (std::uint32_t v = 0; v < 6; ++v) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            w8(counts + 4 * v + i, v % 4 + 1);
        }
        w32(at::ab_counts + 4 * v, counts + 4 * v);
        w32(at::ab_models + 4 * v, words);
        w32(at::a_textures + 4 * v, words + 0x10);
        w32(at::b_textures + 4 * v, words + 0x10);
        for (const std::uint32_t t : {at::c_textures, at::d_textures, at::corner_textures_1, at::corner_textures_2,
                                      at::corner_textures_34, at::extra1_textures, at::middle_textures}) {
            w32(t + 4 * v, textures);
        }
        for (const std::uint32_t t :
             {at::corner_models_1, at::corner_models_2, at::extra1_models, at::extra2_models, at::middle_models}) {
            w32(t + 4 * v, ones);
        }
        w32(at::extra_flags + 4 * v, (v & 1) != 0 ? textures : 0u);
        w16(at::extra1_counts + 2 * v, 2);
        w16(at::extra2_counts + 2 * v, 3);
        w16(at::middle_counts + 2 * v, v % 3 + 1);
        w16(at::variant_values + 2 * v, 100 + v);
        w16(at::arena_codes + 2 * v, v + 7);
    }
    w16(at::arena_codes + 2 * 7, 18);
    w16(at::arena_codes + 2 * 8, static_cast<std::uint16_t>(-3));
}

} // namespace tvn2_test
