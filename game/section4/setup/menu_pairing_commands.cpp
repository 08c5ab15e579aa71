// Sub-overlay B: the command step of the pairing screen (screen 8): the button row's actions, the
// confirmation of a pairing, the two-step member swap and the cancel and back codes.
#include "../menu_internal.h"
#include "menu_setup_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/play/match_words.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace st = tvn2::menu::setup::state;
namespace sw8 = tvn2::menu::setup::swap;

namespace {

std::uint32_t n8(const std::uint8_t* rdram, std::int32_t k) {
    return node_at(rdram, pairing_screen, k);
}
// The count stops at 0, so a command that pops an empty history leaves it at 0 and does not store
// a negative count.
void history_pop(std::uint8_t* rdram) {
    if (lh(rdram, frontend::shell::history_count) > 0) {
        sh(rdram, frontend::shell::history_count,
           static_cast<std::uint16_t>(lh(rdram, frontend::shell::history_count) - 1));
    }
}
// The view check: node 0 shows the current pairing's view; when not, it is snapped to it.
bool view_holds(std::uint8_t* rdram) {
    const std::uint32_t n0 = n8(rdram, 0);
    // The wanted view is byte 3 of the current pairing's bracket row. On a mismatch the row's view
    // is stored and false comes back, so a confirmation made on another view turns to the pairing
    // first, and the next press of the same command passes this check.
    const std::uint8_t view = lbu(rdram, bracket_row(rdram, current_pairing(rdram)) + 3);
    if (node_u8(rdram, n0, node::edited) == view) {
        return true;
    }
    set_node_u8(rdram, n0, node::edited, view);
    return false;
}
// A pairing can be played when the current index lies inside the table and its outcome byte is
// still 0. The range is tested first, so an index of -1 (no current pairing) never reaches the
// table read.
bool pairing_open(const std::uint8_t* rdram) {
    const std::int32_t cur = current_pairing(rdram);
    return cur >= 0 && u32(cur) < setup::pairing_entries &&
           lbu(rdram, pairing_entry(cur) + setup::pairing::outcome) == 0;
}
// A button node that carries any of bits 0x000B keeps its flags in both directions. The mark
// itself is 0x0004, which is outside that test: a node with flags 0x0004 gives 0 against 0x000B,
// so a button marked here is still found when the marks are taken off.
void button_row_marks(std::uint8_t* rdram, bool set) {
    for (std::int32_t k = 20; k <= 22; ++k) {
        const std::uint32_t n = n8(rdram, k);
        if ((node_u16(rdram, n, node::flags) & 0x000Bu) == 0 || !set) {
            if (set) {
                set_node_flags(rdram, n, 0x0004, 0);
            } else if ((node_u16(rdram, n, node::flags) & 0x000Bu) == 0) {
                set_node_flags(rdram, n, 0, node::skip_mask);
            }
        }
    }
}
// In pair mode one member stands for two neighbouring set-up entries, which must carry the same
// byte: u = 3 writes entries 6 and 7. Otherwise member u is entry u.
void entry_byte3(std::uint8_t* rdram, std::int32_t u, std::uint8_t v) {
    const bool paired = (lhu(rdram, frontend::shell::mode_half) & pair_mode) != 0;
    if (paired) {
        sb(rdram, setup_entry(2 * u) + entry::byte3, v);
        sb(rdram, setup_entry(2 * u + 1) + entry::byte3, v);
    } else {
        sb(rdram, setup_entry(u) + entry::byte3, v);
    }
}

} // namespace

