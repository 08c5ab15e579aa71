// Sub-overlay B: the edited character. While a character is edited its four variants, its
// character record, its unpacked fields and entry table, the work appearance record and the 16
// saved texts live in six heap blocks. This file opens screen 24 for a set-up entry (the blocks
// allocated and filled from the stored records and asset file 107), shows a variant on the model
// of actor slot 0 and a copy's source on slot 1, copies chosen parts of another character into the
// edited one (screen 24), saves the edited character back, and frees the blocks.
//
// Every allocation is checked: the opening frees what it still holds before it allocates again,
// and when a block cannot be had it gives back what it took and opens nothing. The steps that work
// on the blocks do nothing to them while they are not held, a variant or actor slot number taken
// from guest data is kept to its four records, and a set-up entry is written only inside the table.
#include "../menu_internal.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_edit_character.h"
#include "tvn2/menu_value_editor.h"

#include "guestos/guest_memory.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
using namespace tvn2::menu::edit;

namespace {

constexpr std::uint32_t cancel_header = 0x18u;  // func_80166C34's code of the cancelled copy
constexpr std::uint32_t copied_header = 0x422u; // negated: the copy done
constexpr std::int32_t cancel_code = -2, close_code = -1;

void copy(std::uint8_t* rdram, std::uint32_t dst, std::uint32_t src, std::uint32_t bytes) {
    guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(dst), guestos::sign_extend_addr(src), bytes);
}
void clear(std::uint8_t* rdram, std::uint32_t at, std::uint32_t bytes) {
    guestos::fill_guest(rdram, guestos::sign_extend_addr(at), 0, bytes);
}
std::uint32_t node24(const std::uint8_t* rdram, std::int32_t k) {
    return node_at(rdram, screen_id, k);
}
std::uint32_t variant_node_of(const std::uint8_t* rdram) {
    return node_at(rdram, overlay_screen, variant_node);
}
// The s16 at `off` of node n's descriptor, 0 when it is not in guest memory.
std::int16_t home(const std::uint8_t* rdram, std::uint32_t n, std::uint32_t off) {
    const std::uint32_t d = n != 0 ? lw(rdram, n + node::descriptor) : 0u;
    return readable(d + off, 2) ? lh(rdram, d + off) : std::int16_t{0};
}
// MotionStyleTable entry k on node n with motion nibble m (flag bits 4-7), which starts it.
void style(std::uint8_t* rdram, std::uint32_t n, std::uint32_t k, std::uint16_t m) {
    if (n != 0) {
        set_motion_style(rdram, n, k);
        set_node_u16(rdram, n, node::flags,
                     static_cast<std::uint16_t>((node_u16(rdram, n, node::flags) & 0xFF0Fu) | (m << 4)));
    }
}
bool drop_history(std::uint8_t* rdram) {
    const std::int16_t count = lh(rdram, frontend::shell::history_count);
    if (count <= 0) {
        return false;
    }
    sh(rdram, frontend::shell::history_count, static_cast<std::uint16_t>(count - 1));
    return true;
}
// True when the blocks that the part copy and the save work on are all held.
bool record_blocks_held(const std::uint8_t* rdram) {
    return lw(rdram, variants_word) != 0 && lw(rdram, character_word) != 0 &&
           lw(rdram, frontend::shell::edit_record_word) != 0 && lw(rdram, entries_word) != 0;
}
// The appearance entries of actor slot s (field +686), 0 when the slots are not allocated or s
// names none of the four.
std::uint32_t slot_entries(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t s) {
    if (lw(rdram, frontend::shell::slots_word) == 0 || s >= frontend::shell::slot_count) {
        return 0;
    }
    return call(rdram, ctx, func_800FD1D8, frontend::shell::display_slot(rdram, s).address());
}
// Copies an unpacked appearance record to actor slot s, whose model then shows it.
void show_on_slot(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t s, std::uint32_t work) {
    const std::uint32_t entries = slot_entries(rdram, ctx, s);
    if (entries != 0) {
        copy(rdram, entries, work, work_bytes);
    }
}
// Frees the six edit blocks that are held, in their order, and clears their words.
void release_blocks(std::uint8_t* rdram, GuestContext* ctx) {
    for (const std::uint32_t w : block_words) {
        const std::uint32_t b = lw(rdram, w);
        if (b != 0) {
            call(rdram, ctx, func_80000A00, b);
        }
        sw(rdram, w, 0);
    }
}
// Points the sixteen text words at the 33-byte texts of `block` (at nothing when it is 0).
void point_texts(std::uint8_t* rdram, std::uint32_t block) {
    for (std::uint32_t t = 0; t < text_count; ++t) {
        sw(rdram, value_editor::option_text_words + 4u * t, block != 0 ? block + text_bytes * t : 0u);
    }
}
// Releases set-up entry n - 1, the copy's source, when it lies in the table.
void release_source(std::uint8_t* rdram, GuestContext* ctx, std::int32_t n) {
    if (n >= 1 && u32(n) <= setup_entry_count) {
        sw(rdram, edit_index, u32(n - 1));
        call(rdram, ctx, func_8011D958, u32(n - 1), 0xFFFFFFFFu, 0xFFFFFFFFu);
    }
}
// The character code of the edited set-up entry (screen 24's +0x0A); 0 outside the table.
std::int32_t edited_id(const std::uint8_t* rdram) {
    return entry_id(rdram, lhu(rdram, frontend::shell::menu_member_half));
}

