// Sub-overlay B: the command step of screen 10, the record transfer screen, and the copy and swap
// of its character slots. The step chooses a tool from the buttons, picks a source and a
// destination slot on the grid, copies, swaps, opens or deletes records, takes a character into
// the set-up, and on leaving writes the changed sides: the Controller Pak first, the cartridge
// only when the pak write succeeded.
//
// Slots and records named by the cursor and source words are checked against the grid before a
// record is touched; a slot copy whose temporary blocks cannot both be allocated copies nothing
// and gives back what it took, and a character is taken into the set-up only while one of its 50
// entries is free.
#include "menu_record_transfer_internal.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_edit_character.h"
#include "tvn2/menu_records.h"
#include "tvn2/menu_results.h"
#include "tvn2/menu_value_editor.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::transfer;

namespace {

namespace fs = tvn2::fesave;

constexpr std::uint32_t cancel_keep_history = 7u;
constexpr std::uint32_t first_order_code = 0x62Bu;
constexpr std::uint32_t last_order_code = 0x62Eu;
constexpr std::uint32_t take_header = 0x417u;
constexpr std::uint32_t grid_header = 0x44Du;
constexpr std::uint32_t delete_question = 0x40Au;
constexpr std::uint32_t write_error_message = 0x200u;
constexpr std::uint32_t commands_back_kind = 0x638u; // discard and back
constexpr std::uint32_t kept_variants = tvn2::cards_per_character;

void copy(std::uint8_t* rdram, std::uint32_t dst, std::uint32_t src, std::uint32_t bytes) {
    guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(dst), guestos::sign_extend_addr(src), bytes);
}

// Where a character slot keeps its data: four variant records, the character record and the
// 10-byte record; `ok` when all of it lies in guest memory.
struct SlotData {
    std::uint32_t variants[kept_variants] = {};
    std::uint32_t character = 0;
    std::uint32_t small = 0;
    bool ok = true;
    bool own = true; // false for a code whose look-ups give the shared default records
};
SlotData slot_data(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t slot) {
    const std::uint32_t code = (slot < 16 ? cartridge_code : pak_code) + (slot & 15u);
    SlotData d;
    for (std::uint32_t k = 0; k < kept_variants; ++k) {
        d.variants[k] = call(rdram, ctx, func_8000ACB4, code, k);
        d.ok = d.ok && readable(d.variants[k], tvn2::card_bytes);
    }
    d.character = call(rdram, ctx, func_8000ADEC, code);
    d.own = has_own_records(rdram, ctx, code);
    d.small = lw(rdram, fs::outcome_table_word) + small_record_bytes * call(rdram, ctx, func_8000A2B0, code);
    d.ok = d.ok && readable(d.character, character_block_bytes) && lw(rdram, fs::outcome_table_word) != 0 &&
           readable(d.small, small_record_bytes);
    return d;
}

} // namespace

namespace {

// Copies slot `from`'s data over slot `to`'s.
void copy_slot(std::uint8_t* rdram, const SlotData& to, const SlotData& from) {
    for (std::uint32_t k = 0; k < kept_variants; ++k) {
        copy(rdram, to.variants[k], from.variants[k], tvn2::card_bytes);
    }
    copy(rdram, to.character, from.character, character_block_bytes);
    copy(rdram, to.small, from.small, small_record_bytes);
}

// The command step's state for one call.
struct Step {
    std::uint8_t* rdram;
    GuestContext* ctx;
    std::uint32_t a0;

    std::uint32_t n(std::int32_t k) const { return node10(rdram, k); }
    bool characters() const { return (mode(rdram) & character_mode) != 0; }
    std::uint16_t tool() const {
        return node_u16(rdram, n(s32(node_u16(rdram, n(tool_node), node::state))), node::kind);
    }
    std::int32_t column() const { return word(rdram, column_word); }
    std::int32_t row() const { return word(rdram, row_word); }
    // The slot under the cursor, -1 when the cursor is outside the grid.
    std::int32_t cursor_slot() const {
        const std::int32_t rows = characters() ? 16 : 8;
        const std::int32_t c = column(), r = row();
        return c >= 0 && c <= 1 && r >= 0 && r < rows ? c * rows + r : -1;
    }
    void focus(std::int32_t k) const { sh(rdram, focus_word, static_cast<std::uint16_t>(k)); }
    void flags(std::int32_t k, std::uint16_t set, std::uint16_t clear) const {
        set_node_flags(rdram, n(k), set, clear);
    }
    // The common end of the paths that stay: one history entry taken back, except for code 7.
    std::uint32_t stay() const {
        if (a0 != cancel_keep_history) {
            drop_history(rdram);
        }
        return screen_id;
    }
    std::uint32_t back(std::uint32_t sound_id) const {
        drop_history(rdram);
        request_sound(rdram, sound_id);
        return u32(back_code);
    }

