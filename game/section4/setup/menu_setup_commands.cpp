// Sub-overlay B: the set-up command steps. The mode chosen on screen 4 (0x40C), the two-node state
// routine, the entry values of an option (0x40D), the next screen after an option by the mode,
// the count nodes of screen 7 (0x411, 0x412, 0x416) with their second entry, the end or start of
// the unit distribution (0x413) and the chosen counts applied (0x414).
#include "../menu_internal.h"
#include "menu_setup_internal.h"

#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/play/match_records.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

// The kind comes from a guest call and is not cached. func_80142E90 asks for it again once it has
// changed the mode bits, so don't fold its two calls into one.
std::uint32_t mode_kind_of(std::uint8_t* rdram, GuestContext* ctx) {
    return call(rdram, ctx, func_8011BB50_s4);
}
std::uint16_t mode(const std::uint8_t* rdram) {
    return lhu(rdram, frontend::shell::mode_half);
}
void set_mode(std::uint8_t* rdram, std::uint32_t m) {
    sh(rdram, frontend::shell::mode_half, static_cast<std::uint16_t>(m));
}
// The counter pattern of a node showing n.
void counter(std::uint8_t* rdram, std::uint32_t nd, std::int32_t n) {
    if (nd == 0) {
        return;
    }
    // The three bytes take the low byte of n, and state takes that same byte sign-extended to 16
    // bits: 5 stays 5, while 0xFF becomes 0xFFFF.
    sb(rdram, nd + node::shown, static_cast<std::uint8_t>(n));
    sb(rdram, nd + node::committed, static_cast<std::uint8_t>(n));
    sb(rdram, nd + node::edited, static_cast<std::uint8_t>(n));
    sh(rdram, nd + node::state, static_cast<std::uint16_t>(static_cast<std::int8_t>(static_cast<std::uint8_t>(n))));
    // The roll is 128 units per count, so 5 gives 640. The committed byte is read unsigned here,
    // so 0xFF gives 32640, whereas func_801430CC reads its byte as signed.
    sh(rdram, nd + node::roll, static_cast<std::uint16_t>(lbu(rdram, nd + node::committed) * 128));
}
void counter_node(std::uint8_t* rdram, std::uint32_t nd, std::int32_t n, std::uint16_t kind, std::uint16_t high) {
    if (nd == 0) {
        return;
    }
    sb(rdram, nd + node::shown, static_cast<std::uint8_t>(n));
    sh(rdram, nd + node::kind, kind);
    // Only the high byte of the flags is replaced, so high must have a clear low byte. Flags
    // 0x2F08 with high 0x1500 become 0x1508.
    sh(rdram, nd + node::flags, static_cast<std::uint16_t>((lhu(rdram, nd + node::flags) & 0x00FFu) | high));
    counter(rdram, nd, static_cast<std::int8_t>(lbu(rdram, nd + node::shown)));
}
void set_entry_values(std::uint8_t* rdram, std::uint32_t row) {
    // All the entries are written, not just the four the table row supplies: entries from 4 on are
    // set to 0, so nothing from an earlier option survives. The row is used as given; callers pass
    // a small constant or a value masked to one byte.
    for (std::uint32_t k = 0; k < setup_entry_count; ++k) {
        sb(rdram, setup_entry(s32(k)) + entry::byte3,
           k < 4
               ? lbu(rdram, setup::option_gate_table + setup::option_gate_bytes * row + setup::option_gate::entries + k)
               : 0);
    }
}
// Read as a signed byte, so callers get a negative count for 0x80 and above.
std::int32_t committed(const std::uint8_t* rdram, std::uint32_t nd) {
    return static_cast<std::int8_t>(node_u8(rdram, nd, node::committed));
}

