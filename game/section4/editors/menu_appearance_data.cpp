// Sub-overlay B: the appearance editor's data steps. The appearance of the model in actor slot 0
// lives in three places: the packed source record, the work record of 3-byte entries {item,
// colour code, colour code} unpacked from it, and the editor's choice and colour index bytes
// with slot 0's own entries, from which the model is built. These routines read a list's colours
// from the work record and write them back, write colours into slot 0, switch the appearance
// mode, apply the editor's bytes to slot 0, load the editor from the source and store it there
// (the packing through the section-2 packer, reached by lookup), and copy one property's choice
// to another.
//
// The list table, the colour code table and the records behind pointer words are guest data: an
// entry is reached only inside a record's 20 entries while the record lies in guest memory, list
// ids name records only for the 25 lists, and every choice and colour index byte is read and
// written only inside its 26 and 48.
#include "menu_appearance_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_appearance.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::appearance;
using namespace tvn2::menu::appearance::detail;

namespace {

constexpr std::uint32_t list_13 = 13u, list_15 = 15u, list_16 = 16u, list_17 = 17u, list_21 = 21u;

void out_byte(std::uint8_t* rdram, std::uint32_t out, std::uint32_t i, std::uint32_t v) {
    if (readable(out + i, 1)) {
        sb(rdram, out + i, static_cast<std::uint8_t>(v));
    }
}

// Lists i .. last of the editor from the work record: the item into the choice byte and, for a
// list with colours, its colours into the colour index bytes at the list's offset.
void load_lists(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t work, std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t i = first; i <= last; ++i) {
        const ListRecord r = list_of(rdram, i);
        set_choice(rdram, i, entry_byte(rdram, entry_in(work, r.entry), 0));
        const std::uint32_t out = colour_span(r.colour_offset, 2);
        if (r.colours != 0 && out != 0) {
            call(rdram, ctx, func_80160DE0, i, out);
        }
    }
}

} // namespace

// Colours of list a0 from the work record into the bytes at a1 (two, four for list 21): list 0
// its entry's first colour code as stored; list 13 its entry's mode byte into a1 +1, then as list
// 0; lists 15 and 16 list 13's first colour code as stored; list 21 the indices of list 16's and
// list 17's colour codes; every other list the indices of its own two colour codes. v0 = a1 +1 <<
// 8 | a1 +0 sign-extended.
void func_80160DE0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = reg32(ctx->r4);
    const std::uint32_t out = reg32(ctx->r5);
    const std::uint32_t work = work_record(rdram);
    const auto entry = [&](std::uint32_t list) { return list_entry(rdram, work, list); };
    // Byte b of entry e into out[i], as stored or as its colour index; nothing for no entry.
    const auto stored = [&](std::uint32_t i, std::uint32_t e, std::uint32_t b) {
        if (e != 0) {
            out_byte(rdram, out, i, entry_byte(rdram, e, b));
        }
    };
    const auto indexed = [&](std::uint32_t i, std::uint32_t e, std::uint32_t b) {
        if (e != 0) {
            out_byte(rdram, out, i, index_of(rdram, entry_byte(rdram, e, b)));
        }
    };
    switch (p) {
    case 0: stored(0, entry(0), 1); break;
    case list_13:
        stored(1, entry(list_13), 2);
        stored(0, entry(0), 1);
        break;
    case list_15:
    case list_16: stored(0, entry(list_13), 1); break;
    case list_21:
        indexed(0, entry(list_16), 1);
        indexed(1, entry(list_16), 2);
        indexed(2, entry(list_17), 1);
        indexed(3, entry(list_17), 2);
        break;
    default:
        indexed(0, entry(p), 1);
        indexed(1, entry(p), 2);
        break;
    }
    const auto at = [&](std::uint32_t i) { return readable(out + i, 1) ? lbu(rdram, out + i) : std::uint8_t{0}; };
    set_result32(ctx, u32(static_cast<std::int8_t>(at(0))) | u32(at(1)) << 8);
}

// The inverse into the work record (a0 list, a1 and a2 the two values): list 0's first colour
// code = a1; list 13 its mode byte = a2 and list 0's first colour code = a1; lists 15 and 16 list
// 13's first colour code = a1; list 21 list 16's codes and every other list its own codes = the
// codes of indices a1 and a2.
void func_80160FF4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = reg32(ctx->r4);
    const auto a = static_cast<std::int8_t>(reg32(ctx->r5));
    const auto b = static_cast<std::int8_t>(reg32(ctx->r6));
    const std::uint32_t work = work_record(rdram);
    const auto entry = [&](std::uint32_t list) { return list_entry(rdram, work, list); };
    const auto codes_into = [&](std::uint32_t e) {
        set_entry_byte(rdram, e, 1, code_of(rdram, a));
        set_entry_byte(rdram, e, 2, code_of(rdram, b));
    };
    switch (p) {
    case 0: set_entry_byte(rdram, entry(0), 1, u32(a)); break;
    case list_13:
        set_entry_byte(rdram, entry(list_13), 2, u32(b));
        set_entry_byte(rdram, entry(0), 1, u32(a));
        break;
    case list_15:
    case list_16: set_entry_byte(rdram, entry(list_13), 1, u32(a)); break;
    case list_21: codes_into(entry(list_16)); break;
    default: codes_into(entry(p)); break;
    }
}

