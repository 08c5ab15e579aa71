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
namespace er = tvn2::fesave::entry_record;
namespace hd = tvn2::fesave::entry_set_header;
namespace es = tvn2::fesave::entry_set_slot;
namespace se = tvn2::fesave::set_entry;

namespace {

std::uint32_t slot_at(std::uint32_t img, std::uint32_t s) {
    return img + entry_sets + entry_set_bytes * s;
}

// The selection kind stored for a record: class 3 kind 0, class 1 kind 2, class 2 kind 3, any
// other class the record's own kind.
std::uint32_t stored_kind(const std::uint8_t* rdram, std::uint32_t rec) {
    switch (lbu(rdram, rec + er::record_class)) {
    case 3: return 0;
    case 1: return 2;
    case 2: return 3;
    default: return lbu(rdram, rec + er::selection) & 3u;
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
    call(rdram, ctx, func_8000721C, slot + es::name, header, 24);
    const std::uint16_t number = lhu(rdram, header + hd::second_number);
    sb(rdram, slot + es::second_number, static_cast<std::uint8_t>(number));
    sb(rdram, slot + es::second_number + 1, static_cast<std::uint8_t>(number >> 8));
    sb(rdram, slot + es::value, lbu(rdram, header + hd::value));
    const std::uint32_t head =
        (lhu(rdram, header + hd::number) & 0xFFFu) | (lbu(rdram, header + hd::second_value) & 0xFu) << 12;
    sb(rdram, slot + es::head, static_cast<std::uint8_t>(head >> 8));
    sb(rdram, slot + es::head + 1, static_cast<std::uint8_t>(head));
    Bits bits(rdram, ctx, frame.at(0x18), slot);
    for (std::uint32_t i = 0; i < set_entries; ++i) {
        const std::uint32_t r = entry_records + entry_record_bytes * i;
        const std::uint32_t e = slot + es::entries + set_entry_bytes * i;
        if (lbu(rdram, r + er::name) == er::no_name) {
            sb(rdram, e + se::name, er::no_name);
            sb(rdram, e + se::name + 1, 0);
            sb(rdram, e + se::name + 2, lbu(rdram, r + er::identity));
        } else {
            call(rdram, ctx, func_8000721C, e + se::name, r + er::name, 16);
        }
        const std::uint32_t kind = stored_kind(rdram, r);
        clear(rdram, e + se::selection, 4);
        bits.restart(e + se::selection);
        bits.write(kind, 2);
        write_selection_fields(rdram, bits, r + er::selection, kind);
        call(rdram, ctx, func_800F9134, e + se::attributes, r);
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
        call(rdram, ctx, func_80007238, dst, slot_at(img, s) + es::name, 24);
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
    call(rdram, ctx, func_80007238, header, slot + es::name, 24);
    sh(rdram, header + hd::second_number,
       static_cast<std::uint16_t>(lbu(rdram, slot + es::second_number + 1) << 8 |
                                  lbu(rdram, slot + es::second_number)));
    sb(rdram, header + hd::value, lbu(rdram, slot + es::value));
    const std::uint32_t head =
        static_cast<std::uint32_t>(lbu(rdram, slot + es::head)) << 8 | lbu(rdram, slot + es::head + 1);
    sh(rdram, header + hd::number, static_cast<std::uint16_t>(head & 0xFFFu));
    sb(rdram, header + hd::second_value, static_cast<std::uint8_t>(head >> 12));
    Bits bits(rdram, ctx, frame.at(0x18), slot);
    for (std::uint32_t i = 0; i < set_entries; ++i) {
        const std::uint32_t r = entry_records + entry_record_bytes * i;
        const std::uint32_t e = slot + es::entries + set_entry_bytes * i;
        if (lbu(rdram, e + se::name) == er::no_name && lbu(rdram, e + se::name + 1) == 0) {
            sb(rdram, r + er::name, er::no_name);
            sb(rdram, r + er::identity, lbu(rdram, e + se::name + 2));
        } else {
            call(rdram, ctx, func_80007238, r + er::name, e + se::name, 16);
        }
        bits.restart(e + se::selection);
        const std::uint32_t kind = bits.read(2);
        sb(rdram, r + er::selection, static_cast<std::uint8_t>(kind));
        read_selection_fields(rdram, bits, r + er::selection, kind);
        call(rdram, ctx, func_800F8FC8, e + se::attributes, r);
    }
}