// Command step of screen 8 (a0 action code). v0 = the next screen, 512 to go back, -1 none.
// @size 0x928
void func_80148498(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t code = s32(reg32(ctx->r4));
    const std::uint32_t m = call(rdram, ctx, func_8011BB50_s4);
    const std::int32_t kind = pairing_kind(rdram);
    const bool paired = (lhu(rdram, frontend::shell::mode_half) & pair_mode) != 0;
    const std::uint32_t n0 = n8(rdram, 0), n20 = n8(rdram, 20), n22 = n8(rdram, 22);
    std::int32_t r = -1;
    switch (code) {
    case 1553:
        sh(rdram, frontend::shell::history_count, 0);
        call(rdram, ctx, func_80146340);
        request_sound(rdram, sound::start);
        r = 8;
        break;
    case 1552:
        sh(rdram, frontend::shell::member_count, kind == 1 ? 12 : 16);
        sh(rdram, frontend::shell::pair_second, 0);
        sh(rdram, frontend::shell::pair_first, 0);
        history_pop(rdram);
        call(rdram, ctx, func_80166C34, u32(-1028));
        request_sound(rdram, sound::start);
        r = 4;
        break;
    case 1564:
        // view_holds can change node 0, so the order of the test matters: the view is looked at
        // and snapped for kind 0, and the other kinds go straight on to the pairing.
        if (kind != 0 || view_holds(rdram)) {
            if (pairing_open(rdram)) {
                call(rdram, ctx, func_8014982C, m == 1 ? 1u : 0u);
                call(rdram, ctx, func_8014B3C0, 0);
                call(rdram, ctx, func_8014C81C, 1);
                if (call(rdram, ctx, func_8014EAD8) != 0) {
                    // Bit 0x80000 of the rule word tells this way to screen 18 from that of codes
                    // 1089, 1562 and 1563, which clear the bit before they go to the same screen.
                    // A 0 from func_8014EAD8 leaves the bit alone and stays on the current screen.
                    sw(rdram, play::match_rule_word, lw(rdram, play::match_rule_word) | 0x80000u);
                    r = 18;
                } else {
                    const std::uint32_t state = call(rdram, ctx, func_8014E994);
                    sw(rdram, post_match_flag, state);
                    if (m == 1) {
                        call(rdram, ctx, func_80155710, state | 0x40u);
                    }
                    r = s32(current_id(rdram));
                }
                request_sound(rdram, sound::confirm);
            }
        }
        // The history entry is dropped here whether or not the pairing was accepted, unlike the
        // next case, which leaves before its pop when it succeeds.
        history_pop(rdram);
        break;
    case 1089:
    case 1562:
    case 1563:
        // Here the view check hangs on m being 6, not on the pairing kind as in code 1564. A
        // failed check or a closed pairing falls through to the pop with r still -1.
        if (m != 6 || view_holds(rdram)) {
            if (pairing_open(rdram)) {
                if (m == 7) {
                    call(rdram, ctx, func_8014BE08);
                    call(rdram, ctx, func_8011BB8C);
                    const std::uint32_t status = status_node(rdram);
                    set_node_u16(rdram, status, node::state, paired ? 10 : 9);
                    set_node_flags(rdram, status, 0, node::skip_mask);
                    sh(rdram, setup::slot_count, paired ? 4 : 2);
                    r = 19;
                } else {
                    call(rdram, ctx, func_8014982C, m == 1 ? 1u : 0u);
                    call(rdram, ctx, func_8014B3C0, 0);
                    sw(rdram, play::match_rule_word, lw(rdram, play::match_rule_word) & ~0x80000u);
                    call(rdram, ctx, func_8014BE08);
                    request_sound(rdram, sound::confirm);
                    r = 18;
                }
                break;
            }
        }
        history_pop(rdram);
        break;
    case 1591:
        r = 17;
        if (m == 6) {
            // With m at 6 this code works in two presses. The first finds node 0's state at 0,
            // hands the cursor from button 20 to button 22, sets the state to 1 and stays on
            // screen 8. The second finds the state set and leaves r at 17.
            if (node_u16(rdram, n0, node::state) == 0) {
                set_node_flags(rdram, n20, 0x000C, 0);
                set_node_flags(rdram, n22, 0, 0x000C);
                set_cursor(rdram, pairing_screen, 22);
                set_node_u16(rdram, n0, node::state, 1);
                history_pop(rdram);
                r = 8;
            }
        } else if (m == 7) {
            for (std::int32_t k = 1; k <= 16; ++k) {
                // A kind of 0 marks a node without a member and is passed over. The low four bits
                // of the kind give the member number, whatever the higher bits hold.
                const std::uint16_t kd = node_u16(rdram, n8(rdram, k), node::kind);
                if (kd != 0) {
                    entry_byte3(rdram, kd & 0x0F, 1);
                }
            }
            r = s32(call(rdram, ctx, func_80146340));
            call_vram(rdram, ctx, commands::roster_store, paired ? pair_mode : 0u);
            sh(rdram, frontend::shell::history_count, 0);
        } else if (m == 4 || m == 5) {
            for (std::int32_t k = 1; k <= 16; ++k) {
                const std::uint32_t nd = n8(rdram, k);
                const std::uint16_t kd = node_u16(rdram, nd, node::kind);
                if (kd != 0) {
                    const std::int32_t o = static_cast<std::int8_t>(node_u8(rdram, nd, node::edited));
                    // Pair mode keeps its options in 2 to 4 and single mode in 0 and 1, and both
                    // are stored from 0 up: options 2, 3 and 4 become 0, 1 and 2, while 0 and 1
                    // stay as they are.
                    entry_byte3(rdram, kd & 0x0F, static_cast<std::uint8_t>(o > 1 ? o - 2 : o));
                }
            }
        }
        request_sound(rdram, sound::cursor);
        break;
    case 1597:
    case 1598: {
        // These are the two ends of the option range that func_80146C50 keeps, 4 and 2 in pair
        // mode, 1 and 0 otherwise. All 16 member nodes get the same value.
        const std::uint8_t h = code == 1597 ? (paired ? 4 : 1) : (paired ? 2 : 0);
        for (std::int32_t k = 1; k <= 16; ++k) {
            set_node_u8(rdram, n8(rdram, k), node::edited, h);
        }
        history_pop(rdram);
        request_sound(rdram, sound::value);
        r = 8;
        break;
    }
    case -1087:
        // This undoes the first press of code 1591: the 0x000C bits move back from button 20 to
        // button 22 and the cursor returns to 20. With the state already 0 the same code leaves
        // the screen.
        if (m == 6 && node_u16(rdram, n0, node::state) != 0) {
            set_node_u16(rdram, n0, node::state, 0);
            set_node_flags(rdram, n20, 0, 0x000C);
            set_node_flags(rdram, n22, 0x000C, 0);
            request_sound(rdram, sound::back);
            set_cursor(rdram, pairing_screen, 20);
            r = 8;
        } else {
            r = back_code;
        }
        break;
    case 1088: {
        const std::int32_t t = cursor_of(rdram, pairing_screen) - 1;
        // A negative first member means that nothing is picked yet, so this press makes the pick
        // and the next one names the partner. The code relies on first being put back to -1 after
        // each swap or cancel.
        if (s32(lw(rdram, sw8::first)) < 0) {
            sw(rdram, sw8::first, u32(t));
            call(rdram, ctx, func_80148358, 0, u32(t));
            button_row_marks(rdram, true);
            // Running the screen step with a down press moves the cursor off the member just
            // picked. It must come after the marks, because the handlers read the flags of the
            // picked node and of the button row to decide where the cursor may go.
            call(rdram, ctx, func_80147FD8, button::d_down);
        } else {
            sw(rdram, sw8::second, u32(t));
            call(rdram, ctx, func_80148358, 1, u32(t));
            // Naming the partner takes two off the history count, where cancelling the pick takes
            // one. A count of 1 would give -1 and is stored as 0.
            const std::int32_t h = lh(rdram, frontend::shell::history_count) - 2;
            sh(rdram, frontend::shell::history_count, static_cast<std::uint16_t>(h < 0 ? 0 : h));
        }
        r = 8;
        break;
    }
    case -1088: {
        const std::int32_t t = s32(lw(rdram, sw8::first));
        const std::uint32_t nibble = call(rdram, ctx, func_80148358, 0xFFFFFFFFu, u32(t));
        sh(rdram, frontend::shell::pair_first, static_cast<std::uint16_t>(nibble));
        if (kind == 1) {
            set_cursor(rdram, pairing_screen, s32(nibble) + 1);
        }
        // The pick must be cleared after the unmarking above, which still needs the member number,
        // and before the next press of code 1088, which would otherwise take its member as a
        // partner.
        sw(rdram, sw8::first, 0xFFFFFFFFu);
        button_row_marks(rdram, false);
        history_pop(rdram);
        request_sound(rdram, sound::back);
        r = 8;
        break;
    }
    case -1553:
        call(rdram, ctx, func_80146340);
        sh(rdram, frontend::shell::pair_second, 16);
        sh(rdram, frontend::shell::pair_first, 16);
        button_row(rdram, 129);
        set_cursor(rdram, pairing_screen, 20);
        // With no current pairing, pairing_open fails, so the confirm codes do nothing until a
        // pairing is chosen again.
        sw(rdram, setup::pairing_state + st::current, 0xFFFFFFFFu);
        r = 8;
        break;
    default: break;
    }
    set_result32(ctx, u32(r));
}
