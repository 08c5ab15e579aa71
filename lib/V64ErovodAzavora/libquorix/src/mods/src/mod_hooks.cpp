// The hook slot table, run_hook with its per-thread stack of saved contexts, and the return
// getters.
#include "quorix/mods/mod_hooks.h"

#include "guestos/errors.h"
#include "guestos/guest_context_copy.h"
#include "quorix/exports.h"
#include "quorix/mods/mod_context.h"

#include <algorithm>
#include <cstdio>

namespace quorix::mods {
namespace {

// Constant-initialised, so it is usable before any other static's construction and a hook call
// reaches it without a guard.
std::vector<HookSlot> hook_table;

std::vector<HookSlot>& slot_table() {
    return hook_table;
}

// The calling thread's stack of saved contexts. The entry of an active run_hook is its caller's
// context itself, which stays untouched while the hook functions run on copies of it; each entry
// links to the one it nests in, so a hook call allocates nothing and copies the context once per
// hook function. The bottom is the all-zero context the getters read outside any hook.
const GuestContext zero_context{};
thread_local const GuestContext* innermost_saved = &zero_context;

// One run_hook's entry: pushed on construction, popped on destruction (also when a hook
// function ends the thread by throwing).
class SavedContext {
public:
    explicit SavedContext(const GuestContext* ctx) : outer_(innermost_saved) { innermost_saved = ctx; }
    ~SavedContext() { innermost_saved = outer_; }
    SavedContext(const SavedContext&) = delete;
    SavedContext& operator=(const SavedContext&) = delete;

private:
    const GuestContext* outer_;
};

const GuestContext& saved_context() {
    return *innermost_saved;
}

std::uint32_t saved_v0() {
    return static_cast<std::uint32_t>(saved_context().r2);
}

} // namespace

void resize_hook_slots(std::size_t count) {
    slot_table().resize(count);
}

void set_hook_slot_runs_at_return(std::size_t slot, bool runs_at_return) {
    slot_table()[slot].runs_at_return = runs_at_return;
}

void add_hook_callback(std::size_t slot, std::size_t mod_index, NativeFunction function) {
    slot_table()[slot].callbacks.push_back({mod_index, function});
}

void sort_hook_callbacks(const ModContext& context) {
    for (HookSlot& slot : slot_table()) {
        const bool descending = slot.runs_at_return;
        std::sort(slot.callbacks.begin(), slot.callbacks.end(), [&](const CallbackEntry& a, const CallbackEntry& b) {
            const auto pa = static_cast<std::uint64_t>(context.get_mod_order_position(a.mod_index));
            const auto pb = static_cast<std::uint64_t>(context.get_mod_order_position(b.mod_index));
            return descending ? pa > pb : pa < pb;
        });
    }
}

void reset_hook_slots() {
    slot_table().clear();
}

std::size_t num_hook_slots() {
    return slot_table().size();
}

const HookSlot& hook_slot(std::size_t slot) {
    return slot_table()[slot];
}

void register_hook_exports() {
    register_base_export("quorixhook_get_return_s32", &quorixhook_get_return_s32);
    register_base_export("quorixhook_get_return_u32", &quorixhook_get_return_u32);
    register_base_export("quorixhook_get_return_ptr", &quorixhook_get_return_ptr);
    register_base_export("quorixhook_get_return_s16", &quorixhook_get_return_s16);
    register_base_export("quorixhook_get_return_u16", &quorixhook_get_return_u16);
    register_base_export("quorixhook_get_return_s8", &quorixhook_get_return_s8);
    register_base_export("quorixhook_get_return_u8", &quorixhook_get_return_u8);
    register_base_export("quorixhook_get_return_s64", &quorixhook_get_return_s64);
    register_base_export("quorixhook_get_return_u64", &quorixhook_get_return_u64);
    register_base_export("quorixhook_get_return_float", &quorixhook_get_return_float);
    register_base_export("quorixhook_get_return_double", &quorixhook_get_return_double);
}

} // namespace quorix::mods

void run_hook(std::uint8_t* rdram, GuestContext* ctx, std::uint64_t slot) {
    const std::vector<quorix::mods::HookSlot>& table = quorix::mods::slot_table();
    const std::size_t count = table.size();
    if (slot >= count) {
        std::printf("Hook slot %zu triggered, but only %zu hook slots have been registered!\n",
                    static_cast<std::size_t>(slot), count);
        std::fflush(stdout);
        guestos::error_message_box("Encountered an error with loaded mods: hook slot out of bounds");
        GUESTOS_FATAL_EXIT(1);
    }
    const quorix::mods::SavedContext saved(ctx);
    // On a 32-byte boundary, so that no 32-byte store of the copy straddles two cache lines.
    alignas(32) GuestContext scratch;
    for (const quorix::mods::CallbackEntry& entry : table[slot].callbacks) {
        // Whatever a hook function leaves in the registers is discarded with its copy.
        guestos::copy_guest_context_inline(&scratch, ctx);
        entry.function(rdram, &scratch);
    }
}

void quorixhook_get_return_s32(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = sign_extend32(quorix::mods::saved_v0());
}

void quorixhook_get_return_u32(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = sign_extend32(quorix::mods::saved_v0());
}

void quorixhook_get_return_ptr(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = sign_extend32(quorix::mods::saved_v0());
}

void quorixhook_get_return_s16(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = static_cast<std::int16_t>(quorix::mods::saved_v0());
}

void quorixhook_get_return_u16(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = static_cast<std::uint16_t>(quorix::mods::saved_v0());
}

void quorixhook_get_return_s8(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = static_cast<std::int8_t>(quorix::mods::saved_v0());
}

void quorixhook_get_return_u8(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = static_cast<std::uint8_t>(quorix::mods::saved_v0());
}

void quorixhook_get_return_s64(std::uint8_t*, GuestContext* ctx) {
    const GuestContext& saved = quorix::mods::saved_context();
    ctx->r2 = sign_extend32(static_cast<std::uint32_t>(saved.r2));
    ctx->r3 = sign_extend32(static_cast<std::uint32_t>(saved.r3));
}

void quorixhook_get_return_u64(std::uint8_t* rdram, GuestContext* ctx) {
    quorixhook_get_return_s64(rdram, ctx);
}

void quorixhook_get_return_float(std::uint8_t*, GuestContext* ctx) {
    ctx->f0.u32l = quorix::mods::saved_context().f0.u32l;
}

// A double result occupies the whole 64-bit cell of f0 in both FR modes: with FR set it is f0's
// own cell; with FR clear its second half is f1, which then lives in the upper half of that cell.
void quorixhook_get_return_double(std::uint8_t*, GuestContext* ctx) {
    ctx->f0.u64 = quorix::mods::saved_context().f0.u64;
}
