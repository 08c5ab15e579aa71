// Main segment: the start of the game thread. Its entry routine's mode loop arrives with the
// engine services; until then entering it ends the program with a clear message.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"

#include "guestos/errors.h"
#include "guestos/os_thread_routines.h"

using namespace tvn2;

// Creates and starts the game thread (id 6, priority 8) with a0 as its argument.
void func_80023050(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t argument = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    set_stack_arg(rdram, ctx, 4, game_thread_stack_top);
    set_stack_arg(rdram, ctx, 5, 8);
    call(rdram, ctx, osCreateThread, game_thread_record, 6, game_thread_entry, argument);
    call(rdram, ctx, start_thread_shim, game_thread_record);
}

// The game thread's entry. Minimal: the frame system, sound start-up, controller and asset
// starts and the mode loop it runs are not part of this build yet.
void func_800230A8(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    guestos::error_message_box("The game thread's mode loop is not part of this build yet.");
    GUESTOS_FATAL_EXIT(1);
}
