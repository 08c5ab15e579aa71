// Sub-overlay B: the pick advance of the set-up screens (count the chosen entries, move the edit
// index on, start the next step once the mode's picks are complete) and the choice of the
// controller port that drives the menus on the current screen.
//
// The slot and entry indexes read here are guest data: a match slot outside 0-3 (OutcomeSlotWord
// is -1 when the last match marked none) keeps the previous port, and entries outside the table
// read as empty.
#include "../menu_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

// Counts the set-up entries with an id above 0, so zero and negative ids are both empty. The whole
// table is scanned, and the result doesn't depend on the used entries being next to each other.
std::int32_t used_entries(const std::uint8_t* rdram) {
    std::int32_t q = 0;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(setup_entry_count); ++i) {
        q += entry_id(rdram, i) > 0 ? 1 : 0;
    }
    return q;
}

// Closing calls shared by modes 3 and 11 and the default case. Mode 7 makes only the first call,
// with 0 instead of 1, and therefore doesn't go through here.
void finish_setup(std::uint8_t* rdram, GuestContext* ctx) {
    call(rdram, ctx, func_8014B3C0, 1);
    call(rdram, ctx, func_8014C81C, 0);
}

// The port of the last match's outcome slot, kept when that slot is none.
void port_from_slot(std::uint8_t* rdram) {
    const std::uint32_t slot = lw(rdram, outcome_slot);
    // The slot is read unsigned, so -1 arrives as 0xFFFFFFFF and this single compare rejects
    // negative slots along with those of 4 and up.
    if (slot >= 4) {
        return;
    }
    // The table holds port plus one: 3 selects port 2, and an empty 0 falls back to port 0 instead
    // of wrapping to 0xFFFFFFFF.
    const std::uint32_t v = lw(rdram, tvn2::play::slot_controllers + 4u * slot);
    sw(rdram, frontend::controlling_port, v != 0 ? v - 1 : 0u);
}

} // namespace

