// Writes nominal values of the 3D play overlay's constants at their guest addresses, as the
// overlay's data image holds them, for the synthetic cartridge and the play tests alike: the angle
// conversion doubles, the body-ellipse constants, the look-angle limits C1-C10, the locomotion
// thresholds C11-C19, the ring-side headings, the ring floor's centre limit and a command-bit
// table; the pause-screen byte is set non-zero. Also the cameras' and the ring motion's
// constants, the ring's zones, the empty move lists and the computer's command table.
#pragma once

#include "tvn2/play/helper_data.h"

#include <cstdint>

namespace tvn2_testing {

inline constexpr double pi = 3.14159265358979323846;
inline constexpr double units_per_radian = 4096.0 / (2.0 * pi);
inline constexpr double radians_per_unit = 2.0 * pi / 4096.0;
inline constexpr double degrees_per_unit = 360.0 / 4096.0;
// The ring floor's centre limit: |x| and |z| below it stand on the ring square.
inline constexpr double ring_half_width = 320.0;

// The values written for the locomotion thresholds C11-C19.
struct LocomotionThresholds {
    double hurt_mode2 = 20.0, hurt_mode3 = 20.0, centre_line = 50.0, hurt_mode0 = 20.0, near_mode0 = 60.0,
           far_mode0 = 150.0, hurt_mode1 = 20.0, near_mode1 = 60.0, far_mode1 = 150.0;
};

// Every constant above; also the sine, cosine and arctangent tables of the main segment.
void put_play_constants(std::uint8_t* rdram, const LocomotionThresholds& thresholds = {});

// The cameras' constants and tables: the roll easing; the group camera's; the pair camera's
// (spread factors 1, centre factor 0.5, zoom 2/4 below a spread of 50, 8 below 200, 16 below 400
// and 21 above, no depth correction, no swing); the sequence camera's, its shot distances 300
// and heights 200, rotation 0 a quarter turn. Every easing factor 0.5.
void put_camera_constants(std::uint8_t* rdram);

// The values written for the ring-motion constants: the path constants C20-C26, the walking
// factors C27-C29, the ring-zone box doubles, the contact doubles and the divisors of the gated
// push by index (the push divides the overlap by its divisor, so a zero one would send the
// pushed participant to infinity).
struct RingMotionConstants {
    double path[7] = {0.5, 1.0, 1.0, 1.0, 0.5, -230.0, 230.0}; // C20..C26
    // The curved approach's length factor by its turn (|turn| / 113, entries 0-18): with C21 and
    // C22 at 1.0 the approach takes 1 + factor x the length of its two legs frames, so 0.25 goes
    // round the path at about the walking speed of 4 a frame, whatever the turn. A factor of 0
    // makes the step infinite: the approach (the grapples, the positioning pairs, the side
    // changes, the glides) then puts the participant at its end within two frames, from as far
    // as its start lies.
    float path_length_factor = 0.25f;
    double diagonal = 0.5, slow = 0.25, pushing = 1.0; // C27, C28, C29
    double zone_lower_margin = -10.0, zone_upper_margin = 10.0, zone_half_factor = 0.5, zone13_z_threshold = -1000.0;
    double contact_margin = 10.0, no_contact_marker = -1.0;
    float push_divisors[4] = {1.0f, 2.0f, 2.0f, 4.0f};
    // The return to play, for the ring of put_ring_zones: posture 0x40's zones are the ring's
    // square of half-width 250 (the motion step holds a joint point 10 inside it, at 240), posture
    // 0x20's the floor's square, whose edges a body meets at 528 (farthest_floor_point), the
    // farthest of its own points.
    // Slots 0-1 (h = 0) go back to side 0 (+z), slots 2-3 (h = 1) to side 2 (-z): the halves the
    // walk to a side keeps them in. Posture 0x40 walks straight to its side (heading 0 or 2048 on
    // either side of the centre line) and arrives when the motion step holds it at that edge (its
    // out bit above z 240 or below -240); z never passes the far edge 250 inside that ring, and
    // beyond it the walk heads back in. Posture 0x20 walks toward its point on the floor, past
    // the ring's square and at most 528 out (some points lie on the floor's edge), and
    // arrives when the motion step holds it at any edge (the four out bits in the high half, where
    // a floor zone moves every bit but its mask's, the side toward the centre, which a body in that
    // zone never meets); within 20 of the point, about five walking steps, counts as there.
    std::int32_t return_low_headings[2] = {0, 2048}, return_high_headings[2] = {0, 2048};
    std::uint32_t return_side_masks[2] = {0x08000000u, 0x04000000u};
    std::int32_t return_sides[2] = {0, 2};
    std::uint32_t return_point_masks[2] = {0x0F000000u, 0x0F000000u};
    double return_near_limit = 20.0, return_far_z = 250.0, return_high_z = 0.0;
    // The push divisor of the bound and flying moves' speed ramps (C0-C9, five pairs of
    // multiplier and base) and of the placement moves' finish: base + multiplier x the part of
    // the animation left, from 8 where the ramp starts down to the 4 of the handlers' plain push.
    // A zero pair would divide the push by 0 and throw the participant to infinity.
    double ramp_multiplier = 4.0, ramp_base = 4.0;
    // C10 and C11: the x past which the walk along x in height class 7 stops (forward, back),
    // short of the square ring's corners at +-250.
    double class7_walk_limits[2] = {200.0, -200.0};
};

// Every constant above at its guest address.
void put_ring_motion_constants(std::uint8_t* rdram, const RingMotionConstants& constants = {});

// The D-pad bits from each ring side 0-3 (0 +z, 1 +x, 2 -z, 3 -x) toward the centre (up walks
// along +z, right along +x); the motion step reports the same bits for a body held back on a
// limit on that side of it.
inline constexpr std::uint16_t toward_centre_bits[4] = {0x0400, 0x0200, 0x0800, 0x0100};

// The points out on the floor where routines set a participant down, by how far out along an
// axis they lie: the glide-in's landing (func_801447F4), 345 out from the centre along the axis of
// its ring quarter; the fetch of an object (action 147), whose walk ends 473 out past its side;
// the drive edge test's outer band (func_8012E9C0), which drives a pair to 488 on its side's axis;
// and the return to play's points for a participant on the floor (func_80132E2C), 528 out along
// one axis and 310 along the other. The floor reaches to the farthest, so that each routine sets
// its participant down where the floor holds it.
inline constexpr float glide_in_point = 345.0f;
inline constexpr float fetch_point = 473.0f;
inline constexpr float drive_edge_point = 488.0f;
inline constexpr float return_point = 528.0f;
inline constexpr float farthest_floor_point = return_point;

// The ring of the synthetic cartridge and the headless matches: RingZoneTable and the floor's
// RingZoneMasks (play_data.cpp gives each zone and why).
void put_ring_zones(std::uint8_t* rdram);

// The move-set build's lists with no entries: the fixed, derived and flag lists end at once, and
// the three choice lists name the fixed list's end marker.
void put_empty_move_lists(std::uint8_t* rdram);

// The reach probe poses each model on its move's first animation: 8278 with no move tables, and
// the probe list's plain entry is 8278 too.
inline constexpr std::int16_t probe_pose_animation = 8278;

// The computer opponents' command table with every command run by `handler` (the play tests put
// the idle command's handler there, whose decision routine is faked).
void put_ai_command_table(std::uint8_t* rdram, std::uint32_t handler);
inline constexpr std::uint32_t idle_command_handler = 0x8010DF38u;

} // namespace tvn2_testing