// The tail of the screen-7 layout from node 0's flags on: node 0's count, then nodes 1-3 by the
// mode. v0 = 7.
void screen7_tail(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n0, std::uint16_t high) {
    // The caller must already have set the shown byte and the kind of node 0, since the count is
    // rebuilt from the shown byte. With n0 zero this step is skipped and nodes 1 to 3 are still
    // laid out.
    if (n0 != 0) {
        sh(rdram, n0 + node::flags, static_cast<std::uint16_t>((lhu(rdram, n0 + node::flags) & 0x00FFu) | high));
        counter(rdram, n0, static_cast<std::int8_t>(lbu(rdram, n0 + node::shown)));
    }
    const std::uint16_t m = mode(rdram);
    const std::uint32_t n1 = node_at(rdram, screen7, 1), n2 = node_at(rdram, screen7, 2),
                        n3 = node_at(rdram, screen7, 3);
    // Kind 6 is the one kind with two counts to choose: the member count on node 0 and the roster
    // count on node 1. The other kinds use node 0 alone, so their branch switches nodes 1 and 3
    // off.
    if (mode_kind_of(rdram, ctx) == 6) {
        set_node_flags(rdram, n1, 0, node::skip_mask);
        const std::int32_t roster = lh(rdram, fesave::roster_member_count);
        if ((m & 0x40u) != 0) {
            // With bit 0x40 the count is in fours, and the division drops any remainder: a roster
            // of 12 shows 3, and so would 14.
            counter_node(rdram, n1, roster / 4, 0x840, 0x1A00);
        } else {
            counter_node(rdram, n1, roster, 0x800, 0x1500);
        }
        set_node_u16(rdram, n2, node::kind, 0x903);
        set_node_u16(rdram, n3, node::kind, 0x904);
        set_node_flags(rdram, n3, 0, node::skip_mask);
        // The side byte is reduced to 0 or 1, and all four nodes receive the same value.
        const std::uint16_t on = lbu(rdram, side_byte) != 0 ? 1 : 0;
        for (const std::uint32_t nd : {n0, n1, n2, n3}) {
            set_node_u16(rdram, nd, node::home_x, on);
        }
    } else {
        set_node_flags(rdram, n1, node::off, 0);
        set_node_flags(rdram, n3, node::off, 0);
        // Bit 0x40 is tested before 0x20, so it decides the kind of node 2 if both are set.
        set_node_u16(rdram, n2, node::kind, (m & 0x40u) != 0 ? 0x902 : (m & 0x20u) != 0 ? 0x981 : 0x900);
        set_node_u16(rdram, n0, node::home_x, 0);
        set_node_u16(rdram, n2, node::home_x, 0);
    }
    set_result32(ctx, screen7);
}

} // namespace

// Mode choice of screen 4 (command 0x40C): the set-up variant and counts of the chosen node.
// v0 = the next screen or 0x200.
// @size 0x23C
void func_80142E90(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec4 = screen_record(screen4);
    // The choice is the node at the screen's entered index. Its kind alone selects the variant in
    // the code below.
    const std::uint32_t n = node_at(rdram, screen4, lh(rdram, rec4 + screen::entered));
    const std::uint16_t kind = node_u16(rdram, n, node::kind);
    const std::uint32_t m = mode_kind_of(rdram, ctx);
    if (m == 0) {
        call(rdram, ctx, func_80166C34, current_id(rdram));
        // The guard keeps the count from dropping below zero: 2 becomes 1, while 0 stays 0.
        if (lh(rdram, setup::count_screen_half) > 0) {
            sh(rdram, setup::count_screen_half, static_cast<std::uint16_t>(lh(rdram, setup::count_screen_half) - 1));
        }
        set_result32(ctx, u32(back_code));
        return;
    }
    if (m == 7) {
        set_mode(rdram, mode(rdram) | (kind == 0x6B0 ? 0x10u : 0x20u));
        call_vram(rdram, ctx, commands::save_area_pack, kind == 0x6B0 ? 0u : 1u);
        // The stage word is tested after the pack command has run, and zero leads to screen 2 with
        // the stage word and the pair left untouched.
        if (lw(rdram, fesave::stage_word) == 0) {
            set_result32(ctx, 2);
            return;
        }
        // func_801442E4 reads bit 0x80 as kept order. With it set, two members go to func_80144920
        // instead of the selection copy, and more than two get the save area pack and a first
        // pairing.
        sw(rdram, fesave::stage_word, lw(rdram, fesave::stage_word) | 0x80u);
        // 0xFFFF reads back as -1 through the signed loads, which means that no pair is current.
        sh(rdram, frontend::shell::pair_first, 0xFFFF);
        sh(rdram, frontend::shell::pair_second, 0xFFFF);
        const std::uint32_t r = call(rdram, ctx, func_801449BC);
        call(rdram, ctx, func_80166498, u32(-1030));
        set_result32(ctx, r);
        return;
    }
    // The four named kinds add their bit to the mode half and keep what is already there. Slots
    // follow the entries per member: two members with one entry each need 2 under bit 0x10, and
    // with two entries each they need 4 under bit 0x20.
    switch (kind) {
    case 0x60B:
        sh(rdram, setup::slot_count, 4);
        set_mode(rdram, mode(rdram) | 0x20u);
        break;
    case 0x60A:
        sh(rdram, setup::slot_count, 2);
        set_mode(rdram, mode(rdram) | 0x10u);
        break;
    case 0x60C:
        sh(rdram, setup::slot_count, 4);
        sh(rdram, fesave::roster_member_count, 4);
        set_mode(rdram, mode(rdram) | 0x40u);
        break;
    case 0x60E:
        sh(rdram, setup::slot_count, 3);
        set_mode(rdram, mode(rdram) | 0x80u);
        break;
    default:
        // This replaces the whole mode half instead of adding a bit, so earlier flags are dropped.
        // 0x16 is 6 in the low four bits plus the single bit 0x10.
        set_mode(rdram, 0x16);
        sh(rdram, fesave::roster_member_count, 5);
        sh(rdram, frontend::shell::member_count, 5);
        sh(rdram, frontend::shell::pair_first, 0);
        sh(rdram, frontend::shell::pair_second, 0);
        break;
    }
    if (mode_kind_of(rdram, ctx) == 11) {
        set_result32(ctx, call(rdram, ctx, func_80159678, 0xFFFFFFFFu));
        return;
    }
    set_result32(ctx, 2);
}