// Colours of list a0 into slot 0's entries (a1 the mask of the colours given, a2 their indices,
// one byte per set bit): the list's routing byte picks the entry (list 0's, 16's, 13's, none, or
// its own); colour s of the list's count goes to byte 1 + (s & 1), colour 2 on into list 17's
// entry.
void func_801610C8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = reg32(ctx->r4);
    const std::uint32_t mask = reg32(ctx->r5);
    std::uint32_t from = reg32(ctx->r6);
    const ListRecord r = list_of(rdram, p);
    if (r.routing == list::into_none) {
        return;
    }
    const std::uint32_t slot = slot0_entries(rdram);
    const std::uint32_t target_list = r.routing == list::into_list_0    ? 0u
                                      : r.routing == list::into_list_16 ? list_16
                                      : r.routing == list::into_list_13 ? list_13
                                                                        : p;
    std::uint32_t target = list_entry(rdram, slot, target_list);
    for (std::int32_t s = 0; s < r.colours; ++s) {
        if (s == 2) {
            target = list_entry(rdram, slot, list_17);
        }
        if (((mask >> (u32(s) & 31u)) & 1u) == 0) {
            continue;
        }
        if (!readable(from, 1)) {
            return;
        }
        const auto k = static_cast<std::int8_t>(lbu(rdram, from++));
        set_entry_byte(rdram, target, 1u + (u32(s) & 1u), code_of(rdram, k));
    }
}

// Switches slot 0 to appearance mode a0 (nothing when it is the mode already): mode 1 puts the
// choices of lists 20-24 and the six mode-1 values into slot 0's entries, any other mode those of
// lists 13-19. The mode goes into slot 0 and the mode byte; then every property's choice is held
// below its item count.
void func_80161264(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t m = s32(reg32(ctx->r4));
    if (m == mode(rdram)) {
        return;
    }
    const std::uint32_t p = slot0_entries(rdram);
    const auto put = [&](std::uint32_t i, std::uint32_t v) {
        if (p != 0) {
            sb(rdram, p + i, static_cast<std::uint8_t>(v));
        }
    };
    const auto value = [&](std::uint32_t i) { return lbu(rdram, mode1_values + i); };
    if (m == 1) {
        for (std::uint32_t k = 0; k < 5; ++k) {
            put(9 + 3 * k, u32(choice(rdram, 20 + k)));
        }
        put(10, value(4));
        put(19, code_of(rdram, static_cast<std::int8_t>(value(0))));
        put(20, code_of(rdram, static_cast<std::int8_t>(value(1))));
        put(22, code_of(rdram, static_cast<std::int8_t>(value(2))));
        put(23, code_of(rdram, static_cast<std::int8_t>(value(3))));
    } else {
        for (std::uint32_t k = 0; k < 7; ++k) {
            put(9 + 3 * k, u32(choice(rdram, 13 + k)));
        }
        put(10, lbu(rdram, mode0_first + 4));
    }
    put(mode_entry_byte, u32(m));
    sb(rdram, mode_byte, static_cast<std::uint8_t>(m));
    reset_out_of_range(rdram, ctx);
}

// Applies the editor to slot 0: its 62 bytes cleared, lists 0-12 written (item and colour codes
// by the list's colour count), then the mode applied afresh (the mode byte set to 2 first, so
// that the switch always runs).
void func_80161464(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = slot0_entries(rdram);
    if (slot != 0) {
        for (std::uint32_t i = 0; i < record_bytes; ++i) {
            sb(rdram, slot + i, 0);
        }
    }
    for (std::uint32_t i = 0; i <= 12; ++i) {
        const ListRecord r = list_of(rdram, i);
        const std::uint32_t e = entry_in(slot, r.entry);
        set_entry_byte(rdram, e, 0, u32(choice(rdram, i)));
        if (r.colours != 0) {
            set_entry_byte(rdram, e, 1, code_of(rdram, colour(rdram, r.colour_offset)));
        }
        if (r.colours == 2) {
            set_entry_byte(rdram, e, 2, code_of(rdram, colour(rdram, r.colour_offset + 1)));
        }
    }
    const std::int8_t old = mode(rdram);
    sb(rdram, mode_byte, 2);
    call(rdram, ctx, func_80161264, u32(std::int32_t{old}));
}

