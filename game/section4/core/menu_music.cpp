// Sub-overlay B: the menu music. Once a frame the screen logic asks for the current screen's
// music number and hands it to the main segment's music state machine; the number is kept so
// that a change of number can be seen. A participant code that would index the pair-code table
// outside guest memory counts as none.
#include "../menu_internal.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::int32_t default_music = 18;

std::int32_t screen_music(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = current_id(rdram);
    const std::int16_t count = lh(rdram, frontend::shell::history_count);
    switch (s) {
    case 0:
    case 2:
    case 16:
    case 30:
    case 32:
    case 33: return -1;
    case 9: return node_u16(rdram, node_at(rdram, 9, 10), node::state) == 0x800 ? 12 : 9;
    case 10:
        return count > 0 && count <= history_capacity && lbu(rdram, history + 2u * u32(count - 1) + 1u) == 30 ? 11 : 9;
    case 14:
    case 15: return lhu(rdram, tvn2::frontend::shell::mode_half) == 9 ? 11 : 9;
    case 17:
    case 18: return count == 0 ? 9 : -1;
    case 19:
    case 20: return menu_mode_kind(rdram) == 10 ? 10 : 9;
    case 21:
    case 22: return s32(call(rdram, ctx, func_80122734));
    case 23: {
        const std::uint32_t r = call(rdram, ctx, func_8015BF90, lw(rdram, screen23_word));
        return r == 0 ? 10 : (r & 0x40u) != 0 ? 12 : 9;
    }
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29: return lw(rdram, frontend::shell::menu_mode_word) == 4 ? 11 : 10;
    default: return 9; // 1, 3-8, 11-13, 31 and ids above 33
    }
}

} // namespace

// Music of screens 21 and 22: v0 = the music of the participant the slot selector names, 18
// when there is none.
// @size 0x114
void func_80122734(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    const std::uint32_t m = lhu(rdram, tvn2::frontend::shell::mode_half);
    const std::uint32_t s = lw(rdram, music_slot_selector);
    std::int32_t c = -1;
    if ((m & 0x40u) != 0) {
        if (s >= 1 && s <= 4) {
            const std::uint32_t at = active_ids + 2u * lw(rdram, participant_records + 28u * (s - 1));
            if (readable(at, 2)) {
                c = lhu(rdram, at);
            }
        }
    } else if ((m & 0x80u) != 0) {
        if ((s & 3u) != 0) {
            c = s32(lw(rdram, participant_words + 4u * (s & 3u)));
        }
    } else if (s == 1) {
        c = s32(lw(rdram, tvn2::play::slot_codes));
    } else if (s == 2) {
        c = s32(lw(rdram, (m & 0x10u) != 0 ? tvn2::play::slot_codes + 4u : tvn2::play::slot_codes + 8u));
    }
    set_result32(ctx, c < 0 ? u32(default_music) : call(rdram, ctx, func_80009F44, u32(c)));
}

// Menu music: chooses the current screen's music number and plays it.
// @size 0x184
void func_80122848(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    const std::int32_t number =
        lw(rdram, frontend::shell::state_word) != 0 ? s32(call(rdram, ctx, func_80102C7C)) : screen_music(rdram, ctx);
    if (number != s32(lw(rdram, music_number))) {
        sw(rdram, music_number, u32(number));
    }
    const std::int32_t stored = s32(lw(rdram, music_number));
    if (stored >= 0) {
        call(rdram, ctx, func_800164FC, u32(stored), 32, 80);
    }
}
