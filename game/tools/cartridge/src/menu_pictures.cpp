#include "menu_pictures.h"

#include "block_glyphs.h"

#include "tvn2_cartridge_data/menu_tables.h"

#include "tvn2/frontend_stage.h"
#include "tvn2/menu.h"
#include "tvn2/subovl_a.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace tvn2_cartridge::detail {
namespace {

// The shape's own list, then its point lists, at places of the image's own choosing in sub-overlay B's
// data.
constexpr std::uint32_t shape_list_at = 0x8016D100u;
constexpr std::uint32_t shape_points_at = 0x8016D120u;
constexpr std::uint32_t row_points_at = 0x8016D140u;                     // shape 1's six points, to 0x8016D170
constexpr std::uint32_t caption_points_at = 0x8016D1D0u;                 // shape 2's four, to 0x8016D1F0
constexpr std::uint32_t button_points_at = menu_button_points_at;        // shape 3's four
constexpr std::uint32_t cell_points_at = menu_button_points_at + 0x20;   // shape 4's four
constexpr std::uint32_t marker_points_at = menu_button_points_at + 0x40; // shape 5's four
static_assert(marker_points_at + 0x20 == menu_shape_points_end);
static_assert(menu_tile_points_at + 0x30 == menu_button_points_at);
constexpr std::uint16_t picture_size = 32;
// The camera path's one transition: its track record and the tracks' keys (the image's own places).
constexpr std::uint32_t camera_record_at = 0x8016D180u;
constexpr std::uint32_t camera_keys_at = 0x8016D1A0u;
// Where the menus' camera stands: on the z axis before the nodes' plane, looking along +z at it
// (angles 0), far enough back for the figure the pick screens place in front of the plane (about
// 150 before it, low and right) to stand whole on the screen.
constexpr std::int16_t camera_track_values[6] = {0, 213, -menu_camera_distance, 0, 0, 0};

void put_be16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

// RGBA 5551 of 8-bit channels, opaque.
std::uint16_t rgba5551(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | 1);
}

// Node shape `index` without a list of its own: its points at `at`.
template <std::size_t N>
void put_shape(std::uint8_t* rdram, std::uint32_t index, std::uint32_t at, const std::int16_t (&points)[N][4]) {
    const std::uint32_t e = tvn2::menu::node_shape_table + tvn2::menu::node_shape_bytes * index;
    tvn2::sw(rdram, e + 0, 0);
    tvn2::sw(rdram, e + 4, at);
    tvn2::sh(rdram, e + 8, static_cast<std::uint16_t>(N));
    for (std::uint32_t p = 0; p < N; ++p) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            tvn2::sh(rdram, at + 8 * p + 2 * k, static_cast<std::uint16_t>(points[p][k]));
        }
    }
}

// An image file of 4-bit texels, `picture_size` wide and `height` high, with `palette`: texel
// (x, y) takes colour(x, y), two texels a byte.
template <typename Colour>
std::vector<std::uint8_t> ci4_picture(std::uint32_t height, const std::array<std::uint16_t, 16>& palette,
                                      Colour colour) {
    std::vector<std::uint8_t> b(16, 0);
    b[5] = picture_size;
    b[7] = static_cast<std::uint8_t>(height);
    b[8] = 4;
    b[11] = 16;
    for (const std::uint16_t c : palette) {
        put_be16(b, c);
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < picture_size; x += 2) {
            b.push_back(static_cast<std::uint8_t>(colour(x, y) << 4 | colour(x + 1, y)));
        }
    }
    return b;
}

// `first` colours, the rest of the 16 the first of them.
template <std::size_t N> std::array<std::uint16_t, 16> palette_of(const std::uint16_t (&first)[N]) {
    std::array<std::uint16_t, 16> p{};
    for (std::size_t i = 0; i < p.size(); ++i) {
        p[i] = first[i < N ? i : 0];
    }
    return p;
}

} // namespace