// The routine's frame: the source's four variants, character record and 50 unpacked fields.
constexpr std::uint32_t source_variants = 0x18u;
constexpr std::uint32_t source_record = source_variants + variant_count * variant_bytes;
constexpr std::uint32_t source_fields = source_record + character_bytes;
constexpr std::uint32_t copy_frame_bytes = (source_fields + 2u * field_count + 7u) & ~7u;

// Copies part `p` of source variant v (frame buffers at `src`) into edited variant t.
void copy_part(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t p, std::uint32_t src, std::uint32_t v,
               std::uint32_t t, std::uint32_t list_kind) {
    const std::uint32_t from = src + source_variants + variant_bytes * v;
    const std::uint32_t to = lw(rdram, variants_word) + variant_bytes * t;
    const std::uint32_t character = lw(rdram, character_word);
    const std::uint32_t fields = lw(rdram, frontend::shell::edit_record_word);
    switch (p) {
    case part::texts_and_values:
        copy(rdram, to, from, name_bytes);
        copy(rdram, to + second_name, from + second_name, second_name_bytes);
        copy(rdram, character, src + source_record, profile_head_bytes);
        break;
    case part::appearance:
        copy(rdram, to + appearance, from + appearance, appearance_bytes);
        sb(rdram, to + appearance_value, lbu(rdram, from + appearance_value));
        break;
    case part::entry_lists:
        call(rdram, ctx, func_800FE0C8, src + source_record + packed_entries, character + packed_entries, list_kind);
        break;
    case part::early_fields: copy(rdram, fields, src + source_fields, 2u * first_late_field); break;
    case part::late_fields:
        copy(rdram, fields + 2u * first_late_field, src + source_fields + 2u * first_late_field,
             2u * (field_count - first_late_field));
        break;
    default: break;
    }
}

} // namespace

namespace tvn2::menu::detail {

bool has_own_records(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t code) {
    if (call(rdram, ctx, func_8000A2B0, code) == 0 || call(rdram, ctx, func_8000ADEC, code) == tvn2::default_profile) {
        return false;
    }
    for (std::uint32_t k = 0; k < tvn2::cards_per_character; ++k) {
        if (call(rdram, ctx, func_8000ACB4, code, k) == tvn2::default_card) {
            return false;
        }
    }
    return true;
}

} // namespace tvn2::menu::detail

// v0 = -1 while the character is only looked at (GroupScreenMode 4); otherwise 0 when the edited
// set-up entry holds a user-made character (code 0xCnn), else 1.
void func_8015F544(std::uint8_t* rdram, GuestContext* ctx) {
    if (lw(rdram, frontend::shell::menu_mode_word) == view_only_mode) {
        set_result32(ctx, 0xFFFFFFFFu);
        return;
    }
    set_result32(ctx, call(rdram, ctx, func_8000A524, u32(edited_id(rdram))));
}

