// Main segment: the game thread. Its entry starts the frame system, the sound system, the
// controllers and the asset-file table, then loops for ever over the four mode overlays: the
// front-end shell is loaded on every pass, and sub-overlay A, sub-overlay B and the 3D play
// overlay are each loaded and entered unless their bit of GameModeWord is set. The word is read
// afresh before each test, so a mode's last write decides the rest of the same pass.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/mode_loop.h"

#include "guestos/os_thread_routines.h"

using namespace tvn2;

namespace {

// Loads the overlay of descriptor `index` from its nine words (a0-a3 and sp+16..sp+32).
void load_overlay(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t index) {
    const std::uint32_t d = mode_overlay_table + overlay_descriptor_size * index;
    for (int i = 4; i < 9; ++i) {
        set_stack_arg(rdram, ctx, i, lw(rdram, d + 4u * static_cast<std::uint32_t>(i)));
    }
    call(rdram, ctx, func_80000744, lw(rdram, d), lw(rdram, d + 4), lw(rdram, d + 8), lw(rdram, d + 12));
}

// Enters the mode at 0x800E6AF0 with the descriptor's first four words in a0-a3.
void enter_overlay(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t index) {
    const std::uint32_t d = mode_overlay_table + overlay_descriptor_size * index;
    call(rdram, ctx, func_80000870, lw(rdram, d), lw(rdram, d + 4), lw(rdram, d + 8), lw(rdram, d + 12));
}

} // namespace

// Creates and starts the game thread (id 6, priority 8) with a0 as its argument.
void func_80023050(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t argument = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    set_stack_arg(rdram, ctx, 4, game_thread_stack_top);
    set_stack_arg(rdram, ctx, 5, 8);
    call(rdram, ctx, osCreateThread, game_thread_record, 6, game_thread_entry, argument);
    call(rdram, ctx, start_thread_shim, game_thread_record);
}

// The game thread's entry (a0 not read): start-up, then the mode loop, which never returns. At
// shutdown the runtime's exit ends it from inside a wait.
void func_800230A8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x40);
    call(rdram, ctx, func_800014D0);
    call(rdram, ctx, func_80003720);
    call(rdram, ctx, func_800044D0);
    call(rdram, ctx, func_80003CB0);
    struct Step {
        std::uint32_t descriptor;
        std::uint32_t skip_bit;
    };
    static constexpr Step steps[] = {{1, 0x01u}, {2, 0x08u}, {3, 0x02u}};
    for (;;) {
        load_overlay(rdram, ctx, 0);
        for (const Step& s : steps) {
            if ((lw(rdram, game_mode_word) & s.skip_bit) == 0) {
                load_overlay(rdram, ctx, s.descriptor);
                enter_overlay(rdram, ctx, s.descriptor);
            }
        }
    }
}

// The entry's return path; the mode loop never reaches it.
void func_800232E8(std::uint8_t*, GuestContext*) {}