// Two-node state (a0 node A, a1 node B, a2 mode 1-3): the two nodes' values, and their animated
// values from them.
// @size 0x8C
void func_801430CC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a = reg32(ctx->r4), b = reg32(ctx->r5);
    const std::uint32_t m = reg32(ctx->r6);
    // Both nodes must pass before either is written, so a bad one leaves the pair unchanged.
    if (!node_ok(rdram, a) || !node_ok(rdram, b)) {
        return;
    }
    // Mode 1 leaves exactly one node set, and A wins if both were: A = 2, B = 1 becomes 1 and 0.
    // If A is 0, B becomes 1.
    if (m == 1) {
        if (lbu(rdram, a + node::edited) != 0) {
            sb(rdram, a + node::edited, 1);
            sb(rdram, b + node::edited, 0);
        } else {
            sb(rdram, b + node::edited, 1);
        }
    } else if (m == 2) {
        sb(rdram, a + node::edited, 1);
        sb(rdram, b + node::edited, 1);
    } else if (m == 3) {
        sb(rdram, a + node::edited, 2);
        sb(rdram, b + node::edited, 1);
    }
    // This runs for every mode value, so a mode outside 1 to 3 keeps the edited values but still
    // refreshes the roll. An edited value of 2 gives 256.
    for (const std::uint32_t nd : {a, b}) {
        sh(rdram, nd + node::roll,
           static_cast<std::uint16_t>(static_cast<std::int8_t>(lbu(rdram, nd + node::edited)) * 128));
    }
}

// Next screen after an option, by the mode kind. v0 = the screen.
// @size 0x1EC
void func_801434A8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = mode_kind_of(rdram, ctx);
    const std::uint16_t bits = mode(rdram);
    std::uint32_t r = 0;
    switch (m) {
    case 0:
    case 1: r = 1; break;
    case 2:
    case 3: r = (bits & 0x40u) != 0 ? 5 : 19; break;
    case 11: {
        // The argument -1 selects row 255 after masking, and the entry values it loads are
        // overwritten by the row chosen below. The returned screen is ignored too. The call must
        // therefore stay ahead of set_entry_values.
        call(rdram, ctx, func_80143670, 0xFFFFFFFFu);
        const std::uint32_t status = status_node(rdram);
        set_node_u16(rdram, status, node::kind, 0x82FF);
        if (status != 0) {
            call(rdram, ctx, func_8011A2E0, status, 0);
        }
        set_node_flags(rdram, status, 0, 0x0002);
        // The mode half is read afresh, because the value in bits dates from before the calls
        // above.
        const std::uint32_t now = mode(rdram);
        // The first matching bit wins, in the order 0x40, 0x80, 0x10, and the state below uses the
        // same order. Mode bit 0x80 gives row 4 and state 3; with none of the three bits it is row
        // 15 and state 1.
        const std::uint32_t row = (now & 0x40u) != 0 ? 21u : (now & 0x80u) != 0 ? 4u : (now & 0x10u) != 0 ? 0u : 15u;
        set_entry_values(rdram, row);
        set_node_u16(rdram, status, node::state,
                     (now & 0x40u) != 0   ? 1
                     : (now & 0x80u) != 0 ? 3
                     : (now & 0x10u) != 0 ? 0
                                          : 1);
        r = 19;
        break;
    }
    // The remaining kinds, 6 among them, go to the count layout, so the result is screen 7.
    default: r = call(rdram, ctx, func_80143B9C); break;
    }
    set_result32(ctx, r);
}