// Copies the parts a3 (bits 0x01-0x10; 0x80: the source is built from asset file 107) of
// character a0 into the edited one: source variant a1 (-1: all four in turn) into edited variant
// a2 (-1: the same index as the source). The fields and entry table are packed again and slot 0
// shows the edited variant. Nothing is copied while the edit blocks are not held. No result.
void func_8015F594(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t code = reg32(ctx->r4);
    const std::int32_t a1 = s32(reg32(ctx->r5));
    const std::int32_t a2 = s32(reg32(ctx->r6));
    const std::uint32_t parts = reg32(ctx->r7);
    if (!record_blocks_held(rdram)) {
        return;
    }
    StackFrame frame(ctx, copy_frame_bytes);
    const std::uint32_t src = frame.at(0);
    clear(rdram, src + source_variants, copy_frame_bytes - source_variants);
    if ((parts & part::from_asset_file) == 0) {
        copy(rdram, src + source_record, call(rdram, ctx, func_8000ADEC, code), character_bytes);
        for (std::uint32_t v = 0; v < variant_count; ++v) {
            copy(rdram, src + source_variants + variant_bytes * v, call(rdram, ctx, func_8000ACB4, code, v),
                 variant_bytes);
        }
    } else {
        call(rdram, ctx, func_8000A858);
        call(rdram, ctx, func_8000B1A4, code, src + source_record);
        for (std::uint32_t v = 0; v < variant_count; ++v) {
            call(rdram, ctx, func_8000B06C, code, v, src + source_variants + variant_bytes * v);
        }
        call(rdram, ctx, func_8000A8B4);
    }
    call(rdram, ctx, func_800FE3B4, src + source_fields, src + source_record + packed_fields);
    call(rdram, ctx, func_800FE3B4, lw(rdram, frontend::shell::edit_record_word),
         lw(rdram, character_word) + packed_fields);
    const std::uint32_t list_kind =
        (parts & part::from_asset_file) != 0 ? asset_list_kind : lhu(rdram, src + source_fields);
    // A variant number outside 0-3 names the record of its low two bits.
    const std::uint32_t first = a1 < 0 ? 0u : u32(a1) & 3u;
    const std::uint32_t end = a1 < 0 ? variant_count : first + 1u;
    for (std::uint32_t p = part::texts_and_values; p <= part::late_fields; p <<= 1) {
        if ((parts & p) == 0) {
            continue;
        }
        for (std::uint32_t v = first; v < end; ++v) {
            copy_part(rdram, ctx, p, src, v, a2 < 0 ? v : u32(a2) & 3u, list_kind);
        }
    }
    const std::uint32_t character = lw(rdram, character_word);
    call_vram(rdram, ctx, frontend_pack_fields50, lw(rdram, frontend::shell::edit_record_word),
              character + packed_fields);
    call_vram(rdram, ctx, frontend_unpack_fields172, lw(rdram, entries_word), character + packed_entries);
    const std::uint32_t shown = lw(rdram, edited_variant_word), work = lw(rdram, work_word);
    if (shown != 0 && work != 0) {
        call(rdram, ctx, func_800FDC04, shown, work);
        show_on_slot(rdram, ctx, 0, work);
    }
}

// Turns the variant shown by a0 (-1, 0 or 1): screen 31's node 10 names variant k, which becomes
// the edited variant, unpacked into the work record and shown on actor slot 0. While the variant
// and work blocks are not held only the node changes. No result.
void func_8015F9CC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n10 = variant_node_of(rdram);
    const std::uint32_t k = (node_u16(rdram, n10, node::kind) + reg32(ctx->r4)) & 3u;
    set_node_u16(rdram, n10, node::kind, static_cast<std::uint16_t>(variant_kind + k));
    const std::uint32_t variants = lw(rdram, variants_word), work = lw(rdram, work_word);
    if (variants == 0 || work == 0) {
        return;
    }
    sw(rdram, edited_variant_word, variants + variant_bytes * k);
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_800FDC04, variants + variant_bytes * k, work);
    show_on_slot(rdram, ctx, 0, work);
}

