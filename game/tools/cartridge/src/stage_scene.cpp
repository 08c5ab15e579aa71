// The front-end stage's scene on the cartridge, written with the game tests' stage builder.
//
// The builder lays out its scene (one model group of two triangles in two vertex batches, an
// 8-bit colour-indexed 32 x 16 texture: image 0, palette 25 of texture layout 12) at free
// addresses of the tests' memory; here its scene record, group and placement list move into the
// shell's data, the record names the image's own bundles, and every scene number the screens ask
// for gets that record. The bundles are the image's: the group's triangles and a panel of
// vertices, and texture entries as large as the load sequence reads (the image's texels after
// its 8-byte head, the palettes of 256 colours), so that nothing past a bundle entry is drawn.
#include "stage_scene.h"

#include "tvn2_cartridge/cartridge.h"
#include "tvn2_cartridge_data/asset_files.h"
#include "tvn2_cartridge_data/save_tables.h"
#include "tvn2_cartridge_data/stage_fixtures.h"

#include "tvn2/frontend_stage.h"
#include "tvn2/guest_abi.h"

#include <array>
#include <stdexcept>
#include <string>

namespace tvn2_cartridge::detail {
namespace {

namespace st = tvn2::frontend::stage;
namespace ss = tvn2_test::synthetic_scene;
using tvn2_test::Bytes;

// The group descriptor with its two batch pairs, the group list, the placements.
constexpr std::uint32_t group_bytes = st::group::batches + 4;
constexpr std::uint32_t group_at = stage_scene_data_at;
constexpr std::uint32_t group_list_at = group_at + 0x20;
constexpr std::uint32_t placements_at = group_list_at + 0x10;

// One model placement of group 0, 300 units deep, and the list's end record.
const std::vector<tvn2_test::Placement>& placements() {
    static const std::vector<tvn2_test::Placement> list{{0, 1, 0, 0, 0, 0, 300}};
    return list;
}
constexpr std::uint32_t placement_list_bytes = st::placement_bytes * 2;
static_assert(placements_at + placement_list_bytes <= stage_scene_data_end);

// The texture: 32 x 16 texels of colour indexes, a check of 4 x 4 blocks; its palettes (the
// group's and the alternative colouring's) 256 RGBA5551 colours, index 1 and 2 the check's.
constexpr std::uint32_t texture_width = 32, texture_height = 16;
constexpr std::uint32_t palette_colours = 256;
constexpr std::uint32_t palette_entry = 25 % 12, variant_entry = 26 % 12; // of bundle 25 / 12 = 2

Bytes image_entry() {
    Bytes b(8, 0);
    for (std::uint32_t y = 0; y < texture_height; ++y) {
        for (std::uint32_t x = 0; x < texture_width; ++x) {
            b.push_back(static_cast<std::uint8_t>(1 + ((x / 4 + y / 4) & 1)));
        }
    }
    return b;
}

Bytes palette_entry_bytes(std::uint16_t light, std::uint16_t dark) {
    Bytes b(2 * palette_colours, 0);
    for (const auto& [index, colour] : {std::pair{1u, light}, std::pair{2u, dark}}) {
        b[2 * index] = static_cast<std::uint8_t>(colour >> 8);
        b[2 * index + 1] = static_cast<std::uint8_t>(colour);
    }
    return b;
}

// An F3DEX2 vertex: position, flag 0, texel coordinates (10.5), white and opaque.
void put_vertex(Bytes& b, std::int16_t x, std::int16_t y, std::int16_t s, std::int16_t t) {
    for (const std::int16_t v : {x, y, std::int16_t{0}, std::int16_t{0}, static_cast<std::int16_t>(s << 5),
                                 static_cast<std::int16_t>(t << 5)}) {
        b.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
        b.push_back(static_cast<std::uint8_t>(v));
    }
    b.insert(b.end(), {0xFF, 0xFF, 0xFF, 0xFF});
}

// The model bundle: entry 0 the group's two triangles, entry 1 its six vertices, a panel 400 wide
// and 300 high in two batches of one triangle each.
Bytes model_bundle() {
    const Bytes triangles = {0, 1, 2, 0, 0, 1, 2, 0};
    Bytes vertices;
    constexpr std::int16_t w = 200, h = 300, s = texture_width, t = texture_height;
    put_vertex(vertices, -w, 0, 0, t);
    put_vertex(vertices, w, 0, s, t);
    put_vertex(vertices, w, h, s, 0);
    put_vertex(vertices, -w, 0, 0, t);
    put_vertex(vertices, w, h, s, 0);
    put_vertex(vertices, -w, h, 0, 0);
    return tvn2_test::bundle({triangles, vertices});
}

std::map<std::uint32_t, Bytes> scene_files() {
    std::map<std::uint32_t, Bytes> files;
    files[stage_model_file] = model_bundle();
    for (std::uint32_t b = 0; b < stage_texture_files; ++b) {
        std::vector<Bytes> entries(12);
        if (b == 0) {
            entries[0] = image_entry();
        } else if (b == 2) {
            entries[palette_entry] = palette_entry_bytes(0xC631u, 0x8843u);
            entries[variant_entry] = palette_entry_bytes(0xA53Fu, 0x2109u);
        }
        files[stage_first_texture_file + b] = tvn2_test::bundle(entries);
    }
    return files;
}

} // namespace

void put_stage_scene(ScratchMemory& memory, std::vector<std::uint8_t>& shell_data,
                     std::map<std::uint32_t, std::vector<std::uint8_t>>& files) {
    std::uint8_t* rdram = memory.rdram();
    memory.clear();
    tvn2_test::write_synthetic_scene(rdram, 0, placements());
    Bytes record = memory.take(st::scene_table, st::scene_bytes);
    const Bytes group = memory.take(ss::group, group_bytes);
    const Bytes placement_list = memory.take(ss::placements, placement_list_bytes);

    // Only the scene's records, at their places in the shell's data; the builder's sprites and
    // image ranges stay out (the scene has none).
    memory.clear();
    tvn2_test::put_bytes(rdram, group_at, group);
    tvn2::sw(rdram, group_list_at, group_at);
    tvn2_test::put_bytes(rdram, placements_at, placement_list);
    for (std::uint32_t n = 0; n < stage_scenes; ++n) {
        const std::uint32_t r = st::scene_table + st::scene_bytes * n;
        tvn2_test::put_bytes(rdram, r, record);
        tvn2::sh(rdram, r + st::scene::model_bundle, static_cast<std::uint16_t>(stage_model_file));
        tvn2::sh(rdram, r + st::scene::texture_bundle, static_cast<std::uint16_t>(stage_first_texture_file));
        tvn2::sw(rdram, r + st::scene::group_list, group_list_at);
        tvn2::sw(rdram, r + st::scene::placements, placements_at);
    }
    const OverlayLayout& shell = overlay_layouts()[0];
    memory.expect_only({{shell.text_end, shell.data_end}}, "the front-end stage's scene");
    merge_data(shell_data, shell.text_end, memory.take(shell.text_end, shell.data_end - shell.text_end),
               "the front-end stage's scene");

    for (auto& [n, file] : scene_files()) {
        if (!files.emplace(n, std::move(file)).second) {
            throw std::runtime_error("the front-end stage's asset file " + std::to_string(n) + " is taken");
        }
    }
}

} // namespace tvn2_cartridge::detail
