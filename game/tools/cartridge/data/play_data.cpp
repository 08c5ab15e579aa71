// The play overlay's constants and tables of the synthetic cartridge and the play tests.
#include "tvn2_cartridge_data/play_data.h"

#include "tvn2/engine.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/camera_record.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2/play/screen.h"
#include "tvn2/scene.h"
#include "tvn2/slot_display.h"
#include "tvn2/text.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"

#include <utility>

namespace tvn2_testing {

using namespace tvn2;
using namespace tvn2::play;

namespace {
// The curved approach's length table has an entry for each 113 units of its turn, up to half a
// turn (2048 / 113 = 18).
constexpr std::uint32_t path_length_entries = 19;
} // namespace

void put_play_constants(std::uint8_t* rdram, const LocomotionThresholds& t) {
    tvn2_test::put_sdk_math_constants(rdram);
    for (const std::uint32_t at : {atan_constants, heading_pos_constants, heading_neg_constants}) {
        sdf(rdram, at, 1.0);
        sdf(rdram, at + 8, -1.0);
        sdf(rdram, at + 16, pi / 2);
        sdf(rdram, at + 24, -pi / 2);
    }
    sdf(rdram, heading_pos_quadrant, pi / 2);
    sdf(rdram, heading_neg_quadrant, pi / 2);
    sdf(rdram, tvn2::slot_table::centre_limit, ring_half_width);

    namespace f = angle_factor;
    for (const std::uint32_t at : {f::units_to_radians, f::offset_from_heading, f::rotated_placement}) {
        sdf(rdram, at, radians_per_unit);
    }
    for (const std::uint32_t at :
         {f::radians_to_units, f::vector_heading, f::vector_polar, f::heading_record, f::heading_between,
          f::vertical_xy, f::vertical_yz, f::reach_record, f::vertical_reach, f::facing_code}) {
        sdf(rdram, at, units_per_radian);
    }
    namespace e = ellipse_constant;
    sdf(rdram, e::units_to_radians, radians_per_unit);
    sdf(rdram, e::unit_term, 1.0);
    sdf(rdram, e::radians_to_units, units_per_radian);
    sdf(rdram, e::length_factor, 0.5);
    sdf(rdram, e::short_threshold, 29.7);
    sdf(rdram, e::anchor_fraction, 0.5);
    sdf(rdram, e::fit_units_to_radians, radians_per_unit);

    const double look[10] = {degrees_per_unit, 8.0, -8.0, 67.5, -67.5, degrees_per_unit, 4.0, -4.0, 30.0, -30.0};
    for (int n = 1; n <= 10; ++n) {
        sdf(rdram, look_constant(n), look[n - 1]);
    }
    const double loco[9] = {t.hurt_mode2, t.hurt_mode3, t.centre_line, t.hurt_mode0, t.near_mode0,
                            t.far_mode0,  t.hurt_mode1, t.near_mode1,  t.far_mode1};
    for (int n = 11; n <= 19; ++n) {
        sdf(rdram, locomotion_constant(n), loco[n - 11]);
    }
    const std::int32_t sides[4] = {0, 1024, -2048, -1024};
    for (std::uint32_t k = 0; k < 4; ++k) {
        sw(rdram, ring_side_headings + 4 * k, static_cast<std::uint32_t>(sides[k]));
    }
    // Command positions 0-7 and "any other button" (entry 8), outside the direction bits.
    const std::uint16_t commands[9] = {0x8000, 0x4000, 0x2000, 0x0020, 0x0010, 0x0008, 0x0004, 0x0002, 0x0001};
    for (std::uint32_t i = 0; i < 9; ++i) {
        sh(rdram, command_bit_table + 2 * i, commands[i]);
    }
    sb(rdram, pause::close_switch, 1);
}

void put_camera_constants(std::uint8_t* rdram) {
    namespace cam = tvn2::play::camera;
    sdf(rdram, cam::k_roll_easing, 0.25);
    const double group_constants[] = {0.5, 1.0, 0.05, 1e9, 1e9, 0.1, 1e9, 1e9, 1e9, 1e9, -1e9, 1.0};
    for (std::uint32_t i = 0; i < 12; ++i) {
        sdf(rdram, cam::group::k_centre + 8 * i, group_constants[i]);
    }
    const std::pair<std::uint32_t, double> pair_constants[] = {
        {0x988, 1.0},    {0x990, 1.0},    {0x998, 0.5},  {0x9A0, 50.0},   {0x9A8, 30.0},   {0x9B0, -1e9},
        {0x9B8, 200.0},  {0x9C0, 400.0},  {0x9C8, 0.05}, {0x9D0, 0.1},    {0x9D8, 1e9},    {0xA28, 0.8},
        {0xA30, 1e9},    {0xA38, 1e9},    {0xA40, -1e9}, {0xA48, 1.0},    {0xA50, 2 * pi}, {0xA58, 2 * pi},
        {0xA60, 2 * pi}, {0xA68, 2 * pi}, {0xA70, pi},   {0xA78, 2 * pi}, {0xA80, -pi},    {0xA88, 2 * pi},
        {0xA90, 1e9},    {0xA98, 0.9},    {0xAA0, 0.5}};
    for (const auto& [low, v] : pair_constants) {
        sdf(rdram, cam::pair::k(low), v);
    }
    const std::pair<std::uint32_t, double> sequence_constants[] = {
        {0xAD8, 0.0},    {0xAE0, 1.0},    {0xAE8, 0.0}, {0xAF0, 2 * pi}, {0xAF8, 2 * pi}, {0xB00, pi / 180},
        {0xB08, 2 * pi}, {0xB10, 2 * pi}, {0xBB0, 1.0}, {0xBB8, 2 * pi}, {0xBC0, 2 * pi}, {0xBE0, 1.0},
        {0xBE8, pi},     {0xBF0, 2 * pi}, {0xBF8, -pi}, {0xC00, 2 * pi}, {0xC08, 0.5},    {0xC10, -1e9},
        {0xC20, 1e9},    {0xC28, 1e9},    {0xC30, 1e9}};
    for (const auto& [low, v] : sequence_constants) {
        sdf(rdram, cam::sequence::k(low), v);
    }
    for (std::uint32_t j = 0; j < 6; ++j) {
        sdf(rdram, cam::group::k_easing + 8 * j, 0.5);
        sdf(rdram, cam::pair::k(0xAA8 + 8 * j), 0.5);
        sdf(rdram, cam::sequence::k(0xC38 + 8 * j), 0.5);
    }
    for (std::uint32_t n = 20; n <= 36; ++n) {
        sh(rdram, cam::sequence::distances + 2 * n, 300);
        sh(rdram, cam::sequence::heights + 2 * n, 200);
    }
    sb(rdram, cam::sequence::quarter_bytes, 1); // rotation 0: a quarter turn
}

void put_ring_motion_constants(std::uint8_t* rdram, const RingMotionConstants& c) {
    for (int n = 20; n <= 26; ++n) {
        sdf(rdram, path_constant(n), c.path[n - 20]);
    }
    for (std::uint32_t s = 0; s < path_length_entries; ++s) {
        swf(rdram, path_length_table + 4 * s, c.path_length_factor);
    }
    sdf(rdram, walk_c27, c.diagonal);
    sdf(rdram, walk_c28, c.slow);
    sdf(rdram, walk_c29, c.pushing);
    sdf(rdram, zone_lower_margin, c.zone_lower_margin);
    sdf(rdram, zone_upper_margin, c.zone_upper_margin);
    sdf(rdram, zone_half_factor, c.zone_half_factor);
    sdf(rdram, zone13_z_threshold, c.zone13_z_threshold);
    sdf(rdram, contact_margin, c.contact_margin);
    sdf(rdram, no_contact_marker, c.no_contact_marker);
    for (std::uint32_t i = 0; i < 4; ++i) {
        swf(rdram, push_divisor_table + 4 * i, c.push_divisors[i]);
    }
    namespace back = tvn2::play::return_to_play;
    for (std::uint32_t h = 0; h < 2; ++h) {
        sw(rdram, back::low_headings + 4 * h, static_cast<std::uint32_t>(c.return_low_headings[h]));
        sw(rdram, back::high_headings + 4 * h, static_cast<std::uint32_t>(c.return_high_headings[h]));
        sw(rdram, back::side_masks + 4 * h, c.return_side_masks[h]);
        sw(rdram, back::sides + 4 * h, static_cast<std::uint32_t>(c.return_sides[h]));
        sw(rdram, back::point_masks + 4 * h, c.return_point_masks[h]);
    }
    sdf(rdram, back::near_limit, c.return_near_limit);
    sdf(rdram, back::far_z, c.return_far_z);
    sdf(rdram, back::high_z, c.return_high_z);
    namespace rc = tvn2::play::ring_constant;
    namespace fs = tvn2::play::finish_speed;
    for (const std::uint32_t at :
         {rc::c0, rc::c2, rc::c4, rc::c6, rc::c8, fs::b37c, fs::b670, fs::b928, fs::bb98, fs::bdfc}) {
        sdf(rdram, at, c.ramp_multiplier);
        sdf(rdram, at + 8, c.ramp_base);
    }
    sdf(rdram, rc::c10, c.class7_walk_limits[0]);
    sdf(rdram, rc::c11, c.class7_walk_limits[1]);
}

void put_ring_zones(std::uint8_t* rdram) {
    // The routines fix the ring's lines: the zone change from the ring sets a participant down on
    // the ring side (height class 3) at 173 across its side (and the knock-over one at 174), and
    // every routine that stands one on the ring side puts it on the side line 265 (the settle's
    // snap, the ring-side placements and moves, the zone change from there down to the floor).
    // The image's animations carry no body across the ropes, as the game's zone changes do, so
    // the zones are drawn around where those routines leave a participant:
    //  - the ring (class 1, zone 0): the square of half-width 250;
    //  - the ring side (class 3, zones 7-10 by quarter 0 +z, 1 +x, 2 -z, 3 -x): the band between
    //    the line 173, where the zone change from the ring lands, and the side line 265, along the
    //    whole side. A push toward the ring meets its inner line, where C-up climbs back in (the
    //    zone return, 120) and A strikes at one in the ring; a push outward meets the side line,
    //    where C-up steps down to the floor (119). On the ring's square a participant on the ring
    //    side walked about the whole ring at its pace and never met a line to climb back at;
    //  - the floor (class 2, zones 3-6): the square that holds a body standing at the farthest
    //    point a routine sets one down on the floor, the return to play's 528 out along an axis
    //    (farthest_floor_point: the drive edge test's outer band drives a pair to 488, the fetch of
    //    an object leaves one 473 out past its side, the glide-in sets one down 345 out along its
    //    side's axis, the zone change from the ring side on the side line 265; a body's box
    //    reaches 10 past its centre). A narrower floor pulled a participant such a routine had
    //    just set down back toward the ring in every walking step it took, so one standing there
    //    stood off its zone on every frame that skipped the walk (a target switch returns before
    //    it). The floor takes in the ring, as no animation here changes a participant's class on
    //    leaving it: the zone change and the zone return move it with the class they borrow.
    //    Each floor zone's mask is the side on which it meets the ring: the bits from its side
    //    toward the centre, which the motion step reports for one standing there, so that C-up
    //    toward the ring returns from the floor (120), as the computer's return presses it;
    //  - zone 13 (no class of the three, class 7 among them), the special match's floor at side 0
    //    (14, 15) and the zones nothing selects (1, 2, 11, 12): the ring's square, as before.
    constexpr float ring = 250.0f, landing = 173.0f, side = 265.0f, floor = farthest_floor_point + 10.0f;
    struct Box {
        float z_max, x_max, z_min, x_min;
    };
    const Box ring_side[4] = {{side, side, landing, -side},
                              {side, side, -side, landing},
                              {-landing, side, -side, -side},
                              {side, -landing, -side, -side}};
    for (std::uint32_t zone = 0; zone < 16; ++zone) {
        Box b{ring, ring, -ring, -ring};
        if (zone >= 3 && zone <= 6) {
            b = {floor, floor, -floor, -floor};
            sw(rdram, ring_zone_masks + 4 * zone, toward_centre_bits[zone - 3]);
        } else if (zone >= 7 && zone <= 10) {
            b = ring_side[zone - 7];
        }
        const std::uint32_t e = ring_zone_table + 16 * zone;
        swf(rdram, e, b.z_max);
        swf(rdram, e + 4, b.x_max);
        swf(rdram, e + 8, b.z_min);
        swf(rdram, e + 12, b.x_min);
    }
}

void put_empty_move_lists(std::uint8_t* rdram) {
    for (const std::uint32_t list : {fixed_move_list, derived_move_list, special_flag_list, availability_flag_list}) {
        sh(rdram, list, 0xFFFF);
    }
    for (std::uint32_t i = 0; i < 3; ++i) {
        sw(rdram, tvn2::slot_descriptor_lists + 4 * i, fixed_move_list);
    }
}

void put_ai_command_table(std::uint8_t* rdram, std::uint32_t handler) {
    for (std::int32_t c = 0; c < tvn2::play::ai::command_count; ++c) {
        sw(rdram, tvn2::play::ai::command_table + 4u * static_cast<std::uint32_t>(c), handler);
    }
}

} // namespace tvn2_testing
