// Builders of the menu system's tables (sub-overlay B) that the synthetic cartridge lays out and
// the menu tests build alike: ScreenInfoTable entries, NodeDescriptor arrays, NodeShapeTable with
// its point lists, ImageKindTable, TextKindTable, and the menus' pose constants.
#pragma once

#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace tvn2_test {

// One NodeDescriptor. `range` is the low byte of the flags (largest value in the low nibble,
// smallest in the high one).
struct NodeSpec {
    std::int16_t x = 0, y = 0;
    std::uint16_t scale = 0;
    std::uint8_t up = 0, down = 0, left = 0, right = 0;
    std::uint16_t kind = 0xFF00; // ends its list at once
    std::uint16_t prompt = 0;
    std::uint8_t shape = 0;
    std::uint8_t format = 0;
    std::int16_t linked = -1;
    std::int16_t action = 0;
    std::uint8_t flags = 0; // high byte of the flags halfword
    std::uint8_t range = 0;
};

// A shape point: x, y and the two more fields (texture coordinates or a width).
struct ShapePoint {
    std::int16_t x = 0, y = 0, s = 0, t = 0;
};

// Where the builders put their data (above the game heap's arena).
inline constexpr std::uint32_t descriptor_area = 0x80400000u;
inline constexpr std::uint32_t point_area = 0x80420000u;

class MenuTables {
public:
    explicit MenuTables(std::uint8_t* rdram) : rdram_(rdram) {}

    // Screen `id` with these nodes (its descriptors appended to the descriptor area).
    void screen(std::uint32_t id, const std::vector<NodeSpec>& nodes, std::int8_t presentation = 0) {
        const std::uint32_t at = next_descriptor_;
        for (const NodeSpec& n : nodes) {
            put_descriptor(next_descriptor_, n);
            next_descriptor_ += tvn2::menu::descriptor_bytes;
        }
        next_descriptor_ = (next_descriptor_ + 3u) & ~3u;
        screen_raw(id, at, static_cast<std::uint8_t>(nodes.size()), presentation);
    }
    // A ScreenInfoTable entry as given.
    void screen_raw(std::uint32_t id, std::uint32_t descriptors, std::uint8_t count, std::int8_t presentation = 0) {
        const std::uint32_t e = tvn2::menu::screen_info_table + tvn2::menu::screen_info_bytes * id;
        tvn2::sw(rdram_, e, descriptors);
        tvn2::sb(rdram_, e + 4, count);
        tvn2::sb(rdram_, e + 5, static_cast<std::uint8_t>(presentation));
    }
    // Shape `i` with these points, its own list and base depth.
    void shape(std::uint8_t i, const std::vector<ShapePoint>& points, std::uint32_t list = 0, std::int16_t depth = 0) {
        const std::uint32_t e = tvn2::menu::node_shape_table + tvn2::menu::node_shape_bytes * i;
        tvn2::sw(rdram_, e + 0, list);
        tvn2::sw(rdram_, e + 4, next_point_);
        tvn2::sh(rdram_, e + 8, static_cast<std::uint16_t>(points.size()));
        tvn2::sh(rdram_, e + 10, static_cast<std::uint16_t>(depth));
        for (const ShapePoint& p : points) {
            tvn2::sh(rdram_, next_point_, static_cast<std::uint16_t>(p.x));
            tvn2::sh(rdram_, next_point_ + 2, static_cast<std::uint16_t>(p.y));
            tvn2::sh(rdram_, next_point_ + 4, static_cast<std::uint16_t>(p.s));
            tvn2::sh(rdram_, next_point_ + 6, static_cast<std::uint16_t>(p.t));
            next_point_ += 8;
        }
    }
    // The point list of shape `i`.
    std::uint32_t points_of(std::uint8_t i) const {
        return tvn2::lw(rdram_, tvn2::menu::node_shape_table + tvn2::menu::node_shape_bytes * i + 4);
    }
    void image_kind(std::uint16_t kind, std::uint16_t key) {
        tvn2::sh(rdram_, tvn2::menu::image_kind_table + 2u * kind, key);
    }
    void text_kind(std::uint16_t kind, std::uint16_t first, std::uint16_t second) {
        const std::uint32_t e = tvn2::menu::text_kind_table + 4u * (kind - 0xF000u);
        tvn2::sh(rdram_, e, first);
        tvn2::sh(rdram_, e + 2, second);
    }

    static void put_descriptor(std::uint8_t* rdram, std::uint32_t e, const NodeSpec& n) {
        tvn2::sh(rdram, e + 0x00, static_cast<std::uint16_t>(n.x));
        tvn2::sh(rdram, e + 0x02, static_cast<std::uint16_t>(n.y));
        tvn2::sh(rdram, e + 0x04, n.scale);
        tvn2::sb(rdram, e + 0x06, n.up);
        tvn2::sb(rdram, e + 0x07, n.down);
        tvn2::sb(rdram, e + 0x08, n.left);
        tvn2::sb(rdram, e + 0x09, n.right);
        tvn2::sh(rdram, e + 0x0A, n.kind);
        tvn2::sh(rdram, e + 0x0C, n.prompt);
        tvn2::sb(rdram, e + 0x0E, n.shape);
        tvn2::sb(rdram, e + 0x0F, n.format);
        tvn2::sh(rdram, e + 0x10, static_cast<std::uint16_t>(n.linked));
        tvn2::sh(rdram, e + 0x12, static_cast<std::uint16_t>(n.action));
        tvn2::sb(rdram, e + 0x14, n.flags);
        tvn2::sb(rdram, e + 0x15, n.range);
    }

private:
    void put_descriptor(std::uint32_t e, const NodeSpec& n) { put_descriptor(rdram_, e, n); }

    std::uint8_t* rdram_;
    std::uint32_t next_descriptor_ = descriptor_area;
    std::uint32_t next_point_ = point_area;
};

// The pose doubles at neutral values: no y offset, scale unit 1/64, fades of 8 per step, and the
// blend and roll rates given here.
inline void put_pose_constants(std::uint8_t* rdram, double fade_in = 8.0, double fade_out = 8.0) {
    namespace m = tvn2::menu;
    const std::pair<std::uint32_t, double> values[] = {
        {m::pose_y_offset, 0.0},
        {m::pose_scale_unit, 1.0 / 64.0},
        {m::pose_fade_in, fade_in},
        {m::pose_fade_out, fade_out},
        {m::pose_scale_rate_out, 0.0},
        {m::pose_scale_rate_back, 0.0},
        {m::pose_bounce_scale, 0.0},
        {m::pose_bounce_heading, 0.0},
        {m::pose_roll_rate_5, 1.0 / 256.0},
        {m::pose_roll_rate_3, 1.0 / 128.0},
        {m::pose_roll_rate, 1.0 / 256.0},
    };
    for (const auto& [a, v] : values) {
        tvn2::sdf(rdram, a, v);
    }
}

} // namespace tvn2_test