    std::uint32_t grid_press_characters() const;
    std::uint32_t grid_press_records() const;
    std::uint32_t cancel() const;
    std::uint32_t leave_and_save() const;
    std::uint32_t enter_grid() const;
};

// A on a character slot: the open tool takes the character into the set-up and opens screen 24
// for its entry; any other tool marks the source, or copies or swaps onto the second slot.
std::uint32_t Step::grid_press_characters() const {
    const std::int32_t slot = cursor_slot();
    if (slot < 0) {
        return stay();
    }
    if (tool() == open_tool) {
        const std::int32_t e = word(rdram, edit_index);
        if (e < 0 || u32(e) >= setup_entry_count) {
            return stay(); // every set-up entry is taken: nothing to take the character into
        }
        const std::uint32_t code = (column() == 0 ? cartridge_code : pak_code) + u32(row());
        call(rdram, ctx, func_8011D958, u32(e), code, 0);
        sw(rdram, frontend::shell::menu_mode_word, 4);
        set_word(rdram, edit_index, e + 1);
        call(rdram, ctx, func_80166498, take_header);
        request_sound(rdram, sound::start);
        return call(rdram, ctx, func_8015FB70, u32(e));
    }
    const std::int32_t picked = word(rdram, picked_word);
    if (picked < 0) {
        set_word(rdram, picked_word, slot);
        call(rdram, ctx, func_8015B7E8, button::d_down);
    } else {
        call(rdram, ctx, func_8015A82C, u32(picked), u32(slot), tool());
        set_word(rdram, picked_word, -1);
    }
    request_sound(rdram, sound::confirm);
    return stay();
}

// A on a record: open it, ask to delete it, or mark the source and copy or swap onto the second.
std::uint32_t Step::grid_press_records() const {
    const std::int32_t k = cursor_slot();
    if (k < 0) {
        return stay();
    }
    const std::uint32_t rec = record_at(u32(k));
    const std::uint16_t t = tool();
    if (t == open_tool) {
        if (lbu(rdram, rec + saved_record::openable) != 0) {
            const std::uint32_t n4 = n(tool_node), n8 = n(grid_node), n9 = n(marker_node);
            set_word(rdram, opened_word, lh(rdram, focus_word) - left_header);
            flags(left_header, node::fade_out, 0);
            flags(left_header + 1, node::fade_out, 0);
            set_node_u16(rdram, n8, node::kind, static_cast<std::uint16_t>(node_u16(rdram, n8, node::kind) | 0x80u));
            const std::int16_t y = home(rdram, n8, descriptor::y);
            set_y(rdram, n8, static_cast<float>(y + 7));
            style(rdram, n8, 0, 1);
            set_node_flags(rdram, n9, 0, node::skip_mask);
            set_node_u8(rdram, n9, node::alpha, 0xFF);
            style(rdram, n9, 3, 5);
            set_y(rdram, n9, static_cast<float>(y));
            set_node_flags(rdram, n4, 0, node::fade_out);
            set_node_u16(rdram, n4, node::kind, shared_kind::close);
            focus(tool_node);
        }
        request_sound(rdram, sound::start);
        return stay();
    }
    if (t == delete_tool) {
        if (lbu(rdram, rec + saved_record::openable) != 0) {
            call_vram(rdram, ctx, commands::open_message, delete_question, u32(k));
        }
        request_sound(rdram, sound::start);
        return stay();
    }
    const std::int32_t p = word(rdram, picked_word);
    if (p < 0) {
        set_word(rdram, picked_word, k);
        call(rdram, ctx, func_8015B7E8, button::d_down);
    } else if (u32(p) < saved_record::count) {
        const std::uint32_t from = record_at(u32(p));
        if (t == swap_tool) {
            StackFrame frame(ctx, user_record_bytes + 0x1Cu);
            const std::uint32_t temp = frame.at(0x18);
            copy(rdram, temp, from, user_record_bytes);
            copy(rdram, from, rec, user_record_bytes);
            copy(rdram, rec, temp, user_record_bytes);
            add_mode(rdram, side_bit(u32(p), 8));
        } else {
            copy(rdram, rec, from, user_record_bytes);
        }
        add_mode(rdram, side_bit(u32(k), 8));
        set_word(rdram, picked_word, -1);
    } else {
        set_word(rdram, picked_word, -1); // a source outside the records copies nothing
    }
    request_sound(rdram, sound::start);
    return stay();
}

// Cancel one level: the picked source (the cursor goes back to it), the opened record, or the
// grid itself (back to the buttons).
std::uint32_t Step::cancel() const {
    const std::int32_t picked = word(rdram, picked_word);
    if (picked >= 0) {
        const std::int32_t s = characters() ? 4 : 3;
        const std::int32_t c = picked >> s;
        set_word(rdram, column_word, c);
        set_word(rdram, row_word, picked - (c << s));
        set_word(rdram, picked_word, -1);
        request_sound(rdram, sound::back);
        return stay();
    }
    const std::uint32_t n8 = n(grid_node), n9 = n(marker_node);
    const std::int32_t opened = word(rdram, opened_word);
    if (opened >= 0) {
        flags(left_header, 0, node::fade_out);
        flags(left_header + 1, 0, node::fade_out);
        set_node_u16(rdram, n8, node::kind, static_cast<std::uint16_t>(node_u16(rdram, n8, node::kind) & 0xFF7Fu));
        style(rdram, n8, 3, 5);
        set_y(rdram, n9, static_cast<float>(home(rdram, n8, descriptor::y)));
        style(rdram, n9, 0, 3);
        flags(tool_node, node::fade_out, 0);
        flags(tool_node + 1, node::fade_out, 0);
        request_sound(rdram, sound::start);
        focus(opened + left_header);
        set_word(rdram, opened_word, -1);
        return stay();
    }
    focus(node_u16(rdram, n(tool_node), node::state));
    call(rdram, ctx, func_80166C34, grid_header);
    for (std::int32_t k = 0; k <= 2; ++k) {
        flags(k, 0, node::skip_mask);
    }
    for (std::int32_t k = 3; k <= 7; ++k) {
        flags(k, 0, node::fade_out);
    }
    set_node_flags(rdram, n8, node::fade_out, 0);
    if (n8 != 0) {
        call(rdram, ctx, func_8011A2E0, n8, 2);
    }
    flags(tool_node, 0, node::fade_out);
    flags(tool_node + 1, 0, node::fade_out);
    set_node_u16(rdram, n(tool_node), node::kind, shared_kind::leave);
    request_sound(rdram, sound::back);
    return stay();
}

// Leaves the screen, writing what changed: the pak side first; the cartridge side only when the
// pak write answered 0, else the write's error is shown and the cartridge is left as it is.
std::uint32_t Step::leave_and_save() const {
    const std::uint16_t m = mode(rdram);
    std::uint32_t status = 0;
    if ((m & pak_changed) != 0) {
        status = characters() ? call_vram(rdram, ctx, fesave::routine::pak_characters_write)
                              : call_vram(rdram, ctx, fesave::routine::pak_records_write, 0);
    }
    sw(rdram, frontend::shell::argument_b, status);
    if (status == 0) {
        if ((m & cartridge_changed) != 0) {
            if (characters()) {
                for (std::uint32_t c = cartridge_code; c < cartridge_code + 16; ++c) {
                    call(rdram, ctx, func_800F716C, c);
                }
                call_vram(rdram, ctx, outcomes::store_counters, lw(rdram, fs::outcome_table_word));
            } else {
                call_vram(rdram, ctx, fesave::routine::records_write);
            }
        }
    } else {
        call(rdram, ctx, func_800F51D4);
        call_vram(rdram, ctx, commands::open_message, status | write_error_message, 0);
    }
    call(rdram, ctx, func_80166C34, u32(-s32(grid_header)));
    return back(sound::confirm);
}

// Enters the grid with the focused button as the tool: the cursor on the first slot (in submode
// 0, unless the tool opens, on the first unmarked cartridge record, else the first pak record).
std::uint32_t Step::enter_grid() const {
    set_node_u16(rdram, n(tool_node), node::state, lhu(rdram, focus_word));
    for (std::int32_t k = 0; k <= 2; ++k) {
        flags(k, node::fade_out, 0);
    }
    std::int32_t column = 0, row = 0;
    set_word(rdram, picked_word, -1);
    set_word(rdram, opened_word, -1);
    const bool records = !characters();
    if (records && tool() != open_tool) {
        row = -1;
        for (std::int32_t k = 0; k < 8 && row < 0; ++k) {
            if (call(rdram, ctx, func_801593C4, u32(k), 1) == 0) {
                row = k;
            }
        }
        if (row < 0) {
            column = 1;
            row = 0;
        }
    }
    set_word(rdram, column_word, column);
    set_word(rdram, row_word, row);
    focus(column + left_header);
    flags(tool_node, node::fade_out, 0);
    flags(tool_node + 1, node::fade_out, 0);
    const std::uint32_t n8 = n(grid_node);
    set_node_flags(rdram, n8, 0, node::off | node::fade_out);
    if (records) {
        set_node_u16(rdram, n8, node::kind, static_cast<std::uint16_t>(0x7800 + column * 8 + row));
        set_node_u16(rdram, n(marker_node), node::kind, static_cast<std::uint16_t>(0x7900 + column * 8 + row));
    } else {
        set_node_u16(rdram, n8, node::kind, 0x3163);
    }
    set_node_u16(rdram, n8, node::home_x, 0);
    if (records) {
        set_word(rdram, records::opened_marker_word, -1);
    }
    return stay();
}

} // namespace

