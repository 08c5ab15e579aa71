// Sub-overlay B: the backdrop a screen asks for and the hand-off of an event through screen 32.
// A backdrop request maps to the backdrop number the layers cross-fade to, with substitutions by
// the mode kind, the screen the player came from and the set-up variant; a negative request
// keeps the backdrop shown.
#include "../menu_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_display.h"
#include "tvn2/menu_value_editor.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t event_screen = 32u;
constexpr std::uint32_t group_pick_use = 4u;

} // namespace

// Stores event a0 in screen 32's record for the screen's step to post. v0 = 32.
void func_80165EE0(std::uint8_t* rdram, GuestContext* ctx) {
    sh(rdram, screen_record(event_screen) + screen::state, static_cast<std::uint16_t>(reg32(ctx->r4)));
    set_result32(ctx, event_screen);
}

// Sets the backdrop number for request a0 (a negative request changes nothing). No result.
void func_80165F30(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t n = s32(reg32(ctx->r4));
    if (n < 0) {
        return;
    }
    const std::uint32_t kind = call(rdram, ctx, func_8011BB50_s4);
    const std::uint32_t use = lw(rdram, frontend::shell::menu_mode_word);
    std::int32_t v = n;
    switch (n) {
    case 1:
    case 12: v = kind == 1 ? 20 : kind == 11 ? 18 : n; break;
    case 4:
        if (s32(call(rdram, ctx, func_8011E324, 0)) == s32(shared_screen::options)) {
            v = 3;
        } else {
            v = kind == 11 ? 18 : kind == 1 ? 20 : 1;
        }
        break;
    case 7:
    case 9: v = kind == 11 ? 18 : n; break;
    case 8: v = lbu(rdram, value_editor::item_table + 4u * (lw(rdram, screen23_word) & 0x7Fu) + 3u); break;
    case 10: v = kind == 10 ? 16 : kind == 11 ? 19 : kind == 1 ? 21 : 10; break;
    case 15: v = use == group_pick_use ? 5 : 15; break;
    case 16: v = use == group_pick_use ? 6 : 16; break;
    case 18: v = kind == 1 ? 20 : 18; break;
    default: break;
    }
    sw(rdram, display::requested_kind, u32(v));
}