// Loads the editor: its bytes cleared, the source record unpacked into the work record, the
// choices and colours of lists 0-12 and of the mode's lists (13-19, or 20-24 with the mode-1
// values) read back, screen 26's node 11 set to the mode, then applied to slot 0.
void func_80161564(std::uint8_t* rdram, GuestContext* ctx) {
    guestos::fill_guest(rdram, guestos::sign_extend_addr(choice_bytes), 0, property_count);
    guestos::fill_guest(rdram, guestos::sign_extend_addr(colour_bytes), 0, colour_byte_count);
    const std::uint32_t source = lw(rdram, source_record_word);
    const std::uint32_t work = work_record(rdram);
    if (work != 0 && readable(source + source_extra, 1 + source_packed_bytes)) {
        call(rdram, ctx, func_800FDC04, source, work);
    }
    load_lists(rdram, ctx, work, 0, 12);
    call(rdram, ctx, func_80160DE0, list_13, mode0_first);
    const std::uint32_t n11 = node26(rdram, s32(mode_node));
    if (mode(rdram) == 0) {
        load_lists(rdram, ctx, work, 13, 19);
        set_node_u8(rdram, n11, node::edited, 0);
    } else {
        for (std::uint32_t i = 20; i <= 24; ++i) {
            set_choice(rdram, i, entry_byte(rdram, list_entry(rdram, work, i), 0));
        }
        call(rdram, ctx, func_80160DE0, list_21, mode1_values);
        call(rdram, ctx, func_80160DE0, list_15, mode1_values + 4);
        set_node_u8(rdram, n11, node::edited, 1);
        set_choice(rdram, 13, 1);
        set_choice(rdram, 14, 0x5B);
        set_choice(rdram, 15, 2);
        set_choice(rdram, 16, 13);
    }
    call(rdram, ctx, func_80161464);
}

// Stores the editor: lists 0-12 and the lists of node 11's mode (13-19 with their colours, or
// 20-24 with the mode-1 values) into the work record, the mode into list 13's entry, then the
// work record packed into the source record (its 21 packed bytes cleared first).
void func_80161960(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t work = work_record(rdram);
    const auto item_into = [&](std::uint32_t i) {
        set_entry_byte(rdram, list_entry(rdram, work, i), 0, u32(choice(rdram, i)));
    };
    const auto values = [&](std::uint32_t list, std::int32_t a, std::int32_t b) {
        call(rdram, ctx, func_80160FF4, list, u32(a), u32(b));
    };
    for (std::uint32_t i = 0; i <= 12; ++i) {
        item_into(i);
        values(i, colour(rdram, s32(2 * i)), colour(rdram, s32(2 * i + 1)));
    }
    std::int32_t m = 0;
    if (node_u8(rdram, node26(rdram, s32(mode_node)), node::edited) == 1) {
        for (std::uint32_t i = 20; i <= 24; ++i) {
            item_into(i);
        }
        const auto value = [&](std::uint32_t i) { return static_cast<std::int8_t>(lbu(rdram, mode1_values + i)); };
        values(list_21, value(0), value(1));
        values(list_17, value(2), value(3));
        values(list_15, value(4), value(5));
        m = 1;
    } else {
        for (std::uint32_t i = 13; i <= 19; ++i) {
            item_into(i);
            values(i, colour(rdram, s32(2 * i)), colour(rdram, s32(2 * i + 1)));
        }
    }
    values(list_13, colour(rdram, 26), m);
    const std::uint32_t source = lw(rdram, source_record_word);
    if (work != 0 && readable(source + source_extra, 1 + source_packed_bytes)) {
        guestos::fill_guest(rdram, guestos::sign_extend_addr(source + source_packed), 0, source_packed_bytes);
        call_vram(rdram, ctx, pack_entries, work, source);
    }
}

// Copies property a1's choice and colours to property a0, when both have a node among screen
// 26's first nine selectable ones: the node's value, the choice byte and the two colour index
// bytes, then puts the item and colours into slot 0's entries. Colours that would lie past the
// 48 colour index bytes are neither copied nor shown.
void func_80162124(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = reg32(ctx->r4);
    const std::uint32_t q = reg32(ctx->r5);
    std::uint32_t target = 0;
    std::uint32_t source = 0;
    for (std::int32_t k = 0; k < 9; ++k) {
        const std::uint32_t n = node26(rdram, k);
        if (n == 0 || (node_u16(rdram, n, node::flags) & 0xFu) != 0) {
            break;
        }
        const std::uint8_t list = node_u8(rdram, n, node::variant);
        if (target == 0 && list == p) {
            target = n;
        }
        if (source == 0 && list == q) {
            source = n;
        }
    }
    if (target == 0 || source == 0) {
        return;
    }
    set_node_u16(rdram, target, node::state, node_u16(rdram, source, node::state));
    set_choice(rdram, p, u32(choice(rdram, q)));
    const std::uint32_t to = colour_span(s32(2 * p), 2);
    const std::uint32_t from = colour_span(s32(2 * q), 2);
    if (to != 0 && from != 0) {
        set_colour(rdram, s32(2 * p), u32(colour(rdram, s32(2 * q))));
        set_colour(rdram, s32(2 * p + 1), u32(colour(rdram, s32(2 * q + 1))));
    }
    set_entry_byte(rdram, list_entry(rdram, slot0_entries(rdram), p), 0, u32(choice(rdram, p)));
    if (to != 0) {
        call(rdram, ctx, func_801610C8, p, 3, to);
    }
}