// Copies (a2 other than 0x629) or swaps (0x629) the character data of slot a0 and slot a1 (0-31;
// 0-15 the cartridge side, 16-31 the pak side), marking the sides written. Slots outside the grid,
// data outside guest memory or a temporary block that cannot be allocated copy nothing. A slot
// without records of its own (its code not listed, or its side's block not loaded) looks up the
// default card and profile and the 10-byte record 0 that every such code reads: a copy onto such
// a slot and a swap with one copy nothing, and a copy from one gives the destination the default
// look. A swap passes the source's 10-byte record through record 0, which holds it afterwards.
// No result.
void func_8015A82C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4), d = reg32(ctx->r5);
    const bool swap = reg32(ctx->r6) == slot_swap_tool;
    if (s >= slot_count || d >= slot_count) {
        return;
    }
    StackFrame frame(ctx, 0x28);
    const std::uint32_t variants = call(rdram, ctx, func_80000898, variant_block_bytes);
    sw(rdram, edit::variants_word, variants);
    const std::uint32_t character = call(rdram, ctx, func_80000898, character_block_bytes);
    sw(rdram, edit::character_word, character);
    const SlotData from = slot_data(rdram, ctx, s), to = slot_data(rdram, ctx, d);
    const bool written_own = to.own && (!swap || from.own);
    if (variants != 0 && character != 0 && from.ok && to.ok && written_own) {
        if (swap) {
            SlotData saved;
            for (std::uint32_t k = 0; k < kept_variants; ++k) {
                saved.variants[k] = variants + tvn2::card_bytes * k;
            }
            saved.character = character;
            saved.small = lw(rdram, fs::outcome_table_word); // record 0 serves as the temporary
            copy_slot(rdram, saved, from);
            copy_slot(rdram, from, to);
            copy_slot(rdram, to, saved);
            add_mode(rdram, side_bit(s, 16));
        } else {
            copy_slot(rdram, to, from);
        }
        add_mode(rdram, side_bit(d, 16));
    }
    for (const std::uint32_t w : {edit::variants_word, edit::character_word}) {
        if (lw(rdram, w) != 0) {
            call(rdram, ctx, func_80000A00, lw(rdram, w));
        }
        sw(rdram, w, 0);
    }
}

