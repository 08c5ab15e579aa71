// The participants' figure on the cartridge: its skeleton (which bone carries which body part, the
// joint each part turns about, the bone whose matrix places it), the poses of its animations and
// the colours of the two characters' figures. The scene builder makes the parts' model files from
// the boxes here; the play data writes the skeleton tables and one animation file per id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tvn2_cartridge::detail {

// A box of model units at scale 2 (file units: vertex = 2 x file value).
struct FigureBox {
    int lo[3], hi[3];
};

// Which colour of a character's figure a part takes.
enum class FigureColour { shirt, sleeves, skin, trunks, legs };

// A body part on its bone. The bone number is also the part slot of the body list: the node tree
// chains the bone parts only up to the first slot without one, so bones 1..7 all carry a part.
// Bone 1 is the torso, by whose centre the match places a participant (joint 1) and which a strike
// reaches and is reached by (its radius is the box's larger extent), as before the figure had limbs;
// bone 5 is the head (joint 5, the look point and the other point a strike reaches).
struct FigureBone {
    std::uint32_t bone;
    std::int8_t joint_x, joint_y; // the point the part turns about, model units
    std::uint8_t attach;          // 0: placed by the animation's translation; b: by bone b's matrix
    FigureBox box;                // where the part lies in model space (the head's: see figure.cpp)
    FigureColour colour;
};
inline constexpr std::size_t figure_bone_count = 7;
extern const FigureBone figure_bones[figure_bone_count];

// The two characters' colours (RGB, the lit shade; the sides take 7/8 and 13/16 of it): the body
// list of choice 0 (the player's character in the image's one-on-one match, character 1) and of
// choice 1 (character 2, the computer's), each by FigureColour.
struct FigureRgb {
    std::uint8_t r, g, b;
};
inline constexpr std::size_t figure_choices = 2;
extern const FigureRgb figure_colours[figure_choices][5];

// Writes the skeleton tables of the main segment (bone order, joints, attach bones, classes).
void put_figure_skeleton(std::uint8_t* rdram);

// The frame records of animation `id`: one for every two of its `frames` frames and one more,
// which its last (odd) frame is decoded from.
std::vector<std::vector<std::uint8_t>> figure_animation_records(std::int32_t id, std::int16_t frames);

} // namespace tvn2_cartridge::detail
