// Front end: save block 4, three entry-set slots. Each holds a 34-byte EntrySetHeader that the
// calling screen keeps and EntryRecords 0-9, each as a packed name (or a nameless record's
// identifying byte), its attribute block and its selection.
//
// Loading takes the slot as it stands; every field comes back masked to its width, and the
// selection fields are the ones the stored kind's descriptor lists.
#include "../save_internal.h"

#include "tvn2/frontend_save_areas.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"

using namespace tvn2;
using namespace tvn2::fesave;

namespace {

constexpr std::uint32_t slot_name = 0x002;
constexpr std::uint32_t slot_entries = 0x014;
constexpr std::uint32_t slot_number = 0x10E;
constexpr std::uint32_t slot_value = 0x110;
constexpr std::uint32_t entry_attributes = 12;
constexpr std::uint32_t entry_selection = 21;
constexpr std::uint8_t nameless = 0xFF;

std::uint32_t slot_at(std::uint32_t img, std::uint32_t s) {
    return img + entry_sets + entry_set_bytes * s;
}

// The selection kind stored for a record: class 3 kind 0, class 1 kind 2, class 2 kind 3, any
// other class the record's own kind.
std::uint32_t stored_kind(const std::uint8_t* rdram, std::uint32_t rec) {
    switch (lbu(rdram, rec + 0x1E)) {
    case 3: return 0;
    case 1: return 2;
    case 2: return 3;
    default: return lbu(rdram, rec + 0x1F) & 3u;
    }
}

} // namespace

// Packs the EntrySetHeader a1 and EntryRecords 0-9 into slot a0 (0-2) of block 4 and writes the
// block. v0 = 0.
void func_800F92AC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t header = reg32(ctx->r5);
    set_result32(ctx, 0);
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return;
    }
    const std::uint32_t slot = slot_at(img, s);
    StackFrame frame(ctx, 0x20);
    clear(rdram, slot, entry_set_bytes);
    call(rdram, ctx, func_8000721C, slot + slot_name, header, 24);
    const std::uint16_t number = lhu(rdram, header + 0x1C);
    sb(rdram, slot + slot_number, static_cast<std::uint8_t>(number));
    sb(rdram, slot + slot_number + 1, static_cast<std::uint8_t>(number >> 8));
    sb(rdram, slot + slot_value, lbu(rdram, header + 0x1E));
    const std::uint32_t head = (lhu(rdram, header + 0x1A) & 0xFFFu) | (lbu(rdram, header + 0x1F) & 0xFu) << 12;
    sb(rdram, slot, static_cast<std::uint8_t>(head >> 8));
    sb(rdram, slot + 1, static_cast<std::uint8_t>(head));
    Bits bits(rdram, ctx, frame.at(0x18), slot);
    for (std::uint32_t i = 0; i < set_entries; ++i) {
        const std::uint32_t r = entry_records + entry_record_bytes * i;
        const std::uint32_t e = slot + slot_entries + set_entry_bytes * i;
        if (lbu(rdram, r) == nameless) {
            sb(rdram, e, nameless);
            sb(rdram, e + 1, 0);
            sb(rdram, e + 2, lbu(rdram, r + 1));
        } else {
            call(rdram, ctx, func_8000721C, e, r, 16);
        }
        const std::uint32_t kind = stored_kind(rdram, r);
        clear(rdram, e + entry_selection, 4);
        bits.restart(e + entry_selection);
        bits.write(kind, 2);
        write_selection_fields(rdram, bits, r + 0x1F, kind);
        call(rdram, ctx, func_800F9134, e + entry_attributes, r);
    }
    call(rdram, ctx, func_800F5CF4, 4);
    set_result32(ctx, 0);
}

// Clears the 26 bytes at a1 and unpacks slot a0's name into them (12 characters, then a zero
// terminator).
void func_800F94F8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t dst = reg32(ctx->r5);
    const std::uint32_t img = image(rdram);
    clear(rdram, dst, 26);
    if (img != 0) {
        StackFrame frame(ctx, 0x18);
        call(rdram, ctx, func_80007238, dst, slot_at(img, s) + slot_name, 24);
    }
}

// Clears the EntrySetHeader a1 and EntryRecords 0-9, then unpacks slot a0 into them.
void func_800F9564(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t header = reg32(ctx->r5);
    clear(rdram, header, entry_set_header_bytes);
    clear(rdram, entry_records, set_entries * entry_record_bytes);
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return;
    }
    const std::uint32_t slot = slot_at(img, s);
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_80007238, header, slot + slot_name, 24);
    sh(rdram, header + 0x1C,
       static_cast<std::uint16_t>(lbu(rdram, slot + slot_number + 1) << 8 | lbu(rdram, slot + slot_number)));
    sb(rdram, header + 0x1E, lbu(rdram, slot + slot_value));
    const std::uint32_t head = static_cast<std::uint32_t>(lbu(rdram, slot)) << 8 | lbu(rdram, slot + 1);
    sh(rdram, header + 0x1A, static_cast<std::uint16_t>(head & 0xFFFu));
    sb(rdram, header + 0x1F, static_cast<std::uint8_t>(head >> 12));
    Bits bits(rdram, ctx, frame.at(0x18), slot);
    for (std::uint32_t i = 0; i < set_entries; ++i) {
        const std::uint32_t r = entry_records + entry_record_bytes * i;
        const std::uint32_t e = slot + slot_entries + set_entry_bytes * i;
        if (lbu(rdram, e) == nameless && lbu(rdram, e + 1) == 0) {
            sb(rdram, r, nameless);
            sb(rdram, r + 1, lbu(rdram, e + 2));
        } else {
            call(rdram, ctx, func_80007238, r, e, 16);
        }
        bits.restart(e + entry_selection);
        const std::uint32_t kind = bits.read(2);
        sb(rdram, r + 0x1F, static_cast<std::uint8_t>(kind));
        read_selection_fields(rdram, bits, r + 0x1F, kind);
        call(rdram, ctx, func_800F8FC8, e + entry_attributes, r);
    }
}
