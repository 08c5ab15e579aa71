// The participants' figure: skeleton, poses and colours (see figure.h). Values are synthetic,
// chosen for what the routines read and for what a player should see:
// - bones 1-7 carry the torso, the two legs, the trunks, the head and the two arms; bones 8-19
//   carry nothing. The torso is placed by the animation (its hip joint at height 60); every other
//   part hangs from the torso's matrix, so a translation of the torso carries the whole figure;
// - a bone turns its part about its joint: the shoulders, the hips, the neck. A part hanging from
//   a joint swings forward (toward model -z, which the placement turns to the participant's heading)
//   for a positive x angle;
// - the head's bone always holds a turn of 180 degrees about z, which the pose update also gives
//   it whenever it turns the head toward the opponent (the look angles write z = 180): its box is
//   built upside down below the neck, so that the turn stands it upright above it;
// - the torso never turns, and the animations the reach probe poses (the moves' doer animation on
//   its first two frames) keep it where it stands, so the probe, the joint radii and the strikes
//   measure the body as they did before the figure had limbs.
#include "figure.h"

#include "tvn2_cartridge_data/animation_files.h"

#include "tvn2/engine.h"
#include "tvn2/guest_abi.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tvn2_cartridge::detail {

const FigureBone figure_bones[figure_bone_count] = {
    {1, 0, 60, 0, {{-16, 30, -9}, {16, 58, 9}}, FigureColour::shirt},       // torso, about the hips
    {2, 14, 58, 1, {{3, 0, -6}, {11, 29, 6}}, FigureColour::legs},          // left leg
    {3, -14, 58, 1, {{-11, 0, -6}, {-3, 29, 6}}, FigureColour::legs},       // right leg
    {4, 0, 60, 1, {{-13, 25, -8}, {13, 33, 8}}, FigureColour::trunks},      // trunks over the hips
    {5, 0, 118, 1, {{-8, 42, -8}, {8, 58, 8}}, FigureColour::skin},         // head (upside down, see above)
    {6, 40, 112, 1, {{17, 34, -5}, {23, 57, 5}}, FigureColour::sleeves},    // left arm, about the shoulder
    {7, -40, 112, 1, {{-23, 34, -5}, {-17, 57, 5}}, FigureColour::sleeves}, // right arm
};

// Choice 0, the player's character: an orange shirt with yellow sleeves, dark trunks and blue-grey
// legs. Choice 1, the computer's: a green shirt with bare arms, white trunks and dark grey legs. Both
// shirts and the player's sleeves are colours that nothing else in the ring has, so a window
// read-back can find each figure and the player's arms.
const FigureRgb figure_colours[figure_choices][5] = {
    {{240, 120, 32}, {248, 216, 48}, {232, 184, 144}, {40, 40, 48}, {88, 88, 152}},
    {{48, 176, 80}, {232, 184, 144}, {232, 184, 144}, {232, 232, 232}, {64, 64, 72}},
};

void put_figure_skeleton(std::uint8_t* rdram) {
    for (std::uint32_t b = 1; b <= tvn2::bone_count; ++b) {
        tvn2::sb(rdram, tvn2::bone_order + b, static_cast<std::uint8_t>(b)); // the torso first
        tvn2::sb(rdram, tvn2::bone_classes + b, 0xFF);
    }
    for (const FigureBone& f : figure_bones) {
        tvn2::sb(rdram, tvn2::bone_joints + 2 * f.bone, static_cast<std::uint8_t>(f.joint_x));
        tvn2::sb(rdram, tvn2::bone_joints + 2 * f.bone + 1, static_cast<std::uint8_t>(f.joint_y));
        tvn2::sb(rdram, tvn2::bone_attach + f.bone, f.attach);
    }
}