// Shows variant a2 (its low two bits) of character a1 on actor slot a0 (0-3): the stored record,
// or with flags bit 0x4 of a2 the record built from asset file 107. No result.
void func_8015FA48(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t code = reg32(ctx->r5);
    const std::uint32_t flags = reg32(ctx->r6);
    StackFrame frame(ctx, 0x18 + 2 * 0x40);
    const std::uint32_t record = frame.at(0x18), work = frame.at(0x58);
    clear(rdram, record, 2 * 0x40);
    if ((flags & asset_source) == 0) {
        copy(rdram, record, call(rdram, ctx, func_8000ACB4, code, flags), variant_bytes);
    } else {
        call(rdram, ctx, func_8000A858);
        call(rdram, ctx, func_8000B06C, code, flags & 3u, record);
        call(rdram, ctx, func_8000A8B4);
    }
    call(rdram, ctx, func_800FDC04, record, work);
    show_on_slot(rdram, ctx, s, work);
}

// Allocates the block of the sixteen saved texts (a block still held is freed first), points the
// text words at them and fills them from the save image. Without a block the text words point at
// nothing. No result.
void func_8015FAF0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    if (lw(rdram, tvn2::menu::screen14_block) != 0) {
        call(rdram, ctx, func_80000A00, lw(rdram, tvn2::menu::screen14_block));
    }
    const std::uint32_t block = call(rdram, ctx, func_80000898, texts_bytes);
    sw(rdram, tvn2::menu::screen14_block, block);
    point_texts(rdram, block);
    if (block != 0) {
        call(rdram, ctx, func_800F6E54, block);
    }
}

// Opens screen 24 for set-up entry a0: the six edit blocks allocated (those still held freed
// first), the entry's character copied into them from asset file 107 and its stored records, its
// variant made the edited one, and the screen's nodes placed. v0 = 24; the current screen when a
// block cannot be allocated or a0 names no entry, and then nothing is held.
void func_8015FB70(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t e = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    if (e >= setup_entry_count) {
        set_result32(ctx, current_id(rdram));
        return;
    }
    release_blocks(rdram, ctx);
    for (std::uint32_t i = 0; i < block_count; ++i) {
        const std::uint32_t b = call(rdram, ctx, func_80000898, block_bytes[i]);
        sw(rdram, block_words[i], b);
        if (b == 0) {
            release_blocks(rdram, ctx);
            set_result32(ctx, current_id(rdram));
            return;
        }
    }
    const std::uint32_t texts = lw(rdram, tvn2::menu::screen14_block);
    point_texts(rdram, texts);
    call(rdram, ctx, func_800F6E54, texts);
    const std::uint32_t entry = setup_entry(s32(e));
    sw(rdram, edited_variant_word,
       lw(rdram, variants_word) + variant_bytes * (lbu(rdram, entry + entry::variant) & 3u));
    const std::uint32_t id = u32(entry_id(rdram, s32(e)));
    call(rdram, ctx, func_8015F594, id, 0xFFFFFFFFu, 0xFFFFFFFFu, part::from_asset_file | part::entry_lists);
    call(rdram, ctx, func_8015F594, id, 0xFFFFFFFFu, 0xFFFFFFFFu, part::all);
    call(rdram, ctx, func_80161564);
    sh(rdram, frontend::shell::menu_member_half, static_cast<std::uint16_t>(e));
    for (std::int32_t k = 0; k <= side_node; ++k) {
        const std::uint32_t n = node24(rdram, k);
        if (n == 0) {
            continue;
        }
        set_node_flags(rdram, n, 0, node::skip_mask);
        call(rdram, ctx, func_8011A2E0, n, 0);
        swf(rdram, n + node::y, static_cast<float>(home(rdram, n, descriptor::y)));
    }
    for (std::int32_t k = first_mark; k < first_mark + part_nodes; ++k) {
        set_node_flags(rdram, node24(rdram, k), node::off, 0);
    }
    const std::uint32_t n7 = node24(rdram, confirm_node), n8 = node24(rdram, side_node);
    set_node_u16(rdram, n7, node::state, 0);
    float x = static_cast<float>(home(rdram, n7, descriptor::x));
    if (lw(rdram, frontend::shell::menu_mode_word) == view_only_mode) {
        set_node_flags(rdram, node24(rdram, 5), node::off, 0);
        set_node_flags(rdram, node24(rdram, 6), node::off, 0);
        set_node_flags(rdram, n8, node::off, 0);
        set_node_u16(rdram, n7, node::kind, close_kind);
        x = static_cast<float>((home(rdram, n7, descriptor::x) + home(rdram, n8, descriptor::x)) / 2);
        sh(rdram, focus_half, static_cast<std::uint16_t>(confirm_node));
    } else {
        set_node_u16(rdram, n7, node::kind, leave_kind);
        set_node_flags(rdram, n8, 0, node::skip_mask);
        sh(rdram, focus_half, 0);
    }
    if (n7 != 0) {
        swf(rdram, n7 + node::x, x);
    }
    for (const std::uint32_t w : opened_words) {
        sw(rdram, w, 0);
    }
    set_result32(ctx, screen_id);
}

