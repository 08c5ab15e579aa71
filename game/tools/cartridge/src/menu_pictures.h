// The menus' pictures and shapes on the synthetic cartridge. The title and start screens' nodes
// are pictures, drawn by the node renderer's image path (a node kind with no drawer of its own)
// from an image file of the generator's own, over the rectangle of their shape's points 2 and 3.
// The other screens' drawers show the panel image and the markers' strip over the node shapes
// given here, seen through the menus' camera.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace tvn2_cartridge::detail {

// The image file the pictures show: a 32 x 32 4-bit image over a palette of 16 opaque colours.
inline constexpr std::uint32_t menu_picture_file = 120;
// The node kind of the pictures (the title and start screens' nodes, menu_screens.h).
inline constexpr std::uint16_t menu_picture_kind = 0x0100;
// The panel image (32 x 32, 4-bit): the file of the node drawers' panels, and the two button
// images of the glyph buttons, which load it by the same key; the node kind that shows it alone.
inline constexpr std::uint32_t menu_panel_file = 121;
inline constexpr std::uint32_t glyph_button_file = 49, template_button_file = 50;
inline constexpr std::uint16_t menu_panel_kind = 0x0101;
// The node shapes: 0 the pictures' (and the glyph buttons'), 1 the option rows', 2 a caption's
// wide panel, 3 a caption's narrow one (a button in a row of five).
inline constexpr std::uint8_t menu_row_shape = 1;
// The option rows' shape is drawn at menu_row_zoom times their nodes' scale: a row opened for
// editing is drawn at the open scale 1280 (about 8.7 times a row's 40 screen units), and in the
// smaller units it shows whole on the screen, a little larger than the rows beside it.
inline constexpr std::int16_t menu_row_zoom = 8;
inline constexpr std::uint8_t menu_caption_shape = 2;
inline constexpr std::uint8_t menu_button_shape = 3;
inline constexpr std::uint8_t menu_picture_cell_shape = 4; // a cell-grid node's single picture
inline constexpr std::uint8_t menu_marker_shape = 5;       // a slot marker, one 32 x 24 cell
inline constexpr std::uint8_t menu_tile_shape = 6;         // a name tile of the picks' group node
inline constexpr std::uint8_t menu_member_shape = 7;       // a member's glyph button on the picks
// The points of shapes 6 and 3-5, between the menu screens' descriptors and their texts
// (menu_screens.h), at places of the image's own choosing.
inline constexpr std::uint32_t menu_tile_points_at = 0x8016DC70u;
inline constexpr std::uint32_t menu_button_points_at = 0x8016DCA0u;
// Shape 7's four points, the last of the space the menu screens' descriptors may take.
inline constexpr std::uint32_t menu_member_points_at = menu_tile_points_at - 0x20;
// The name tiles' strip (asset 0x46, which the name tile drawer loads by number): 128 x 16 texels,
// a left cap (0-15), the middle (15-111) and a right cap (111-127).
inline constexpr std::uint32_t menu_tile_strip_file = 0x46;
inline constexpr std::uint32_t menu_shape_points_end = 0x8016DD00u;
// The slot markers' picture strip: 32 x 24 cells, "CPU" (cell 0) and "1P" to "4P" (cells 1-4).
inline constexpr std::uint32_t menu_marker_file = 16;

// The menus' camera stands at z = -menu_camera_distance; the nodes are seen as if their plane lay
// at z = -900 (measured on the screen: with the camera at -1200 a node unit is 1/240 of the
// screen's width). The screens' places and scales are given in those screen units (about 240 x 168
// on screen, y downward) and grow with the camera's distance when they are written.
inline constexpr std::int32_t menu_camera_distance = 2000;
inline constexpr std::int32_t menu_plane_z = -900;
constexpr std::int32_t menu_plane_units(std::int32_t v) {
    return v * (menu_camera_distance + menu_plane_z) / (1200 + menu_plane_z);
}

// Adds the picture's and the panel's image files to the asset files.
void add_menu_picture_file(std::map<std::uint32_t, std::vector<std::uint8_t>>& files);

// Sub-overlay B's data for the pictures: their shape (the point lists and the shape's own list,
// which draws the quad the image path loads), the image kind's key and the menus' camera path.
void put_menu_pictures(std::uint8_t* rdram);

// Sub-overlay A's data for its power-on scenes: overlay set 0 shows the image file as a band across
// the screen (node 0's item; the record sits in the set table's eighth set, which no scene uses).
void put_power_on_picture(std::uint8_t* rdram);

} // namespace tvn2_cartridge::detail
