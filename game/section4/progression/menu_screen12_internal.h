// What the steps of screen 12 share: its nodes, the choice sets of its three choice nodes, the row
// marker of the row list, the history pops and the slot summary and grade look-ups.
#pragma once

#include "../menu_internal.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu_results.h"
#include "tvn2/menu_screen12.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"

#include <algorithm>
#include <cstdint>

namespace tvn2::menu::detail {

namespace s12 = tvn2::menu::screen12;

// MotionStyleTable entries of screen 12's nodes.
inline constexpr std::uint32_t style_slow = 0u, style_fast = 3u;
// FrontEndModeHalf: a set-up of a series of matches.
inline constexpr std::uint16_t series_setup = 0x1000u;

// Node k of screen 12, 0 when the screen has no such node.
inline std::uint32_t n12(const std::uint8_t* rdram, std::int32_t k) {
    return node_at(rdram, s12::screen, k);
}
inline std::uint16_t panel_state(const std::uint8_t* rdram) {
    return lhu(rdram, s12::panel);
}
inline void set_panel_state(std::uint8_t* rdram, std::uint16_t v) {
    sh(rdram, s12::panel, v);
}
inline void set_focus12(std::uint8_t* rdram, std::int32_t k) {
    sh(rdram, s12::focus, static_cast<std::uint16_t>(k));
}
inline std::int32_t chosen_row(const std::uint8_t* rdram) {
    return static_cast<std::int8_t>(lbu(rdram, tvn2::frontend::shell::user_record_choice));
}
inline std::int32_t current_slot(const std::uint8_t* rdram) {
    return static_cast<std::int8_t>(lbu(rdram, tvn2::fesave::selected_slot));
}
// The summary of slot s; a slot byte outside 0-2 is taken as slot 0, so no summary beyond the
// three is read or written.
inline std::uint32_t summary_of(std::int32_t s) {
    return tvn2::menu::commands::slot_summaries + s12::summary_bytes * u32(s >= 0 && s < 3 ? s : 0);
}
inline std::uint32_t current_summary(const std::uint8_t* rdram) {
    return summary_of(current_slot(rdram));
}
// Row r of the SlotRowTable for reading; a row index outside 0-9 (none chosen is -1) reads row 0.
inline std::uint32_t row_of(std::int32_t r) {
    return tvn2::fesave::entry_records + s12::row_bytes * u32(r >= 0 && r < 10 ? r : 0);
}
// Row r of the SlotRowTable for writing, 0 when r is outside 0-9: a write for a row the table does
// not have writes nothing, so no stray or unset chosen row lands on the player's row 0.
inline std::uint32_t row_to_write(std::int32_t r) {
    return r >= 0 && r < 10 ? tvn2::fesave::entry_records + s12::row_bytes * u32(r) : 0u;
}
// The grade table entry of a summary's grade byte: the save gives it back as 0-15 (0xFF after an
// erase) while the table has five entries, so it is held to 0-4.
inline std::uint32_t grade_entry(const std::uint8_t* rdram, std::uint32_t summary) {
    const std::uint32_t g = std::min<std::uint32_t>(lbu(rdram, summary + s12::summary::grade), s12::grade_count - 1);
    return s12::grades + s12::grade_bytes * g;
}

// Shows choice set k of the set table `sets` on three choice nodes (screen 12's nodes 10-12
// unless a screen and first node are given) with ChoiceSetHalf = half: a kind of 0 fades the node
// out, another shows the node with that kind.
inline void show_choice_set(std::uint8_t* rdram, std::uint32_t k, std::uint16_t half,
                            std::uint32_t sets = s12::choice_sets, std::uint32_t screen = s12::screen,
                            std::int32_t first = s12::first_choice) {
    sh(rdram, s12::choice_half, half);
    for (std::int32_t j = 0; j < 3; ++j) {
        const std::uint32_t x = node_at(rdram, screen, first + j);
        const std::uint16_t v = lhu(rdram, sets + s12::choice_set_bytes * k + 2u * u32(j));
        if (v == 0) {
            set_node_flags(rdram, x, node::fade_out, 0);
        } else {
            set_node_flags(rdram, x, 0, node::skip_mask);
            set_node_u16(rdram, x, node::kind, v);
        }
    }
}
// Shows choice set k with flag bits f (ChoiceSetHalf = f << 8 | k).
inline void show_choice(std::uint8_t* rdram, std::uint32_t k, std::uint32_t f) {
    show_choice_set(rdram, k, static_cast<std::uint16_t>(f << 8 | k));
}
// The stage choice: set 7 while the progression has stages left, set 8 once it is finished.
inline void show_stage_choice(std::uint8_t* rdram) {
    if (lbu(rdram, progress::stage) < 44) {
        show_choice(rdram, 7, 0x02);
    } else {
        show_choice(rdram, 8, 0x0A);
    }
}
// Places the row list's marker on row r: cursor line and first visible row (node 4 +0x62 holds
// the index of the last row).
inline void place_row_marker(std::uint8_t* rdram, std::int32_t r) {
    const std::uint32_t list = n12(rdram, s12::row_list);
    if (r < 2) {
        set_node_u8(rdram, list, node::edited, static_cast<std::uint8_t>(r));
        set_node_u16(rdram, list, node::kind, s12::row_kind);
    } else if (u32(r) < node_u16(rdram, list, node::state)) {
        set_node_u8(rdram, list, node::edited, 1);
        set_node_u16(rdram, list, node::kind, static_cast<std::uint16_t>(0x68FF + r));
    } else {
        set_node_u8(rdram, list, node::edited, 2);
        set_node_u16(rdram, list, node::kind, static_cast<std::uint16_t>(0x68FE + r));
    }
}
inline void mark_chosen_row(std::uint8_t* rdram) {
    place_row_marker(rdram, chosen_row(rdram));
}
inline void pop_history(std::uint8_t* rdram) {
    const std::int16_t n = static_cast<std::int16_t>(lhu(rdram, frontend::shell::history_count));
    if (n >= 1) {
        sh(rdram, frontend::shell::history_count, static_cast<std::uint16_t>(n - 1));
    }
}
inline void clear_history(std::uint8_t* rdram) {
    sh(rdram, frontend::shell::history_count, 0);
}
// Resets node x's motion with style k and request bits r: start above the screen, speed and step
// of the style, the motion nibble replaced by r.
inline void reset_motion(std::uint8_t* rdram, std::uint32_t x, std::uint32_t k, std::uint16_t r) {
    if (x == 0) {
        return;
    }
    swf(rdram, x + node::y, s12::start_y);
    set_motion_style(rdram, x, k);
    sh(rdram, x + node::flags, static_cast<std::uint16_t>((lhu(rdram, x + node::flags) & 0xFF0Fu) | r));
}
// The s16 x and y of node x's resource record, 0 when it has none or it lies outside guest memory.
inline std::int16_t resource_y(const std::uint8_t* rdram, std::uint32_t x) {
    const std::uint32_t d = x == 0 ? 0u : lw(rdram, x + node::descriptor);
    return d != 0 && readable(d, 4) ? static_cast<std::int16_t>(lhu(rdram, d + 2)) : std::int16_t{0};
}
inline std::int16_t resource_x(const std::uint8_t* rdram, std::uint32_t x) {
    const std::uint32_t d = x == 0 ? 0u : lw(rdram, x + node::descriptor);
    return d != 0 && readable(d, 4) ? static_cast<std::int16_t>(lhu(rdram, d)) : std::int16_t{0};
}

// Stamps row r (a row_to_write address; 0 stamps nothing) with the outcome o: its outcome record
// and, for a 25-participant row whose outcome names an entrant, the winner's image code and
// variant (+1, so that 0 stays "not played").
inline void stamp_row(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t r, std::uint32_t o) {
    if (r == 0) {
        return; // no row of the table (row_to_write)
    }
    call(rdram, ctx, func_8011C8CC, r + s12::row::outcome, o);
    if (lbu(rdram, r + s12::row::flags) == 2 && o != 5 && o >= 1 && o <= 4) {
        const std::uint32_t w =
            lw(rdram, tvn2::play::match::slot_stats + s12::entrant_bytes * (o - 1u) + s12::entrant_image);
        if (w >= play::glyph_count) {
            return;
        }
        sh(rdram, r + s12::row::winner, lhu(rdram, tvn2::active_ids + 2u * w));
        sb(rdram, r + s12::row::mark, static_cast<std::uint8_t>(lbu(rdram, tvn2::active_variants + w) + 1u));
    }
}

// The occasion-6 condition of row flags f after a match: the result flag or opponent slot that
// its bits name is met.
inline bool row_condition_met(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t f) {
    return call(rdram, ctx, func_8015821C, f) != 0;
}

} // namespace tvn2::menu::detail
