// The attract demo's 3D scene on the cartridge, written with the game tests' model builders.
//
// The figure: a participant's set-up reads the character's packed record (character 2's unpacks
// to choice 1 in its first byte, every other character and byte to choice 0), so the body lists of
// choices 0 and 1 name the figure's model files per part slot and the image lists their colours;
// the node tree binds each model to its bone node and the first pass loads its palette and image.
// The parts are laid out around the feet in model space, each turning about its bone's joint.
//
// The arena: the game draws its model lists without a depth buffer, in layers (demo_scene.h), so
// the parts are placed where they are painted in the right order: the hall floor on the arena's
// fixed part nodes (layer 0, drawn first), the ring square and its posts in the middle part list
// (layer 6, drawn over the floor and anything that stands behind the ring).
//
// The draw order: a participant's parts are kind-1 records, drawn in the layer the layer table
// gives their node's draw byte. The game gives each part its byte from the position of its bone:
// 4 over the ring (the display-byte limits below make that the whole ring square above its floor),
// 1 or 2 by the ropes, and beyond the ring the byte of the ring's side the bone stands by, 5 when
// the camera looks at that side from outside and 0 when the side faces away (the side-facing points
// below). The table draws 1, 2 and 4 after the arena's layer 6, 5 last, 0 before the arena: a
// participant outside the ring stands in front of it or behind it as the camera sees it, and one on
// the ring is drawn over the ring.
#include "demo_scene.h"

#include "figure.h"
#include "play_data_image.h"
#include "tvn2_cartridge/cartridge.h"

#include "tvn2_cartridge_data/model_files.h"

#include "tvn2/arena.h"
#include "tvn2/engine.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/models.h"
#include "tvn2/participants.h"
#include "tvn2/scene.h"
#include "tvn2/slot_display.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace tvn2_cartridge::detail {
namespace {

using tvn2_testing::Bytes;
using tvn2_testing::FileVertex;
using tvn2_testing::ModelFileSpec;

// RGBA5551, opaque.
constexpr std::uint16_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | 1u);
}

// A 16-colour palette: colour 0 transparent, then the given colours.
Bytes palette(std::initializer_list<std::uint16_t> colours) {
    std::vector<std::uint16_t> all(16, 0);
    std::copy(colours.begin(), colours.end(), all.begin() + 1);
    return tvn2_testing::palette_file(all);
}

// A 4-bit image of 2^log2w x 2^log2h texels from a texel function (colour index 0..15).
template <typename Texel> Bytes image(std::uint8_t log2w, std::uint8_t log2h, Texel texel) {
    tvn2_testing::ImageFileFields file;
    file.log2_width = log2w;
    file.log2_height = log2h;
    file.width = static_cast<std::uint16_t>(1u << log2w);
    file.height = static_cast<std::uint16_t>(1u << log2h);
    file.eight_bit = false;
    for (std::uint32_t y = 0; y < file.height; ++y) {
        for (std::uint32_t x = 0; x < file.width; x += 2) {
            file.texels.push_back(static_cast<std::uint8_t>(texel(x, y) << 4 | texel(x + 1, y)));
        }
    }
    return file.bytes();
}

// A texel rectangle of an image: s0..s1, t0..t1.
struct Texels {
    std::uint8_t s0, t0, s1, t1;
};

struct Corner {
    int x, y, z;
};