void add_menu_picture_file(std::map<std::uint32_t, std::vector<std::uint8_t>>& files) {
    // A ramp from deep blue to yellow, then a ramp of greys, in diagonal bands.
    std::array<std::uint16_t, 16> ramps{};
    for (std::uint32_t i = 0; i < 8; ++i) {
        ramps[i] = rgba5551(32 * i + 16, 24 * i + 32, 224 - 24 * i);
        ramps[8 + i] = rgba5551(32 * i + 24, 32 * i + 24, 32 * i + 24);
    }
    files[menu_picture_file] =
        ci4_picture(picture_size, ramps, [](std::uint32_t x, std::uint32_t y) { return ((x + y) / 4) & 15u; });

    // The panel: a dark blue field inside a light blue border two texels wide. The node drawers'
    // panels, the glyph buttons' two button images and the text nodes' plates show it.
    const std::uint16_t panel_colours[3] = {rgba5551(16, 24, 72), rgba5551(120, 160, 232), rgba5551(40, 56, 120)};
    const std::vector<std::uint8_t> p =
        ci4_picture(picture_size, palette_of(panel_colours), [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
            const std::uint32_t edge = std::min(std::min(x, picture_size - 1 - x), std::min(y, picture_size - 1 - y));
            return edge < 2 ? 1u : edge < 3 ? 2u : 0u;
        });
    for (const std::uint32_t file : {menu_panel_file, glyph_button_file, template_button_file}) {
        if (!files.emplace(file, p).second) {
            throw std::logic_error("the menu panel's asset file is taken");
        }
    }

    // The name tiles' strip: the panel's field with its light border along the top and bottom
    // rows and round the two caps' outer ends, so that a tile looks like the other buttons.
    {
        constexpr std::uint32_t width = 128, height = 16;
        std::vector<std::uint8_t> b(16, 0);
        b[5] = static_cast<std::uint8_t>(width);
        b[7] = static_cast<std::uint8_t>(height);
        b[8] = 4;
        b[11] = 16;
        for (const std::uint16_t c : palette_of(panel_colours)) {
            put_be16(b, c);
        }
        const auto texel = [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
            const std::uint32_t edge = std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y));
            return edge < 2 ? 1u : edge < 3 ? 2u : 0u;
        };
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; x += 2) {
                b.push_back(static_cast<std::uint8_t>(texel(x, y) << 4 | texel(x + 1, y)));
            }
        }
        if (!files.emplace(menu_tile_strip_file, std::move(b)).second) {
            throw std::logic_error("the name tiles' asset file is taken");
        }
    }

    // The markers' strip: on the panel's colours, a border and each cell's label in block glyphs
    // (7 rows, centred).
    constexpr std::uint32_t cell_rows = 24, cells = 5;
    const char* labels[cells] = {"CPU", "1P", "2P", "3P", "4P"};
    const std::uint16_t marker_colours[4] = {rgba5551(16, 24, 72), rgba5551(120, 160, 232), rgba5551(40, 56, 120),
                                             rgba5551(255, 255, 255)};
    const auto marker = [&](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
        const std::uint32_t cy = y % cell_rows;
        const std::string label = labels[y / cell_rows];
        const std::uint32_t width = 6 * static_cast<std::uint32_t>(label.size()) - 1;
        const std::uint32_t left = (picture_size - width) / 2, top = (cell_rows - 7) / 2;
        const std::uint32_t edge = std::min(std::min(x, picture_size - 1 - x), std::min(cy, cell_rows - 1 - cy));
        if (edge < 1) {
            return 1;
        }
        if (cy >= top && cy < top + 7 && x >= left && x < left + width && (x - left) % 6 < 5 &&
            ink(block_glyph(label[(x - left) / 6]), cy - top, (x - left) % 6)) {
            return 3;
        }
        return 0;
    };
    if (!files.emplace(menu_marker_file, ci4_picture(cell_rows * cells, palette_of(marker_colours), marker)).second) {
        throw std::logic_error("the markers' asset file is taken");
    }
}

