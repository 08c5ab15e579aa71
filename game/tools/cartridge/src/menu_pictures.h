// What the menus' screen 0 shows on the synthetic cartridge: its two nodes are pictures, drawn by
// the node renderer's image path (a node kind with no drawer of its own) from an image file of the
// generator's own, over the rectangle of their shape's points 2 and 3.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace tvn2_cartridge::detail {

// The image file the pictures show: a 32 x 32 4-bit image over a palette of 16 opaque colours.
inline constexpr std::uint32_t menu_picture_file = 120;
// The node kind of the pictures (the title and start screens' nodes, menu_screens.h).
inline constexpr std::uint16_t menu_picture_kind = 0x0100;

// Adds the image file to the asset files.
void add_menu_picture_file(std::map<std::uint32_t, std::vector<std::uint8_t>>& files);

// Sub-overlay B's data for the pictures: their shape (the point lists and the shape's own list,
// which draws the quad the image path loads), the image kind's key and the menus' camera path.
void put_menu_pictures(std::uint8_t* rdram);

// Sub-overlay A's data for its power-on scenes: overlay set 0 shows the image file as a band across
// the screen (node 0's item; the record sits in the set table's eighth set, which no scene uses).
void put_power_on_picture(std::uint8_t* rdram);

} // namespace tvn2_cartridge::detail
