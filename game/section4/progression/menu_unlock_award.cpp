// Sub-overlay B: the unlock award that closes an activity of the menus, and the hand-off to play.
// The award evaluates the unlock script of every locked flag for the activity's occasion, sets the
// flags it earns, lists them in the UnlockQueue and writes the save; a flag that first asks for an
// unlock match diverts to that match and the award is finished when the menus come back from it.
// The hand-off keeps the sub-state and its two arguments for the play mode and requests screen 32.
//
// The UnlockQueue has 16 bytes before the participant images: at most 15 flags are queued, the end
// mark after them, and a flag that does not fit is neither set nor queued this time (its script
// still holds next time).
#include "../menu_internal.h"
#include "menu_progression_internal.h"
#include "menu_screen12_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_progression.h"
#include "tvn2/menu_screen12.h"
#include "tvn2/play/match_words.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

namespace um = pg::unlock_match;

bool flag_set(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t f) {
    return call(rdram, ctx, func_800F4668, f) != 0;
}
bool script_passes(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t f, std::uint32_t occasion) {
    return call(rdram, ctx, func_801564A4, f, occasion) != 0;
}
void queue(std::uint8_t* rdram, std::uint32_t n, std::uint32_t f) {
    sb(rdram, frontend::unlock_queue + n, static_cast<std::uint8_t>(f));
}

// Occasion 5 from queue place n: every locked flag whose script passes is set and queued while the
// queue has room. The new count; no end mark, no save.
std::uint32_t award_open_flags(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n) {
    for (std::uint32_t f = 0; f < pg::unlock_flag_count && n < s12::unlock_queue_room; ++f) {
        if (!flag_set(rdram, ctx, f) && script_passes(rdram, ctx, f, 5)) {
            call(rdram, ctx, func_800F46A4, f);
            queue(rdram, n, f);
            ++n;
        }
    }
    return n;
}

// The hand-off: the grade handed to play by the mode, the sub-state and its arguments kept, the
// overlay headers retired and screen 32 asked to raise the hand-off event. v0 = 32.
std::uint32_t hand_off(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3) {
    const std::uint32_t kind = call(rdram, ctx, func_8011BB50_s4);
    if (kind == 1) {
        const std::uint32_t flags = lw(rdram, pg::stage_flags + 4u * lbu(rdram, pg::stage));
        sb(rdram, tvn2::play::match_type_byte, lbu(rdram, s12::stage_grades + ((flags >> 18) & 3u)));
    } else if (kind == 11) {
        sb(rdram, tvn2::play::match_type_byte, lbu(rdram, current_summary(rdram) + s12::summary::grade));
    }
    sw(rdram, play::match_rule_word, 0);
    sw(rdram, frontend::shell::sub_state, a1);
    sw(rdram, frontend::shell::argument_a, a2);
    sw(rdram, frontend::shell::argument_b, a3);
    call(rdram, ctx, func_80166C34, u32(-1));
    return call(rdram, ctx, func_80165EE0, s12::hand_off_event);
}

} // namespace

// The hand-off alone: sub-state a0 with arguments a1 and a2. v0 = 32.
void func_8015031C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a0 = reg32(ctx->r4), a1 = reg32(ctx->r5), a2 = reg32(ctx->r6);
    StackFrame frame(ctx, 0x18);
    set_result32(ctx, hand_off(rdram, ctx, a0, a1, a2));
}