// Entry values of an option (a0 the option node's kind, or -1; command 0x40D): entries 0-3 take
// the four values of the option's OptionGateTable row. v0 = the next screen.
// @size 0xB8
void func_80143670(std::uint8_t* rdram, GuestContext* ctx) {
    // Only the low byte of the node kind selects the row: a kind ending in 0x15 takes row 21.
    set_entry_values(rdram, reg32(ctx->r4) & 0xFFu);
    sw(rdram, frontend::shell::menu_mode_word, 0);
    if (mode_kind_of(rdram, ctx) == 6) {
        // Both values are read before the loop, which overwrites entry 1 with the first value.
        // Entries 0 to 4 then share the first value and 5 to 9 the second.
        const std::uint8_t first = lbu(rdram, setup_entry(0) + entry::byte3);
        const std::uint8_t second = lbu(rdram, setup_entry(1) + entry::byte3);
        for (std::int32_t k = 0; k < 10; ++k) {
            sb(rdram, setup_entry(k) + entry::byte3, k < 5 ? first : second);
        }
        sw(rdram, frontend::shell::user_record_index, 0xFFFFFFFFu);
        set_result32(ctx, call(rdram, ctx, func_801434A8));
        return;
    }
    set_result32(ctx, call(rdram, ctx, func_80159678, 0xFFFFFFFFu));
}

// End of the unit distribution (a0 negative, command 0x413) or its start (a0 = 0). v0 = the
// next screen.
// @size 0x108
void func_80143A94(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, frontend::shell::menu_mode_word, 0);
    if (s32(reg32(ctx->r4)) < 0) {
        set_node_u16(rdram, status_node(rdram), node::state, 2);
        // The edited values of screen 6's four nodes become the group sizes as they stand; their
        // sum is not compared with the roster here.
        for (std::int32_t i = 0; i < 4; ++i) {
            sb(rdram, tvn2::play::match::group_sizes + u32(i),
               node_u8(rdram, node_at(rdram, screen6, i), node::edited));
        }
        set_result32(ctx, 19);
        return;
    }
    const std::int32_t roster = lh(rdram, fesave::roster_member_count);
    // Without bit 0x200, a roster other than 4 is split evenly and screen 19 is not returned
    // directly: 12 gives 12 slots and four groups of 3. func_80144020_s4 stores a multiple of 4
    // before calling, so the division is exact on that path.
    if ((mode(rdram) & 0x200u) == 0 && roster != 4) {
        sh(rdram, setup::slot_count, static_cast<std::uint16_t>(roster));
        for (std::uint32_t i = 0; i < 4; ++i) {
            sb(rdram, tvn2::play::match::group_sizes + i, static_cast<std::uint8_t>(roster / 4));
        }
        set_result32(ctx, call(rdram, ctx, func_80143748, 0));
        return;
    }
    // The sizes start at zero here, and a later call with a negative argument fills them from
    // screen 6.
    for (std::uint32_t i = 0; i < 4; ++i) {
        sb(rdram, tvn2::play::match::group_sizes + i, 0);
    }
    sh(rdram, setup::slot_count, 4);
    set_result32(ctx, 19);
}