// Adds a quad facing `normal` (outward): its corners are taken in the order that turns
// counter-clockwise about the normal, the front face of the game's culling.
void add_quad(ModelFileSpec& m, std::array<Corner, 4> c, Corner normal, Texels t) {
    const Corner e1{c[1].x - c[0].x, c[1].y - c[0].y, c[1].z - c[0].z};
    const Corner e2{c[2].x - c[0].x, c[2].y - c[0].y, c[2].z - c[0].z};
    const long nx = static_cast<long>(e1.y) * e2.z - static_cast<long>(e1.z) * e2.y;
    const long ny = static_cast<long>(e1.z) * e2.x - static_cast<long>(e1.x) * e2.z;
    const long nz = static_cast<long>(e1.x) * e2.y - static_cast<long>(e1.y) * e2.x;
    if (nx * normal.x + ny * normal.y + nz * normal.z < 0) {
        std::swap(c[1], c[3]);
    }
    const std::uint8_t first = static_cast<std::uint8_t>(m.vertices.size());
    const std::uint8_t st[4][2] = {{t.s0, t.t0}, {t.s0, t.t1}, {t.s1, t.t1}, {t.s1, t.t0}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        m.vertices.push_back(FileVertex{static_cast<std::int8_t>(c[i].x),
                                        static_cast<std::int8_t>(c[i].y),
                                        static_cast<std::int8_t>(c[i].z),
                                        st[i][0],
                                        st[i][1],
                                        {0x7F, 0x7F, 0x7F}});
    }
    m.triangles.push_back({first, static_cast<std::uint8_t>(first + 1), static_cast<std::uint8_t>(first + 2)});
    m.triangles.push_back({first, static_cast<std::uint8_t>(first + 2), static_cast<std::uint8_t>(first + 3)});
}

// Where each face of a box takes its colour in the image.
struct BoxTexels {
    Texels top, x_sides, z_sides;
};