// The command step of screen 10: a0 = 5 (A on the grid), 6 or 7 (cancel one level; 7 keeps the
// history count), 0x62B-0x62E (the member list in order 0-3), 0x634 (close the opened record or
// back), 0x637 (leave and save), 0x638 (discard: the records reloaded, back), any other code a
// button kind that enters the grid as the tool. v0 = 10 (stay), 0x200 (back) or screen 24's id.
void func_8015AD70(std::uint8_t* rdram, GuestContext* ctx) {
    const Step st{rdram, ctx, reg32(ctx->r4)};
    const std::uint32_t a0 = st.a0;
    std::uint32_t r;
    if (a0 == 5) {
        r = st.characters() ? st.grid_press_characters() : st.grid_press_records();
    } else if (a0 == 6 || a0 == cancel_keep_history) {
        r = st.cancel();
    } else if (a0 >= first_order_code && a0 <= last_order_code) {
        call(rdram, ctx, func_80166C34, u32(-s32(grid_header)));
        const std::int32_t count = s32(call(rdram, ctx, func_8015A150, a0 - first_order_code));
        const std::uint32_t n8 = st.n(grid_node);
        set_node_u16(rdram, n8, node::state, static_cast<std::uint16_t>(count));
        set_node_u16(rdram, n8, node::kind, 0x3300);
        set_node_u16(rdram, n8, node::home_x, 0);
        set_node_u16(rdram, n8, node::home_y, static_cast<std::uint16_t>(count - 8));
        r = st.stay();
    } else if (a0 == shared_kind::leave) {
        r = st.leave_and_save();
    } else if (a0 == shared_kind::close) {
        call(rdram, ctx, func_80166C34, u32(-s32(grid_header)));
        if ((mode(rdram) & 0x000Fu) == 0) {
            call(rdram, ctx, func_8015AD70, cancel_keep_history);
            r = st.stay();
        } else {
            r = st.back(sound::back);
        }
    } else if (a0 == commands_back_kind) {
        guestos::fill_guest(rdram, guestos::sign_extend_addr(fesave::group_table), 0, saved_record::all_bytes);
        call_vram(rdram, ctx, value_editor::via::restore_records);
        call(rdram, ctx, func_80159550);
        call(rdram, ctx, func_80166C34, u32(-s32(grid_header)));
        r = st.back(sound::back);
    } else {
        r = st.enter_grid();
    }
    set_result32(ctx, r);
}
