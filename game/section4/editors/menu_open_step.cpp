// Sub-overlay B: the open step that the dispatcher, the Start and back handlers and several
// command steps share. With 25 it opens or closes the focused entry of screen 25 and prepares its
// working values (the four slots of a kind 0x510A entry, or the list window of a list entry, which
// for a list shorter than the window starts before the list's first entry); with an item code it
// prepares the value editor and goes to screen 23, or stays when the item cannot be edited.
#include "menu_value_editor_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_value_editor.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
using namespace tvn2::menu::detail::editor;

namespace {

std::uint32_t slot_half(std::uint32_t k) {
    return ve::slot_halves + 2u * k;
}

// Opens or closes the focused entry n of screen 25 and takes its values into the working halves.
void toggle_entry(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n) {
    call(rdram, ctx, func_801494CC, ve::entry_screen, ve::entry_screen);
    sh(rdram, slot_half(0), node_u16(rdram, n, ve::entry::current));
    const std::uint16_t kind = node_u16(rdram, n, node::kind);
    if (kind == ve::four_slot_kind) {
        sh(rdram, slot_half(0), node_u8(rdram, n, ve::entry::slot0));
        sh(rdram, slot_half(1),
           static_cast<std::uint16_t>(static_cast<std::int8_t>(node_u8(rdram, n, ve::entry::slot1))));
        sh(rdram, slot_half(2), node_u8(rdram, n, ve::entry::slot2));
        sh(rdram, slot_half(3),
           static_cast<std::uint16_t>(static_cast<std::int8_t>(node_u8(rdram, n, ve::entry::slot3))));
        set_node_u16(rdram, n, ve::entry::current, lhu(rdram, slot_half(0)));
        set_node_u16(rdram, n, ve::entry::count, 0);
    } else if (kind == 0x5104 || kind == 0x5105) {
        if (n != 0) {
            sw(rdram, n + node::y, 0);
        }
    } else {
        const std::int32_t cur = static_cast<std::int16_t>(node_u16(rdram, n, ve::entry::current));
        const std::int32_t count = static_cast<std::int16_t>(node_u16(rdram, n, ve::entry::count));
        std::int32_t top = 0;
        if (count - ve::list_window < cur) {
            top = count - ve::list_window;
        } else if (cur >= ve::list_window) {
            top = cur - 4;
        }
        const auto b = static_cast<std::uint8_t>(top);
        set_node_u8(rdram, n, node::shown, b);
        set_node_u8(rdram, n, node::committed, b);
        set_node_u8(rdram, n, node::edited, b);
    }
}

} // namespace

// Open step (a0 = 25 for screen 25's focused entry, else an item code for the value editor).
// v0 = the next screen: 25, 23, or the current screen when the item has no value place.
void func_80160C94(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t a0 = s32(reg32(ctx->r4));
    StackFrame frame(ctx, 0x20);
    const std::uint32_t n = selected_of(rdram, screen_record(ve::entry_screen));
    if (a0 == s32(ve::entry_screen)) {
        toggle_entry(rdram, ctx, n);
        set_result32(ctx, ve::entry_screen);
        return;
    }
    if (call(rdram, ctx, func_8015C0B4, u32(a0)) != 0) {
        set_result32(ctx, ve::screen_id);
        return;
    }
    const std::int16_t count = lh(rdram, history_count);
    if (count > 0) {
        sh(rdram, history_count, static_cast<std::uint16_t>(count - 1));
    }
    set_result32(ctx, u32(s32(static_cast<std::int16_t>(lhu(rdram, current_screen)))));
}