// The unlock award for occasion a0 with sub-state a1 and its arguments a2, a3 (sp+16: the default
// answer). v0 = for occasion 5 the new queue count (a1 the count to start from); otherwise 32 (the
// hand-off or an unlock match), or the default when nothing was earned and a1 is 9.
void func_80157A34(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t occasion = reg32(ctx->r4);
    std::uint32_t a1 = reg32(ctx->r5), a2 = reg32(ctx->r6), a3 = reg32(ctx->r7);
    const std::uint32_t fallback = arg(rdram, ctx, 4);
    StackFrame frame(ctx, 0x30);
    if (occasion == 5) {
        set_result32(ctx, award_open_flags(rdram, ctx, a1));
        return;
    }
    const std::uint16_t mode = lhu(rdram, tvn2::frontend::shell::mode_half);
    bool check = occasion != 0;
    bool resume = false;
    if (!check) {
        bool any_player = false;
        for (std::uint32_t k = 0; k < play::match_slots; ++k) {
            any_player = any_player || s32(lw(rdram, play::slot_controllers + 4u * k)) > 0;
        }
        if (call(rdram, ctx, func_8011BB50_s4) == 11 || (mode & s12::format_four) != 0 || any_player) {
            resume = (mode & s12::unlock_match_on) != 0;
            check = !resume;
        } else {
            set_result32(ctx, a1 == 9 ? fallback : hand_off(rdram, ctx, a1, a2, a3));
            return;
        }
    }
    std::uint32_t n = 0, m = 0;
    bool saved = false;
    if (check) {
        for (std::uint32_t f = 0; f < pg::unlock_flag_count; ++f) {
            if (flag_set(rdram, ctx, f) || !script_passes(rdram, ctx, f, occasion)) {
                continue;
            }
            if (unlock_match_entry(rdram, [rdram, f](std::uint32_t e) { return lbu(rdram, e + um::flag) == f; }) != 0) {
                if (m == 0) {
                    m = f + 1;
                }
                continue;
            }
            if (n >= s12::unlock_queue_room) {
                continue;
            }
            if (m == 0) {
                call(rdram, ctx, func_800F46A4, f);
            }
            queue(rdram, n, f);
            ++n;
        }
        if (n > 0 && m == 0) {
            n = award_open_flags(rdram, ctx, n);
        }
        if (m == 0 && n > 0) {
            call_vram(rdram, ctx, commands::settings_store); // the shell's save (another overlay)
            saved = true;
        }
    } else {
        while (n < s12::unlock_queue_room && lbu(rdram, frontend::unlock_queue + n) != s12::queue_end) {
            call(rdram, ctx, func_800F46A4, lbu(rdram, frontend::unlock_queue + n));
            ++n;
        }
        if (call(rdram, ctx, func_8014E994) == 2) {
            const std::uint32_t x = index_of_code(rdram, ctx, lw(rdram, play::slot_codes));
            const std::uint32_t e =
                unlock_match_entry(rdram, [rdram, x](std::uint32_t at) { return lbu(rdram, at + um::opponent) == x; });
            if (e != 0 && n < s12::unlock_queue_room) {
                const std::uint8_t f = lbu(rdram, e + um::flag);
                queue(rdram, n, f);
                call(rdram, ctx, func_800F46A4, f);
                n = award_open_flags(rdram, ctx, n + 1);
            }
        }
        a1 = lbu(rdram, s12::kept_sub);
        a2 = lbu(rdram, s12::kept_first);
        a3 = lbu(rdram, s12::kept_second);
        sw(rdram, tvn2::play::match::result_flags, 0);
        sh(rdram, tvn2::frontend::shell::mode_half,
           static_cast<std::uint16_t>(lhu(rdram, tvn2::frontend::shell::mode_half) & ~s12::unlock_match_on));
        if (n > 0) {
            call_vram(rdram, ctx, commands::settings_store); // the shell's save (another overlay)
            saved = true;
        }
    }
    sb(rdram, frontend::unlock_queue + n, s12::queue_end);
    if (m != 0) {
        sb(rdram, s12::kept_first, static_cast<std::uint8_t>(a2));
        sb(rdram, s12::kept_sub, static_cast<std::uint8_t>(a1));
        sb(rdram, s12::kept_second, static_cast<std::uint8_t>(a3));
        set_result32(ctx, call(rdram, ctx, func_8015782C, m - 1));
        return;
    }
    set_result32(ctx, !saved && a1 == 9 ? fallback : hand_off(rdram, ctx, a1, a2, a3));
}
