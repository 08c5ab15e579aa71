// Sub-overlay B: the command dispatcher. A node action, or a START or B answer, in 0x400-0x458
// runs one of the menus' verbs: choose a game mode and start its set-up afresh, continue a set-up
// stored in save area 1 or 2, pick or drop members, confirm options and set-ups, open
// sub-screens, go back. Most verbs hand over to a command step of the menu's other parts, whose
// answer becomes the dispatcher's; the rest are carried out here. Every answer is a result code
// for the screen logic, which runs an answer with bit 0x400 through here again.
//
// The common endings: stay (the current screen id), undo-stay (take back the history entry that
// the A press pushed, then stay), undo-back (take it back and answer 512, so the screen logic pops
// one more and returns to the screen before) and undo-back with sound 0x418.
//
// Indexes read from guest data are checked before they are used: a set-up entry index outside
// the 50 entries, a node index outside its screen, a save slot outside the three slot records and
// a slot row outside the ten rows read as empty and are never written through.
#include "../menu_internal.h"

#include "tvn2/frontend_save.h"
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
namespace cmd = tvn2::menu::commands;

namespace {

constexpr std::uint32_t no_fade_in = 0x80000u;

bool entry_ok(std::int32_t i) {
    return i >= 0 && u32(i) < setup_entry_count;
}

// One command as the rows see it: the record R3 passed in (with its screen id, or screen_count
// when it is no screen record), the code, the selected node N (0 when it is no node) and the
// current screen id S, the default answer.
struct Command {
    std::uint8_t* rdram;
    GuestContext* ctx;
    std::uint32_t rec;
    std::uint32_t sid;
    std::int32_t code;
    std::uint32_t n;
    std::int32_t s;

