// Main segment: the two bump allocators of a VertexPool, 16-byte vertex units from its first
// block and 8-byte command units from its second; a null pool takes a plain heap block.
//
// The used counts are guest data of 16 bits. A request that does not fit returns 0 and leaves the
// count above the capacity, so every later request fails too until the pool is emptied; the count
// saturates at 0xFFFF instead of wrapping back into the block, which would hand out memory that is
// already in use. A pool whose block could not be had (0) hands out nothing.
#include "../drawing/model_detail.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/models.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;

namespace {

namespace vp = vertex_pool;

void take(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t block_field, std::uint32_t capacity_field,
          std::uint32_t used_field, std::uint32_t unit) {
    const std::uint32_t pool = reg32(ctx->r4);
    const std::uint32_t units = reg32(ctx->r5) & 0xFFFFu;
    if (pool == 0) {
        set_result32(ctx, model_detail::heap_alloc(rdram, ctx, units * unit));
        return;
    }
    const std::uint32_t capacity = lhu(rdram, pool + capacity_field);
    const std::uint32_t used = lhu(rdram, pool + used_field);
    const std::uint32_t result = lw(rdram, pool + block_field) + used * unit;
    const std::uint32_t now = used + units;
    sh(rdram, pool + used_field, static_cast<std::uint16_t>(std::min<std::uint32_t>(now, 0xFFFFu)));
    if (used > capacity || now > capacity || lw(rdram, pool + block_field) == 0) {
        model_detail::report(model_detail::Trouble::memory, "model services: a vertex pool is exhausted");
        set_result32(ctx, 0);
        return;
    }
    set_result32(ctx, result);
}

} // namespace

// Vertices (a0 VertexPool or 0, a1 count, low 16 bits): v0 = room for a1 16-byte vertices, or 0
// when the pool is exhausted (or the heap, for a null pool).
void func_800109CC(std::uint8_t* rdram, GuestContext* ctx) {
    take(rdram, ctx, vp::vertex_block, vp::vertex_capacity, vp::vertex_used, 16u);
}

// Commands (a0 VertexPool or 0, a1 count, low 16 bits): v0 = room for a1 8-byte commands, or 0.
void func_80010A34(std::uint8_t* rdram, GuestContext* ctx) {
    take(rdram, ctx, vp::command_block, vp::command_capacity, vp::command_used, 8u);
}
