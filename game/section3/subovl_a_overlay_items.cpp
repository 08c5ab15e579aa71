// Sub-overlay A's overlay items of the scene sequence: the per-frame update of the four overlay
// item nodes from the current overlay set and the overlay time (the staggered captions of set 1,
// the counters of the animated sets), the set's loader, and the entry at the vram that
// sub-overlay B uses for a routine the shell calls through the lookup.
#include "subovl_a_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/subovl_a.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::subovl_a;
using namespace tvn2::subovl_a::detail;

namespace {

// The alpha of staggered caption k at overlay time t (from 60 on).
std::int32_t caption_alpha(std::int32_t t, std::uint32_t k) {
    const std::int32_t x = t - (60 + 96 * static_cast<std::int32_t>(k)) + 64;
    if (x < 0) {
        return 0;
    }
    if (x < 32) {
        return 8 * x;
    }
    if (x < 96) {
        return 255;
    }
    if (x < 128) {
        return 1016 - 8 * x;
    }
    return 0;
}

} // namespace

// Node update (a0 overlay time t): each node shows its record of the current set, in front of
// or behind the scene by its threshold, scrolled up by t, with the set's own alpha or counter.
// @size 0x184
void func_80119F14(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t t = s32(reg32(ctx->r4));
    const std::uint32_t index = lw(rdram, overlay_set);
    const std::uint32_t set = overlay_set_table + overlay_set_bytes * index;
    for (std::uint32_t k = 0; k < overlay_node_count; ++k) {
        const std::uint32_t node = overlay_nodes + overlay_node_bytes * k;
        sh(rdram, node + overlay_node::flags, static_cast<std::uint16_t>(lhu(rdram, node + overlay_node::flags) & ~3u));
        const std::uint32_t record = lw(rdram, set + 4 * k);
        if (record == 0) {
            sh(rdram, node + overlay_node::flags, 0);
            continue;
        }
        sw(rdram, node + overlay_node::record, record);
        const bool in_front =
            static_cast<std::int32_t>(lhu(rdram, set + 0x10 + 2 * k)) > s32(lw(rdram, overlay_threshold));
        sh(rdram, node + overlay_node::flags,
           static_cast<std::uint16_t>(lhu(rdram, node + overlay_node::flags) | (in_front ? 2u : 1u)));
        sh(rdram, node + overlay_node::x, 0);
        sh(rdram, node + overlay_node::y, static_cast<std::uint16_t>(-t));
        sh(rdram, node + overlay_node::scale, 0x100);
        sh(rdram, node + overlay_node::value, static_cast<std::uint16_t>(t));
        switch (index) {
        case 1:
            sh(rdram, node + overlay_node::y, 0);
            if (t < 60) {
                sh(rdram, node + overlay_node::value, k == 0 ? 255 : 0);
            } else {
                sw(rdram, leave_allowed, 1);
                sh(rdram, node + overlay_node::value, static_cast<std::uint16_t>(caption_alpha(t, k)));
            }
            break;
        case 2:
        case 3:
        case 6:
            sh(rdram, node + overlay_node::counter,
               static_cast<std::uint16_t>(lhu(rdram, node + overlay_node::counter) + 1));
            break;
        case 7: sh(rdram, node + overlay_node::counter, static_cast<std::uint16_t>(t < 46 ? t : 46)); break;
        default: break;
        }
    }
}

// Set loader (a0 time): the set's bundle into the resource word, the time clamped to 0 .. the
// set's limit, the node update and the set marked applied; v0 = the clamped time.
// @size 0xA4
void func_8011A508(std::uint8_t* rdram, GuestContext* ctx) {
    std::int32_t t = s32(reg32(ctx->r4));
    StackFrame frame(ctx, 0x18);
    const std::uint32_t set = overlay_set_table + overlay_set_bytes * lw(rdram, overlay_set);
    const std::uint16_t key = lhu(rdram, set + overlay_set_field::resource);
    sw(rdram, overlay_resource, key != 0 ? call(rdram, ctx, func_800F0C80, key, 0) : 0u);
    if (t < 0) {
        t = 0;
    }
    const std::uint16_t limit = lhu(rdram, set + overlay_set_field::time_limit);
    if (limit != 0 && t > limit) {
        t = limit;
    }
    call(rdram, ctx, func_80119F14, u32(t));
    sw(rdram, overlay_set_applied, lw(rdram, overlay_set));
    set_result32(ctx, u32(t));
}

// Entry into the middle of the overlay kind-part drawer: no inputs of its own; ends the program.
// @size 0x41C
void func_8011BB50_s3(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    entered_mid_routine("func_8011BB50");
}
