// Main segment: the audio library's bump heap, its doubly linked list nodes and its byte copy,
// on which every record of the synthesizers, the effect unit and the audio manager is built.
//
// The heap record lives in guest memory: sizes are worked in 64 bits, so a product or a rounding
// that would wrap past 4 GiB fails with 0 instead of handing out a small block, and a block that
// does not start on a 16-byte boundary loses from its length what the alignment takes, so the
// heap never reaches past the block it was given.
#include "tvn2/audio.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::audio;

// Inserts node a0 after node a1.
void func_8002FA3C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const std::uint32_t a = reg32(ctx->r5);
    const std::uint32_t after = lw(rdram, a + link::next);
    sw(rdram, n + link::next, after);
    sw(rdram, n + link::prev, a);
    if (after != 0) {
        sw(rdram, after + link::prev, n);
    }
    sw(rdram, a + link::next, n);
}

// Removes node a0 from its list; the node keeps its own two words.
void func_8002FA5C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const std::uint32_t next = lw(rdram, n + link::next);
    const std::uint32_t prev = lw(rdram, n + link::prev);
    if (next != 0) {
        sw(rdram, next + link::prev, prev);
    }
    if (prev != 0) {
        sw(rdram, prev + link::next, next);
    }
}

// Heap set-up (a0 heap record, a1 block, a2 length in bytes). The start moves up to a 16-byte
// boundary and the length shrinks by as much, so the heap ends where the block ends.
void func_8002FA90(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t h = reg32(ctx->r4);
    const std::uint32_t block = reg32(ctx->r5);
    const std::int32_t length = static_cast<std::int32_t>(reg32(ctx->r6));
    const std::uint32_t r = block & 15u;
    const std::uint32_t skip = r != 0 ? 16u - r : 0u;
    const std::int64_t usable = static_cast<std::int64_t>(length) - skip;
    sw(rdram, h + heap::start, block + skip);
    sw(rdram, h + heap::current, block + skip);
    sw(rdram, h + heap::length, static_cast<std::uint32_t>(usable > 0 ? usable : 0));
    sw(rdram, h + heap::count, 0);
}

// Allocation (a0, a1 ignored, a2 heap record, a3 count, sp+16 size): v0 = count x size bytes
// rounded up to 16, or 0 when they do not fit (the heap is then unchanged).
void func_8002FAD0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t h = reg32(ctx->r6);
    const std::uint64_t count = reg32(ctx->r7);
    const std::uint64_t size = arg(rdram, ctx, 4);
    const std::uint64_t bytes = (count * size + 15u) & ~std::uint64_t{15};
    const std::uint32_t start = lw(rdram, h + heap::start);
    const std::uint32_t current = lw(rdram, h + heap::current);
    const std::int64_t length = static_cast<std::int32_t>(lw(rdram, h + heap::length));
    const std::int64_t left = static_cast<std::int64_t>(start) + length - current;
    if (left < 0 || bytes > static_cast<std::uint64_t>(left)) {
        set_result32(ctx, 0);
        return;
    }
    sw(rdram, h + heap::current, current + static_cast<std::uint32_t>(bytes));
    set_result32(ctx, current);
}

// Byte copy (a0 source, a1 destination, a2 count, signed): ascending, one guest byte at a time.
void func_8002FB20(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t src = reg32(ctx->r4);
    const std::uint32_t dst = reg32(ctx->r5);
    const std::int32_t count = static_cast<std::int32_t>(reg32(ctx->r6));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t k = static_cast<std::uint32_t>(i);
        sb(rdram, dst + k, lbu(rdram, src + k));
    }
}
