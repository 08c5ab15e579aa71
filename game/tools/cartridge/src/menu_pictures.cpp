#include "menu_pictures.h"

#include "support/menu_fixture.h"

#include "tvn2/frontend_stage.h"
#include "tvn2/menu.h"
#include "tvn2/subovl_a.h"

namespace tvn2_cartridge::detail {
namespace {

// The shape's own list, then its point lists.
constexpr std::uint32_t shape_list_at = 0x8016D100u;
constexpr std::uint32_t shape_points_at = 0x8016D120u;
constexpr std::uint16_t picture_size = 32;
// The camera path's one transition: its track record and the tracks' keys.
constexpr std::uint32_t camera_record_at = 0x8016D180u;
constexpr std::uint32_t camera_keys_at = 0x8016D1A0u;
// Where the menus' camera stands: on the z axis before the nodes' plane, looking along +z at it
// (angles 0), far enough for the pictures to fill about a third of the screen.
constexpr std::int16_t camera_track_values[6] = {0, 213, -1200, 0, 0, 0};

void put_be16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

// RGBA 5551 of 8-bit channels, opaque.
std::uint16_t rgba5551(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | 1);
}

} // namespace

void add_menu_picture_file(std::map<std::uint32_t, std::vector<std::uint8_t>>& files) {
    std::vector<std::uint8_t> b(16, 0);
    b[4] = 0;
    b[5] = picture_size;
    b[7] = picture_size;
    b[8] = 4;
    b[11] = 16;
    // A ramp from deep blue to yellow, then a ramp of greys.
    for (std::uint32_t i = 0; i < 8; ++i) {
        put_be16(b, rgba5551(32 * i + 16, 24 * i + 32, 224 - 24 * i));
    }
    for (std::uint32_t i = 0; i < 8; ++i) {
        put_be16(b, rgba5551(32 * i + 24, 32 * i + 24, 32 * i + 24));
    }
    // Diagonal bands of the 16 colours, two texels a byte.
    for (std::uint32_t y = 0; y < picture_size; ++y) {
        for (std::uint32_t x = 0; x < picture_size; x += 2) {
            const std::uint32_t a = ((x + y) / 4) & 15u;
            const std::uint32_t c = ((x + 1 + y) / 4) & 15u;
            b.push_back(static_cast<std::uint8_t>(a << 4 | c));
        }
    }
    files[menu_picture_file] = std::move(b);
}

void put_menu_pictures(std::uint8_t* rdram) {
    tvn2_test::MenuTables tables(rdram);
    // The shape's own list: the quad of slots 0-3 that the image path has just loaded.
    tvn2::sw(rdram, shape_list_at, 0x07000206u);
    tvn2::sw(rdram, shape_list_at + 4, 0x00000604u);
    tvn2::sw(rdram, shape_list_at + 8, 0xDF000000u);
    tvn2::sw(rdram, shape_list_at + 12, 0);
    // Shape 0: points 0-1 the inner rectangle, 2-3 the drawn one (the image gives the texture
    // coordinates).
    const std::int16_t points[4][4] = {{-40, -30, 0, 0}, {40, 30, 0, 0}, {-48, -36, 0, 0}, {48, 36, 0, 0}};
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