// Frees the six edit blocks (variants, character record, fields, entry table, work record, texts)
// and clears their words. No result.
void func_8015FE50(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    release_blocks(rdram, ctx);
}

// Screen 24's copy dialog: a0 = 0 or 2 opens it for the source in set-up entry n - 1 (n the edit
// index; 2 for a source built from asset file 107), 1 or 3 copies the parts not excluded and
// releases the source entry, -1 closes it, -2 cancels (the entry released). v0 = 24.
void func_8015FEE0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t a0 = s32(reg32(ctx->r4));
    StackFrame frame(ctx, 0x20);
    const std::int32_t n = s32(lw(rdram, edit_index));
    const std::int32_t source = entry_id(rdram, n - 1);
    // The source's variant 0-3 (an empty entry's byte 255 names variant 3, not the asset file).
    const std::uint32_t source_variant =
        n >= 1 && u32(n) <= setup_entry_count ? lbu(rdram, setup_entry(n - 1) + entry::variant) & 3u : 0u;
    if (a0 == 0 || a0 == 2) {
        const bool rest_copyable = lw(rdram, frontend::shell::menu_mode_word) != view_only_mode &&
                                   call(rdram, ctx, func_8000A524, u32(edited_id(rdram))) == 0;
        for (std::int32_t k = 0; k < part_nodes; ++k) {
            const std::uint32_t p = node24(rdram, k), mark = node24(rdram, first_mark + k);
            if (p != 0 && mark != 0) {
                swf(rdram, p + node::y, lwf(rdram, mark + node::y));
            }
            style(rdram, p, 0, 1);
            set_node_flags(rdram, mark, 0, node::skip_mask);
            if (k >= 2 && !rest_copyable) {
                set_node_flags(rdram, p, excluded, 0);
                set_node_flags(rdram, mark, excluded, 0);
            }
        }
        set_node_flags(rdram, node24(rdram, 5), node::off, 0);
        set_node_flags(rdram, node24(rdram, 6), node::off, 0);
        set_node_u16(rdram, node24(rdram, confirm_node), node::state, static_cast<std::uint16_t>(a0 + 1));
        sh(rdram, focus_half, static_cast<std::uint16_t>(confirm_node));
        call(rdram, ctx, func_8015F9CC, 0);
        call(rdram, ctx, func_8015FA48, 1, u32(source), source_variant | (a0 == 2 ? asset_source : 0u));
    } else if (a0 == 1 || a0 == 3) {
        std::uint32_t parts = a0 == 3 ? part::from_asset_file : 0u;
        for (std::int32_t k = 0; k < part_nodes; ++k) {
            if ((node_u16(rdram, node24(rdram, first_mark + k), node::flags) & excluded) == 0) {
                parts |= 1u << k;
            }
        }
        const std::uint32_t target = node_u16(rdram, variant_node_of(rdram), node::kind) & 3u;
        call(rdram, ctx, func_8015F594, u32(source), source_variant, target, parts);
        call(rdram, ctx, func_80161564);
        release_source(rdram, ctx, n);
        if (a0 != 1 || drop_history(rdram)) {
            drop_history(rdram);
            drop_history(rdram);
        }
        call(rdram, ctx, func_80166C34, u32(-s32(copied_header)));
        sw(rdram, frontend::shell::menu_mode_word, edit_mode);
        call(rdram, ctx, func_8015FEE0, u32(close_code));
    } else if (a0 == close_code) {
        for (std::int32_t k = 0; k < part_nodes; ++k) {
            const std::uint32_t p = node24(rdram, k);
            set_node_u16(rdram, p, node::flags,
                         static_cast<std::uint16_t>((node_u16(rdram, p, node::flags) & 0xFF09u) | 0x50u));
            set_motion_style(rdram, p, 3);
        }
        for (std::int32_t k = first_mark; k < first_mark + part_nodes; ++k) {
            set_node_flags(rdram, node24(rdram, k), node::fade_out, 0);
        }
        set_node_flags(rdram, node24(rdram, 5), 0, node::skip_mask);
        set_node_flags(rdram, node24(rdram, 6), 0, node::skip_mask);
        set_node_u16(rdram, node24(rdram, confirm_node), node::state, 0);
        call(rdram, ctx, func_8015F9CC, 0);
    } else if (a0 == cancel_code) {
        release_source(rdram, ctx, n);
        drop_history(rdram);
        call(rdram, ctx, func_80166C34, cancel_header);
        sw(rdram, frontend::shell::menu_mode_word, edit_mode);
        call(rdram, ctx, func_8015FEE0, u32(close_code));
        request_sound(rdram, sound::back);
    }
    set_result32(ctx, screen_id);
}