void put_menu_pictures(std::uint8_t* rdram) {
    tvn2_test::MenuTables tables(rdram);
    // The shape's own list: the quad of slots 0-3 that the image path has just loaded.
    tvn2::sw(rdram, shape_list_at, 0x07000206u);
    tvn2::sw(rdram, shape_list_at + 4, 0x00000604u);
    tvn2::sw(rdram, shape_list_at + 8, 0xDF000000u);
    tvn2::sw(rdram, shape_list_at + 12, 0);
    // Shape 0: points 0-1 the inner rectangle, a text box 80 texels wide across the middle (the
    // captions and the buttons' names), 2-3 the drawn one (the image gives the texture
    // coordinates).
    const std::int16_t points[4][4] = {{-40, -7, 80, 0}, {40, 7, 80, 0}, {-48, -36, 0, 0}, {48, 36, 0, 0}};
    const std::uint32_t shape = tvn2::menu::node_shape_table;
    tvn2::sw(rdram, shape + 0, shape_list_at);
    tvn2::sw(rdram, shape + 4, shape_points_at);
    tvn2::sh(rdram, shape + 8, 4);
    for (std::uint32_t p = 0; p < 4; ++p) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            tvn2::sh(rdram, shape_points_at + 8 * p + 2 * k, static_cast<std::uint16_t>(points[p][k]));
        }
    }
    tables.image_kind(menu_picture_kind, static_cast<std::uint16_t>(menu_picture_file));
    tables.image_kind(menu_panel_kind, static_cast<std::uint16_t>(menu_panel_file));

    // Shape 1, the option rows': point 0-1 the value's text box (right), 2-3 the caption's (left),
    // 4-5 the panel behind both, in units of menu_row_zoom (the texel limits stay). The rows end
    // their own lists, so the shape has no list.
    constexpr std::int16_t z = menu_row_zoom;
    const std::int16_t row_points[6][4] = {{8 / z, -1, 96, 0}, {104 / z, 1, 96, 0},  {-104 / z, -1, 96, 0},
                                           {-8 / z, 1, 96, 0}, {-112 / z, -1, 0, 0}, {112 / z, 1, 0, 0}};
    put_shape(rdram, menu_row_shape, row_points_at, row_points);
    // Shapes 2 and 3, the captions': points 0-1 the text box, 2-3 the panel; a caption ends its
    // own list.
    const std::int16_t caption_points[4][4] = {{-44, -7, 88, 0}, {44, 7, 88, 0}, {-52, -11, 0, 0}, {52, 11, 0, 0}};
    put_shape(rdram, menu_caption_shape, caption_points_at, caption_points);
    const std::int16_t button_points[4][4] = {{-20, -7, 44, 0}, {20, 7, 44, 0}, {-24, -11, 0, 0}, {24, 11, 0, 0}};
    put_shape(rdram, menu_button_shape, button_points_at, button_points);
    // Shape 4: points 0-1 the background (the whole 32 x 32 image, point 1's s and t), 2-3 the
    // text box (point 3's s its width).
    const std::int16_t cell_points[4][4] = {{-52, -11, 0, 0}, {52, 11, 32, 32}, {-44, -7, 0, 0}, {44, 7, 88, 0}};
    put_shape(rdram, menu_picture_cell_shape, cell_points_at, cell_points);
    // Shape 5: points 0-1 a marker cell of 32 x 24 texels at one unit a texel.
    const std::int16_t marker_points[4][4] = {{-16, -12, 0, 0}, {16, 12, 0, 0}, {-16, -12, 0, 0}, {16, 12, 0, 0}};
    put_shape(rdram, menu_marker_shape, marker_points_at, marker_points);
    // Shape 6, a name tile's: points 0-1 the left cap, 1-2 the middle (x from point 1 to point 2, y
    // from point 2 down to point 1), 2-3 the right cap, 4-5 the name's box (88 texels wide), the
    // size of a caption's panel.
    const std::int16_t tile_points[6][4] = {{-52, -11, 0, 0}, {-44, 11, 0, 0},  {44, -11, 0, 0},
                                            {52, 11, 0, 0},   {-44, -7, 88, 0}, {44, 7, 88, 0}};
    put_shape(rdram, menu_tile_shape, menu_tile_points_at, tile_points);
    // Shape 7, a member's glyph button: points 0-1 the name's box, 80 texels wide and as high as
    // the name's text image is drawn elsewhere for its width (in shape 0's box, 14 high, a name
    // stands at less than half its height), 2-3 the button.
    const std::int16_t member_points[4][4] = {{-40, -16, 80, 0}, {40, 16, 80, 0}, {-48, -36, 0, 0}, {48, 36, 0, 0}};
    put_shape(rdram, menu_member_shape, menu_member_points_at, member_points);

    // The camera path: one transition from position 0 to 0 whose six tracks hold one key each,
    // then the entry that ends the table.
    namespace stage = tvn2::frontend::stage;
    tvn2::sw(rdram, tvn2::menu::camera_path, camera_record_at);
    tvn2::sh(rdram, tvn2::menu::camera_path + 4, 0);
    tvn2::sh(rdram, tvn2::menu::camera_path + 6, 0);
    for (std::int32_t t = 0; t < stage::camera_tracks; ++t) {
        const std::uint32_t keys = camera_keys_at + 8u * static_cast<std::uint32_t>(t);
        tvn2::sw(rdram, camera_record_at + 4u * static_cast<std::uint32_t>(t), keys);
        tvn2::sh(rdram, keys, static_cast<std::uint16_t>(camera_track_values[t]));
        tvn2::sh(rdram, keys + 2, 0);
        tvn2::sh(rdram, keys + 4, 0);
        tvn2::sh(rdram, keys + 6, static_cast<std::uint16_t>(stage::track_end_time));
    }
}

void put_power_on_picture(std::uint8_t* rdram) {
    namespace a = tvn2::subovl_a;
    const std::uint32_t record = a::overlay_set_table + a::overlay_set_bytes * 7;
    tvn2::sh(rdram, record + 0x00, static_cast<std::uint16_t>(menu_picture_file)); // resource-cache key
    tvn2::sh(rdram, record + 0x02, picture_size);                                  // texels across
    tvn2::sh(rdram, record + 0x04, picture_size);                                  // rows, drawn as many
    tvn2::sh(rdram, record + 0x06, 104);                                           // y
    tvn2::sh(rdram, record + 0x08, 480);                                           // drawn width
    tvn2::sh(rdram, record + 0x0A, 0x9000); // picture from the resource cache, 4-bit
    tvn2::sw(rdram, a::overlay_set_table, record);
}

} // namespace tvn2_cartridge::detail
