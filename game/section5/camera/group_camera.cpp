// 3D play overlay: the group camera. It frames the box that the chosen participants occupy on the
// floor: a wanted eye and target from the box's centre and spread, goals that move only once the
// wanted points drift far enough, and easing of the smoothed camera toward the goals.
//
// With no chosen participant the mean height is 0/0; the comparisons it feeds are then false, so
// the target height goal keeps its previous value.
#include "../play_math.h"
#include "tvn2/play/camera_record.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/screen.h"

#include "quorix/sections.h"

#include <cmath>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::camera;

namespace {

// f is a byte offset into the camera record, so neighbouring floats lie 4 apart.
float at(const std::uint8_t* rdram, std::uint32_t f) {
    return lwf(rdram, record + f);
}
void put(std::uint8_t* rdram, std::uint32_t f, float v) {
    swf(rdram, record + f, v);
}

float distance2d(std::uint8_t* rdram, GuestContext* ctx, float dx, float dz) {
    return game_sqrt(rdram, ctx, dx * dx + dz * dz);
}

} // namespace

// Group camera step: no arguments, no result; updates CameraRecord.
void func_800F08E8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x58);
    const std::uint32_t m = call(rdram, ctx, get_function(camera::routine::camera_mask));
    // Bit i of b chooses slot i. Without rule bit 0x400, mask bits 6-9 are inverted and moved down
    // to bits 0-3: m = 0x040 gives 0x380 >> 6 = 0xE, slots 1 to 3. With it, the mask's low bits
    // are used as they are.
    const std::uint32_t b = (lw(rdram, match_rule_word) & 0x400u) == 0 ? ((m & 0xFFFFu) ^ 0x3C0u) >> 6 : m;
    float min_x = 0.0f, max_x = 0.0f, min_z = 0.0f, max_z = 0.0f, sum_y = 0.0f;
    int n = 0;
    bool chosen[4] = {};
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (lh(rdram, match::selection_ids + 2 * i) < 0 || (b & (1u << i)) == 0) {
            continue;
        }
        chosen[i] = true;
        const float x = lwf(rdram, point(i));
        const float y = lwf(rdram, point(i) + 4);
        const float z = lwf(rdram, point(i) + 8);
        // The first chosen point seeds the box; otherwise the zero starting values would stretch
        // it to the origin.
        if (n == 0) {
            min_x = max_x = x;
            min_z = max_z = z;
        } else {
            min_x = x < min_x ? x : min_x;
            max_x = x > max_x ? x : max_x;
            min_z = z < min_z ? z : min_z;
            max_z = z > max_z ? z : max_z;
        }
        sum_y += y;
        ++n;
    }
    const double k_centre = ldf(rdram, group::k_centre);
    float cx = static_cast<float>(static_cast<double>(min_x + max_x) * k_centre);
    // The points' z has the opposite sign to the camera's working z, so the centre is negated
    // here; ease_and_output negates z again for the output.
    float cz = static_cast<float>(static_cast<double>(-(min_z + max_z)) * k_centre);
    float ty = sum_y / static_cast<float>(n);
    const float sx = static_cast<float>(ldf(rdram, group::k_spread_x) * static_cast<double>(std::fabs(max_x - min_x)));
    const float sz = std::fabs(max_z - min_z);
    float d = static_cast<float>(ldf(rdram, group::k_spread) * static_cast<double>(sx > sz ? sx : sz));
    // Replacing d before the zoom is eased makes the change to the wide view gradual.
    if (static_cast<double>(d) >= ldf(rdram, group::k_overview_spread) &&
        static_cast<double>(cz) >= ldf(rdram, group::k_overview_depth)) {
        ty = 150.0f;
        cx = 0.0f;
        d = 14.0f;
        cz = 0.0f;
    }
    float g = at(rdram, field::zoom);
    // The zoom closes part of its gap to d on each step and persists in the record; everything
    // below uses the eased g, not d.
    g = static_cast<float>(static_cast<double>(g) - ldf(rdram, group::k_zoom_easing) * static_cast<double>(g - d));
    put(rdram, field::zoom, g);

    // At g = 14 with cz = 0 the eye is wanted at height 860 and z 1800.
    float ex = cx, ey = 40.0f * g + 300.0f, ez = cz + 400.0f + 100.0f * g;
    const float tx = cx;
    float tz = cz;
    bool deep = false;
    for (std::uint32_t i = 0; i < 4 && !deep; ++i) {
        // Each slot has its own depth limit, an 8-byte double; a non-zero height offset rules a
        // slot out.
        deep = chosen[i] && lwf(rdram, model(i) + model_field::height_offset) == 0.0f &&
               static_cast<double>(lwf(rdram, point(i) + 8)) >= ldf(rdram, group::k_depth_limits + 8 * i);
    }
    if (deep) {
        bool front = false;
        for (std::uint32_t i = 0; i < 4; ++i) {
            front = front || static_cast<double>(lwf(rdram, point(i) + 8)) <= ldf(rdram, group::k_front_row);
        }
        if (front) {
            tz = static_cast<float>(ldf(rdram, group::k_depth_factor) * static_cast<double>(tz + 50.0f));
            ey = ey + 200.0f;
            ez = ez - 200.0f;
        }
    }
    // The target height is left out because it has its own threshold below.
    const auto store_goals = [&] {
        put(rdram, field::goal_eye, ex);
        put(rdram, field::goal_eye + 4, ey);
        put(rdram, field::goal_eye + 8, ez);
        put(rdram, field::goal_target, tx);
        put(rdram, field::goal_target + 8, tz);
    };
    // Drift is measured on the floor from the smoothed camera, not from the old goals: offsets of
    // 30 and 40 give 50 and keep the goals, 60 and 80 give 100 and replace them. A change in eye
    // height alone moves nothing.
    if (distance2d(rdram, ctx, at(rdram, field::smooth_eye) - ex, at(rdram, field::smooth_eye + 8) - ez) >= 80.0f) {
        store_goals();
    }
    if (distance2d(rdram, ctx, at(rdram, field::smooth_target) - tx, at(rdram, field::smooth_target + 8) - tz) >=
        40.0f) {
        store_goals();
    }
    const float u = ty - 10.0f * g;
    if (std::fabs(at(rdram, field::smooth_target + 4) - u) >= 40.0f) {
        put(rdram, field::goal_target + 4, u);
    }
    float goals[6];
    // Reading six floats in a row relies on goal_target directly following goal_eye.
    for (std::uint32_t j = 0; j < 6; ++j) {
        goals[j] = at(rdram, field::goal_eye + 4 * j);
    }
    ease_and_output(rdram, goals, false, group::k_easing);
}