// A box from `lo` to `hi` (file units): its top and four sides (its bottom is never seen), or with
// `upside_down` its bottom in place of its top, for a part its bone stands on its head.
ModelFileSpec box(Corner lo, Corner hi, std::uint8_t scale, BoxTexels t, bool upside_down = false) {
    ModelFileSpec m;
    m.scale = scale;
    if (upside_down) {
        add_quad(m, {{{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}}}, {0, -1, 0},
                 t.top);
    } else {
        add_quad(m, {{{lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}}}, {0, 1, 0},
                 t.top);
    }
    add_quad(m, {{{hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}}}, {1, 0, 0},
             t.x_sides);
    add_quad(m, {{{lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}}}, {-1, 0, 0},
             t.x_sides);
    add_quad(m, {{{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}}, {0, 0, 1},
             t.z_sides);
    add_quad(m, {{{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}}}, {0, 0, -1},
             t.z_sides);
    return m;
}

// The shaded box image: a 16 x 8 image in three bands of colours 1 (light, the tops), 2 (the x
// sides) and 3 (dark, the z sides), and where each face takes its band. The model parts' texture
// list loads an image with one block load, which fills texture memory one 64-bit word after the
// other, while the tile reads one row from each word: a 4-bit row must fill a whole word (16
// texels). An image 8 texels wide would put two of its rows in each word, its lower half past
// what the load fills, and the faces that read those rows would show what an earlier texture left
// in texture memory.
Bytes shade_bands() {
    return image(4, 3, [](std::uint32_t, std::uint32_t y) { return y < 3 ? 1u : y < 6 ? 2u : 3u; });
}
constexpr BoxTexels banded{{1, 1, 7, 2}, {1, 4, 7, 5}, {1, 6, 7, 7}};

// A part's palette: its colour in three shades, the sides' 7/8 and 13/16 of the lit one. The sides
// stay close to it, so that every face of a figure shows its character's colours (figure.h).
Bytes shaded(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return palette({rgb(r, g, b), rgb(r * 7 / 8, g * 7 / 8, b * 7 / 8), rgb(r * 13 / 16, g * 13 / 16, b * 13 / 16)});
}

// Asset files by number; each number is given once.
class SceneFiles {
public:
    Bytes& add(std::uint32_t n) {
        const auto [it, added] = files_.emplace(n, Bytes{});
        if (!added) {
            throw std::runtime_error("the demo scene names asset file " + std::to_string(n) + " twice");
        }
        return it->second;
    }
    std::map<std::uint32_t, Bytes> take() { return std::move(files_); }

private:
    std::map<std::uint32_t, Bytes> files_;
};

// The figure's parts in model space at scale 2 (about 150 units tall, the feet at 0), each in the
// colours of both choices' figures (figure.h).
void add_figure_files(SceneFiles& files) {
    static_assert(std::size(figure_parts) == figure_bone_count);
    for (std::size_t i = 0; i < figure_bone_count; ++i) {
        const FigureBone& b = figure_bones[i];
        const FigurePart& f = figure_parts[i];
        const bool head = b.bone == tvn2::head_bone;
        files.add(f.model) =
            box({b.box.lo[0], b.box.lo[1], b.box.lo[2]}, {b.box.hi[0], b.box.hi[1], b.box.hi[2]}, 2, banded, head)
                .bytes();
        for (std::uint32_t c = 0; c < figure_choices; ++c) {
            const FigureRgb& rgb = figure_colours[c][static_cast<std::size_t>(b.colour)];
            const std::uint32_t colours = f.colours + choice_colours_step * c;
            files.add(colours) = shaded(rgb.r, rgb.g, rgb.b);
            files.add(colours + 1) = shade_bands();
        }
    }
}

// The hall floor's quarters at scale 4, the ring's parts at scale 3.
void add_ring_files(SceneFiles& files) {
    // The hall floor: a checked square of 1000 units at height 0 in four quarters of 500 units, its
    // image repeated four times across each.
    const int quarter[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (std::uint32_t k = 0; k < 4; ++k) {
        ModelFileSpec hall;
        hall.scale = 4;
        const int x0 = quarter[k][0] < 0 ? -125 : 0, z0 = quarter[k][1] < 0 ? -125 : 0;
        add_quad(hall, {{{x0, 0, z0}, {x0, 0, z0 + 125}, {x0 + 125, 0, z0 + 125}, {x0 + 125, 0, z0}}}, {0, 1, 0},
                 {0, 0, 64, 64});
        files.add(hall_floor_parts[k].model) = hall.bytes();
    }
    files.add(hall_floor_parts[0].texture) = palette({rgb(72, 72, 88), rgb(56, 56, 72)});
    files.add(hall_floor_parts[0].texture + 1) =
        image(4, 4, [](std::uint32_t x, std::uint32_t y) { return ((x < 8) == (y < 8)) ? 1u : 2u; });
    // The ring square: 510 units across, its top at the ring floor's height. The image's upper 24
    // rows are the mat (a white border round a blue field), its lower rows the apron.
    static_assert(ring_half_width == 3 * 85 && ring_floor_height == 3 * 30);
    files.add(ring_parts[0].model) =
        box({-85, 0, -85}, {85, 30, 85}, 3, {{0, 0, 32, 24}, {2, 26, 30, 30}, {2, 26, 30, 30}}).bytes();
    files.add(ring_parts[0].texture) = palette({rgb(64, 112, 200), rgb(240, 240, 240), rgb(150, 30, 40)});
    files.add(ring_parts[0].texture + 1) = image(5, 5, [](std::uint32_t x, std::uint32_t y) {
        if (y >= 24) {
            return 3u;
        }
        return (x < 2 || x >= 30 || y < 2 || y >= 22) ? 2u : 1u;
    });
    // The corner posts: 12 units square, 100 units above the ring floor.
    const int corners[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (std::uint32_t k = 0; k < 4; ++k) {
        const int x = 84 * corners[k][0], z = 84 * corners[k][1];
        files.add(ring_parts[1 + k].model) = box({x - 2, 30, z - 2}, {x + 2, 64, z + 2}, 3, banded).bytes();
    }
    files.add(ring_parts[1].texture) = shaded(208, 208, 216);
    files.add(ring_parts[1].texture + 1) = shade_bands();
}

void put_u16(std::uint8_t* rdram, std::uint32_t at, std::uint32_t v) {
    tvn2::sh(rdram, at, static_cast<std::uint16_t>(v));
}

// The scene's lists, laid out from scene_lists_at.
constexpr std::uint32_t body_model_list = scene_lists_at;           // 17 halfwords
constexpr std::uint32_t body_colour_list = scene_lists_at + 0x30;   // 17 halfwords
constexpr std::uint32_t ring_model_list = scene_lists_at + 0x60;    // a halfword per ring part
constexpr std::uint32_t ring_texture_list = scene_lists_at + 0x80;  // a halfword per ring part
constexpr std::uint32_t body_colour_list_1 = scene_lists_at + 0xA0; // 17 halfwords, choice 1
constexpr std::uint32_t hall_counts = scene_lists_at + 0xD0;        // a byte per fixed part node
constexpr std::uint32_t hall_model_lists = scene_lists_at + 0xD8;   // a word per fixed part node
constexpr std::uint32_t hall_texture_lists = scene_lists_at + 0xE8; // a word per fixed part node
constexpr std::uint32_t hall_model_list = scene_lists_at + 0xF8;    // a halfword per quarter
constexpr std::uint32_t hall_texture_list = scene_lists_at + 0x100; // a halfword per quarter
static_assert(std::size(ring_parts) <= 16 && hall_texture_list + 8 <= scene_lists_end);
static_assert(scene_lists_end <= play_lists_at);
// The middle part's models live in a table of 52-byte parts below the first corner list's result.
static_assert(tvn2::middle_list + tvn2::model_part::size * std::size(ring_parts) <= tvn2::corner_result_1);
static_assert(std::size(hall_floor_parts) == 4); // one quarter on each fixed part node

// The arena's per-variant words of the middle part and of the fixed part nodes, which the scene
// replaces in variants 0..5 (variant 6's words lie over the next tables).
constexpr std::uint32_t ring_variants = 6;
const std::vector<GuestRange> replaced = {
    {tvn2::arena_table::middle_models, tvn2::arena_table::middle_models + 4 * ring_variants},
    {tvn2::arena_table::middle_textures, tvn2::arena_table::middle_textures + 4 * ring_variants},
    {tvn2::arena_table::middle_counts, tvn2::arena_table::middle_counts + 2 * ring_variants},
    {tvn2::arena_table::ab_counts, tvn2::arena_table::ab_counts + 4 * ring_variants},
    {tvn2::arena_table::ab_models, tvn2::arena_table::ab_models + 4 * ring_variants},
    {tvn2::arena_table::a_textures, tvn2::arena_table::a_textures + 4 * ring_variants},
    {tvn2::arena_table::b_textures, tvn2::arena_table::b_textures + 4 * ring_variants},
};

// The display-byte limits of a participant's part (doubles): at or above the ring floor, a part over
// the ring square is on the ring, whether it stands inside the ropes or on the apron outside them.
struct DisplayLimit {
    std::uint32_t at;
    double value;
};
constexpr DisplayLimit display_limits[] = {
    {tvn2::slot_table::high_limit, ring_floor_height},  // by the ropes, from this height up: on the ring
    {tvn2::slot_table::ring_height, ring_floor_height}, // over the apron, from this height up: by the ropes
    {tvn2::slot_table::ring_limit, ring_half_width},    // the ring square's edge
};

// The side-facing points of the ring's four sides (side q: the quarter x > |z|, z > |x|, z < -|x|,
// x < -|z|, as the display byte numbers them): two corners of the side's edge on the ring floor,
// ordered so that the first lies left of the second on the screen exactly when the camera stands
// outside that side and looks at it.
struct SidePoints {
    float first[3], second[3];
};
constexpr float edge = ring_half_width, floor_y = ring_floor_height;
constexpr SidePoints side_points[4] = {
    {{edge, floor_y, edge}, {edge, floor_y, -edge}},   // +x
    {{-edge, floor_y, edge}, {edge, floor_y, edge}},   // +z
    {{edge, floor_y, -edge}, {-edge, floor_y, -edge}}, // -z
    {{-edge, floor_y, -edge}, {-edge, floor_y, edge}}, // -x
};

void put_scene_data(std::uint8_t* rdram) {
    namespace at = tvn2::arena_table;
    // The figure: choice 0's body lists along the body slot list, the part kinds of its slots.
    for (std::size_t p = 0; p < std::size(figure_parts); ++p) {
        const FigurePart& f = figure_parts[p];
        tvn2::sb(rdram, tvn2::slot_list_body + static_cast<std::uint32_t>(p), static_cast<std::uint8_t>(f.slot));
        put_u16(rdram, body_model_list + 2 * static_cast<std::uint32_t>(p), f.model);
        put_u16(rdram, body_colour_list + 2 * static_cast<std::uint32_t>(p), f.colours);
        put_u16(rdram, body_colour_list_1 + 2 * static_cast<std::uint32_t>(p), f.colours + choice_colours_step);
        tvn2::sb(rdram, tvn2::part_kinds + f.slot, 1);
    }
    // Choice 1 (character 2's record) names the same models in its own colours.
    tvn2::sw(rdram, tvn2::body_models, body_model_list);
    tvn2::sw(rdram, tvn2::body_images, body_colour_list);
    tvn2::sw(rdram, tvn2::body_models + 4, body_model_list);
    tvn2::sw(rdram, tvn2::body_images + 4, body_colour_list_1);
    // Every model at its own size; a body part's centre the mean of its vertices.
    tvn2::sdf(rdram, tvn2::scale_factor_base, 1.0);
    tvn2::sdf(rdram, tvn2::body_measure_unit, 1.0);
    // Layers of kind-1 records by draw byte: the ring's 4 and the ropes' 1 and 2 after the arena,
    // the 5 of a side the camera looks at last, the 0 of a side facing away first.
    const std::uint8_t layers[8] = {0, 4, 4, 3, 4, 5, 6, 7};
    for (std::uint32_t k = 0; k < 8; ++k) {
        tvn2::sb(rdram, tvn2::layer_remap_table + k, layers[k]);
    }
    for (const DisplayLimit& l : display_limits) {
        tvn2::sdf(rdram, l.at, l.value);
    }
    for (std::uint32_t q = 0; q < 4; ++q) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            tvn2::swf(rdram, tvn2::rope_table::facing_points_a + 12 * q + 4 * k, side_points[q].first[k]);
            tvn2::swf(rdram, tvn2::rope_table::facing_points_b + 12 * q + 4 * k, side_points[q].second[k]);
        }
    }
    // The ring as every variant's middle part, the hall floor's quarters on its fixed part nodes.
    for (std::size_t i = 0; i < std::size(ring_parts); ++i) {
        put_u16(rdram, ring_model_list + 2 * static_cast<std::uint32_t>(i), ring_parts[i].model);
        put_u16(rdram, ring_texture_list + 2 * static_cast<std::uint32_t>(i), ring_parts[i].texture);
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        tvn2::sb(rdram, hall_counts + k, 1);
        put_u16(rdram, hall_model_list + 2 * k, hall_floor_parts[k].model);
        put_u16(rdram, hall_texture_list + 2 * k, hall_floor_parts[k].texture);
        tvn2::sw(rdram, hall_model_lists + 4 * k, hall_model_list + 2 * k);
        tvn2::sw(rdram, hall_texture_lists + 4 * k, hall_texture_list + 2 * k);
    }
    for (std::uint32_t v = 0; v < ring_variants; ++v) {
        tvn2::sw(rdram, at::middle_models + 4 * v, ring_model_list);
        tvn2::sw(rdram, at::middle_textures + 4 * v, ring_texture_list);
        put_u16(rdram, at::middle_counts + 2 * v, static_cast<std::uint32_t>(std::size(ring_parts)));
        tvn2::sw(rdram, at::ab_counts + 4 * v, hall_counts);
        tvn2::sw(rdram, at::ab_models + 4 * v, hall_model_lists);
        tvn2::sw(rdram, at::a_textures + 4 * v, hall_texture_lists);
        tvn2::sw(rdram, at::b_textures + 4 * v, hall_texture_lists);
    }
}

} // namespace

std::map<std::uint32_t, std::vector<std::uint8_t>> demo_scene_files() {
    SceneFiles files;
    add_figure_files(files);
    add_ring_files(files);
    return files.take();
}

void put_demo_scene(ScratchMemory& memory, std::vector<std::uint8_t>& main_data,
                    std::map<std::uint32_t, std::vector<std::uint8_t>>& files) {
    memory.clear();
    put_scene_data(memory.rdram());
    memory.expect_only({{main_data_start, main_data_end}}, "the demo scene");
    merge_main_data(main_data, memory.take(main_data_start, main_data_end - main_data_start), "the demo scene",
                    replaced);
    for (auto& [n, file] : demo_scene_files()) {
        if (!files.emplace(n, std::move(file)).second) {
            throw std::runtime_error("the demo scene's asset file " + std::to_string(n) + " is taken");
        }
    }
}

} // namespace tvn2_cartridge::detail
