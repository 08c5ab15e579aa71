// Helpers shared by the scene routines: bounded walks over a node's chain of draw records, the
// point transform in the guest's order of operations, the display-list half in force, and the
// once-per-mode overflow reports of the scene's fixed tables.
#pragma once

#include "tvn2/frame_system.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/scene.h"

#include "guestos/guest_memory.h"

#include <array>
#include <cstdint>

namespace tvn2::scene_detail {

// True when a whole record of `size` bytes at `addr` is aligned readable guest memory.
inline bool block_ok(std::uint32_t addr, std::uint32_t size) {
    return (addr & 3u) == 0 && guestos::guest_range_ok(guestos::sign_extend_addr(addr), size);
}
inline bool node_ok(std::uint32_t n) {
    return block_ok(n, scene_node::size);
}
// A record and the node it names as its owner.
inline bool record_ok(const std::uint8_t* rdram, std::uint32_t r) {
    return block_ok(r, draw_record::size) && node_ok(lw(rdram, r + draw_record::owner));
}

// Calls fn(record) for each record of the chain that starts at `first`, following the records'
// next links. The chain ends at a link to anything but a record with its owner node, and after
// as many records as the pool holds (a loop the game made).
template <typename Fn> void for_each_record(const std::uint8_t* rdram, std::uint32_t first, Fn&& fn) {
    std::uint32_t r = first;
    for (std::uint32_t n = 0; r != 0 && n < draw_record_capacity && record_ok(rdram, r); ++n) {
        const std::uint32_t next = lw(rdram, r + draw_record::next);
        fn(r);
        r = next;
    }
}

// (x, y, z) as a row vector times the matrix at `m`, without the fourth column.
inline std::array<float, 3> transform_point(const std::uint8_t* rdram, std::uint32_t m, float x, float y, float z) {
    std::array<float, 3> out{};
    for (std::uint32_t j = 0; j < 3; ++j) {
        out[j] = ((x * lwf(rdram, m + 4 * j) + y * lwf(rdram, m + 16 + 4 * j)) + z * lwf(rdram, m + 32 + 4 * j)) +
                 lwf(rdram, m + 48 + 4 * j);
    }
    return out;
}

// The display-list buffer (0 or 1) whose tint half is in force; any other value the game left
// there is taken modulo 2, so the tint tables are never left.
inline std::uint32_t dl_half(const std::uint8_t* rdram) {
    return static_cast<std::uint32_t>(lh(rdram, current_dl_buffer_index)) & 1u;
}

// The overflow reports: each prints its message the first time it is hit after the last
// reset_scene_limit_reports().
enum class Limit { record_pool, draw_table, draw_order };
void report_limit(Limit which, const char* message);

} // namespace tvn2::scene_detail