namespace {

constexpr int hip_height = 60;
constexpr float head_turn = 180.0f;

struct Turn {
    float x = 0, y = 0, z = 0; // degrees
};

// A pose: the turns of bones 1-7 (index = bone) and how far the torso has moved forward.
struct Pose {
    std::array<Turn, figure_bone_count + 1> bone{};
    int forward = 0;
};

constexpr std::uint32_t torso = 1, left_leg = 2, right_leg = 3, head = 5, left_arm = 6, right_arm = 7;

// Both arms `forward` degrees forward, `out` degrees out to the side (negative: in).
void arms(Pose& p, float left_forward, float right_forward, float out) {
    p.bone[left_arm] = {left_forward, 0, out};
    p.bone[right_arm] = {right_forward, 0, -out};
}

// The guard: both arms raised before the body, `lift` more with the stance's breath.
Pose stance(float lift = 0) {
    Pose p;
    arms(p, 30 + lift, 30 + lift, 8);
    p.bone[left_leg].z = 4;
    p.bone[right_leg].z = -4;
    return p;
}

// A step: the legs `swing` degrees apart forward and back, the arms against them.
Pose step(float swing) {
    Pose p;
    p.bone[left_leg].x = swing;
    p.bone[right_leg].x = -swing;
    arms(p, 25 - swing, 25 + swing, 6);
    return p;
}

// The strike: the right arm straight at the opponent, the left one following, the body `forward`.
Pose punch(float right, float left, int forward) {
    Pose p;
    arms(p, left, right, 0);
    p.bone[head].x = -8;
    p.forward = forward;
    return p;
}

// Struck: the head thrown back, the arms flung back and out.
Pose recoil(float k) {
    Pose p;
    p.bone[head].x = 28 * k;
    arms(p, -25 * k, -25 * k, 10 + 30 * k);
    p.bone[left_leg].x = 10 * k;
    return p;
}

// Taking hold: both arms forward and in, about the opponent's body, the body `forward`.
Pose grip(int forward) {
    Pose p;
    arms(p, 82, 82, -10);
    p.bone[head].x = -10;
    p.forward = forward;
    return p;
}

// Held: the head bowed, the arms low before the body, the body `forward` into the holder's grip.
Pose held(int forward) {
    Pose p;
    p.bone[head].x = -30;
    arms(p, 40, 40, 15);
    p.forward = forward;
    return p;
}

std::uint32_t units(float degrees) {
    const long u = std::lround(degrees * 1024.0f / 360.0f);
    return static_cast<std::uint32_t>(((u % 1024) + 1024) % 1024);
}

std::vector<std::uint8_t> record(const Pose& p) {
    using tvn2_testing::BoneEntry;
    std::array<BoneEntry, 19> bones{};
    for (std::uint32_t b = 1; b <= figure_bone_count; ++b) {
        const Turn& t = p.bone[b];
        BoneEntry& e = bones[b - 1];
        e.rx = units(t.x);
        e.ry = units(t.y);
        e.rz = units(b == head ? t.z + head_turn : t.z);
    }
    // The torso's translation: its hips where they stand, moved forward (model -z) by `forward`.
    bones[torso - 1].move = BoneEntry::Move::absolute;
    bones[torso - 1].ty = hip_height;
    bones[torso - 1].tz = -p.forward;
    return tvn2_testing::frame_record(bones);
}

bool within(std::int32_t id, std::int32_t first, std::int32_t last) {
    return id >= first && id <= last;
}

// The five poses of an animation (its frames 0, 2, 4, 6 and the last), by what the play mode
// plays it for. The match plays the moves' animations from 8278 (doer, then receiver, then the
// holds' and their follow-ups' by the move's role), the stands and walks from 6800, the struck
// reactions, the positioning grapples and the falls at their own ids.
std::array<Pose, 5> poses(std::int32_t id) {
    // The stands: the guard with a breath of the arms.
    if (within(id, 6800, 6814)) {
        return {stance(0), stance(6), stance(12), stance(6), stance(0)};
    }
    // The walks, runs, hurt and guarded walks, and the walks while carrying.
    if (within(id, 6815, 6906) || within(id, 6930, 6946) || within(id, 7780, 7817)) {
        return {step(0), step(22), step(0), step(-22), step(0)};
    }
    // The moves' doer animation: the strikes (the directed move lands at its end, in the last
    // pose) and the seizes. The reach probe poses its first two frames: the body stays put there.
    if (id == 8278) {
        return {stance(0), punch(70, 40, 0), punch(92, 75, 12), punch(92, 80, 12), punch(90, 80, 12)};
    }
    // The receiver of a move: taken by the opponent's grip.
    if (id == 8279) {
        return {stance(0), recoil(0.5f), held(0), held(0), held(0)};
    }
    // The hold after the grapple, holder (8280) and held (8281): both bodies come forward into
    // the grip, so that the two figures the grapple placed 150 apart meet (the hold's next
    // animations are started without the root-motion anchor, which would move the participant).
    if (id == 8280) {
        return {grip(0), grip(16), grip(32), grip(32), grip(32)};
    }
    if (id == 8281) {
        return {held(0), held(16), held(32), held(32), held(32)};
    }
    // The struck reactions and the falls.
    if (within(id, 7262, 7309) || within(id, 7838, 7926) || id == 8165 || id == 8139 || id == 8140) {
        return {recoil(0.3f), recoil(1), recoil(1), recoil(0.6f), recoil(0.2f)};
    }
    // The positioning grapples, the grips, the pair moves and the moves' other animations.
    if (within(id, 6907, 6999) || within(id, 7567, 7760) || within(id, 8264, 8271) || id > 8281) {
        return {stance(0), grip(0), grip(0), grip(0), grip(0)};
    }
    return {stance(0), stance(6), stance(12), stance(6), stance(0)};
}

} // namespace

std::vector<std::vector<std::uint8_t>> figure_animation_records(std::int32_t id, std::int16_t frames) {
    const std::array<Pose, 5> p = poses(id);
    const std::size_t count = static_cast<std::size_t>(frames / 2) + 1;
    std::vector<std::vector<std::uint8_t>> out;
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(record(p[std::min(i * (p.size() - 1) / (count - 1), p.size() - 1)]));
    }
    return out;
}

} // namespace tvn2_cartridge::detail
