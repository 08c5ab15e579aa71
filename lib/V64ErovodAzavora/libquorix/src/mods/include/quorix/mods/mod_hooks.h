// Mod hooks: the process's table of hook slots (the hook functions of one hooked position, at
// entry or at return), run_hook, which translated code calls at a hooked position, and the
// return getters through which a return hook reads the hooked function's result.
//
// The table is filled like the event table (mod_events.h) and only read while the game runs.
// Each host thread keeps its own stack of saved contexts: one all-zero entry, plus one per
// run_hook active on that thread.
#pragma once

#include "quorix/mods/mod_events.h"

#include "guestos/guest_context.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorix::mods {

struct HookSlot {
    std::vector<CallbackEntry> callbacks;
    bool runs_at_return = false; // runs before the hooked function returns, not at its entry
};

// Makes the table hold exactly `count` slots; new slots are empty entry slots.
void resize_hook_slots(std::size_t count);
// The slot must be below the count.
void set_hook_slot_runs_at_return(std::size_t slot, bool runs_at_return);
void add_hook_callback(std::size_t slot, std::size_t mod_index, NativeFunction function);
// Entry slots run their mods in ascending order positions, return slots in descending ones.
void sort_hook_callbacks(const ModContext& context);
void reset_hook_slots();

std::size_t num_hook_slots();
const HookSlot& hook_slot(std::size_t slot);

// Registers the eleven "quorixhook_get_return_" getters. Once, from the runtime's start.
void register_hook_exports();

} // namespace quorix::mods

// Runs the hook functions of `slot`, each from the context as it was at the call; the context
// is left as it was (stores to RDRAM remain). A slot at or past the count prints "Hook slot %zu
// triggered, but only %zu hook slots have been registered!\n", shows "Encountered an error with
// loaded mods: hook slot out of bounds" and ends the program. Game threads.
void run_hook(std::uint8_t* rdram, GuestContext* ctx, std::uint64_t slot);

// The return getters: each reads the context saved by the innermost run_hook of the calling
// thread (all zero outside any hook) and writes the result registers of the caller.
void quorixhook_get_return_s32(std::uint8_t* rdram, GuestContext* ctx);
void quorixhook_get_return_u32(std::uint8_t* rdram, GuestContext* ctx);
void quorixhook_get_return_ptr(std::uint8_t* rdram, GuestContext* ctx);
void quorixhook_get_return_s16(std::uint8_t* rdram, GuestContext* ctx);
void quorixhook_get_return_u16(std::uint8_t* rdram, GuestContext* ctx);
void quorixhook_get_return_s8(std::uint8_t* rdram, GuestContext* ctx);
void quorixhook_get_return_u8(std::uint8_t* rdram, GuestContext* ctx);
void quorixhook_get_return_s64(std::uint8_t* rdram, GuestContext* ctx);
void quorixhook_get_return_u64(std::uint8_t* rdram, GuestContext* ctx);
void quorixhook_get_return_float(std::uint8_t* rdram, GuestContext* ctx);
void quorixhook_get_return_double(std::uint8_t* rdram, GuestContext* ctx);