    bool rec_ok() const { return sid < screen_count; }
    // Node k of R3's screen, 0 when it has none.
    std::uint32_t node(std::int32_t k) const { return node_at(rdram, sid, k); }
    std::int16_t cursor() const { return rec_ok() ? lh(rdram, rec + screen::selected) : std::int16_t{0}; }
    void set_cursor(std::int32_t k) const {
        if (rec_ok()) {
            sh(rdram, rec + screen::selected, static_cast<std::uint16_t>(k));
        }
    }
    std::uint32_t cursor_node() const { return node(cursor()); }
    // The per-screen parameter R3 +0x0A (a set-up entry index on the member screens).
    std::int32_t param() const { return rec_ok() ? lhu(rdram, rec + screen::state) : 0; }
    std::uint16_t kind(std::uint32_t x) const { return node_u16(rdram, x, node::kind); }
    std::uint16_t state(std::uint32_t x) const { return node_u16(rdram, x, node::state); }
    std::int32_t via(std::uint32_t vram, std::uint32_t a0 = 0, std::uint32_t a1 = 0) const {
        return s32(call_vram(rdram, ctx, vram, a0, a1));
    }
    std::int32_t direct(NativeFunction fn, std::uint32_t a0 = 0, std::uint32_t a1 = 0) const {
        return s32(call(rdram, ctx, fn, a0, a1));
    }
    void sound(std::uint32_t id) const { request_sound(rdram, id); }
    void mode(std::uint16_t m) const { sh(rdram, tvn2::frontend::shell::mode_half, m); }
    std::int16_t count() const { return lh(rdram, frontend::shell::history_count); }
    void set_count(std::int32_t v) const { sh(rdram, frontend::shell::history_count, static_cast<std::uint16_t>(v)); }
    // The history count lowered by one when it is 1 or more.
    void drop() const {
        if (count() >= 1) {
            set_count(count() - 1);
        }
    }
    std::int32_t undo_stay() const {
        drop();
        return s;
    }
    std::int32_t undo_back() const {
        if (count() > 0) {
            set_count(count() - 1);
        }
        return back_code;
    }
    std::int32_t undo_back_418() const {
        undo_back();
        sound(sound::start);
        return back_code;
    }
    // Every set-up entry emptied, the edit index and its group key cleared.
    void entry_reset() const {
        reset_setup_entries(rdram, ctx);
        sw(rdram, edit_index, 0);
        sw(rdram, edit_group, 0);
    }
    void screen_cursor(std::uint32_t screen_id, std::int16_t k) const {
        sh(rdram, screen_record(screen_id) + screen::selected, static_cast<std::uint16_t>(k));
    }
};

Command make(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t rec, std::int32_t code, std::uint32_t n) {
    const std::uint32_t offset = rec - screen_records;
    const bool is_record = offset < screen_record_bytes * screen_count && offset % screen_record_bytes == 0;
    return Command{rdram,
                   ctx,
                   rec,
                   is_record ? offset / screen_record_bytes : screen_count,
                   code,
                   node_ok(rdram, n) ? n : 0u,
                   s32(current_id(rdram))};
}

// 0x400: back to the mode choice with the settings from the save and a fresh set-up.
std::int32_t restart(const Command& c) {
    sw(c.rdram, idle_frame_counter, 0);
    c.via(cmd::settings_load);
    c.direct(func_80142C3C);
    c.set_count(0);
    c.entry_reset();
    c.direct(func_80142C3C);
    c.set_count(0);
    c.direct(func_80165F30, 2);
    c.sound(sound::confirm);
    return 1;
}

// 0x403 and 0x404: continue the set-up stored in save area 2 or 1, or start that mode afresh at
// screen 4 when the area holds none.
std::int32_t continue_stored(const Command& c, bool area1) {
    c.entry_reset();
    c.mode(area1 ? 4 : 5);
    if (c.via(area1 ? cmd::area1_values : cmd::area2_values) != 0) {
        c.direct(func_80145CF8);
        if (area1) {
            c.via(cmd::area1_restore);
            c.direct(func_80168110);
        } else {
            c.via(cmd::area2_restore);
        }
        const std::int32_t r = c.direct(func_80148498, u32(-1553));
        c.direct(func_80166498, u32(-c.code));
        return r;
    }
    sh(c.rdram, tvn2::frontend::shell::member_count, area1 ? 12 : 16);
    sh(c.rdram, tvn2::frontend::shell::pair_first, 0);
    sh(c.rdram, tvn2::frontend::shell::pair_second, 0);
    c.entry_reset();
    return 4;
}

// 0x416: confirm the options screen; back at once when it was opened from screen 17.
std::int32_t confirm_options(const Command& c) {
    std::uint8_t* rdram = c.rdram;
    const auto focus = static_cast<std::uint8_t>(c.cursor());
    sb(rdram, option_cursor, focus);
    const std::int16_t h = c.count();
    if (h >= 2 && (lhu(rdram, history + 2u * u32(h - 2)) & 0xFFu) == 17) {
        return c.undo_back();
    }
    switch (menu_mode_kind(rdram)) {
    case 7: return c.direct(func_80143B9C);
    case 11: {
        const auto slot = static_cast<std::int8_t>(lbu(rdram, fesave::selected_slot));
        if (slot >= 0 && slot < cmd::slot_summary_count) {
            sb(rdram, cmd::slot_summaries + cmd::slot_summary_bytes * u32(slot) + cmd::slot_summary_focus, focus);
        }
        c.drop();
        const std::int32_t r = c.direct(func_801504B4, u32(-20752));
        c.direct(func_80166C34, u32(-2));
        c.sound(sound::confirm);
        return r;
    }
    case 4:
    case 5: return c.direct(func_80159678, all_ones);
    default: c.via(cmd::settings_store); return c.direct(func_80143260, 0);
    }
}

// 0x417: pick the member under the cursor into the entry at the edit index, in the slot under the
// cursor; a member that already holds that slot (or, by the fixed rule, any slot) is refused.
std::int32_t pick_member(const Command& c) {
    std::uint8_t* rdram = c.rdram;
    const std::uint32_t p = c.cursor_node();
    const std::uint16_t m = c.state(p);
    if ((node_u16(rdram, p, node::flags) & node::skip_mask) != 0) {
        return c.undo_stay();
    }
    const std::int16_t slot = lh(rdram, slot_under_cursor);
    if (slot >= 0 && slot <= 3 &&
        (entry_holds(rdram, m, slot) || (fixed_pick_rule(rdram) && entry_holds(rdram, m, -1)))) {
        return c.undo_stay();
    }
    const std::int32_t e = s32(lw(rdram, edit_index));
    if (entry_ok(e)) {
        sh(rdram, setup_entry(e) + entry::id, m);
        sb(rdram, setup_entry(e) + entry::variant, static_cast<std::uint8_t>(slot));
    }
    std::int32_t r = c.direct(func_8011F268, 0);
    sh(rdram, slot_under_cursor, static_cast<std::uint16_t>(free_slot(rdram, m)));
    std::int32_t t = 0;
    if ((r & 0x8000) != 0) {
        set_node_flags(rdram, p, node::half_alpha, 0);
        const std::int32_t v = c.direct(func_8014D530, u32(s32(c.cursor())), c.rec);
        if (v >= 0) {
            c.set_cursor(v);
            t = -2;
        } else {
            t = v;
        }
        sh(rdram, slot_under_cursor, static_cast<std::uint16_t>(free_slot(rdram, c.state(c.cursor_node()))));
    } else {
        const auto low = static_cast<std::uint16_t>(lh(rdram, slot_under_cursor) & 3);
        set_node_u16(rdram, p, node::kind, static_cast<std::uint16_t>((c.kind(p) & ~3u) | low));
        t = c.cursor();
    }
    if (t == -1 && (r == 19 || r == 20)) {
        if (r == c.s) {
            r = c.direct(func_8011BE8C, 1);
            sw(rdram, pages_word, 1);
        } else {
            c.direct(func_8011BE8C, 2);
        }
    }
    c.direct(func_8011BC24, lw(rdram, pages_word));
    c.sound(sound::confirm);
    return r;
}

// 0x418: the member list's action by the kind of the selected node.
std::int32_t member_list_action(const Command& c) {
    const std::uint16_t k = c.kind(c.n);
    if ((k & 0xFF00u) == 0x3200u) {
        if ((k & 0x80u) != 0) {
            c.direct(func_8014D830, u32(c.s));
            return c.undo_stay();
        }
        set_participants(c.rdram, all_ones);
        return c.direct(func_80160C94, 0x510B);
    }
    if (c.state(c.n) != 0x8000u) {
        c.direct(func_8014DE8C, u32(c.s));
        c.drop();
        c.sound(sound::confirm);
        return c.s;
    }
    return c.direct(func_8011F268, 0);
}

// 0x41C: the list action of the current screen.
std::int32_t list_action(const Command& c) {
    c.sound(sound::start);
    std::int32_t r = c.s;
    if (c.s == 24) {
        c.screen_cursor(24, 7);
        c.sound(sound::cursor);
    } else if (c.s == 17) {
        c.direct(func_8014A348);
    } else if (c.s == 25) {
        if (c.kind(c.n) != cmd::list_kind) {
            c.direct(func_80160C94, 25);
        } else if (c.state(c.n) != 0) {
            set_node_u16(c.rdram, c.n, node::home_x, 0xFFFFu);
            c.screen_cursor(25, 9);
        } else {
            c.direct(func_8011E2BC, 25, u32(s32(c.cursor())));
            r = c.direct(func_80160C94, 25);
        }
        c.sound(sound::cursor);
    } else {
        c.direct(func_801494CC, u32(c.s), u32(c.s));
    }
    c.drop();
    return r;
}

// 0x41D: confirm the set-up by the mode kind: store it, start the match or ask first.
std::int32_t confirm_setup(const Command& c) {
    std::uint8_t* rdram = c.rdram;
    c.sound(sound::confirm);
    c.direct(func_8014A43C, 0);
    const std::uint16_t m = lhu(rdram, tvn2::frontend::shell::mode_half);
    if ((m & 0x2000u) != 0) {
        c.direct(func_8014BE08);
        return 18;
    }
    const auto start_match = [&c] {
        const std::int32_t r = c.direct(func_80146340);
        c.set_count(0);
        return r;
    };
    // True when the selection asks for a confirmation first (its message box opened).
    const auto asks_first = [&c] {
        c.direct(func_8014A43C, 1);
        if (c.direct(func_801493E0, tvn2::fesave::selection_record) == 0) {
            return false;
        }
        c.via(cmd::open_message, 1027, 18);
        return true;
    };
    switch (m & 0xFu) {
    case 1:
        if ((lbu(rdram, tvn2::frontend::shell::user_record_flags) & 0x40u) != 0) {
            return start_match();
        }
        c.direct(func_8014BE08);
        return 18;
    case 4: c.via(cmd::area1_store); return start_match();
    case 5: c.via(cmd::area2_store); return start_match();
    case 6: return asks_first() ? c.s : start_match();
    case 7:
        if (lw(rdram, tvn2::fesave::stage_word) > 15u) {
            c.via(cmd::roster_store, m & pair_mode);
            return c.undo_back();
        } else {
            sw(rdram, tvn2::fesave::stage_word, 16);
            c.via(cmd::roster_store, m & pair_mode);
            c.direct(func_80144420);
            const std::int32_t r = c.direct(func_80145CF8);
            c.set_count(0);
            return r;
        }
    case 11:
        if (lhu(rdram, screen_record(12) + screen::state) == 2) {
            c.direct(func_8014BE08);
            return 18;
        }
        return s32(lw(rdram, frontend::shell::user_record_index)) < 0 ? c.direct(func_80160C94, 0x5112)
                                                                      : c.direct(func_80151840);
    default:
        if (asks_first()) {
            return c.s;
        }
        c.direct(func_80166C34, all_ones);
        c.direct(func_8014BE08);
        return 18;
    }
}

// 0x41F: the option list's action by the kind of the selected node.
std::int32_t option_list_action(const Command& c) {
    const auto closed = [&c](std::int32_t r) {
        c.direct(func_80166498, u32(-1055));
        return r;
    };
    switch (c.kind(c.n)) {
    case 0x062F: return closed(c.direct(func_801491F8));
    case 0x0630: return closed(16);
    case 0x0631: return 17;
    case 0x0632: c.entry_reset(); return closed(30);
    case 0x0633: return closed(c.direct(func_80149248));
    case 0x0634: c.direct(func_80148DC0); return c.undo_back();
    case 0x0635: sw(c.rdram, frontend::shell::state_word, 102); return c.s;
    default: return c.undo_stay();
    }
}

// 0x422: a sub-screen of the list, or the flip of the option beside the cursor.
std::int32_t sub_screen_choice(const Command& c) {
    if (c.state(c.node(7)) != 0) {
        const std::uint32_t x = c.node(c.cursor() + 9);
        set_node_u16(c.rdram, x, node::flags, static_cast<std::uint16_t>(node_u16(c.rdram, x, node::flags) ^ 4u));
        c.direct(func_80166498, u32(-1058));
        c.drop();
        c.sound(sound::value);
        return c.s;
    }
    switch (c.kind(c.n)) {
    case 0x065C: set_participants(c.rdram, all_ones); return c.direct(func_801605B8);
    case 0x065D: set_participants(c.rdram, all_ones); return 26;
    case 0x065E:
        sh(c.rdram, screen_record(27) + screen::state, 0);
        set_participants(c.rdram, all_ones);
        return 27;
    case 0x065F: set_participants(c.rdram, all_ones); return 28;
    case 0x0660: set_participants(c.rdram, all_ones); return 29;
    default: return c.s;
    }
}

// 0x423: leave a set-up page: back, the member pick, or the confirmation of the push case.
std::int32_t leave_setup_page(const Command& c) {
    std::uint8_t* rdram = c.rdram;
    if (c.kind(c.n) == cmd::back_kind) {
        c.drop();
        return c.direct(func_801201A0, c.rec, c.n);
    }
    if (lw(rdram, frontend::shell::menu_mode_word) == 4) {
        c.drop();
        c.sound(sound::confirm);
        return back_code;
    }
    if (c.state(c.n) != 0) {
        c.direct(func_8015FEE0, u32(static_cast<std::int16_t>(c.state(c.n))));
        return c.s;
    }
    if (c.direct(func_801603C0) != 0) {
        c.via(cmd::open_message, 1028, lw(rdram, frontend::shell::argument_a));
        c.drop();
        sw(rdram, frontend::shell::argument_a, u32(entry_id(rdram, c.param())));
        if (c.direct(func_8011E354, c.rec) == 20) {
            sw(rdram, frontend::shell::argument_a, lw(rdram, frontend::shell::argument_a) | 0x8000u);
        }
        return c.s;
    }
    if (menu_mode_kind(rdram) != 10) {
        c.direct(func_80166498, 24);
    }
    c.drop();
    c.sound(sound::confirm);
    return back_code;
}

// 0x425: the member of the screen's entry appended at the edit index, in the slot the overlay
// screen shows.
std::int32_t append_member(const Command& c) {
    std::uint8_t* rdram = c.rdram;
    const std::int32_t e = c.param();
    const std::int32_t m = s32(lw(rdram, edit_index));
    if (entry_ok(m)) {
        const auto slot = static_cast<std::uint8_t>(c.kind(node_at(rdram, overlay_screen, 10)) & 3u);
        sb(rdram, setup_entry(m) + entry::variant, slot);
        sh(rdram, setup_entry(m) + entry::id, static_cast<std::uint16_t>(entry_id(rdram, e)));
    }
    sw(rdram, edit_index, u32(m + 1));
    c.direct(func_8015FEE0, 2);
    return c.s;
}

// 0x427: screen 25's values kept, then back: while node 8 is open its four working slots are
// packed back into it (two to a halfword, each slot its low byte, so that an empty slot, -1, does
// not wipe its neighbour) and it is closed; otherwise the screen's values are stored.
std::int32_t take_pair(const Command& c) {
    std::uint8_t* rdram = c.rdram;
    if (c.kind(c.n) != cmd::back_kind) {
        const std::uint32_t n8 = c.node(8);
        if (c.state(n8) != 0) {
            const auto packed = [rdram](std::uint32_t at) {
                return static_cast<std::uint16_t>(((lhu(rdram, at + 2) & 0xFFu) << 8) | (lhu(rdram, at) & 0xFFu));
            };
            c.screen_cursor(25, 8);
            set_node_u16(rdram, n8, node::pair_a, packed(cmd::pair_halves));
            set_node_u16(rdram, n8, node::pair_b, packed(cmd::pair_halves + 4));
            c.direct(func_801494CC, 25, 25);
        } else {
            c.direct(func_8016092C);
        }
        c.sound(sound::start);
    }
    return c.undo_back();
}

// 0x42D: the choice of screen 26: stay, the second step, or back.
std::int32_t screen26_choice(const Command& c) {
    std::uint8_t* rdram = c.rdram;
    sw(rdram, frontend::shell::scene_layout, u32(-15 - s32(node_u8(rdram, c.cursor_node(), node::variant))));
    if (c.direct(func_80162A24) != 0) {
        return c.undo_stay();
    }
    if (node_u8(rdram, c.node(10), node::state + 1) != 0) {
        c.direct(func_801624E8, all_ones);
        c.sound(sound::start);
        return c.s;
    }
    c.direct(func_8016309C, 2);
    return c.undo_back_418();
}

// 0x42E: back two screens at once: the count loses two entries while it stays above 0 (one, when
// only one is left), and the screen logic pops one more.
std::int32_t back_twice(const Command& c) {
    c.direct(func_8016309C, 1);
    const std::int16_t h = c.count();
    if (h >= 1) {
        c.set_count(h - 1);
        if (h - 1 > 0) {
            c.set_count(h - 2);
        }
    }
    c.sound(sound::start);
    return back_code;
}

// 0x433: node 8's value taken over, then back.
std::int32_t take_value(const Command& c) {
    std::uint8_t* rdram = c.rdram;
    const std::uint32_t n8 = c.node(8);
    set_node_u8(rdram, n8, node::shown, 1);
    set_node_u16(rdram, n8, node::pair_a, c.state(n8));
    const auto edited = static_cast<std::int8_t>(node_u8(rdram, n8, node::edited));
    set_node_u16(rdram, n8, node::pair_b, static_cast<std::uint16_t>(node_u16(rdram, n8, node::home_x) + edited));
    c.drop();
    c.sound(sound::confirm);
    return back_code;
}

// 0x435: node 23's choice, or the cursor of screen 28 moved to its node 21.
std::int32_t screen28_choice(const Command& c) {
    std::uint8_t* rdram = c.rdram;
    const std::uint32_t n23 = c.node(23);
    if (c.state(n23) == 2) {
        const auto edited = static_cast<std::int8_t>(node_u8(rdram, n23, node::edited));
        set_node_u16(rdram, n23, node::state, static_cast<std::uint16_t>(2 + edited));
        return c.direct(func_80165440, u32(std::int32_t{edited}));
    }
    set_node_u8(rdram, n23, node::edited, 255);
    c.screen_cursor(28, 21);
    c.sound(sound::cursor);
    c.drop();
    return c.s;
}

// 0x434, 0x43A and 0x43D: a page's step (unless the node is a back node), then back.
std::int32_t step_then_back(const Command& c, NativeFunction step_fn, std::uint32_t a0 = 0) {
    if (c.kind(c.n) != cmd::back_kind) {
        c.direct(step_fn, a0);
        c.sound(sound::start);
    }
    return c.undo_back();
}

// 0x452 and 0x453: the set-up lists' step, in mode kind 1 unless a node of 4-6 still moves.
std::int32_t setup_list_step(const Command& c) {
    const std::uint32_t code = c.kind(c.n) & 0xFF7Fu;
    if (menu_mode_kind(c.rdram) != 1) {
        return c.direct(func_801504B4, code);
    }
    for (std::int32_t k = 4; k <= 6; ++k) {
        if (node_u16(c.rdram, c.node(k), node::bounce) != 0) {
            return c.undo_stay();
        }
    }
    return c.direct(func_80158318, code);
}

// 0x454: mode kind 11 on the chosen slot row, with a fresh set-up.
std::int32_t open_slot_row(const Command& c) {
    std::uint8_t* rdram = c.rdram;
    const auto row = static_cast<std::int8_t>(lbu(rdram, frontend::shell::user_record_choice));
    c.mode(11);
    const bool present =
        row >= 0 && row < cmd::slot_row_count &&
        lhu(rdram, fesave::entry_records + cmd::slot_row_bytes * u32(row) + cmd::slot_row_present) != 0;
    set_node_u16(rdram, c.n, node::home_x, static_cast<std::uint16_t>(present ? row : -1));
    sh(rdram, cmd::history_copy, static_cast<std::uint16_t>(c.count()));
    c.entry_reset();
    sw(rdram, frontend::shell::user_record_index, all_ones);
    return 4;
}

std::int32_t run(const Command& c) {
    std::uint8_t* rdram = c.rdram;
    const std::int32_t code = c.code;
    const std::uint32_t ucode = u32(code);
    const std::uint16_t kind = c.kind(c.n);
    switch (code) {
    case 0x400: return restart(c);
    case 0x402:
        c.mode(2);
        c.entry_reset();
        return 4;
    case 0x403: return continue_stored(c, false);
    case 0x404: return continue_stored(c, true);
    case 0x405:
        c.entry_reset();
        c.mode(11);
        return c.direct(func_8014FB80);
    case 0x406:
        c.mode(7);
        sh(rdram, tvn2::frontend::shell::member_count, 16);
        sh(rdram, tvn2::fesave::roster_member_count, 16);
        sw(rdram, frontend::shell::user_record_index, all_ones);
        c.entry_reset();
        return 4;
    case 0x407:
        sw(rdram, frontend::shell::user_record_index, all_ones);
        c.entry_reset();
        c.mode(1);
        return c.direct(func_80151B10);
    case 0x408:
        sw(rdram, frontend::shell::user_record_index, all_ones);
        c.entry_reset();
        c.mode(10);
        sh(rdram, tvn2::frontend::shell::member_count, 1);
        sh(rdram, tvn2::menu::setup::slot_count, 1);
        sw(rdram, frontend::shell::menu_mode_word, 1);
        return 19;
    case 0x409:
        c.entry_reset();
        c.mode(9);
        return 14;
    case 0x40C: c.entry_reset(); return c.direct(func_80142E90);
    case 0x40D: return c.direct(func_80143670, kind);
    case 0x411: c.mode(0x243); return c.direct(func_80143B9C);
    case 0x412: c.mode(0x143); return c.direct(func_80143B9C);
    case 0x413: return c.param() != 0 ? 17 : c.direct(func_80143A94, all_ones);
    case 0x414: return c.direct(func_80144020_s4);
    case 0x416: return confirm_options(c);
    case 0x417: return pick_member(c);
    case 0x418: return member_list_action(c);
    case 0x41C: return list_action(c);
    case 0x41D: return confirm_setup(c);
    case 0x41E: return 14;
    case 0x41F: return option_list_action(c);
    case 0x421: return c.direct(func_80160C94, 0x510A);
    case 0x422: return sub_screen_choice(c);
    case 0x423: return leave_setup_page(c);
    case 0x424: {
        const std::int32_t e = c.param();
        if (entry_ok(e)) {
            const std::uint8_t v = node_u8(rdram, node_at(rdram, overlay_screen, 10), node::variant);
            sb(rdram, setup_entry(e) + entry::variant, static_cast<std::uint8_t>(v & 3u));
        }
        sw(rdram, frontend::shell::menu_mode_word, 2);
        set_participants(rdram, all_ones);
        return 19;
    }
    case 0x425: return append_member(c);
    case 0x426: set_participants(rdram, all_ones); return c.direct(func_80160C94, c.kind(c.cursor_node()));
    case 0x427: return take_pair(c);
    case 0x429:
    case 0x42A:
    case 0x42B: c.direct(func_80161B88, ucode); return c.s;
    case 0x42C: c.direct(func_801624E8, node_u8(rdram, c.cursor_node(), node::variant)); return c.s;
    case 0x42D: return screen26_choice(c);
    case 0x42E: return back_twice(c);
    case 0x42F:
        if (c.state(c.n) == 0) {
            if (kind != cmd::back_kind) {
                set_participants(rdram, all_ones);
                sw(rdram, frontend::shell::scene_layout, all_ones);
                c.direct(func_80161960);
            } else {
                c.direct(func_80161564);
            }
        }
        return c.undo_back_418();
    case 0x430:
    case 0x431:
    case 0x432: return c.direct(func_80163870, ucode);
    case 0x433: return take_value(c);
    case 0x434: return step_then_back(c, func_80163834);
    case 0x435: return screen28_choice(c);
    case 0x436: c.direct(func_80164CCC, 0x436); return c.undo_stay();
    case 0x437:
    case 0x438:
    case 0x439: c.direct(func_80164CCC, ucode); return c.s;
    case 0x43A: return step_then_back(c, func_801652C4, u32(static_cast<std::int16_t>(c.state(c.node(21)))));
    case 0x43B: {
        const std::int32_t r = c.direct(func_80165920);
        if (r == c.s) {
            c.drop();
        }
        return r;
    }
    case 0x43D: return step_then_back(c, func_80165DDC);
    case 0x43F:
        if (lw(rdram, scroll_speeds) != 0) {
            return c.undo_stay();
        } else {
            const std::int32_t r = c.direct(func_80148498, kind);
            c.sound(sound::start);
            return r;
        }
    case 0x440:
    case 0x441: return lw(rdram, scroll_speeds) != 0 ? c.undo_stay() : c.direct(func_80148498, ucode);
    case 0x442:
        c.direct(func_80166C34, all_ones);
        c.direct(func_8014BE08);
        return camera_screen;
    case 0x444:
        if (kind == cmd::exit_list_kind) {
            sw(rdram, frontend::shell::state_word, 95);
            sw(rdram, play::match_rule_word, lw(rdram, play::match_rule_word) | no_fade_in);
        } else {
            c.screen_cursor(18, 0);
            c.direct(func_8014AF5C, kind);
            c.direct(func_8014AFBC, 0);
        }
        return c.s;
    case 0x44A: return c.direct(func_80159874, kind & 0x7Fu);
    case 0x44B: {
        c.sound(sound::cursor);
        const std::int32_t v = c.direct(func_80159874, kind);
        return v == 0x458 ? c.direct(func_8011CC30) : v;
    }
    case 0x44C: return c.direct(func_80159874, 14);
    case 0x44D: {
        const std::int32_t r = c.direct(func_8015AD70, kind);
        c.sound(sound::confirm);
        return r;
    }
    case 0x44E: return c.direct(func_8015AD70, 5);
    case 0x44F: return c.direct(func_80160C94, 0x5116);
    case 0x450:
    case 0x451: return c.direct(func_80145034, ucode);
    case 0x452:
    case 0x453: return setup_list_step(c);
    case 0x454: return open_slot_row(c);
    case 0x455: return c.direct(func_8015A3D8, u32(s32(c.cursor())));
    case 0x456:
        c.direct(func_8014B3C0, 0);
        c.direct(func_8014C81C, 1);
        c.sound(sound::start);
        return 18;
    case 0x458: {
        const std::int32_t r = c.direct(func_8011DD4C) != 0 ? c.direct(func_80159874, 12) : c.direct(func_8011CC30);
        c.sound(sound::start);
        return r;
    }
    // The commands that do nothing, and every code outside 0x400-0x458.
    case 0x401:
    case 0x40A:
    case 0x40B:
    case 0x40E:
    case 0x40F:
    case 0x410:
    case 0x415:
    case 0x419:
    case 0x41A:
    case 0x41B:
    case 0x420:
    case 0x428:
    case 0x43C:
    case 0x43E:
    case 0x443:
    case 0x445:
    case 0x446:
    case 0x447:
    case 0x448:
    case 0x449:
    case 0x457:
    default: return c.s;
    }
}

} // namespace

// Command dispatcher (a0 the current ScreenRecord, a1 the command code, a2 the selected UiNode):
// runs the command; v0 = the next result code, the current screen id for a code outside
// 0x400-0x458 and for the commands that do nothing.
// @size 0x1A40
void func_80120A84(std::uint8_t* rdram, GuestContext* ctx) {
    const Command c = make(rdram, ctx, reg32(ctx->r4), s32(reg32(ctx->r5)), reg32(ctx->r6));
    StackFrame frame(ctx, 0x28);
    call(rdram, ctx, func_80166498, u32(c.code));
    set_result32(ctx, u32(run(c)));
}
