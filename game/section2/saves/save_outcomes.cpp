// Front end: the OutcomeTable (three outcome counts, their sum and ratio per glyph index) with its
// sort order, and save block 9, which keeps the 7-bit counts of the 115 built-in participants
// and the attribute blocks of all 25 EntryRecords.
//
// Counts come back masked to 7 bits, so sums and ratios stay small whatever the block holds.
// The table's entries 115-130 belong to the Controller Pak's participants; they are cleared when
// the table is allocated and filled by the pak read.
#include "../save_internal.h"

#include "tvn2/frontend_save_areas.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"

using namespace tvn2;
using namespace tvn2::fesave;

namespace {

constexpr std::uint32_t count_bits = outcome_count_bits;
constexpr std::uint32_t attribute_bytes = 9;
constexpr std::uint32_t entry_record_count = 25;

// Sum and ratio of an OutcomeTable entry from its three counts.
void entry_sum_ratio(std::uint8_t* rdram, std::uint32_t e) {
    const std::uint32_t first = lhu(rdram, e);
    const std::uint16_t sum = static_cast<std::uint16_t>(first + lhu(rdram, e + 2) + lhu(rdram, e + 4));
    sh(rdram, e + 6, sum);
    const std::int32_t ratio = sum == 0 ? 0 : static_cast<std::int32_t>(first * 1000) / static_cast<std::int16_t>(sum);
    sh(rdram, e + 8, static_cast<std::uint16_t>(ratio));
}

void read_entry(std::uint8_t* rdram, Bits& bits, std::uint32_t e) {
    for (std::uint32_t k = 0; k < 3; ++k) {
        sh(rdram, e + 2 * k, static_cast<std::uint16_t>(bits.read(count_bits)));
    }
    entry_sum_ratio(rdram, e);
}

} // namespace

namespace tvn2::fesave {

void outcome_sum_ratio(std::uint8_t* rdram, std::uint32_t entry) {
    entry_sum_ratio(rdram, entry);
}

} // namespace tvn2::fesave

// Allocates the OutcomeTable (entries 115-130 cleared) and the OutcomeOrder unless they exist,
// then loads block 9 into them and resets the order to 0..130.
void func_800FAFC0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    if (lw(rdram, outcome_table_word) == 0) {
        const std::uint32_t table = allocate(rdram, ctx, outcome_table_bytes, "the outcome table");
        const std::uint32_t order = allocate(rdram, ctx, outcome_entries, "the outcome order");
        if (table == 0 || order == 0) {
            release(rdram, ctx, table);
            release(rdram, ctx, order);
            return;
        }
        clear(rdram, table + outcome_entry_bytes * saved_outcomes,
              outcome_entry_bytes * (outcome_entries - saved_outcomes));
        sw(rdram, outcome_table_word, table);
        sw(rdram, outcome_order_word, order);
    }
    call(rdram, ctx, func_800FB190, lw(rdram, outcome_table_word));
    const std::uint32_t order = lw(rdram, outcome_order_word);
    for (std::uint32_t i = 0; i < outcome_entries; ++i) {
        sb(rdram, order + i, static_cast<std::uint8_t>(i));
    }
}

// Frees the OutcomeTable and the OutcomeOrder when they exist and clears both words.
void func_800FB030(std::uint8_t* rdram, GuestContext* ctx) {
    if (lw(rdram, outcome_table_word) == 0) {
        return;
    }
    StackFrame frame(ctx, 0x18);
    release(rdram, ctx, lw(rdram, outcome_table_word));
    release(rdram, ctx, lw(rdram, outcome_order_word));
    sw(rdram, outcome_table_word, 0);
    sw(rdram, outcome_order_word, 0);
}

// Reads OutcomeTable entry a0 (0-114) straight from block 9 into the 10 bytes at a1, with its
// sum and ratio. v0 = 0.
void func_800FB074(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t g = reg32(ctx->r4);
    const std::uint32_t dst = reg32(ctx->r5);
    set_result32(ctx, 0);
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    Bits bits(rdram, ctx, frame.at(0x18), img + outcome_block);
    sw(rdram, frame.at(0x18), 3 * count_bits * g);
    read_entry(rdram, bits, dst);
    set_result32(ctx, 0);
}

// Loads entries 0-114 of the OutcomeTable a0 from block 9, clears the EntryRecordTable and
// unpacks the 25 attribute blocks into it. v0 = 0.
void func_800FB190(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t table = reg32(ctx->r4);
    set_result32(ctx, 0);
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return;
    }
    const std::uint32_t block = img + outcome_block;
    StackFrame frame(ctx, 0x20);
    Bits bits(rdram, ctx, frame.at(0x18), block);
    for (std::uint32_t g = 0; g < saved_outcomes; ++g) {
        read_entry(rdram, bits, table + outcome_entry_bytes * g);
    }
    clear(rdram, entry_records, entry_records_bytes);
    for (std::uint32_t k = 0; k < entry_record_count; ++k) {
        call(rdram, ctx, func_800F8FC8, block + outcome_attributes + attribute_bytes * k,
             entry_records + entry_record_bytes * k);
    }
    set_result32(ctx, 0);
}

// Packs the counts of entries 0-114 of the OutcomeTable a0 (7 bits each) and the attribute
// blocks of the 25 EntryRecords into block 9 and writes it. v0 = 0.
void func_800FB324(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t table = reg32(ctx->r4);
    set_result32(ctx, 0);
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return;
    }
    const std::uint32_t block = img + outcome_block;
    StackFrame frame(ctx, 0x20);
    clear(rdram, block, outcome_block_bytes);
    Bits bits(rdram, ctx, frame.at(0x18), block);
    for (std::uint32_t g = 0; g < saved_outcomes; ++g) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            bits.write(lhu(rdram, table + outcome_entry_bytes * g + 2 * k) & 0x7Fu, count_bits);
        }
    }
    for (std::uint32_t k = 0; k < entry_record_count; ++k) {
        call(rdram, ctx, func_800F9134, block + outcome_attributes + attribute_bytes * k,
             entry_records + entry_record_bytes * k);
    }
    call(rdram, ctx, func_800F5CF4, 9);
    set_result32(ctx, 0);
}
