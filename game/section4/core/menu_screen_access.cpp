// Sub-overlay B: how the screen logic, the button handlers, the back step and the picks reach the
// screens' nodes and the set-up entries. Node indexes come from records and ROM tables, so a node
// outside its screen reads as absent (address 0) instead of reaching into another screen, the pool's
// end or guest address 0.
#include "../menu_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"

#include <cstdint>

namespace tvn2::menu::detail {

bool fixed_pick_rule(const std::uint8_t* rdram) {
    return menu_mode_kind(rdram) == 1 || (lw(rdram, frontend::shell::menu_mode_word) & 0x80u) != 0;
}

// A negative k matches an entry of id m whatever its variant; otherwise both must agree. entry_id
// sign-extends, so the cast back to 16 bits lets an id such as 0xFFFF, read as -1, still equal m.
bool entry_holds(const std::uint8_t* rdram, std::uint16_t m, std::int32_t k) {
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(setup_entry_count); ++i) {
        if (static_cast<std::uint16_t>(entry_id(rdram, i)) == m &&
            (k < 0 || lbu(rdram, setup_entry(i) + entry::variant) == u32(k))) {
            return true;
        }
    }
    return false;
}

// Gives the lowest variant from 0 to 3 that no entry with id m holds, or -1 when all four are
// taken: with variants 0 and 2 held, the answer is 1.
std::int32_t free_slot(const std::uint8_t* rdram, std::uint16_t m) {
    // Under the fixed rule an id can be held only once, so one entry of any variant blocks it and
    // the only variant offered is 0.
    if (fixed_pick_rule(rdram)) {
        return entry_holds(rdram, m, -1) ? -1 : 0;
    }
    for (std::int32_t k = 0; k < 4; ++k) {
        if (!entry_holds(rdram, m, k)) {
            return k;
        }
    }
    return -1;
}

void set_current_screen(std::uint8_t* rdram, std::uint32_t id, std::uint32_t from) {
    if (id >= screen_count) {
        report_drop(Drop::screen_id);
    }
    const std::uint32_t kept = kept_screen(id, from);
    // The check comes before the store, so a screen with a broken descriptor table ends the
    // program before it becomes current.
    check_screen_nodes(rdram, kept);
    sh(rdram, frontend::shell::current_screen, static_cast<std::uint16_t>(kept));
}

std::uint32_t node_at(const std::uint8_t* rdram, std::uint32_t s, std::int32_t k) {
    if (s >= screen_count || k < 0) {
        return 0;
    }
    const std::uint32_t r = screen_record(s);
    // The count is 0 for a screen without nodes, so even index 0 is refused there and its zero
    // node word is never used as a base.
    if (u32(k) >= screen_node_count(rdram, r)) {
        return 0;
    }
    return lw(rdram, r + screen::nodes) + node_bytes * u32(k);
}

// The division turns the record address back into a screen index, so r must be the start of a
// record. A negative selection gives 0.
std::uint32_t selected_of(const std::uint8_t* rdram, std::uint32_t r) {
    return node_at(rdram, (r - screen_records) / screen_record_bytes, lh(rdram, r + screen::selected));
}

// Accepts the 0 that node_at returns for an absent node, so lookups can be chained without a test
// between them.
std::int32_t action_of(const std::uint8_t* rdram, std::uint32_t n) {
    if (n == 0) {
        return -1;
    }
    const std::uint32_t e = lw(rdram, n + node::descriptor);
    return readable(e, descriptor_bytes) ? lh(rdram, e + descriptor::action) : -1;
}

std::int32_t entry_id(const std::uint8_t* rdram, std::int32_t i) {
    if (i < 0 || u32(i) >= setup_entry_count) {
        return 0;
    }
    return lh(rdram, setup_entry(i) + entry::id);
}

// Entries with equal keys form one group. The low-nibble modes are tested first and so override
// the pair and 0x100 bits.
std::int32_t group_key(std::uint8_t* rdram, GuestContext* ctx, std::int32_t i) {
    const std::uint32_t m = lhu(rdram, tvn2::frontend::shell::mode_half);
    const std::uint32_t k = m & 0xFu;
    if (k == 1 || k == 10) {
        return 0;
    }
    if (k == 6) {
        // Entries 0-4 share key 0 and later ones key 5, the index of the second group's first
        // entry.
        return i < 5 ? 0 : 5;
    }
    if ((m & pair_mode) != 0) {
        // Clearing the low bit gives both of a pair the even index: 4 and 5 both yield 4.
        return i & ~1;
    }
    if ((m & 0x100u) != 0 && lh(rdram, tvn2::fesave::roster_member_count) >= 5) {
        return static_cast<std::int32_t>(call(rdram, ctx, func_8011F164, u32(i)) & 0xFFu);
    }
    return i;
}

void set_participants(std::uint8_t* rdram, std::uint32_t v) {
    for (std::uint32_t i = 0; i < 4; ++i) {
        sw(rdram, frontend::scene_participants + 4u * i, v);
    }
}

void reset_setup_entries(std::uint8_t* rdram, GuestContext* ctx) {
    for (std::uint32_t n = 0; n < setup_entry_count; ++n) {
        call(rdram, ctx, func_8011D958, n, 0xFFFFFFFFu, 0xFFFFFFFFu);
        const std::uint32_t e = setup_entry(s32(n));
        // Written after the call, so these values stand whatever it stores in the entry.
        sb(rdram, e + 4, 255);
        for (std::uint32_t b = 5; b <= 9; ++b) {
            sb(rdram, e + b, 50);
        }
        sb(rdram, e + 10, 0);
        sb(rdram, e + 11, 0);
    }
    sw(rdram, edit_group, 0);
}

std::uint32_t call5(std::uint8_t* rdram, GuestContext* ctx, NativeFunction fn, std::uint32_t a0, std::uint32_t a1,
                    std::uint32_t a2, std::uint32_t a3, std::uint32_t a4) {
    // The frame must be open before the fifth argument is stored, as stack arguments lie relative
    // to the stack pointer; the first four travel in registers.
    StackFrame frame(ctx, 0x18);
    set_stack_arg(rdram, ctx, 4, a4);
    return call(rdram, ctx, fn, a0, a1, a2, a3);
}

std::uint32_t call5_vram(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t vram, std::uint32_t a0, std::uint32_t a1,
                         std::uint32_t a2, std::uint32_t a3, std::uint32_t a4) {
    return call5(rdram, ctx, get_function(vram), a0, a1, a2, a3, a4);
}

} // namespace tvn2::menu::detail
