// Helpers shared by the menu's layer, backdrop and scene-display files: the room a builder may
// still fill in the frame's display-list half, and calls with stack arguments.
#pragma once

#include "../menu_internal.h"

#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"

#include <cstdint>
#include <initializer_list>

namespace tvn2::menu::detail {

// Bytes that a builder may still append at `cursor_word`'s position: up to the end of the menu's
// current display-list half when the cursor lies in that half (less what the frame step keeps for
// the lists that follow), unbounded for a list elsewhere (a caller's own buffer). A cursor past
// the half's end leaves no room.
inline std::uint32_t dl_room(const std::uint8_t* rdram, std::uint32_t cursor_word) {
    const std::uint32_t at = lw(rdram, cursor_word);
    const std::uint32_t block = lw(rdram, dl_block_word);
    const std::uint32_t start = block + dl_half_bytes * (lw(rdram, half_in_use) & 1u);
    const std::uint32_t end = start + dl_half_bytes;
    if (block == 0 || at < block || at - block > dl_block_bytes) {
        return 0xFFFFFFFFu;
    }
    const std::uint32_t room = at < start || at >= end ? 0u : end - at;
    const std::uint32_t limit = tvn2::frontend::dl_limit_room(at);
    return limit < room ? limit : room;
}

// Calls fn with a0-a3 and the stack words from sp+16 on.
inline std::uint32_t call_args(std::uint8_t* rdram, GuestContext* ctx, NativeFunction fn, std::uint32_t a0,
                               std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                               std::initializer_list<std::uint32_t> stack) {
    int i = 4;
    for (const std::uint32_t w : stack) {
        set_stack_arg(rdram, ctx, i++, w);
    }
    return call(rdram, ctx, fn, a0, a1, a2, a3);
}

} // namespace tvn2::menu::detail
