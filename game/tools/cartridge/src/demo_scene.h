// The 3D scene of the attract demo on the cartridge: the ring the arena builder puts in the
// arena's middle part, and the box figure every participant's set-up gives, with the main-segment
// tables that lead the game's real set-up and draw order to them.
#pragma once

#include "scratch_memory.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace tvn2_cartridge::detail {

// The main-segment area of the scene's own lists (inside the synthetic-table area, between the
// resident data's arena helpers and the play data's lists).
inline constexpr std::uint32_t scene_lists_at = 0x8003D600u;
inline constexpr std::uint32_t scene_lists_end = 0x8003D800u;

// The figure: seven box parts on part slots 1-7 of the body list (figure.h: the torso, the legs,
// the trunks, the head and the arms, each on its own bone), each a model file, a palette and an
// image (the set-up loads palette m and image m + 1 for the colour id m). The node tree chains the
// bone parts under the participant's node only up to the first slot without a part. The body list
// of choice 0 (character 1's figure) and of choice 1 (character 2's) name the same models with
// colours of their own: part p of choice c takes the colour id colours + choice_colours_step x c.
struct FigurePart {
    std::uint32_t slot;    // part slot (bone node) 1..19
    std::uint32_t model;   // model file
    std::uint32_t colours; // palette file of choice 0; the image is the next file
};
inline constexpr std::uint32_t choice_colours_step = 100;
inline constexpr FigurePart figure_parts[] = {
    {1, 3000, 3001}, // torso
    {2, 3003, 3004}, // left leg
    {3, 3006, 3007}, // right leg
    {4, 3009, 3010}, // trunks
    {5, 3012, 3013}, // head
    {6, 3015, 3016}, // left arm
    {7, 3018, 3019}, // right arm
};

// The arena's parts. The game draws its model lists without a depth buffer, layer by layer
// (layer 0 first, then the arena's layer 6, then layers 4 and 5), so each part is painted over what
// was drawn before it:
// - the hall floor, in four quarters, one on each of the arena's four fixed part nodes, which the
//   game puts in layer 0 and draws before anything else: a participant that stands beyond the ring
//   on its far side (drawn in layer 0 too, after the floor) is painted over it, and the ring over
//   that participant's legs;
// - the ring, the arena's middle part list (layer 6), drawn in this order: the ring's raised square
//   (floor top at the height 90 the play mode stands its participants on) and its four corner posts.
// Texture t: palette t, image t + 1.
struct RingPart {
    std::uint32_t model;
    std::uint32_t texture;
};
inline constexpr RingPart hall_floor_parts[] = {
    {3040, 3041}, {3054, 3041}, {3055, 3041}, {3056, 3041}, // quarters at -x -z, -x +z, +x +z, +x -z
};
inline constexpr RingPart ring_parts[] = {
    {3043, 3044},                                           // ring square
    {3050, 3047}, {3051, 3047}, {3052, 3047}, {3053, 3047}, // corner posts
};
inline constexpr float ring_floor_height = 90.0f;
inline constexpr float ring_half_width = 255.0f;

// Writes the scene's main-segment data into `main_data` (main_data_start .. main_data_end, the
// other builders' data already in it) and adds its asset files to `files`. The arena's middle
// part of every variant is the ring: those table words replace the arena builder's; any other word
// that another builder wrote must agree, and no file number may be taken. Throws
// std::runtime_error otherwise. `memory` is cleared and left dirty.
void put_demo_scene(ScratchMemory& memory, std::vector<std::uint8_t>& main_data,
                    std::map<std::uint32_t, std::vector<std::uint8_t>>& files);

// The model file, palette and image of each part, as put_demo_scene adds them (for the tests).
std::map<std::uint32_t, std::vector<std::uint8_t>> demo_scene_files();

} // namespace tvn2_cartridge::detail
