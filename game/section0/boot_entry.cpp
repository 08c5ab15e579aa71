// Section 0: the boot entry, where the runtime enters the game on its first game thread.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"

#include "guestos/guest_memory.h"
#include "quorix/sections.h"

// Boot entry: clears the main segment's uninitialised data, sets the main routine's stack and
// jumps to it. Returns to the caller of the entry once main has started the idle thread.
// @size 0x50
void func_80000400(std::uint8_t* rdram, GuestContext* ctx) {
    guestos::fill_guest(rdram, guestos::sign_extend_addr(tvn2::bss_start), 0, tvn2::bss_size);
    ctx->r29 = sign_extend32(tvn2::main_stack_top);
    get_function(tvn2::main_routine)(rdram, ctx);
}
