// Front end: the records of the game's Controller Pak file. The sixteen user-made participants
// (their glyph cells, data records and outcome counts) and the pak's set of eight group records
// move between the ExtraSaveBlock and the game's memory, and the whole block to and from the
// pak.
//
// Only port 0 has a place in memory: its participants are glyph indices 0x73-0x82 and its groups
// the set after the cartridge's own. Other ports are refused with -1 before any pak traffic. A
// participant whose record or data record fails its checksum is skipped whole; a failed open or
// read changes nothing in the game's memory.
#include "../save_internal.h"

#include "tvn2/frontend_save_areas.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"

using namespace tvn2;
using namespace tvn2::fesave;

namespace {

std::uint32_t participant(std::uint32_t x, std::uint32_t i) {
    return x + extra::participants + record_bytes * i;
}
std::uint32_t data_record(std::uint32_t x, std::uint32_t i) {
    return x + extra::data_records + tail_bytes * i;
}
std::uint32_t glyph(std::uint32_t i) {
    return extra::first_glyph + i;
}

bool record_good(const std::uint8_t* rdram, std::uint32_t rec, std::uint32_t n) {
    return checksum(rdram, rec, static_cast<std::int32_t>(n)) == load_be32(rdram, rec + n);
}

// The pak's group set: the eight records after the cartridge's own.
constexpr std::uint32_t pak_groups = group_table + group_set_bytes;

// Opens port 0 under the lock and writes the whole ExtraSaveBlock to the game's file. v0 = the
// result word.
std::uint32_t write_file(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    take_lock(rdram, ctx);
    std::uint32_t r = call(rdram, ctx, func_800F51DC, 0);
    if (r == 0) {
        sw(rdram, result_word, 0);
        r = pak_file_transfer(rdram, ctx, 1);
    }
    sw(rdram, result_word, r);
    release_lock(rdram, ctx);
    return r;
}

bool refused(GuestContext* ctx, std::uint32_t port) {
    if (port == 0) {
        return false;
    }
    set_result32(ctx, pak_refused);
    return true;
}

} // namespace

// Reads the participants of the pak in port a0 (0 only) into their glyph cells, data records
// and OutcomeTable entries. v0 = the result word; -1 for another port.
void func_800FB458(std::uint8_t* rdram, GuestContext* ctx) {
    if (refused(ctx, reg32(ctx->r4))) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    take_lock(rdram, ctx);
    std::uint32_t r = call(rdram, ctx, func_800F51DC, 0);
    if (r == 0) {
        r = call(rdram, ctx, func_800F5990);
    }
    sw(rdram, result_word, r);
    const std::uint32_t x = lw(rdram, extra_block_pointer);
    const std::uint32_t table = lw(rdram, outcome_table_word);
    for (std::uint32_t i = 0; r == 0 && i < extra::participant_count; ++i) {
        const std::uint32_t rec = participant(x, i);
        const std::uint32_t dr = data_record(x, i);
        if (!record_good(rdram, rec, record_checked_bytes) || !record_good(rdram, dr, tail_checked_bytes)) {
            continue;
        }
        const std::uint32_t g = glyph(i);
        for (std::uint32_t j = 0; j < 4; ++j) {
            unpack_cell_part(rdram, ctx, rec + head_bytes + part_bytes * j, call(rdram, ctx, func_8000AC4C, g, j));
        }
        const std::uint32_t profile = call(rdram, ctx, func_8000AD80, g);
        call(rdram, ctx, func_800F40F0, rec, profile);
        copy(rdram, profile + 12, dr, tail_checked_bytes);
        if (table != 0) {
            const std::uint32_t e = table + outcome_entry_bytes * g;
            for (std::uint32_t k = 0; k < 3; ++k) {
                sh(rdram, e + 2 * k, lbu(rdram, x + extra::counts + 3 * i + k));
            }
            outcome_sum_ratio(rdram, e);
        }
    }
    release_lock(rdram, ctx);
    set_result32(ctx, lw(rdram, result_word));
}

// Packs the participants of port a0 (0 only) and their counts into the ExtraSaveBlock and writes
// the whole block to the game's file. v0 = the result word; -1 for another port.
void func_800FB7F0(std::uint8_t* rdram, GuestContext* ctx) {
    if (refused(ctx, reg32(ctx->r4))) {
        return;
    }
    const std::uint32_t x = lw(rdram, extra_block_pointer);
    if (image(rdram) == 0 || x == 0) {
        set_result32(ctx, pak_refused);
        return;
    }
    StackFrame frame(ctx, 0x20);
    const std::uint32_t table = lw(rdram, outcome_table_word);
    for (std::uint32_t i = 0; i < extra::participant_count; ++i) {
        const std::uint32_t rec = participant(x, i);
        const std::uint32_t dr = data_record(x, i);
        const std::uint32_t g = glyph(i);
        for (std::uint32_t j = 0; j < 4; ++j) {
            pack_cell_part(rdram, ctx, call(rdram, ctx, func_8000AC4C, g, j), rec + head_bytes + part_bytes * j);
        }
        const std::uint32_t profile = call(rdram, ctx, func_8000AD80, g);
        call(rdram, ctx, func_800F4210, rec, profile);
        copy(rdram, dr, profile + 12, tail_checked_bytes);
        if (table != 0) {
            for (std::uint32_t k = 0; k < 3; ++k) {
                sb(rdram, x + extra::counts + 3 * i + k,
                   static_cast<std::uint8_t>(lhu(rdram, table + outcome_entry_bytes * g + 2 * k)));
            }
        }
        store_be32(rdram, rec + record_checked_bytes, checksum(rdram, rec, record_checked_bytes));
        store_be32(rdram, dr + tail_checked_bytes, checksum(rdram, dr, tail_checked_bytes));
    }
    store_be32(rdram, x + extra::head_checksum, checksum(rdram, x, extra::head_checksum));
    call(rdram, ctx, func_800F4F38, extra_block_entry);
    set_result32(ctx, write_file(rdram, ctx));
}

// Reads the game's file of the pak in port a0 (0 only) and unpacks its group records into the
// pak's set of the GroupRecordTable. v0 = the result word; -1 for another port.
void func_800FBBE8(std::uint8_t* rdram, GuestContext* ctx) {
    if (refused(ctx, reg32(ctx->r4))) {
        return;
    }
    StackFrame frame(ctx, 0x18);
    take_lock(rdram, ctx);
    std::uint32_t r = call(rdram, ctx, func_800F51DC, 0);
    if (r == 0) {
        r = call(rdram, ctx, func_800F5990);
        if (r == 0) {
            call(rdram, ctx, func_800F7D80, pak_groups, lw(rdram, extra_block_pointer) + extra::groups, 0);
        }
    }
    sw(rdram, result_word, r);
    release_lock(rdram, ctx);
    set_result32(ctx, r);
}

// Packs the pak's set of group records (port a0, 0 only) into the ExtraSaveBlock and writes the
// whole block to the game's file. v0 = the result word; -1 for another port.
void func_800FBC9C(std::uint8_t* rdram, GuestContext* ctx) {
    if (refused(ctx, reg32(ctx->r4))) {
        return;
    }
    const std::uint32_t x = lw(rdram, extra_block_pointer);
    if (image(rdram) == 0 || x == 0) {
        set_result32(ctx, pak_refused);
        return;
    }
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_800F7F54, pak_groups, x + extra::groups);
    store_be32(rdram, x + extra::groups_checksum, checksum(rdram, x + extra::groups, packed_groups_bytes));
    call(rdram, ctx, func_800F4F38, extra_block_entry);
    set_result32(ctx, write_file(rdram, ctx));
}