// Saves the edited character into its stored records (the four variants and the character record,
// the fields and entry table packed first) and into the save image with the sixteen texts.
// v0 = 1 when a text of variant 0 differs from the stored one, else 0; 0 and nothing saved while
// the edit blocks are not held. The records of a code that is not listed are left alone.
void func_801603C0(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, 0);
    if (!record_blocks_held(rdram)) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    const std::uint32_t id = u32(edited_id(rdram));
    const std::uint32_t variants = lw(rdram, variants_word), character = lw(rdram, character_word);
    const std::uint32_t stored = call(rdram, ctx, func_8000ACB4, id, 0);
    // Texts compared byte by byte up to their room, as far as both end.
    const auto differs = [&](std::uint32_t off, std::uint32_t room) {
        for (std::uint32_t i = 0; i < room; ++i) {
            const std::uint8_t a = lbu(rdram, variants + off + i), b = lbu(rdram, stored + off + i);
            if (a != b) {
                return true;
            }
            if (a == 0) {
                return false;
            }
        }
        return false;
    };
    const bool changed = differs(0, tvn2::card_name_max) || differs(second_name, tvn2::card_second_name_max);
    call_vram(rdram, ctx, frontend_pack_fields172, lw(rdram, entries_word), character + packed_entries);
    call_vram(rdram, ctx, frontend_pack_fields50, lw(rdram, frontend::shell::edit_record_word),
              character + packed_fields);
    // A code without records of its own (not listed, or its side's block not loaded) looks up the
    // default records, which every such code reads, so nothing is stored over them.
    if (has_own_records(rdram, ctx, id)) {
        for (std::uint32_t k = 0; k < variant_count; ++k) {
            copy(rdram, call(rdram, ctx, func_8000ACB4, id, k), variants + variant_bytes * k, variant_bytes);
        }
        copy(rdram, call(rdram, ctx, func_8000ADEC, id), character, character_bytes);
    }
    call(rdram, ctx, func_800F716C, id);
    if (lw(rdram, tvn2::menu::screen14_block) != 0) {
        call(rdram, ctx, func_800F6D20, lw(rdram, tvn2::menu::screen14_block));
    }
    set_result32(ctx, changed ? 1u : 0u);
}