// Pick advance (a0 0 for a normal pick, non-zero for the alternative path): v0 = the screen to
// show next, the current one when nothing changes.
// @size 0x588
void func_8011F268(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a0 = reg32(ctx->r4);
    StackFrame frame(ctx, 0x28);
    const std::uint32_t s = current_id(rdram);
    // A negative r means that no screen has been decided. The branches below leave it so while
    // picks are still open, and the group check at the end then chooses the screen.
    std::int32_t r = -1;
    // An id past the last screen uses record 0, which keeps the record lookup inside the table.
    const std::uint32_t n = selected_of(rdram, screen_record(s < screen_count ? s : 0));
    const std::int32_t q = used_entries(rdram);
    const std::int32_t old_group = s32(lw(rdram, edit_group));
    // func_8011A378 counts the highlight modulo 256, so 255 makes its next count come out as 0.
    set_node_u16(rdram, n, node::highlight, 255);
    set_node_u16(rdram, n, node::bounce, 0);
    // From here e is the entry just picked, while the word in guest memory already names the next
    // one. The calls below that take an entry get e; the group check reads the word.
    const std::int32_t e = s32(lw(rdram, edit_index));
    sw(rdram, edit_index, u32(e + 1));
    const bool done = q >= lh(rdram, tvn2::menu::setup::slot_count);
    if (a0 != 0) {
        r = s32(call(rdram, ctx, func_8015FB70, u32(e)));
        set_node_flags(rdram, node_at(rdram, overlay_screen, 1), 0x1u, 0);
        const std::uint32_t n0 = node_at(rdram, overlay_screen, 0);
        set_node_u16(rdram, n0, node::kind, 0x608);
        set_node_u8(rdram, n0, node::alpha, 0);
    } else {
        switch (menu_mode_kind(rdram)) {
        case 1:
            if (done) {
                r = s32(call(rdram, ctx, func_80151DCC));
                sh(rdram, frontend::shell::history_count, 0);
            }
            break;
        case 3:
            if (done) {
                finish_setup(rdram, ctx);
                sw(rdram, setup_side_word, u32(lh(rdram, tvn2::fesave::roster_member_count)));
                // Screen 17 stands unless mode bit 0x200 is clear and the roster count differs
                // from 4; in that case the result of func_80143748 replaces it.
                r = 17;
                if ((lhu(rdram, tvn2::frontend::shell::mode_half) & 0x200u) == 0 &&
                    lh(rdram, tvn2::fesave::roster_member_count) != 4) {
                    r = s32(call(rdram, ctx, func_80143748, 1));
                }
            }
            break;
        case 4:
        case 5:
            if (done) {
                set_node_flags(rdram, status_node(rdram), node::fade_out, 0);
                r = s32(call(rdram, ctx, func_80145CF8));
            }
            break;
        case 6:
            // This mode fills two sides and compares q with the sum of both counts instead of
            // slot_count. With counts 3 and 2, the third pick first moves the index from 2 to 3,
            // then the write below makes it 5; the fourth pick leaves the ordinary increment, and
            // the fifth completes the set-up.
            if (q < lh(rdram, tvn2::frontend::shell::member_count) + lh(rdram, tvn2::fesave::roster_member_count)) {
                if (q == lh(rdram, tvn2::frontend::shell::member_count)) {
                    sw(rdram, edit_index, 5); // the second side starts at entry 5
                }
            } else {
                r = s32(call(rdram, ctx, func_80145CF8));
                set_node_flags(rdram, status_node(rdram), node::fade_out, 0);
            }
            break;
        case 7:
            if (done) {
                call(rdram, ctx, func_8014B3C0, 0);
                r = 18;
            }
            break;
        case 10: {
            // Here the whole mode word picks the action, and the number of used entries plays no
            // part.
            const std::int32_t flags = s32(lw(rdram, frontend::shell::menu_mode_word));
            if (flags == 128) {
                const std::uint32_t v = node_u16(rdram, node_at(rdram, 28, 23), node::state);
                // Only action 0x417 looks up a glyph for the picked entry. Any other action stores
                // 0 in the slot, which overwrites what was there.
                const std::uint32_t glyph =
                    action_of(rdram, n) == 0x417 ? call(rdram, ctx, func_8000A2B0, u32(entry_id(rdram, e))) : 0u;
                if (v < glyph_slot_count) { // a node value past the table writes nothing
                    sh(rdram, glyph_slots + 2u * v, static_cast<std::uint16_t>(glyph));
                }
                call(rdram, ctx, func_8015F9CC, 0);
                sw(rdram, frontend::shell::menu_mode_word, 1);
                // The history count drops by one but stops at 0, so an empty history doesn't
                // become negative.
                if (lh(rdram, frontend::shell::history_count) > 0) {
                    sh(rdram, frontend::shell::history_count,
                       static_cast<std::uint16_t>(lh(rdram, frontend::shell::history_count) - 1));
                }
                r = back_code;
            } else if (flags == 129 || flags == 130) {
                // Both values leave r negative, so the group check decides the screen. 130
                // additionally sets the layout and both participant words to -2 before the call.
                if (flags == 130) {
                    sw(rdram, frontend::shell::scene_layout, u32(-2));
                    sw(rdram, frontend::scene_participants, u32(-2));
                    sw(rdram, frontend::scene_participants + 4u, u32(-2));
                }
                call(rdram, ctx, func_8014DE8C, s);
            } else if (flags == 2) {
                call(rdram, ctx, func_8015FEE0, 0);
                sw(rdram, frontend::shell::scene_layout, u32(-14));
                sw(rdram, rest_frames, 0);
                r = 24;
            } else {
                r = s32(call(rdram, ctx, func_8015FB70, u32(e)));
            }
            break;
        }
        case 11:
            if (done) {
                call(rdram, ctx, func_8014982C, all_ones);
                const auto i = static_cast<std::int8_t>(lbu(rdram, frontend::shell::user_record_choice));
                call(rdram, ctx, func_80032220, tvn2::fesave::selection_record,
                     selection_store + entry_list_bytes * u32(i), 20);
                finish_setup(rdram, ctx);
                r = 17;
            }
            break;
        default:
            if (done) {
                finish_setup(rdram, ctx);
                r = 17;
            }
            break;
        }
    }
    if (r < 0) {
        // The index is read again because mode 6 may have replaced e + 1 with 5, and the calls
        // above run before this point.
        const std::int32_t g = group_key(rdram, ctx, s32(lw(rdram, edit_index)));
        sw(rdram, edit_group, u32(g));
        // While the next entry belongs to the same group, the current screen stays and the
        // participants are left alone.
        if (g == old_group) {
            set_result32(ctx, s);
            return;
        }
        // A zero pages word makes func_8011BC24 place both member screens at x 0. The new group
        // then gets the other member screen: 19 leads to 20, and anything else leads to 19.
        sw(rdram, pages_word, 0);
        r = s == 19 ? 20 : 19;
    }
    set_participants(rdram, all_ones);
    set_result32(ctx, u32(r));
}