// Layout of screen 7 (commands 0x411, 0x412, 0x416): the count nodes by the mode. v0 = 7.
// @size 0x14C
void func_80143B9C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n0 = node_at(rdram, screen7, 0);
    const std::uint16_t m = mode(rdram);
    if ((m & 0x40u) != 0) {
        const std::int32_t roster = lh(rdram, fesave::roster_member_count);
        set_node_u8(rdram, n0, node::shown, static_cast<std::uint8_t>(roster / 4));
        set_node_u16(rdram, n0, node::kind, 0x840);
        screen7_tail(rdram, ctx, n0, 0x1A00);
        return;
    }
    const std::int32_t members = lh(rdram, frontend::shell::member_count);
    const std::uint32_t k = mode_kind_of(rdram, ctx);
    if (k == 6) {
        // Kind 6 shows the member count itself. The kinds below show one less, so 8 members appear
        // as 7. func_80144020_s4 reverses this by adding one for them and nothing for kind 6, so
        // the two must change together.
        set_node_u8(rdram, n0, node::shown, static_cast<std::uint8_t>(members));
        set_node_u16(rdram, n0, node::kind, 0x800);
        screen7_tail(rdram, ctx, n0, 0x1500);
        return;
    }
    set_node_u8(rdram, n0, node::shown, static_cast<std::uint8_t>(members - 1));
    set_node_u16(rdram, n0, node::kind, 0x801);
    if (k == 4) {
        screen7_tail(rdram, ctx, n0, 0x2B00);
        return;
    }
    // func_80143CE8 takes the node array from r16 and not from an argument register, so r16 must
    // be loaded before the call.
    ctx->r16 = sign_extend32(lw(rdram, screen_record(screen7) + screen::nodes));
    func_80143CE8(rdram, ctx);
}

// Second entry of func_80143B9C, where node 0 gets its flags high byte 0x2F: s0 = screen 7's node
// array. Finishes the layout. v0 = 7.
// @size 0x14C
void func_80143CE8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t nodes = reg32(ctx->r16);
    // The array's address serves as node 0. An address that fails the check is passed as 0, which
    // makes the tail skip node 0's count.
    screen7_tail(rdram, ctx, node_ok(rdram, nodes) ? nodes : 0u, 0x2F00);
}

// The chosen counts applied (command 0x414, and the screen-7 step once both confirmed).
// v0 = the next screen.
// @size 0x278
void func_80144020_s4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t u = committed(rdram, node_at(rdram, screen7, 0));
    const std::int32_t w = committed(rdram, node_at(rdram, screen7, 1));
    const std::uint32_t status = status_node(rdram);
    if ((mode(rdram) & 0x40u) != 0) {
        // The count is in fours: 3 chosen gives a roster of 12. The roster must be stored first,
        // because func_80143A94 reads it to size the groups.
        sh(rdram, fesave::roster_member_count, static_cast<std::uint16_t>(u * 4));
        set_result32(ctx, call(rdram, ctx, func_80143A94, 0));
        return;
    }
    const std::uint32_t k = mode_kind_of(rdram, ctx);
    if (k == 7) {
        sw(rdram, setup::stage_focus_word, 0);
        // Roster and member count get the same value, one more than the node shows, so 3 chosen
        // gives 4 of each.
        sh(rdram, fesave::roster_member_count, static_cast<std::uint16_t>(u + 1));
        sh(rdram, frontend::shell::member_count, static_cast<std::uint16_t>(u + 1));
        call(rdram, ctx, func_80032540, fesave::roster, fesave::roster_bytes);
        call(rdram, ctx, func_80144420);
        set_result32(ctx, call(rdram, ctx, func_801449BC));
        return;
    }
    if (k == 6) {
        sh(rdram, frontend::shell::member_count, static_cast<std::uint16_t>(u));
        sh(rdram, frontend::shell::pair_first, 0);
        sh(rdram, frontend::shell::pair_second, 0);
        sw(rdram, frontend::shell::menu_mode_word, 0);
        // Both sides need slots here, so the two counts are added: 5 and 5 give 10.
        sh(rdram, setup::slot_count, static_cast<std::uint16_t>(u + w));
        sh(rdram, fesave::roster_member_count, static_cast<std::uint16_t>(w));
        set_node_u16(rdram, status, node::state, 4);
        set_result32(ctx, 19);
        return;
    }
    sh(rdram, frontend::shell::pair_second, 0);
    sh(rdram, frontend::shell::pair_first, 0);
    sh(rdram, frontend::shell::member_count, static_cast<std::uint16_t>(u + 1));
    const bool paired = (mode(rdram) & pair_mode) != 0;
    set_node_u16(rdram, status, node::state, paired ? 7 : 6);
    // Slots follow the entries per member: 7 chosen means 8 members, which takes 8 slots in single
    // mode and 16 in paired mode.
    sh(rdram, setup::slot_count, static_cast<std::uint16_t>(paired ? 2 * (u + 1) : u + 1));
    sw(rdram, frontend::shell::menu_mode_word, 0);
    set_node_flags(rdram, status, 0, 0x0002);
    set_result32(ctx, 19);
}