// Controlling port: writes ControllingPortWord for the current screen, or leaves it.
// @size 0x270
void func_801224C4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t s = current_id(rdram);
    const std::uint32_t m = lhu(rdram, tvn2::frontend::shell::mode_half);
    const std::int32_t e = s32(lw(rdram, edit_index));
    const bool groups = (m & 0x100u) != 0 && lh(rdram, tvn2::fesave::roster_member_count) >= 5;
    std::uint32_t port = 0;
    switch (s) {
    case 9:
        // Screens 9 and 23 write the port only through the outcome slot and return, which bypasses
        // the common write at the end.
        if (node_u16(rdram, node_at(rdram, 9, 10), node::state) == 0x800) {
            port_from_slot(rdram);
        }
        return;
    case 23:
        // Bit 0 is masked off, so 0x5114 and 0x5115 both match.
        if ((lw(rdram, screen23_word) & ~1u) == 0x5114) {
            port_from_slot(rdram);
        }
        return;
    case 19:
    case 20:
        switch (m & 0xFu) {
        case 2:
        case 3: {
            // func_8011F164 packs two values: the bits above the low byte are an entry index, used
            // here, and the low byte is what mode 7 tests. A result of 0x0301 gives entry 3 here
            // and 1 there.
            const std::int32_t i = groups ? s32(call(rdram, ctx, func_8011F164, u32(e)) >> 8) : e;
            const std::uint32_t b =
                i >= 0 && u32(i) < setup_entry_count ? lbu(rdram, setup_entry(i) + entry::byte3) : 0u;
            // The entry byte is port plus one. The raw byte is written first: 0 stays as port 0
            // and returns, while 2 is replaced by 1 in the final write.
            sw(rdram, frontend::controlling_port, b);
            port = b != 0 ? b - 1 : 0u;
            if (b == 0) {
                return;
            }
            break;
        }
        case 4:
        case 5: port = 5; break;
        // Entry 5 is where func_8011F268 starts the second side in this mode; port 1 also needs a
        // non-zero side byte.
        case 6: port = e >= 5 && lbu(rdram, side_byte) != 0 ? 1u : 0u; break;
        case 7: {
            std::int32_t g = e;
            // Pair mode drops the low bit, so entries 0 and 1 give port 0 and entries 2 and 3 give
            // port 1. Without pairs or groups, only entry 0 gives port 0.
            if ((m & pair_mode) != 0) {
                g = e & ~1;
            } else if (groups) {
                g = s32(call(rdram, ctx, func_8011F164, u32(e)) & 0xFFu);
            }
            port = g != 0 ? 1u : 0u;
            break;
        }
        default: port = 0; break;
        }
        break;
    case 21:
    case 33: port = 5; break;
    default: port = 0; break;
    }
    sw(rdram, frontend::controlling_port, port);
}
